#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "bootproto/BootIdCheck.h"
#include "bootproto/BootReason.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "core/RunStage.h"
#include "update/BootSession.h"
#include "update/UpdateView.h"

class TFlashWrRXCont;

// The update run: program mode, boot-mode connection and ID check, erase,
// write, CRC verify, boot exit and the new firmware's ROM version, with the
// result shown and logged. The main window and the headless front end run
// the same code through their own UpdateView.
class UpdateRun {
  public:
    // log is the main window's log (lines with force 1 unless noted);
    // option is the window's copy of OPTION_DATA, refreshed from the
    // controller when a run starts.
    UpdateRun(TFlashWrRXCont& cont, Log& log, OPTION_DATA& option, const MainSettings& settings,
              UpdateView& view);

    // The update command (tool button, "アップデート", "書込"): runs the
    // update when the detection allowed it, else shows why not.
    void TB_WriteClick();

    // Returns when the run is over; true when it ended with "OK". A run
    // refused for want of an image is neither: it returns false.
    bool RunUpdate();

    // The flash step at which the run failed: IdCheck, Erase, Write, Verify,
    // or None (no failure, or one outside the four flash steps).
    RunStage FailStage = RunStage::None;

    // The run ended because the work on the line was asked to stop
    // (LineStopped: a signal to the headless front end, which asks the line
    // to stop before its next frame). Nothing was sent after the request.
    // FailStage is then the flash step under way. The window never stops an
    // update, so it never sees this.
    bool interrupted() const { return interrupted_; }
    // The program-mode command went out: from here on the R/W may have left
    // its firmware. Before it, the R/W was not changed.
    bool programModeSent() const;
    // The stage under way when the run ended.
    RunStage stage() const { return stage_; }
    // The same as the log names it ("ライト", "書込設定", "SetProgMode", ...).
    QString currentStep() const;

    // Why a run that did not end OK ended, beyond FailStage:
    // - the R/W answered the program-mode command with its error (a wrong
    //   access code) and the boot program then did not answer: the R/W
    //   stayed in its firmware and was not changed;
    bool programModeRefused() const;
    // - an error of the line (hung up, unplugged, a write that failed), with
    //   its text; empty when the run did not end on one;
    const QString& lineError() const { return lineError_; }
    // - at the ID check, what the boot program did (BootIdCheck::Failure).
    BootIdCheck::Failure idCheckFailure() const { return idCheckFailure_; }
    // - why the last exchange of the step that failed (the connection or a
    //   flash step) did not end as awaited: no answer in its time-out, the
    //   boot program's error answer, a wrong SUM, ...; None when the run did
    //   not fail at an exchange with the boot program.
    const BootReason& failReason() const { return failReason_; }
    // The boot program confirmed the image's CRC: the flash holds the image,
    // whatever happens after.
    bool verified() const { return verified_; }

    // The advice lines logged after a failure at the given flash step.
    static QStringList AdviceFor(RunStage failStage);

    // A backup before the erase: after the ID check the run reads the whole
    // user area (stage Read) and hands it to the hook, which saves it; the
    // erase begins only when the read was whole and the hook returned true.
    // Otherwise the run sends the boot exit (the R/W is unchanged and goes
    // back to its firmware) and ends as failed with backupFailed().
    using BackupHook = std::function<bool(std::span<const uint8_t> userArea, uint32_t start)>;
    void setBackup(BackupHook hook) { backup_ = std::move(hook); }
    // The backup was asked for and failed: nothing was erased.
    bool backupFailed() const { return backupFailed_; }
    // After a failed backup: the R/W's firmware answered its ROM version
    // after the boot exit.
    bool firmwareAnsweredAfterBackup() const { return backupFirmwareAnswered_; }
    // Why the backup's read failed, at which address; None when the read
    // was whole (the hook's own failure is the hook's to tell).
    const BootReason& backupReadFailure() const { return backupReadFailure_; }
    uint32_t backupReadAddress() const { return backupReadAddress_; }

    // After the CRC verify, the written range read back and compared byte
    // for byte with the image; the first difference (or a read that fails)
    // is a verify failure.
    void setVerifyRead(bool on) { verifyRead_ = on; }
    struct ReadBackDifference {
        uint32_t address = 0;
        uint8_t device = 0;
        uint8_t image = 0;
    };
    // The read-back ran and agreed (true), found a difference or could not
    // read (false); nullopt when it did not run.
    std::optional<bool> readBackAgreed() const { return readBackAgreed_; }
    const std::optional<ReadBackDifference>& readBackDifference() const {
        return readBackDifference_;
    }

  private:
    // A stop requested before the next frame ends the run here (LineStopped).
    void StopIfRequested() const;
    void ReportInterruption();
    bool RunSteps();
    bool Prepare();
    bool EnterProgramMode();
    bool Connect();
    bool FlashStep(RunStage stage, const QString& progress, int (UpdateRun::*operation)(),
                   const QString& okLine, const QString& ngLine);
    bool Close();
    void ShowResult(bool ok);

    int IdCheckOperation();
    int EraseOperation();
    int WriteOperation();
    int VerifyOperation();
    // The backup before the erase; false stops the run there.
    bool Backup();
    // The written range read back against the image; 1 when it agrees.
    int ReadBack();

    // The run enters a stage: the views learn it.
    void EnterStage(RunStage stage);
    // Why the step under way failed (a diagnostic, and failReason()).
    void KeepFailReason(const BootReason& reason);
    // ResWaitTime in ms; a negative setting waits nothing.
    uint32_t ResetWaitMs() const;

    TFlashWrRXCont& cont_;
    Log& log_;
    OPTION_DATA& option_;
    const MainSettings& settings_;
    UpdateView& view_;
    RunStage stage_ = RunStage::None;
    bool interrupted_ = false;
    // Entering and leaving the boot program, for the run under way.
    std::optional<BootSession> session_;
    QString lineError_;
    BootIdCheck::Failure idCheckFailure_ = BootIdCheck::Failure::None;
    BootReason failReason_;
    bool verified_ = false;
    BackupHook backup_;
    bool backupFailed_ = false;
    bool backupFirmwareAnswered_ = false;
    BootReason backupReadFailure_;
    uint32_t backupReadAddress_ = 0;
    bool verifyRead_ = false;
    std::optional<bool> readBackAgreed_;
    std::optional<ReadBackDifference> readBackDifference_;
};
