#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

// The waiting window ("変換実行中"): a message line, a progress bar and a
// cancel button. It has no close box; only its user closes it. "&Cancel" does
// not close it either: it clears GuageRunning, which its user may poll.
class TGuage1Dlg : public QDialog {
    Q_OBJECT
  public:
    explicit TGuage1Dlg(QWidget* owner = nullptr);

    // Handlers of the form.
    void FormShow();
    void Button1Click();

    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* Button1;
    QFrame* Panel2;
    QProgressBar* ProgressBar1;

    // 1 while shown; 0 after "&Cancel" was pressed.
    int GuageRunning = 1;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
