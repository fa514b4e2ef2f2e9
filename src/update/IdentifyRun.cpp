/*
 * Takes the R/W into its boot program, logs what that program answers to the inquiries, and brings
 * the R/W back to its firmware. Run resets the results, builds a new BootSession and runs Steps
 * under RunGuarded; the session's hook keeps stage_ current, so currentStep can name where a run
 * ended.
 */
#include "update/IdentifyRun.h"

#include "bootproto/BootCommandMenu.h"
#include "controller/TFlashWrRXCont.h"
#include "core/PrintableText.h"
#include "update/RunGuard.h"
#include "update/StepName.h"

IdentifyRun::IdentifyRun(TFlashWrRXCont& cont, Log& log, const OPTION_DATA& option,
                         const MainSettings& settings)
    : cont_(cont), log_(log), option_(option), settings_(settings) {}

QString IdentifyRun::currentStep() const { return StepName(stage_); }

// A negative setting becomes 0; cast directly, -1 would turn into a wait of about 49 days.
uint32_t IdentifyRun::ResetWaitMs() const {
    return settings_.ResWaitTime > 0 ? static_cast<uint32_t>(settings_.ResWaitTime) : 0u;
}

// False before the first Run; the session outlives the run, so the answer stays available
// afterwards.
bool IdentifyRun::programModeSent() const { return session_ && session_->programModeSent(); }

bool IdentifyRun::programModeRefused() const { return session_ && session_->programModeRefused(); }

bool IdentifyRun::Run() {
    interrupted_ = connected_ = idChecked_ = firmwareAnswered_ = false;
    lineError_.clear();
    stage_ = RunStage::None;
    asked_ = answered_ = 0;
    session_.emplace(cont_, cont_.port(), option_.BaudRate, ResetWaitMs(),
                     [this](RunStage stage) { stage_ = stage; });
    const RunEnd end = RunGuarded(
        log_, [this] { return Steps(); }, [this] { return programModeSent(); },
        [this] { return currentStep(); });
    interrupted_ = end.interrupted;
    lineError_ = end.lineError;
    const bool ok = end.ok;
    // The session leaves the port open, so it is closed here for successful and failed runs alike.
    cont_.link.ClosePort();
    return ok;
}

bool IdentifyRun::Steps() {
    if (cont_.link.StopRequested()) throw LineStopped();
    if (!session_->OpenAtRwRate()) {
        log_.AddLog(QStringLiteral("NG: Port Open"), 1);
        return false;
    }
    session_->SendProgramMode();
    connected_ = session_->Connect();
    log_.AddLog(connected_ ? QStringLiteral("書込設定   : OK") : QStringLiteral("書込設定   : NG"),
                1);
    if (!connected_) return false;
    // A failed inquiry does not stop the run: the R/W still has to be led out of its boot program,
    // and the counts make the result false at the end.
    Inquire();
    // The boot program takes its exit command in the programming/erasure
    // state only, which the ID check enters.
    idChecked_ = session_->EnterProgrammingState();
    log_.AddLog(idChecked_ ? QStringLiteral("ID照合     : OK") : QStringLiteral("ID照合     : NG"),
                1);
    if (!idChecked_) return false;
    firmwareAnswered_ = session_->Exit(true);
    if (!firmwareAnswered_) log_.AddLog(QStringLiteral("NG : Get ROM Version"), 1);
    // The exit echo and the firmware's answer are judged separately, because Exit returns only the
    // latter.
    return session_->exited() && firmwareAnswered_ && answered_ == asked_;
}

void IdentifyRun::Inquire() {
    // Set directly, as the inquiries are not a step of the session and its hook does not fire for
    // them.
    stage_ = RunStage::Identify;
    BootCommandMenu menu(cont_.boot, log_, cont_.Option, cont_.codes,
                         [this] { return session_->OpenForMatching(); });
    for (const BootInquiryItem item : kBootInquiryItems) {
        const BootLogLines lines = menu.Inquire(item);
        ++asked_;
        // Only a lone line equal to the item's NG line counts as a failure; any other result
        // counts as answered.
        const bool failed = lines.size() == 1 && lines.front() == InquiryNgLine(item);
        if (!failed) ++answered_;
        // The answers carry the boot program's own texts (device names).
        for (const BootLogLine& line : lines) log_.AddLog(PrintableText(line.text), 1);
    }
}
