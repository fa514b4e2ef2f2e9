#pragma once

#include <QSet>
#include <QString>
#include <cstdio>

#include "cli/ProgressBar.h"
#include "detect/DetectionView.h"
#include "platform/ComMap.h"
#include "update/UpdateView.h"

class LogFile;
class TFlashWrRXCont;
class WorkerProgress;

// The headless front end's face of the detection and the update run: the
// port dialog is answered from the command line, the step texts and the
// gauge feed the progress on stderr, message boxes go to stderr (and the
// --log file).
class TerminalView : public UpdateView, public DetectionView {
  public:
    // What the command line chose in place of the port dialog.
    struct PortChoice {
        bool hasPort = false;  // false: --auto-check alone
        ComMapEntry port;
        bool autoCheck = false;
        bool rewrite = false;
    };

    TerminalView(const PortChoice& choice, TFlashWrRXCont& cont, ProgressBar& progress,
                 std::FILE* err, LogFile* logFile);

    // DetectionView
    PortDialogChoice RunPortDialog(const PortDialogSetup& setup) override;
    void CloseMainWindow() override {}
    void OpenWaitingDialog(const QString& caption, const QString& message) override;
    void SetWaitingMessage(const QString& message) override;
    void CloseWaitingDialog() override;
    void ShowRWError(const QString& text) override;

    // UpdateView
    void SetMainWindowEnabled(bool) override {}
    void SetUpdateCommandsEnabled(bool) override {}
    void SetTitle(const QString&) override {}
    void SetGauge(int percent) override;
    void SetAddress(const QString&) override {}
    void OpenResultDialog() override {}
    void SetResultStep(const QString& label1) override;
    void SetResultNote(const QString&) override {}
    // The verdict is the summary line's business; the bar makes room for it.
    void ShowVerdict(const QString&, bool) override { progress_.Clear(); }
    void FinishResultDialog() override {}
    void ShowWriteError(const QString& text, const QString& caption) override;
    void PlaySound(Sound) override {}

    void ProcessEvents() override;

    // A message box of the controller (port open failure, firmware data
    // out of range), on one line.
    void ShowMessage(const QString& text);
    // Why a port did not open (SerialLink's open report): one English line
    // per port, however often the search tries it, with the way to get the
    // access right when the system denied it. Repeats of the same port's
    // message box are left out too. With one named port the line is kept for
    // the summary instead (setSummaryTakesOpenFailure), so that stderr names
    // the port and the reason once.
    void ReportOpenFailure(const ComMapEntry& port, const QString& reason);
    void setSummaryTakesOpenFailure(bool on) { summaryTakesOpenFailure_ = on; }
    // Ports that could not be opened so far, and why the last one did not:
    // "COM7 (/dev/ttyUSB0): cannot be opened: No such file or directory".
    int openFailures() const { return static_cast<int>(failedPorts_.size()); }
    const QString& lastOpenFailure() const { return lastOpenFailure_; }

    // After a signal the detection's verdicts are not shown: the run was
    // stopped, the R/W did not fail.
    void setInterrupted(bool interrupted) { interrupted_ = interrupted; }

    // A line on stderr (and in the --log file), after the bar made room.
    void Print(const QString& text);

    // A worker of a gang: the stages and the gauge go to the parent too.
    void setWorkerProgress(WorkerProgress* worker) { worker_ = worker; }

    // The pass a step text of the update run stands for, as the progress
    // lines name it: "イレース中..." is "erase", "ライト中..." is "write".
    static QString PassOfStep(const QString& label1);
    // Why a port did not open, in English: the system's reason without the
    // port's name, and for a device this user may not open, how to get the
    // right to.
    static QString OpenFailureReason(const ComMapEntry& port, const QString& reason);

  private:
    PortChoice choice_;
    TFlashWrRXCont& cont_;
    ProgressBar& progress_;
    std::FILE* err_;
    LogFile* logFile_;
    QSet<QString> failedPorts_;
    QString lastOpenFailure_;
    bool skipNextBox_ = false;
    bool summaryTakesOpenFailure_ = false;
    bool interrupted_ = false;
    WorkerProgress* worker_ = nullptr;
};
