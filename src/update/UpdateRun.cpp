/*
 * Replaces the R/W's firmware through its boot program and reports the outcome to the view and the
 * log. RunUpdate() resets the results and calls RunSteps(), which chains the steps on one ok flag
 * so that the first failure skips the rest. The flash steps share FlashStep(), which calls an
 * operation through a member pointer and records why it failed. stage_ follows the work, also
 * through the callback given to BootSession, and tells the exception handlers where the run was.
 * The optional backup stands just before the erase, while the old contents are still in the flash.
 */
#include "update/UpdateRun.h"

#include <exception>

#include "controller/TFlashWrRXCont.h"
#include "core/Diagnostics.h"
#include "core/PrintableText.h"
#include "rwproto/RwMaintenance.h"
#include "update/FlashPasses.h"
#include "update/FlashRead.h"
#include "update/RunGuard.h"
#include "update/StepName.h"

namespace {

// The result lines and texts of the run.
const QString kNoImage =
    QStringLiteral("ＲＯＭデータがありません。読み込んでから再実行してください");
const QString kDoNotPowerOff = QStringLiteral("書き込み中は、電源を切らないでください");
const QString kStarting = QStringLiteral("書き込み開始...");
const QString kSuccessLine = QStringLiteral("アップデートが正常に終了しました。");
const QString kSuccessNote = QStringLiteral("アップデートが正常に終了しました");
const QString kFailureLine = QStringLiteral("アップデートに失敗しました。");
const QString kFailureNote = QStringLiteral("アップデートに失敗しました");
const QString kWriteErrorBox = QStringLiteral("書き込み中にエラーが発生しました");
const QString kWriteErrorCaption = QStringLiteral("書込みエラー");
const QString kWriteErrorLine = QStringLiteral("書き込みエラー");

const QString kPowerCycle = QStringLiteral("ソフトを終了し、R/Wの電源を入れ直してください。");

}  // namespace

UpdateRun::UpdateRun(TFlashWrRXCont& cont, Log& log, OPTION_DATA& option,
                     const MainSettings& settings, UpdateView& view)
    : cont_(cont), log_(log), option_(option), settings_(settings), view_(view) {}

// The test for re-write comes first, as the plain flash-step test after it would give the wrong
// advice for a step that needs the box ticked. None, as after a failed connection, falls through
// to the advice to check connection and settings.
QStringList UpdateRun::AdviceFor(RunStage failStage) {
    // Once the erase pass has begun, the R/W's firmware may be gone: only
    // re-write mode, which does not look for it, can reach the boot program
    // again.
    if (NeedsRewrite(failStage)) {
        return {kPowerCycle, QStringLiteral("再度ソフトを起動し、［再書込み行う］にチェックを入"
                                            "れてもう一度書き込みを行ってください。")};
    }
    // A failed verify follows a write of the whole image: the firmware starts
    // and a normal run finds the R/W (the re-write dialog's own text says not
    // to tick the box).
    if (IsFlashStep(failStage)) {
        return {kPowerCycle,
                QStringLiteral("再度ソフトを起動し、もう一度書き込みを行ってください。")};
    }
    return {QStringLiteral("R/Wの接続、設定を確認してください。"), kPowerCycle,
            QStringLiteral("再度ソフトを起動し、もう一度書き込みを行ってください。")};
}

QString UpdateRun::currentStep() const { return StepName(stage_); }

void UpdateRun::TB_WriteClick() {
    if (cont_.RWReady == 1) {
        RunUpdate();
    } else {
        view_.ShowRWError(cont_.RWErrorText);
    }
}

bool UpdateRun::RunUpdate() {
    FailStage = RunStage::None;
    stage_ = RunStage::None;
    interrupted_ = false;
    // Dropping the old session makes programModeSent() false even if this run ends before
    // RunSteps() builds a new one.
    session_.reset();
    lineError_.clear();
    idCheckFailure_ = BootIdCheck::Failure::None;
    failReason_ = BootReason{};
    verified_ = false;
    backupFailed_ = backupFirmwareAnswered_ = false;
    backupReadFailure_ = BootReason{};
    backupReadAddress_ = 0;
    readBackAgreed_.reset();
    readBackDifference_.reset();
    // Without an image the run ends before the window is disabled or the dialog opened, so there
    // is nothing to undo. FailStage stays None and no verdict is shown.
    if (cont_.image.RomDataReady == 0) {
        log_.AddLog(kNoImage, 1);
        return false;
    }
    log_.AddLog(QString(), 1);
    // Disabled until the end of the run: ProcessEvents() may deliver clicks meanwhile, and one on
    // the update command could start a second run inside this one.
    view_.SetMainWindowEnabled(false);

    view_.OpenResultDialog();
    view_.ProcessEvents();
    view_.SetResultNote(kDoNotPowerOff);
    EnterStage(RunStage::PortOpen);
    view_.SetResultStep(RunStage::PortOpen, kStarting);
    view_.ProcessEvents();

    bool ok = false;
    try {
        ok = RunSteps();
    } catch (const LineStopped&) {
        // Asked to stop (a signal to the headless front end): the exchange in
        // progress has ended and nothing more was sent. Not a write error.
        FailStage = FlashStepOf(stage_);
        interrupted_ = true;
        ReportInterruption();
        ok = false;
    } catch (const std::exception& error) {
        // An exception passes through FlashStep() before it can set FailStage, so the step is
        // derived from stage_ instead.
        FailStage = FlashStepOf(stage_);
        lineError_ = PrintableText(QString::fromLocal8Bit(error.what()));
        view_.ShowWriteError(kWriteErrorBox, kWriteErrorCaption);
        log_.AddLog(kWriteErrorLine, 1);
        // Where it happened, for the debug display.
        log_.AddLog(currentStep() + QStringLiteral(": ") + lineError_, 0);
        ok = false;
    } catch (...) {
        FailStage = FlashStepOf(stage_);
        // An exception of unknown type carries no text to show; the fixed one still marks the run
        // as ended by the line.
        lineError_ = QStringLiteral("an error of the line");
        view_.ShowWriteError(kWriteErrorBox, kWriteErrorCaption);
        log_.AddLog(kWriteErrorLine, 1);
        ok = false;
    }
    // Once an error of the line is recorded, it is the cause, and the ID check's own failure is
    // not asked for.
    if (FailStage == RunStage::IdCheck && lineError_.isEmpty())
        idCheckFailure_ = cont_.boot.idCheck.failure();

    // Interrupted before the program-mode command, the R/W is as it was: no
    // verdict and no advice.
    if (!(interrupted_ && !programModeSent())) ShowResult(ok);
    // The handlers above let no exception from RunSteps() through, so the dialog, gauge and window
    // are put back after each kind of ending.
    view_.FinishResultDialog();
    view_.SetTitle(QString());
    view_.SetGauge(0);
    view_.SetMainWindowEnabled(true);
    return ok;
}

uint32_t UpdateRun::ResetWaitMs() const {
    return settings_.ResWaitTime > 0 ? static_cast<uint32_t>(settings_.ResWaitTime) : 0u;
}

void UpdateRun::StopIfRequested() const {
    if (cont_.link.StopRequested()) throw LineStopped();
}

void UpdateRun::ReportInterruption() {
    log_.AddLog(InterruptionLine(programModeSent(), currentStep()), 1);
}

// The first operand guards the empty optional: with no session, as after a stop at the very start,
// the answer is false.
bool UpdateRun::programModeSent() const { return session_ && session_->programModeSent(); }

bool UpdateRun::programModeRefused() const { return session_ && session_->programModeRefused(); }

bool UpdateRun::RunSteps() {
    // Checked before the session is built, so a stop this early finds programModeSent() false and
    // ends without verdict or advice.
    StopIfRequested();
    view_.SetTitle(QString());
    // The port and bit rate the detection found.
    option_ = cont_.Option;
    // Takes the bit rate from option_, so the copy from the controller has to come first.
    session_.emplace(cont_, cont_.port(), option_.BaudRate, ResetWaitMs(),
                     [this](RunStage stage) { EnterStage(stage); });
    bool ok = Prepare();
    if (ok) ok = EnterProgramMode();
    if (ok) ok = Connect();
    if (ok) {
        ok = FlashStep(RunStage::IdCheck, QStringLiteral("ID照合中..."),
                       &UpdateRun::IdCheckOperation, QStringLiteral("ID照合     : OK"),
                       QStringLiteral("ID照合     : NG"));
    }
    // An empty hook tests false, and the erase then follows the ID check directly. A failed backup
    // clears ok and so keeps the erase from starting.
    if (ok && backup_) ok = Backup();
    if (ok) {
        ok = FlashStep(RunStage::Erase, QStringLiteral("イレース中..."), &UpdateRun::EraseOperation,
                       QStringLiteral("イレース   : OK"), QStringLiteral("イレース   : NG"));
    }
    if (ok) {
        ok = FlashStep(RunStage::Write, QStringLiteral("ライト中..."), &UpdateRun::WriteOperation,
                       QStringLiteral("ライト     : OK"), QStringLiteral("ライト     : NG"));
    }
    if (ok) {
        // The empty last argument makes FlashStep() add no failure line of its own; ReadBack()
        // logs the address when it is the one to fail.
        ok = FlashStep(RunStage::Verify, QStringLiteral("ベリファイ中..."),
                       &UpdateRun::VerifyOperation, QStringLiteral("ベリファイ : OK"), QString());
    }
    // Not run through FlashStep(), so a failure here leaves FailStage at None although the run
    // returns false.
    if (ok) ok = Close();
    return ok;
}

bool UpdateRun::Prepare() {
    const bool ok = session_->OpenAtRwRate();
    if (!ok) log_.AddLog(QStringLiteral("NG: Port Open"), 1);
    return ok;
}

bool UpdateRun::EnterProgramMode() {
    view_.SetTitle(QString());
    session_->SendProgramMode();
    // No answer is judged here: unless the line throws, the step counts as passed, and Connect()
    // finds out whether the boot program is there.
    return true;
}

bool UpdateRun::Connect() {
    view_.SetResultStep(RunStage::Connect, QStringLiteral("書込設定中..."));
    view_.SetTitle(QString());
    view_.SetAddress(QString());
    view_.ProcessEvents();
    const bool ok = session_->Connect();
    log_.AddLog(ok ? QStringLiteral("書込設定   : OK") : QStringLiteral("書込設定   : NG"), 1);
    if (!ok) KeepFailReason(session_->failReason());
    return ok;
}

void UpdateRun::EnterStage(RunStage stage) {
    // A stage may be announced twice, by RunUpdate() or FlashStep() and by the session; the repeat
    // is dropped so that the view and the debug output get it once.
    if (stage == stage_) return;
    stage_ = stage;
    qCDebug(lcUpdate).noquote() << "stage" << KeyOf(stage);
    view_.SetStage(stage);
}

void UpdateRun::KeepFailReason(const BootReason& reason) {
    failReason_ = reason;
    if (reason.failed())
        qCDebug(lcUpdate).noquote() << currentStep() << "failed:" << reason.WithCommand();
}

bool UpdateRun::FlashStep(RunStage stage, const QString& progress, int (UpdateRun::*operation)(),
                          const QString& okLine, const QString& ngLine) {
    EnterStage(stage);
    view_.SetResultStep(stage, progress);
    view_.SetTitle(StepName(stage));
    view_.SetAddress(QString());
    view_.ProcessEvents();
    // Cleared before the operation, so a reason found afterwards was stored by this step. If the
    // operation stored none, the last exchange with the boot program supplies it.
    failReason_ = BootReason{};
    // Operations return non-zero for success.
    if ((this->*operation)()) {
        log_.AddLog(okLine, 1);
        return true;
    }
    // The erase pass keeps its own: it sends its closing erasure after the
    // command that failed.
    KeepFailReason(failReason_.failed() ? failReason_ : cont_.boot.exchange.lastReason());
    FailStage = stage;
    if (!ngLine.isEmpty()) log_.AddLog(ngLine, 1);
    return false;
}

int UpdateRun::IdCheckOperation() { return session_->EnterProgrammingState() ? 1 : 0; }

int UpdateRun::EraseOperation() {
    FlashPasses passes(cont_, [this](int percent) { view_.SetGauge(percent); });
    const int ok = passes.EraseUserArea();
    // Stored whatever the result; FlashStep() looks at it only when the pass returned 0.
    failReason_ = passes.failure();
    return ok;
}

int UpdateRun::WriteOperation() {
    FlashPasses passes(cont_, [this](int percent) { view_.SetGauge(percent); });
    return passes.WriteUserArea([this](const QString& text) { view_.SetAddress(text); });
}

int UpdateRun::VerifyOperation() {
    verified_ = cont_.boot.finish.CheckRomCrc() != 0;
    // The read-back runs only after the CRC agreed, and a difference takes verified_ back to
    // false. With verifyRead_ off, the CRC alone decides.
    if (verified_ && verifyRead_) verified_ = ReadBack() != 0;
    return verified_ ? 1 : 0;
}

bool UpdateRun::Backup() {
    EnterStage(RunStage::Read);
    view_.SetResultStep(RunStage::Read, QStringLiteral("バックアップ中..."));
    view_.SetTitle(StepName(RunStage::Read));
    view_.ProcessEvents();
    const uint32_t start = cont_.Cpu.UserAreaStart;
    FlashRead read(cont_, view_);
    const bool whole = read.Read(start, cont_.Cpu.UserAreaEnd - start + 1);
    // The short-circuit means the hook is never handed a partial read.
    const bool saved = whole && backup_(read.data(), start);
    if (saved) {
        log_.AddLog(QStringLiteral("バックアップ : OK"), 1);
        return true;
    }
    backupFailed_ = true;
    // When the read was whole and the hook returned false, backupReadFailure_ stays None, which
    // lets a caller tell a failed save from a failed read.
    if (!whole) {
        backupReadFailure_ = read.failure();
        backupReadAddress_ = read.failedAddress();
        KeepFailReason(backupReadFailure_);
    }
    log_.AddLog(QStringLiteral("バックアップ : NG"), 1);
    log_.AddLog(QStringLiteral("消去していません: R/W は変更されていません"), 1);
    // Nothing was erased: the R/W goes back to its firmware.
    backupFirmwareAnswered_ = session_->Exit(false);
    if (!backupFirmwareAnswered_) log_.AddLog(QStringLiteral("NG : Get ROM Version"), 1);
    cont_.link.ClosePort();
    // FailStage is still None here, since the backup does not go through FlashStep(); no erase has
    // begun, so no flash step is reported as failed.
    return false;
}

int UpdateRun::ReadBack() {
    const uint32_t start = cont_.Cpu.UserAreaStart;
    // Ends at CrcAreaEnd, inclusive, whereas the backup reads up to UserAreaEnd. From 0xFFF80000
    // to 0xFFFFFFEF this gives 0x7FFF0 bytes.
    const uint32_t length = cont_.Cpu.CrcAreaEnd - start + 1;
    FlashRead read(cont_, view_);
    if (!read.Read(start, length)) {
        failReason_ = read.failure();
        // False stands for a failed read as well as for a difference; only the difference also
        // fills readBackDifference_.
        readBackAgreed_ = false;
        log_.AddLog(QStringLiteral("リードバック失敗 : 0x") +
                        QString::number(read.failedAddress(), 16).toUpper().rightJustified(8, u'0'),
                    1);
        return 0;
    }
    const std::vector<uint8_t>& image = cont_.image.RomData();
    const std::vector<uint8_t>& device = read.data();
    // With an image of 0x100 bytes, offset 0xFF is compared with image[0xFF] and offset 0x100 with
    // kBlank.
    for (uint32_t i = 0; i < length; ++i) {
        // An image shorter than the range holds blank flash there.
        const uint8_t want = i < image.size() ? image[i] : RomImage::kBlank;
        if (device[i] == want) continue;
        // Only the first difference is kept, because the loop returns below. With start 0xFFF80000
        // and i = 0x10, the address is 0xFFF80010.
        readBackDifference_ = ReadBackDifference{start + i, device[i], want};
        readBackAgreed_ = false;
        const auto hex = [](uint32_t value, int digits) {
            // Pads with zeros to a fixed width: the value 5 with two digits becomes 05.
            return QString::number(value, 16).toUpper().rightJustified(digits, u'0');
        };
        log_.AddLog(QStringLiteral("リードバック不一致 : 0x%1 R/W=%2 イメージ=%3")
                        .arg(hex(start + i, 8), hex(device[i], 2), hex(want, 2)),
                    1);
        return 0;
    }
    readBackAgreed_ = true;
    return 1;
}

bool UpdateRun::Close() {
    // The flash holds the image and its CRC was confirmed: whatever happens
    // from here, no re-write is needed (the boot exit is no flash step). The
    // exit's own answer is not looked at: the firmware's answer tells.
    bool ok = false;
    if (session_->Exit(false)) {
        ok = true;
        if (settings_.fInit) {
            RwMaintenance maintenance(cont_.rw, log_);
            // The result replaces ok, so a failed factory initialisation makes the run end as NG
            // although the image was verified.
            ok = maintenance.SetFactoryInit(settings_.fInitScanMode != 0) != 0;
            log_.AddLog(ok ? QStringLiteral("FLASH DATA : OK") : QStringLiteral("FLASH DATA : NG"),
                        1);
            log_.AddLog(QString(), 1);
        }
        // Written whenever Exit() succeeded, even if the factory initialisation failed.
        log_.AddLog(QStringLiteral("ROM Verision : ") + PrintableText(cont_.rw.RomVersionText()),
                    1);
    } else {
        log_.AddLog(QStringLiteral("NG : Get ROM Version"), 1);
    }
    cont_.link.ClosePort();
    return ok;
}

void UpdateRun::ShowResult(bool ok) {
    view_.SetTitle(QString());
    if (ok) {
        log_.AddLog(kSuccessLine, 1);
        log_.AddLog(QString(), 1);
        view_.SetResultNote(kSuccessNote);
        view_.ShowVerdict(QStringLiteral("OK"), true);
        view_.PlaySound(UpdateView::Sound::Ring);
        // In re-write mode a success leaves the update commands off; otherwise they are not
        // touched here.
        if (cont_.ReWriteMode == 1) view_.SetUpdateCommandsEnabled(false);
        return;
    }
    log_.AddLog(kFailureLine, 1);
    log_.AddLog(QString(), 1);
    view_.SetResultNote(kFailureNote);
    view_.ShowVerdict(QStringLiteral("NG"), false);
    view_.PlaySound(UpdateView::Sound::Alarm);
    view_.SetMainWindowEnabled(true);
    // Each advice list tells the user to close the program and power-cycle the R/W, so the update
    // commands are switched off until then.
    view_.SetUpdateCommandsEnabled(false);
    // Depends on FailStage, which FlashStep() or a handler in RunUpdate() has set before this
    // call.
    for (const QString& line : AdviceFor(FailStage)) log_.AddLog(line, 1);
}
