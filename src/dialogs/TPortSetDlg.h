#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

// The port setting ("COMポートの設定"): another COM port for the link. The
// port box lists the port names of the PC, item 0 chosen; BindPort makes it
// show the port the link uses. RunPortSetting (PortSetting.h) runs it.
class TPortSetDlg : public QDialog {
    Q_OBJECT
  public:
    explicit TPortSetDlg(QWidget* owner = nullptr);

    // Shows portName in the port box; when the PC has no such port, nothing is
    // chosen, so "設定" cannot move the link to a port the user never picked.
    void BindPort(const QString& portName);

    // The chosen port name, empty when none is chosen.
    QString ChosenPort() const;

    // "ポートの確認...": the port information window.
    void BTCheckPortClick();

    QComboBox* ComComboBox1;
    QPushButton* BTCheckPort;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

  private:
    void FillPortNames();
};
