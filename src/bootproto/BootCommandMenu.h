#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "bootproto/BootAnswerText.h"
#include "bootproto/BootProtocol.h"
#include "core/AccessCodes.h"
#include "core/Log.h"
#include "core/OptionData.h"

// What the items of the menu "コマンド" do: each runs one boot-mode routine
// by hand and writes its outcome to the main window's log, the OK line and
// any detail lines with force 0, the NG line with force 1. Apart from
// MnBitRateClick no handler opens the port or changes its speed: they
// assume the port is open and the target in boot mode at the speed the
// previous steps left. The handlers return 1/0 as their routine did (the
// menu items ignore it).
//
// A port write error (PortWriteError: the adapter or the line went away)
// writes the handler's NG line and is passed on to the caller, which shows
// it; MnCmdCheckClick stops there, since no later command could reach the
// target either.
class BootCommandMenu {
  public:
    // Reopens the port at the matching rate (closing it first) with an
    // empty ring and returns 1 when it is open; a port that does not open
    // shows its own message. The boot session's OpenForMatching.
    using OpenForMatching = std::function<int()>;
    // The fixed arguments of the items, whatever the settings say.
    static constexpr std::array<char, 4> kMenuDeviceCode{'8', 'a', '0', '2'};
    static constexpr uint8_t kMenuClockMode = 0;
    static constexpr uint8_t kMenuReadArea = 1;
    static constexpr uint32_t kMenuReadAddress = 0xFFFA0000u;
    static constexpr uint32_t kMenuReadLength = 256;
    static constexpr uint32_t kMenuLockBitAddress = 0xFFFEFFFFu;

    // boot: the controller's protocol parts; windowLog: the main window's
    // log; settings: the main window's OPTION_DATA (BPSspeed, freq, teibai1,
    // teibai2 are read when an item runs); codes: IdTestCode. Every
    // reference must outlive the menu.
    BootCommandMenu(BootProtocol& boot, Log& windowLog, const OPTION_DATA& settings,
                    const AccessCodes& codes, OpenForMatching openForMatching);

    // "ビットレート合わせ込み": the port reopened at the matching rate, the ring
    // emptied, then the matching.
    int MnBitRateClick();

    // "問い合わせコマンド"
    int MnSupportDeviceClick();
    int MnDeviceSelectClick();  // device code "8a02" whatever fCPUType is
    int MnClockInfoClick();
    int MnSelectClockModeClick();  // mode 0
    int MnTeibaiInfoClick();
    int MnGetClockInfoClick();
    int MnBootAreaInfoClick();
    int MnUserAreaInfoClick();
    int MnEraseBlockInfoClick();
    int MnWriteSizeinfoClick();
    int MnDataAreaChkClick();
    int MnDataAreaInfoClick();
    // BPSspeed ÷ 100, freq × 100 truncated, teibai1, teibai2 of the
    // settings, for every microcontroller.
    int MnSelectBitRateClick();
    int MnEraseStatusSetClick();  // no ID code check follows
    int MnBootProgInfoClick();

    // "ID コードチェック" and "ＩＤチェック": the test code IdTestCode (one
    // byte value 16 times), never IdCode1 or IdCode2.
    int MnRX210_IDCheckClick();

    // "プログラム / イレーズホストコマンド"
    int MnSelUserBootAreaClick();
    int MnSelUSerAreaClick();
    int MnWrite256BytesClick();  // the six-byte end-of-programming frame
    int MnSelEraseClick();
    int MnBlockEraseClick();  // block 0xFF: end of erasure
    int MnMemReadClick();     // area 1, 0xFFFA0000, 256 bytes; the data are not shown
    int MnUserBootSumCheckClick();
    int MnUserAreaSumCheckClick();
    int MnDataSumCheckClick();
    int MnUserBootBlankCheckClick();
    int MnUserAreaBlankCheckClick();
    int MnReadLockBitStatusClick();  // address 0xFFFEFFFF
    int MnProgLockBitClick();        // address 0xFFFEFFFF
    int MnEnLockBitClick();
    int MnDisaLockBitClick();

    // Items that have always been in the menu without a command behind them.
    void MnReadStsClick() {}
    void MnVer1Click() {}
    void MnEraseClick() {}
    void MnClrStsClick() {}
    void MnSetProgModeClick() {}
    void MnSetReStartClick() {}
    void MnCRC1Click() {}

    // "コマンドチェック": the connect-and-inquire walk, fifteen handlers one
    // after the other, each to its end whatever the previous one reported.
    void MnCmdCheckClick();

    // One inquiry and its lines, without writing them: the OK line and the
    // detail lines, or the NG line alone. The inquiry items write exactly
    // these; an identify report can print them whatever their force.
    BootLogLines Inquire(BootInquiryItem item);

  private:
    // The inquiry of the item, its lines in lines; 1/0.
    int RunInquiry(BootInquiryItem item, BootLogLines& lines);
    // An inquiry item: RunInquiry, its lines written.
    int InquiryItem(BootInquiryItem item);
    // Runs a routine and writes "OK: " or "NG: " and the subject.
    int Report(const char* subject, const std::function<int()>& routine);
    int Report(const char* subject, const std::function<int()>& routine,
               const std::function<BootLogLines()>& details);
    void Write(const BootLogLines& lines);

    BootProtocol& boot_;
    Log& log_;
    const OPTION_DATA& settings_;
    const AccessCodes& codes_;
    OpenForMatching openForMatching_;
};
