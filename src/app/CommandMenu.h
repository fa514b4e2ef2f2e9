#pragma once

#include <functional>

class QMenu;
class BootCommandMenu;

class QString;

// What one item of the menu "コマンド" runs: one handler of BootCommandMenu
// (MnBitRateClick, MnSupportDeviceClick, ...). It returns the handler's
// result, 1 or 0, or kCommandNoResult for a handler that has none.
using CommandMenuItem = int (*)(BootCommandMenu& menu);
constexpr int kCommandNoResult = -1;

// Fills the menu "コマンド" (MnCmd): one item per boot-mode command, in the
// order and with the names and captions the tool has always had, so each
// command can be run by hand. Items are QActions whose objectName is the
// item name (MnBitRate, MnSupportDevice, ...). Triggering an item hands its
// handler and its caption to run, which runs it on the controller.
void BuildCommandMenu(QMenu* MnCmd,
                      const std::function<void(CommandMenuItem item, const QString& caption)>& run);
