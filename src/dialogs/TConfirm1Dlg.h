#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// The result window of the update run ("マイコンへの書き込み"). The run shows
// it without making it modal, disabled, writes the current step into Label1
// and Label2, and at the end puts "OK" or "NG" into Label1 in 72 points,
// enables the dialog and "確認" and waits until the user confirms.
class TConfirm1Dlg : public QDialog {
    Q_OBJECT
  public:
    explicit TConfirm1Dlg(QWidget* owner = nullptr);

    // Label1's font size in points: 18 while the run goes on, 72 for "OK"/"NG".
    void SetLabel1Size(int points);
    // Label1's colour: blue for "OK", red for "NG".
    void SetLabel1Color(const QColor& color);
    // STFailStep under "NG": the step at which the run failed; empty hides it.
    void SetFailedStep(const QString& text);

    // Lets the event loop run until "確認" is pressed or a close is requested
    // (ConfirmWaiting becomes 0). Returns at once when the dialog is hidden or
    // disabled: nobody could confirm it then.
    void WaitForConfirm();

    // Handlers of the form.
    void FormShow();
    void OKBtnClick();
    bool FormCloseQuery();

    QLabel* Label1;
    QLabel* Label2;
    QLabel* STFailStep;  // hidden until a failed run names its step
    QPushButton* OKBtn;

    // 1 while shown and not yet confirmed; 0 after "確認" or a close request.
    int ConfirmWaiting = 1;

  signals:
    // ConfirmWaiting has become 0.
    void confirmed();

  public slots:
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void ClearWaiting();
};
