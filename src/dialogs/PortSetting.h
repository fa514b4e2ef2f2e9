#pragma once

#include <QString>
#include <functional>

#include "platform/ComMap.h"

class QWidget;

// What the port setting needs from the main window and the controller.
struct PortSettingHooks {
    // The port name of the controller's port component (CommX1), e.g. COM3.
    std::function<QString()> currentPortName;
    // The controller's OpenPort (closes, reopens on the port): 1 opened, 0
    // not.
    std::function<int(const ComMapEntry& port)> openPort;
    // The main window's AddLog with force 0 (shown with the debug display on).
    std::function<void(const QString& text)> addLog;
    // The main window's Port = portNo, then its whole OPTION_DATA copied into
    // the controller's copy.
    std::function<void(int portNo)> storePort;
};

// MnSetCOMPortClick: runs TPortSetDlg modally, bound to the current port.
// After "設定" with another port chosen, that port is resolved once through
// the COM map and opened, "Open COMn : OK"
// or "Open COMn : NG" is logged (the name the component holds after the
// attempt) and, when it opened, the port is stored. Returns the new port
// number, or 0 when nothing changed (cancelled, the same port, no port
// chosen, or the port did not open).
int RunPortSetting(QWidget* owner, const PortSettingHooks& hooks);
