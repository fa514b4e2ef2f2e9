#include "bootproto/BootCommandMenu.h"

#include <QString>

#include "bootproto/BootCommandTable.h"

namespace {

// The data argument of the end-of-programming frame; the frame carries none
// of them.
constexpr std::array<uint8_t, kProgramUnitSize> kBlankUnit = [] {
    std::array<uint8_t, kProgramUnitSize> unit{};
    unit.fill(0xFF);
    return unit;
}();

QString OkLine(const char* subject) { return QStringLiteral("OK: ") + QString::fromUtf8(subject); }
QString NgLine(const char* subject) { return QStringLiteral("NG: ") + QString::fromUtf8(subject); }

}  // namespace

BootCommandMenu::BootCommandMenu(BootProtocol& boot, Log& windowLog, const OPTION_DATA& settings,
                                 const AccessCodes& codes, OpenForMatching openForMatching)
    : boot_(boot),
      log_(windowLog),
      settings_(settings),
      codes_(codes),
      openForMatching_(std::move(openForMatching)) {}

void BootCommandMenu::Write(const BootLogLines& lines) {
    for (const BootLogLine& line : lines) log_.AddLog(line.text, line.force);
}

int BootCommandMenu::Report(const char* subject, const std::function<int()>& routine) {
    return Report(subject, routine, [] { return BootLogLines{}; });
}

int BootCommandMenu::Report(const char* subject, const std::function<int()>& routine,
                            const std::function<BootLogLines()>& details) {
    int result = 0;
    try {
        result = routine();
    } catch (...) {
        // The port went away: the technician sees which command it hit, the
        // caller shows the error itself.
        log_.AddLog(NgLine(subject), 1);
        throw;
    }
    if (result == 0) {
        log_.AddLog(NgLine(subject), 1);
        return 0;
    }
    log_.AddLog(OkLine(subject), 0);
    Write(details());
    return 1;
}

int BootCommandMenu::MnBitRateClick() {
    return Report("ビットレート合わせ込み", [this] {
        // A port that does not open has shown its message; the matching
        // then hears nothing and fails.
        if (openForMatching_) openForMatching_();
        boot_.exchange.link().ClearRxBuffer();
        return boot_.connection.MatchBitRate();
    });
}

BootLogLines BootCommandMenu::Inquire(BootInquiryItem item) {
    BootLogLines lines;
    RunInquiry(item, lines);
    return lines;
}

int BootCommandMenu::RunInquiry(BootInquiryItem item, BootLogLines& lines) {
    std::array<uint8_t, kMaxDataAnswer> answer{};
    int outLen = 0;
    BootInquiries& inquiries = boot_.inquiries;
    int result = 0;
    switch (item) {
        case BootInquiryItem::kSupportDevice:
            result = inquiries.InquireDevices(answer, outLen);
            break;
        case BootInquiryItem::kClockInfo:
            result = inquiries.InquireClockModes(answer, outLen);
            break;
        case BootInquiryItem::kTeibaiInfo:
            result = inquiries.InquireMultRatios(answer, outLen);
            break;
        case BootInquiryItem::kGetClockInfo:
            result = inquiries.InquireFrequencies(answer, outLen);
            break;
        case BootInquiryItem::kBootAreaInfo:
            result = inquiries.InquireUserBootArea(answer, outLen);
            break;
        // The erase block item lists the user area's areas: there is no
        // erase block inquiry of its own.
        case BootInquiryItem::kUserAreaInfo:
        case BootInquiryItem::kEraseBlockInfo:
            result = inquiries.InquireUserArea(answer, outLen);
            break;
        case BootInquiryItem::kWriteSizeinfo:
            result = inquiries.InquireProgSize(answer, outLen);
            break;
        case BootInquiryItem::kDataAreaChk:
            result = inquiries.InquireDataAreaExists(answer, outLen);
            break;
        case BootInquiryItem::kDataAreaInfo:
            result = inquiries.InquireDataArea(answer, outLen);
            break;
        case BootInquiryItem::kBootProgInfo:
            result = inquiries.InquireBootStatus(answer, outLen);
            break;
    }
    if (result == 0) {
        lines = {InquiryNgLine(item)};
        return 0;
    }
    lines = DecodeInquiryAnswer(item, answer, outLen);
    return 1;
}

int BootCommandMenu::InquiryItem(BootInquiryItem item) {
    BootLogLines lines;
    int result = 0;
    try {
        result = RunInquiry(item, lines);
    } catch (...) {
        Write({InquiryNgLine(item)});
        throw;
    }
    Write(lines);
    return result;
}

int BootCommandMenu::MnSupportDeviceClick() { return InquiryItem(BootInquiryItem::kSupportDevice); }

int BootCommandMenu::MnDeviceSelectClick() {
    return Report("デバイス選択",
                  [this] { return boot_.connection.SelectDevice(kMenuDeviceCode); });
}

int BootCommandMenu::MnClockInfoClick() { return InquiryItem(BootInquiryItem::kClockInfo); }

int BootCommandMenu::MnSelectClockModeClick() {
    return Report("クロックモード選択",
                  [this] { return boot_.connection.SelectClockMode(kMenuClockMode); });
}

int BootCommandMenu::MnTeibaiInfoClick() { return InquiryItem(BootInquiryItem::kTeibaiInfo); }
int BootCommandMenu::MnGetClockInfoClick() { return InquiryItem(BootInquiryItem::kGetClockInfo); }
int BootCommandMenu::MnBootAreaInfoClick() { return InquiryItem(BootInquiryItem::kBootAreaInfo); }
int BootCommandMenu::MnUserAreaInfoClick() { return InquiryItem(BootInquiryItem::kUserAreaInfo); }
int BootCommandMenu::MnEraseBlockInfoClick() {
    return InquiryItem(BootInquiryItem::kEraseBlockInfo);
}
int BootCommandMenu::MnWriteSizeinfoClick() { return InquiryItem(BootInquiryItem::kWriteSizeinfo); }
int BootCommandMenu::MnDataAreaChkClick() { return InquiryItem(BootInquiryItem::kDataAreaChk); }
int BootCommandMenu::MnDataAreaInfoClick() { return InquiryItem(BootInquiryItem::kDataAreaInfo); }
int BootCommandMenu::MnBootProgInfoClick() { return InquiryItem(BootInquiryItem::kBootProgInfo); }

int BootCommandMenu::MnSelectBitRateClick() {
    return Report("新ビットレート選択", [this] {
        // The settings as they stand, also on the RX231: unlike the connect
        // sequence, this item puts no frequency 0 and ratios 2 and 1 in.
        return boot_.connection.SelectNewBitRate(BootConnection::BitRateDiv100(settings_.BPSspeed),
                                                 BootConnection::FreqTimes100(settings_.freq),
                                                 settings_.teibai1, settings_.teibai2);
    });
}

int BootCommandMenu::MnEraseStatusSetClick() {
    return Report("書き込み消去ステータス遷移", [this] {
        uint8_t state = 0;
        return boot_.idCheck.EnterProgEraseState(state);
    });
}

int BootCommandMenu::MnRX210_IDCheckClick() {
    return Report("ID コードチェック",
                  [this] { return boot_.idCheck.CheckIdCode(codes_.IdTestCode); });
}

int BootCommandMenu::MnSelUserBootAreaClick() {
    return Report("ユーザブート領域書き込み選択",
                  [this] { return boot_.flash.SelectUserBootProg(); });
}

int BootCommandMenu::MnSelUSerAreaClick() {
    return Report("ユーザ領域書き込み選択", [this] { return boot_.flash.SelectUserProg(); });
}

int BootCommandMenu::MnWrite256BytesClick() {
    return Report("256バイト書き込み",
                  [this] { return boot_.flash.Program256(kEndAddress, kBlankUnit); });
}

int BootCommandMenu::MnSelEraseClick() {
    return Report("消去選択", [this] { return boot_.flash.SelectErase(); });
}

int BootCommandMenu::MnBlockEraseClick() {
    return Report("ブロック消去", [this] { return boot_.flash.EraseBlock(kEndBlock); });
}

int BootCommandMenu::MnMemReadClick() {
    return Report("メモリリード", [this] {
        int outLen = 0;
        return boot_.flash.ReadMemory(kMenuReadArea, kMenuReadAddress, outLen, kMenuReadLength);
    });
}

int BootCommandMenu::MnUserBootSumCheckClick() {
    std::array<uint8_t, kMaxDataAnswer> answer{};
    int outLen = 0;
    return Report(
        "ユーザブート領域サムチェック", [&] { return boot_.flash.SumUserBootArea(outLen, answer); },
        [&] { return BootLogLines{SumCheckLine(answer, outLen)}; });
}

int BootCommandMenu::MnUserAreaSumCheckClick() {
    std::array<uint8_t, kMaxDataAnswer> answer{};
    int outLen = 0;
    return Report(
        "ユーザ領域サムチェック", [&] { return boot_.flash.SumUserArea(outLen, answer); },
        [&] { return BootLogLines{SumCheckLine(answer, outLen)}; });
}

int BootCommandMenu::MnDataSumCheckClick() {
    std::array<uint8_t, kMaxDataAnswer> answer{};
    int outLen = 0;
    return Report(
        "データ領域チェックサム", [&] { return boot_.flash.SumDataArea(outLen, answer); },
        [&] { return BootLogLines{SumCheckLine(answer, outLen)}; });
}

int BootCommandMenu::MnUserBootBlankCheckClick() {
    return Report("ユーザブート領域ブランクチェック",
                  [this] { return boot_.flash.BlankCheckUserBoot(); });
}

int BootCommandMenu::MnUserAreaBlankCheckClick() {
    return Report("ユーザ領域ブランクチェック", [this] { return boot_.flash.BlankCheckUser(); });
}

int BootCommandMenu::MnReadLockBitStatusClick() {
    uint8_t status = 0;
    return Report(
        "リードロックビットステータス",
        [&] { return boot_.flash.ReadLockBit(kMenuLockBitAddress, status); },
        [&] { return LockBitStatusLines(status); });
}

int BootCommandMenu::MnProgLockBitClick() {
    return Report("ロックビットプログラム",
                  [this] { return boot_.flash.ProgramLockBit(kMenuLockBitAddress); });
}

int BootCommandMenu::MnEnLockBitClick() {
    return Report("ロックビット有効", [this] { return boot_.flash.EnableLockBits(); });
}

int BootCommandMenu::MnDisaLockBitClick() {
    return Report("ロックビット無効", [this] { return boot_.flash.DisableLockBits(); });
}

void BootCommandMenu::MnCmdCheckClick() {
    // Matching at 19,200 bit/s, the device list, the fixed device code,
    // clock mode 0, the new bit rate from the settings, the inquiries at the
    // new speed and the programming/erasure state transition.
    static constexpr int (BootCommandMenu::*kWalk[])() = {
        &BootCommandMenu::MnBitRateClick,         &BootCommandMenu::MnSupportDeviceClick,
        &BootCommandMenu::MnDeviceSelectClick,    &BootCommandMenu::MnClockInfoClick,
        &BootCommandMenu::MnSelectClockModeClick, &BootCommandMenu::MnTeibaiInfoClick,
        &BootCommandMenu::MnGetClockInfoClick,    &BootCommandMenu::MnSelectBitRateClick,
        &BootCommandMenu::MnBootAreaInfoClick,    &BootCommandMenu::MnUserAreaInfoClick,
        &BootCommandMenu::MnDataAreaChkClick,     &BootCommandMenu::MnDataAreaInfoClick,
        &BootCommandMenu::MnEraseBlockInfoClick,  &BootCommandMenu::MnWriteSizeinfoClick,
        &BootCommandMenu::MnEraseStatusSetClick,
    };
    for (const auto handler : kWalk) (this->*handler)();
}
