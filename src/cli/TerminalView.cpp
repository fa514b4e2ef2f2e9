#include "cli/TerminalView.h"

#include <QCoreApplication>
#include <QFile>

#include "cli/LogFile.h"
#include "cli/WorkerProgress.h"
#include "controller/TFlashWrRXCont.h"
#include "core/PrintableText.h"
#include "platform/PortAccess.h"

TerminalView::TerminalView(const PortChoice& choice, TFlashWrRXCont& cont, ProgressBar& progress,
                           std::FILE* err, LogFile* logFile)
    : choice_(choice), cont_(cont), progress_(progress), err_(err), logFile_(logFile) {}

PortDialogChoice TerminalView::RunPortDialog(const PortDialogSetup& setup) {
    PortDialogChoice choice;
    choice.opened = true;
    choice.ports = setup.ports;
    choice.autoCheck = choice_.autoCheck && !choice_.rewrite;
    choice.portSpeedIndex = setup.portSpeedIndex;
    if (choice_.rewrite) cont_.ReWriteMode = 1;
    if (choice_.hasPort) {
        // The port the command line named, as it was resolved: opening it
        // reports why it does not open.
        choice.ports = {choice_.port};
        choice.selectedPort = 0;
    }
    return choice;
}

void TerminalView::OpenWaitingDialog(const QString&, const QString& message) {
    SetStage(RunStage::Search);
    progress_.SetStep(message);
}

void TerminalView::SetWaitingMessage(const QString& message) {
    SetStage(RunStage::Search);
    progress_.SetStep(message);
}

void TerminalView::CloseWaitingDialog() { progress_.Clear(); }

void TerminalView::ShowRWError(const QString& text) {
    if (!interrupted_) Print(text);
}

QString TerminalView::PassOf(RunStage stage) {
    return stage == RunStage::Erase || stage == RunStage::Write || stage == RunStage::Read
               ? ProgressRecord::TextOf(stage)
               : QString();
}

void TerminalView::SetStage(RunStage stage) {
    if (worker_ != nullptr) worker_->SetStage(stage);
}

void TerminalView::SetResultStep(RunStage stage, const QString& label1) {
    progress_.SetStep(label1, PassOf(stage));
}

void TerminalView::SetGauge(int percent) {
    if (worker_ != nullptr) worker_->SetPercent(percent);
    progress_.SetPercent(percent);
}

void TerminalView::ShowWriteError(const QString& text, const QString& caption) {
    Print(caption + QStringLiteral(": ") + text);
}

void TerminalView::ShowMessage(const QString& text) {
    if (skipNextBox_) {
        skipNextBox_ = false;
        return;
    }
    Print(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
}

QString TerminalView::OpenFailureReason(const ComMapEntry& port, const QString& reason) {
    if (port.devicePath.isEmpty()) {
        return QStringLiteral(
            "not in the COM map; --list-ports lists the ports, or name the "
            "device (/dev/ttyUSB0)");
    }
    // The link's reason names the port already ("COM7 (/dev/ttyUSB0): ...").
    QString why = reason;
    const QString prefix = port.label() + QStringLiteral(": ");
    if (why.startsWith(prefix)) why = why.mid(prefix.size());
    why = PrintableText(why.trimmed());
    return why + PortAccessHint(port.devicePath);
}

void TerminalView::ReportOpenFailure(const ComMapEntry& port, const QString& reason) {
    const QString key = port.label();
    const QString why = OpenFailureReason(port, reason);
    const QString label = PrintableText(port.label());
    lastOpenFailure_ = QStringLiteral("cannot be opened: ") + why;
    if (failedPorts_.contains(key)) {
        // The box that follows says the same about the same port again.
        skipNextBox_ = true;
        return;
    }
    failedPorts_.insert(key);
    skipNextBox_ = false;
    if (!summaryTakesOpenFailure_)
        Print(QStringLiteral("nvq-hx08-update: cannot open %1: %2").arg(label, why));
}

void TerminalView::ProcessEvents() { QCoreApplication::processEvents(); }

void TerminalView::Print(const QString& text) {
    progress_.Clear();
    std::fprintf(err_, "%s\n", text.toUtf8().constData());
    std::fflush(err_);
    if (logFile_ != nullptr) logFile_->Write(text);
}
