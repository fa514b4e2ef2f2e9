#pragma once

class QMenu;

// Fills the menu "コマンド" (MnCmd): one item per boot-mode command, in the
// order and with the names and captions the tool has always had, so each
// command can be run by hand. Items are QActions whose objectName is the
// item name (MnBitRate, MnSupportDevice, ...): the handlers find them with
// MnCmd->findChild<QAction*>("MnBitRate"). Building the menu connects no
// handler.
void BuildCommandMenu(QMenu* MnCmd);
