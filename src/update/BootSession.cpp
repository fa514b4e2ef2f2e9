#include "update/BootSession.h"

#include "controller/TFlashWrRXCont.h"
#include "core/MatchingBitRate.h"

BootSession::BootSession(TFlashWrRXCont& cont, const ComMapEntry& port, int32_t rwBitRate,
                         uint32_t resetWaitMs, StageHook enterStage)
    : cont_(cont),
      port_(port),
      rwBitRate_(rwBitRate),
      resetWaitMs_(resetWaitMs),
      enterStage_(std::move(enterStage)) {}

void BootSession::Enter(RunStage stage) {
    if (enterStage_) enterStage_(stage);
}

bool BootSession::OpenAtRwRate() {
    Enter(RunStage::PortOpen);
    return cont_.OpenLine(port_, rwBitRate_) != 0;
}

void BootSession::SendProgramMode() {
    Enter(RunStage::ProgramMode);
    if (cont_.link.StopRequested()) throw LineStopped();
    programModeSent_ = true;
    // Reports success whether or not the R/W answered: in re-write mode the
    // R/W already sits in its boot program and the run goes on.
    cont_.rw.SetProgMode();
    cont_.link.Sleep(resetWaitMs_);
    cont_.link.ClearRxBuffer();
}

int BootSession::OpenForMatching() {
    const int opened = cont_.OpenLine(port_, kMatchingBitRate);
    cont_.link.ClearRxBuffer();
    return opened;
}

bool BootSession::Connect() {
    Enter(RunStage::Connect);
    failReason_ = BootReason{};
    cont_.OpenLine(port_, kMatchingBitRate);
    cont_.link.Sleep(kReopenSettleMs);
    cont_.link.ClearRxBuffer();
    const bool connected = cont_.boot.connection.ConnectBootMode() != 0;
    if (!connected) {
        failReason_ = cont_.boot.exchange.lastReason();
        // The R/W's firmware said no to the access code and no boot program
        // answered: the R/W never left its firmware.
        programModeRefused_ = cont_.rw.progModeAnswer() == RwCommands::ProgModeAnswer::Refused;
    }
    return connected;
}

bool BootSession::EnterProgrammingState() {
    Enter(RunStage::IdCheck);
    failReason_ = BootReason{};
    const bool entered = cont_.boot.idCheck.RunIdCheck() != 0;
    if (!entered) failReason_ = cont_.boot.exchange.lastReason();
    return entered;
}

bool BootSession::Exit(bool logRomVersion) {
    Enter(RunStage::BootExit);
    exited_ = cont_.boot.finish.SendBootExit() != 0;
    cont_.link.Sleep(resetWaitMs_);
    Enter(RunStage::RomVersion);
    cont_.OpenLine(port_, rwBitRate_);
    return cont_.rw.GetRomVersion(logRomVersion) != 0;
}
