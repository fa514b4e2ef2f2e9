/*
 * Reads the R/W's whole user area into memory through a BootSession that is built anew for each
 * run. Run() clears the previous results, hands Steps() to RunGuarded and closes the port
 * afterwards. Steps() opens the port, enters program mode, connects, checks the ID, reads and
 * sends the boot exit, in that order; a failure before the read returns at once, while a failed
 * read still goes on to the boot exit. A stop request or a lost line leaves Steps() as an
 * exception, so the accessors keep what was recorded up to then.
 */
#include "update/ReadRun.h"

#include "controller/TFlashWrRXCont.h"
#include "update/FlashRead.h"
#include "update/RunGuard.h"
#include "update/StepName.h"
#include "update/UpdateView.h"

ReadRun::ReadRun(TFlashWrRXCont& cont, Log& log, const OPTION_DATA& option,
                 const MainSettings& settings, UpdateView& view)
    : cont_(cont), log_(log), option_(option), settings_(settings), view_(view) {}

QString ReadRun::currentStep() const { return StepName(stage_); }

uint32_t ReadRun::ResetWaitMs() const {
    // Casting a negative setting would give a huge wait, -1 becoming 4294967295 ms, so such values
    // wait nothing.
    return settings_.ResWaitTime > 0 ? static_cast<uint32_t>(settings_.ResWaitTime) : 0u;
}

bool ReadRun::programModeSent() const { return session_ && session_->programModeSent(); }

bool ReadRun::programModeRefused() const { return session_ && session_->programModeRefused(); }

void ReadRun::EnterStage(RunStage stage) {
    stage_ = stage;
    view_.SetStage(stage);
}

bool ReadRun::Run() {
    interrupted_ = connected_ = idChecked_ = firmwareAnswered_ = readWhole_ = false;
    lineError_.clear();
    failReason_ = BootReason{};
    failedAddress_ = 0;
    data_.clear();
    stage_ = RunStage::None;
    session_.emplace(cont_, cont_.port(), option_.BaudRate, ResetWaitMs(),
                     [this](RunStage stage) { EnterStage(stage); });
    // RunGuarded asks the last two callbacks only after Steps() has thrown, so they tell the
    // session and stage as the exception left them.
    const RunEnd end = RunGuarded(
        log_, [this] { return Steps(); }, [this] { return programModeSent(); },
        [this] { return currentStep(); });
    interrupted_ = end.interrupted;
    lineError_ = end.lineError;
    const bool ok = end.ok;
    // A read cut short is no firmware file.
    if (!readWhole_) data_.clear();
    view_.SetTitle(QString());
    view_.SetGauge(0);
    cont_.link.ClosePort();
    return ok;
}

bool ReadRun::Steps() {
    if (cont_.link.StopRequested()) throw LineStopped();
    if (!session_->OpenAtRwRate()) {
        log_.AddLog(QStringLiteral("NG: Port Open"), 1);
        return false;
    }
    session_->SendProgramMode();
    view_.SetResultStep(RunStage::Connect, QStringLiteral("書込設定中..."));
    connected_ = session_->Connect();
    log_.AddLog(connected_ ? QStringLiteral("書込設定   : OK") : QStringLiteral("書込設定   : NG"),
                1);
    if (!connected_) {
        failReason_ = session_->failReason();
        return false;
    }
    view_.SetResultStep(RunStage::IdCheck, QStringLiteral("ID照合中..."));
    idChecked_ = session_->EnterProgrammingState();
    log_.AddLog(idChecked_ ? QStringLiteral("ID照合     : OK") : QStringLiteral("ID照合     : NG"),
                1);
    if (!idChecked_) {
        failReason_ = session_->failReason();
        return false;
    }

    EnterStage(RunStage::Read);
    view_.SetResultStep(RunStage::Read, QStringLiteral("リード中..."));
    view_.SetTitle(StepName(RunStage::Read));
    start_ = cont_.Cpu.UserAreaStart;
    // Both ends belong to the area, hence the + 1: 0xFFF00000 to 0xFFFFFFFF gives 0x100000 bytes.
    const uint32_t length = cont_.Cpu.UserAreaEnd - cont_.Cpu.UserAreaStart + 1;
    FlashRead read(cont_, view_);
    readWhole_ = read.Read(start_, length);
    if (readWhole_) {
        data_ = read.takeData();
        log_.AddLog(QStringLiteral("メモリリード : OK"), 1);
    } else {
        failReason_ = read.failure();
        failedAddress_ = read.failedAddress();
        log_.AddLog(QStringLiteral("メモリリード : NG"), 1);
        log_.AddLog(QStringLiteral("メモリリード失敗 : 0x") +
                        QString::number(failedAddress_, 16).toUpper().rightJustified(8, u'0'),
                    1);
    }
    // The boot exit either way: the R/W goes back to its firmware.
    firmwareAnswered_ = session_->Exit(true);
    if (!firmwareAnswered_) log_.AddLog(QStringLiteral("NG : Get ROM Version"), 1);
    // If only the firmware's answer is missing, the run fails but data_ survives, since Run()
    // clears it only when readWhole_ is false.
    return readWhole_ && firmwareAnswered_;
}
