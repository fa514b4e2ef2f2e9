#include "update/IdentifyRun.h"

#include <exception>

#include "bootproto/BootCommandMenu.h"
#include "controller/TFlashWrRXCont.h"
#include "core/PrintableText.h"
#include "update/StepName.h"
#include "update/UpdateRun.h"

IdentifyRun::IdentifyRun(TFlashWrRXCont& cont, Log& log, const OPTION_DATA& option,
                         const MainSettings& settings)
    : cont_(cont), log_(log), option_(option), settings_(settings) {}

QString IdentifyRun::currentStep() const { return StepName(stage_); }

uint32_t IdentifyRun::ResetWaitMs() const {
    return settings_.ResWaitTime > 0 ? static_cast<uint32_t>(settings_.ResWaitTime) : 0u;
}

bool IdentifyRun::Run() {
    interrupted_ = programModeSent_ = programModeRefused_ = connected_ = idChecked_ =
        firmwareAnswered_ = false;
    lineError_.clear();
    stage_ = RunStage::None;
    asked_ = answered_ = 0;
    bool ok = false;
    try {
        ok = Steps();
    } catch (const LineStopped&) {
        interrupted_ = true;
        log_.AddLog(programModeSent_
                        ? QStringLiteral("Interrupted during %1: the exchange under way was "
                                         "finished, nothing more was sent to the R/W")
                              .arg(currentStep())
                        : QStringLiteral("Interrupted before the program-mode command: the R/W "
                                         "was not changed"),
                    1);
    } catch (const std::exception& error) {
        // The line went away (hung up, unplugged): where it happened.
        lineError_ = PrintableText(QString::fromLocal8Bit(error.what()));
        log_.AddLog(currentStep() + QStringLiteral(": ") + lineError_, 1);
    }
    cont_.link.ClosePort();
    return ok;
}

bool IdentifyRun::Steps() {
    stage_ = RunStage::PortOpen;
    if (cont_.link.StopRequested()) throw LineStopped();
    if (!cont_.OpenLine(option_.Port, option_.BaudRate)) {
        log_.AddLog(QStringLiteral("NG: Port Open"), 1);
        return false;
    }
    if (!Connect()) return false;
    Inquire();
    // The boot program takes its exit command in the programming/erasure
    // state only, which the ID check enters.
    stage_ = RunStage::IdCheck;
    idChecked_ = cont_.boot.idCheck.RunIdCheck() != 0;
    log_.AddLog(idChecked_ ? QStringLiteral("ID照合     : OK") : QStringLiteral("ID照合     : NG"),
                1);
    if (!idChecked_) return false;
    return Exit() && answered_ == asked_;
}

bool IdentifyRun::Connect() {
    stage_ = RunStage::ProgramMode;
    // Nothing runs the event loop between the test and the frame.
    if (cont_.link.StopRequested()) throw LineStopped();
    programModeSent_ = true;
    cont_.rw.SetProgMode();
    cont_.link.Sleep(ResetWaitMs());
    cont_.link.ClearRxBuffer();

    stage_ = RunStage::Connect;
    cont_.OpenLine(option_.Port, UpdateRun::kMatchingBitRate);
    cont_.link.Sleep(UpdateRun::kReopenSettleMs);
    cont_.link.ClearRxBuffer();
    connected_ = cont_.boot.connection.ConnectBootMode() != 0;
    log_.AddLog(connected_ ? QStringLiteral("書込設定   : OK") : QStringLiteral("書込設定   : NG"),
                1);
    programModeRefused_ =
        !connected_ && cont_.rw.progModeAnswer() == RwCommands::ProgModeAnswer::Refused;
    return connected_;
}

void IdentifyRun::Inquire() {
    stage_ = RunStage::Identify;
    BootCommandMenu menu(
        cont_.boot, log_, cont_.Option, cont_.codes,
        [this](int32_t portNo, int32_t bitRate) { return cont_.OpenLine(portNo, bitRate); });
    for (const BootInquiryItem item : kBootInquiryItems) {
        const BootLogLines lines = menu.Inquire(item);
        ++asked_;
        const bool failed = lines.size() == 1 && lines.front() == InquiryNgLine(item);
        if (!failed) ++answered_;
        // The answers carry the boot program's own texts (device names).
        for (const BootLogLine& line : lines) log_.AddLog(PrintableText(line.text), 1);
    }
}

bool IdentifyRun::Exit() {
    stage_ = RunStage::BootExit;
    const bool exited = cont_.boot.finish.SendBootExit() != 0;
    cont_.link.Sleep(ResetWaitMs());
    cont_.OpenLine(option_.Port, option_.BaudRate);
    stage_ = RunStage::RomVersion;
    firmwareAnswered_ = cont_.rw.GetRomVersion(true) != 0;
    if (!firmwareAnswered_) log_.AddLog(QStringLiteral("NG : Get ROM Version"), 1);
    return exited && firmwareAnswered_;
}
