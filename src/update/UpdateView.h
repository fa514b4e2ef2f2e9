#pragma once

#include <QString>

#include "core/RunStage.h"

// What the update run shows, and where: the main window implements it with
// its widgets and the result dialog, the headless front end with terminal
// output. The run never touches widgets itself.
class UpdateView {
  public:
    enum class Sound { Ring, Alarm };

    virtual ~UpdateView() = default;

    // The main window's menus, shortcuts and buttons.
    virtual void SetMainWindowEnabled(bool enabled) = 0;
    // TB_Write and the firmware menu MnFarm.
    virtual void SetUpdateCommandsEnabled(bool enabled) = 0;

    // STTitle, CGauge1 (0..100), STAddr.
    virtual void SetTitle(const QString& text) = 0;
    virtual void SetGauge(int percent) = 0;
    virtual void SetAddress(const QString& text) = 0;

    // The result dialog: created, shown on top, disabled, "確認" disabled,
    // texts empty, Label1 at 18 points.
    virtual void OpenResultDialog() = 0;
    // Label1 while the run goes on, with the stage it stands for.
    virtual void SetResultStep(RunStage stage, const QString& label1) = 0;
    virtual void SetResultNote(const QString& label2) = 0;  // Label2
    // The verdict in 72 points, "OK" in blue or "NG" in red.
    virtual void ShowVerdict(const QString& label1, bool ok) = 0;
    // Brings the dialog to the front, enables it and "確認", keeps the verdict
    // on screen until the user confirms or closes it, then frees the dialog.
    virtual void FinishResultDialog() = 0;

    // "書き込み中にエラーが発生しました" with the caption "書込みエラー".
    virtual void ShowWriteError(const QString& text, const QString& caption) = 0;

    // Plays without waiting; no audio device must not block or fail the run.
    virtual void PlaySound(Sound sound) = 0;

    // Every stage the run enters, also those it shows no text for (the port
    // opened, the boot exit, the ROM version).
    virtual void SetStage(RunStage stage) = 0;

    // Let the message queue run once.
    virtual void ProcessEvents() = 0;

    // The detection's verdict when the update is refused: an error box with
    // the text and one Yes-kind button.
    virtual void ShowRWError(const QString& text) = 0;
};
