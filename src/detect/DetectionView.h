#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/ComMap.h"

// How the port dialog is prepared before it is shown.
struct PortDialogSetup {
    QString caption;          // "シリアルポートのオープン"
    QStringList writeSpeeds;  // the hidden write-speed list
    int writeSpeedIndex = 0;  // its selection: BpsMode
    // The port list before the dialog enumerates: the COM map's entries,
    // shown by their names.
    QList<ComMapEntry> ports;
    int selectedPort = -1;   // -1: nothing selected (empty list)
    int portSpeedIndex = 1;  // the hidden port speed group
};

// What the user chose. The dialog replaces its port list with the
// enumerated ports while it is shown, so the entries come back with it:
// each resolved once into the port it stands for, which the search opens
// as it is.
struct PortDialogChoice {
    bool opened = false;  // "Open" (false: "キャンセル")
    QList<ComMapEntry> ports;
    int selectedPort = -1;
    bool autoCheck = false;
    int portSpeedIndex = 1;
};

// What the start-up detection shows: the port dialog, the waiting dialog,
// the status bar, the error box and the update commands. The main window
// implements it with its dialogs; the headless front end answers the port
// dialog from its command line.
class DetectionView {
  public:
    virtual ~DetectionView() = default;

    // Shows the port dialog modally; re-write mode is switched in it.
    virtual PortDialogChoice RunPortDialog(const PortDialogSetup& setup) = 0;
    // "キャンセル" in the port dialog ends the program.
    virtual void CloseMainWindow() = 0;

    // The waiting dialog: caption and message line, the same message in
    // the status bar; shown on top without its cancel button and gauge.
    virtual void OpenWaitingDialog(const QString& caption, const QString& message) = 0;
    virtual void SetWaitingMessage(const QString& message) = 0;
    // Clears the status bar, closes and frees the waiting dialog.
    virtual void CloseWaitingDialog() = 0;

    // TB_Write and the firmware menu MnFarm.
    virtual void SetUpdateCommandsEnabled(bool enabled) = 0;
    // An error box with the text and one Yes-kind button.
    virtual void ShowRWError(const QString& text) = 0;
    virtual void ProcessEvents() = 0;
};
