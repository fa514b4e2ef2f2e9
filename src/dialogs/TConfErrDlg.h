#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The re-write settings ("書き込みエラー時の設定"): one check box that switches
// re-write mode on for an R/W whose last update failed, and the instructions.
// Its user ticks CBReWrite before exec() and reads it back only after "設定".
class TConfErrDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TConfErrDlg(QWidget* owner = nullptr);

    // The nine lines of the instructions.
    static QStringList MemoLines();

    QCheckBox* CBReWrite;
    QPlainTextEdit* Memo1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};
