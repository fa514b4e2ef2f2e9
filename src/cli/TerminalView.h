#pragma once

#include <QString>
#include <cstdio>

#include "cli/CliOptions.h"
#include "cli/ProgressBar.h"
#include "detect/DetectionView.h"
#include "update/UpdateView.h"

class TFlashWrRXCont;

// The headless front end's face of the detection and the update run: the
// port dialog is answered from the command line, the waiting dialog and the
// gauge become the progress bar, message boxes go to stderr.
class TerminalView : public UpdateView, public DetectionView {
  public:
    TerminalView(const CliOptions& options, TFlashWrRXCont& cont, ProgressBar& progress,
                 std::FILE* err);

    // The port of the command line as the port list names it ("COM7"),
    // adding a device path to the COM map when it has no number yet.
    static QString ComNameFor(const QString& port);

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
    void SetGauge(int percent) override { progress_.SetPercent(percent); }
    void SetAddress(const QString&) override {}
    void OpenResultDialog() override {}
    void SetResultStep(const QString& label1) override { progress_.SetStep(label1); }
    void SetResultNote(const QString&) override {}
    void ShowVerdict(const QString& label1, bool ok) override;
    void FinishResultDialog() override {}
    void ShowWriteError(const QString& text, const QString& caption) override;
    void PlaySound(Sound) override {}

    void ProcessEvents() override;

    // A message box of the controller (port open failure, firmware data
    // out of range).
    void ShowMessage(const QString& text);

  private:
    void PrintError(const QString& text);

    const CliOptions& options_;
    TFlashWrRXCont& cont_;
    ProgressBar& progress_;
    std::FILE* err_;
};
