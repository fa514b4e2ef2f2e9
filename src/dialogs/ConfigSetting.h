#pragma once

#include <functional>

#include "core/DisplayFlags.h"
#include "core/OptionData.h"

class QWidget;
class TConfigDlg;

// What the configuration dialog edits: the main window's settings, and how
// the controller receives them.
struct ConfigTargets {
    OPTION_DATA& option;
    MainSettings& settings;
    DisplayFlags& flags;  // the main window's display flags
    // The three display flags copied into the controller at once.
    std::function<void(const DisplayFlags&)> applyDisplayFlags;
    // The whole OPTION_DATA copied into the controller's copy, then its
    // SetCpuInfo(fCPUType, fROMSize).
    std::function<void(const OPTION_DATA&)> applyToController;
};

// MnSetConfigClick: runs TConfigDlg modally, filled from the targets. On OK
// the dialog's contents are stored (StoreConfigDialog) and true is returned;
// on Cancel (or the close box) nothing changes.
bool RunConfigDialog(QWidget* owner, ConfigTargets& targets);

// The dialog shows the settings.
void FillConfigDialog(TConfigDlg& dialog, const OPTION_DATA& option, const MainSettings& settings,
                      const DisplayFlags& flags);

// The dialog's contents stored, in this order: BpsMode; the display flags,
// handed to applyDisplayFlags; freq, teibai1, teibai2, BPSspeed,
// ResWaitTime; fInit, fInitScanMode; fCPUType; fROMSize; then the record
// handed to applyToController.
void StoreConfigDialog(const TConfigDlg& dialog, ConfigTargets& targets);
