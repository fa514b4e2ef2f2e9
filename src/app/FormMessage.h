#pragma once

#include <QMessageBox>
#include <QString>

// A message box the main window is about to show: the open failure of the
// port, the refused update, an unreadable dropped file, the range message of
// a firmware file.
struct FormMessage {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption;
    QString text;
    QMessageBox::StandardButton button = QMessageBox::Ok;  // the box has this one button
};
