#pragma once

#include <functional>

class QMenu;
class BootCommandMenu;

// What one item of the menu "コマンド" runs: one handler of BootCommandMenu
// (MnBitRateClick, MnSupportDeviceClick, ...).
using CommandMenuItem = void (*)(BootCommandMenu& menu);

// Fills the menu "コマンド" (MnCmd): one item per boot-mode command, in the
// order and with the names and captions the tool has always had, so each
// command can be run by hand. Items are QActions whose objectName is the
// item name (MnBitRate, MnSupportDevice, ...). Triggering an item hands its
// handler to run, which runs it on the controller.
void BuildCommandMenu(QMenu* MnCmd, const std::function<void(CommandMenuItem item)>& run);
