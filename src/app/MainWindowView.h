#pragma once

#include <QPointer>
#include <memory>

#include "detect/DetectionView.h"
#include "update/UpdateView.h"

class TRXProgAppForm;
class TConfirm1Dlg;
class TGuage1Dlg;
class UpdateRun;

// The main window's face of the start-up detection and the update run:
// the port dialog, the waiting dialog, the result dialog, the title, gauge
// and address texts, the update commands, the message boxes and the sounds.
class MainWindowView : public UpdateView, public DetectionView {
  public:
    explicit MainWindowView(TRXProgAppForm& form);
    ~MainWindowView() override;

    // Connects the window's start-up detection and update run to the
    // controller through a view owned by the window.
    static void Install(TRXProgAppForm& form);

    // DetectionView
    PortDialogChoice RunPortDialog(const PortDialogSetup& setup) override;
    void CloseMainWindow() override;
    void OpenWaitingDialog(const QString& caption, const QString& message) override;
    void SetWaitingMessage(const QString& message) override;
    void CloseWaitingDialog() override;
    void SetUpdateCommandsEnabled(bool enabled) override;
    void ShowRWError(const QString& text) override;
    void ProcessEvents() override;

    // UpdateView
    void SetMainWindowEnabled(bool enabled) override;
    void SetTitle(const QString& text) override;
    void SetGauge(int percent) override;
    void SetAddress(const QString& text) override;
    void OpenResultDialog() override;
    void SetResultStep(RunStage stage, const QString& label1) override;
    void SetResultNote(const QString& label2) override;
    void ShowVerdict(const QString& label1, bool ok) override;
    void FinishResultDialog() override;
    void ShowWriteError(const QString& text, const QString& caption) override;
    void PlaySound(Sound sound) override;
    // The window shows the stages through its texts alone.
    void SetStage(RunStage) override {}

  private:
    TRXProgAppForm& form_;
    const UpdateRun* run_ = nullptr;         // the run under way: its FailStage
    std::unique_ptr<TConfirm1Dlg> confirm_;  // Confirm1Dlg: lives for one run
    std::unique_ptr<TGuage1Dlg> waiting_;    // lives for one search
};
