#pragma once

#include <QString>
#include <cstdint>
#include <optional>

#include "core/Log.h"
#include "core/OptionData.h"
#include "core/RunStage.h"
#include "update/BootSession.h"

class TFlashWrRXCont;

// Identify mode: what the boot program of a found R/W says about its
// microcontroller, without changing the flash. The R/W is switched to
// program mode, the boot program connected (bit-rate matching, device and
// clock-mode selection, new bit rate), every inquiry of the command menu
// asked and its decoded lines written, then the programming/erasure state
// entered with the ID codes (the boot program takes its exit command only
// there), the boot exit sent, and after the reset wait the R/W's own
// firmware asked for its ROM version. Nothing is erased or written.
//
// It writes to a log (every line with force 1: an identify report shows
// the inquiry lines whatever the debug display says) and knows no widgets;
// the headless front end runs it for --info, the window could do the same.
class IdentifyRun {
  public:
    // log: where the report goes; option: the port and the R/W's bit rate
    // the detection found (Port, BaudRate); settings: ResWaitTime.
    IdentifyRun(TFlashWrRXCont& cont, Log& log, const OPTION_DATA& option,
                const MainSettings& settings);

    // True when every inquiry was answered and the R/W's firmware answered
    // its ROM version again.
    bool Run();

    // As UpdateRun: stopped on request (LineStopped) before the next frame,
    // whether the program-mode command went out, the step under way.
    bool interrupted() const { return interrupted_; }
    bool programModeSent() const;
    RunStage stage() const { return stage_; }
    QString currentStep() const;

    // As UpdateRun: the R/W refused the program-mode access code and no
    // boot program answered; the error of the line the run ended on.
    bool programModeRefused() const;
    // Why the connection or the ID check failed (BootReason of its last
    // exchange); None when neither did.
    const BootReason& failReason() const {
        static const BootReason kNone;
        return session_ ? session_->failReason() : kNone;
    }
    const QString& lineError() const { return lineError_; }

    bool connected() const { return connected_; }
    int inquiriesAsked() const { return asked_; }
    int inquiriesAnswered() const { return answered_; }
    bool idChecked() const { return idChecked_; }
    // The R/W's firmware answered its ROM version after the boot exit.
    bool firmwareAnswered() const { return firmwareAnswered_; }

  private:
    bool Steps();
    void Inquire();
    uint32_t ResetWaitMs() const;

    TFlashWrRXCont& cont_;
    Log& log_;
    const OPTION_DATA& option_;
    const MainSettings& settings_;
    RunStage stage_ = RunStage::None;
    bool interrupted_ = false;
    std::optional<BootSession> session_;
    QString lineError_;
    bool connected_ = false;
    int asked_ = 0;
    int answered_ = 0;
    bool idChecked_ = false;
    bool firmwareAnswered_ = false;
};
