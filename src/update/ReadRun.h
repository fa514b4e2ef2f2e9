#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "bootproto/BootReason.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "core/RunStage.h"
#include "update/BootSession.h"

class TFlashWrRXCont;
class UpdateView;

// Reading the R/W's firmware: the R/W is switched to program mode, the boot
// program connected and brought to its programming/erasure state with the
// ID codes (the boot program reads its flash only there), the whole user
// area of the chosen CPU and ROM size read (stage Read, with the gauge),
// then the boot exit sent and, after the reset wait, the R/W's own firmware
// asked for its ROM version, as --info ends. Nothing is erased or written.
//
// The log gets the run's lines ("書込設定   : OK", "ID照合     : OK",
// "メモリリード : OK", "ROM Verision : ..."); the view its title, gauge and
// stages. Saving the bytes is the caller's: data() holds them only when the
// whole user area was read.
class ReadRun {
  public:
    ReadRun(TFlashWrRXCont& cont, Log& log, const OPTION_DATA& option, const MainSettings& settings,
            UpdateView& view);

    // True when the whole user area was read and the R/W's firmware
    // answered its ROM version again.
    bool Run();

    // The user area as read: UserAreaStart.. UserAreaEnd, every byte
    // certain. Empty unless readWhole().
    const std::vector<uint8_t>& data() const { return data_; }
    uint32_t startAddress() const { return start_; }
    bool readWhole() const { return readWhole_; }

    // As UpdateRun: stopped on request (LineStopped) before the next frame,
    // whether the program-mode command went out, the stage under way.
    bool interrupted() const { return interrupted_; }
    bool programModeSent() const;
    bool programModeRefused() const;
    RunStage stage() const { return stage_; }
    QString currentStep() const;
    const QString& lineError() const { return lineError_; }

    bool connected() const { return connected_; }
    bool idChecked() const { return idChecked_; }
    // Why the connection, the ID check or the read failed; None when none
    // did. For the read, the address of the request that failed.
    const BootReason& failReason() const { return failReason_; }
    uint32_t failedAddress() const { return failedAddress_; }
    // The R/W's firmware answered its ROM version after the boot exit.
    bool firmwareAnswered() const { return firmwareAnswered_; }

  private:
    bool Steps();
    void EnterStage(RunStage stage);
    uint32_t ResetWaitMs() const;

    TFlashWrRXCont& cont_;
    Log& log_;
    const OPTION_DATA& option_;
    const MainSettings& settings_;
    UpdateView& view_;
    RunStage stage_ = RunStage::None;
    std::optional<BootSession> session_;
    std::vector<uint8_t> data_;
    uint32_t start_ = 0;
    bool readWhole_ = false;
    bool interrupted_ = false;
    QString lineError_;
    bool connected_ = false;
    bool idChecked_ = false;
    BootReason failReason_;
    uint32_t failedAddress_ = 0;
    bool firmwareAnswered_ = false;
};
