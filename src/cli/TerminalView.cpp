#include "cli/TerminalView.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "controller/TFlashWrRXCont.h"
#include "platform/ComMap.h"
#include "serial/TEnumCom.h"

TerminalView::TerminalView(const CliOptions& options, TFlashWrRXCont& cont, ProgressBar& progress,
                           std::FILE* err)
    : options_(options), cont_(cont), progress_(progress), err_(err) {}

QString TerminalView::ComNameFor(const QString& port) {
    if (!port.startsWith(QLatin1Char('/'))) return port.toUpper();
    // A device path the COM map lacks (a pty, a socat link) gets a number of
    // its own, so that the search can name it.
    return ComMap::Register(QFileInfo(port).absoluteFilePath()).name();
}

PortDialogChoice TerminalView::RunPortDialog(const PortDialogSetup& setup) {
    PortDialogChoice choice;
    choice.opened = true;
    choice.ports = setup.ports;
    choice.autoCheck = options_.autoCheck && !options_.rewrite;
    choice.portSpeedIndex = setup.portSpeedIndex;
    if (options_.rewrite) cont_.ReWriteMode = 1;
    if (!options_.port.isEmpty()) {
        const QString name = ComNameFor(options_.port);
        choice.ports = QStringList();
        GetSerialCommList(choice.ports);
        choice.selectedPort = static_cast<int>(choice.ports.indexOf(name));
        if (choice.selectedPort < 0) {
            // Not in the map: the search reports the open failure.
            choice.ports.append(name);
            choice.selectedPort = static_cast<int>(choice.ports.size() - 1);
        }
    }
    return choice;
}

void TerminalView::OpenWaitingDialog(const QString&, const QString& message) {
    progress_.SetStep(message);
}

void TerminalView::SetWaitingMessage(const QString& message) { progress_.SetStep(message); }

void TerminalView::CloseWaitingDialog() { progress_.Clear(); }

void TerminalView::ShowRWError(const QString& text) { PrintError(text); }

void TerminalView::ShowVerdict(const QString& label1, bool) {
    progress_.Clear();
    std::fprintf(err_, "%s\n", label1.toUtf8().constData());
}

void TerminalView::ShowWriteError(const QString& text, const QString& caption) {
    PrintError(caption + QStringLiteral(": ") + text);
}

void TerminalView::ShowMessage(const QString& text) {
    PrintError(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified());
}

void TerminalView::ProcessEvents() { QCoreApplication::processEvents(); }

void TerminalView::PrintError(const QString& text) {
    progress_.Clear();
    std::fprintf(err_, "%s\n", text.toUtf8().constData());
    std::fflush(err_);
}
