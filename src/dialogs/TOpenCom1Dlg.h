#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>

class DeviceMonitor;
class PortListBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class RadioGroup;

// The port dialog of the start-up ("シリアルポートのオープン"): the user picks
// the R/W's port, chooses "Auto Check" (search every listed port) and may
// switch re-write mode on. The start-up flow prepares its controls, runs it
// with exec() ("Open" accepts, "キャンセル" rejects) and reads them back.
class TOpenCom1Dlg : public QDialog {
    Q_OBJECT
  public:
    // The captions the dialog switches between.
    static const QString kCaption;
    static const QString kCaptionReWrite;
    // STComPort when the PC has no serial port, and the box "Open" shows then.
    static const QString kNoPort;
    static const QString kNoPortMessage;

    // reWriteMode is the controller's ReWriteMode and must outlive the
    // dialog; showAboutBox shows the program's one about box modally.
    TOpenCom1Dlg(int32_t& reWriteMode, std::function<void()> showAboutBox,
                 QWidget* owner = nullptr);

    // Rebuilds LBComPort from the port enumerator and selects entry 0.
    void RefreshPortList();

    // The monitor whose devicesChanged refreshes the list.
    DeviceMonitor* Monitor() const { return monitor_; }

    // Handlers of the form.
    void FormShow();
    void LBComPortClick();
    // "Open": closes with the OK result, unless there is no port to open.
    void OKBtnClick();
    // A double click on the list or on the free area of the dialog.
    void FormDblClick(Qt::KeyboardModifiers modifiers);
    void Button1Click();
    void MnBtErrClick();
    void Button2Click();

    QLabel* Label1;
    QLabel* STComPort;
    PortListBox* LBComPort;
    QCheckBox* CBAutoCheck;
    QPushButton* Button1;
    QPushButton* MnBtErr;
    QPushButton* Button2;
    QLabel* StaticText1;
    QComboBox* CB_WrSpeed;
    RadioGroup* RGComSpeed;
    QFrame* Panel1;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

  public slots:
    // Serial devices came or went: the list is built anew.
    void DeviceChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    int32_t& reWriteMode_;
    std::function<void()> showAboutBox_;
    DeviceMonitor* monitor_;
};
