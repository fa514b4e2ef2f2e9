#pragma once

#include <cstdint>
#include <functional>

#include "bootproto/BootIdCheck.h"
#include "bootproto/BootReason.h"
#include "core/RunStage.h"
#include "platform/ComMap.h"

class TFlashWrRXCont;

// Entering and leaving the R/W's boot program, written once for every run
// that goes there (the update, --info, a read of the flash) and for the
// command menu's matching:
//
//   entry  OpenAtRwRate    PortOpen     the port at the R/W's own rate
//          SendProgramMode ProgramMode  the program-mode command, the reset
//                                       wait, the ring emptied
//          Connect         Connect      the port reopened at the matching
//                                       rate, the settle wait, the ring
//                                       emptied, then ConnectBootMode
//          EnterProgrammingState
//                          IdCheck      the programming/erasure state with
//                                       the ID codes (the boot program takes
//                                       its programming, erase, read and
//                                       exit commands only there)
//   exit   Exit            BootExit     the boot exit and the reset wait
//                          RomVersion   the port reopened at the R/W's rate,
//                                       its firmware's ROM version
//
// Each step enters its stage through the hook, so that a run's stage and its
// views follow. The session keeps what the runs report: whether the
// program-mode command went out, whether the R/W refused its code, why the
// connection failed. It closes nothing on its own: a run ends as it decides.
class BootSession {
  public:
    using StageHook = std::function<void(RunStage stage)>;

    // After the port was reopened at the matching rate, before the matching.
    static constexpr uint32_t kReopenSettleMs = 200;

    // port: where the R/W is, resolved when it was chosen; rwBitRate: its
    // firmware's own rate; resetWaitMs: how long the R/W takes to switch
    // between its firmware and its boot program (ResWaitTime).
    BootSession(TFlashWrRXCont& cont, const ComMapEntry& port, int32_t rwBitRate,
                uint32_t resetWaitMs, StageHook enterStage = {});

    // 1 when the port opened at the R/W's rate ("NG: Port Open" is the run's).
    bool OpenAtRwRate();
    // Orders the R/W into program mode. A stop requested before it ends the
    // run here (LineStopped) with the R/W untouched: nothing runs the event
    // loop between that test and the frame.
    void SendProgramMode();
    // Bit-rate matching, device and clock-mode selection and the working
    // bit rate; true when the boot program took them.
    bool Connect();
    // The programming/erasure state, and the ID codes when the boot program
    // asks for them.
    bool EnterProgrammingState();
    // The boot exit, the reset wait, and the R/W's firmware at its own rate;
    // true when it answered its ROM version (logged with logRomVersion).
    bool Exit(bool logRomVersion);

    // The port reopened at the matching rate with an empty ring: the first
    // half of Connect, and the command menu's "ビットレート合わせ込み".
    int OpenForMatching();

    // The program-mode command went out: from here on the R/W may have left
    // its firmware.
    bool programModeSent() const { return programModeSent_; }
    // The R/W's firmware answered the program-mode command with its error
    // (a wrong access code) and no boot program answered after it: the R/W
    // never left its firmware.
    bool programModeRefused() const { return programModeRefused_; }
    // Why the last step with the boot program failed (Connect,
    // EnterProgrammingState); None when it did not.
    const BootReason& failReason() const { return failReason_; }
    // The boot program echoed the exit command.
    bool exited() const { return exited_; }

  private:
    void Enter(RunStage stage);

    TFlashWrRXCont& cont_;
    ComMapEntry port_;
    int32_t rwBitRate_;
    uint32_t resetWaitMs_;
    StageHook enterStage_;
    bool programModeSent_ = false;
    bool programModeRefused_ = false;
    bool exited_ = false;
    BootReason failReason_;
};
