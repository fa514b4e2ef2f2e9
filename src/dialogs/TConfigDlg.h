#pragma once

#include <QColor>
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class RadioGroup;
class TUpdownNumberEdit;

// The configuration dialog ("環境設定"): the microcontroller and the boot-mode
// link on the first tab, the R/W speed preset, the log display and the
// initialisation after a user-boot update on the second. It opens on the
// second tab. RunConfigDialog (ConfigSetting.h) fills it, runs it and
// stores what it shows.
class TConfigDlg : public QDialog {
    Q_OBJECT
  public:
    // Background of both tab pages.
    static const QColor kCream;

    explicit TConfigDlg(QWidget* owner = nullptr);

    // The item of a combo box whose text the box shows, -1 when the text
    // (typed or empty) is none of its items.
    static int ShownItemIndex(const QComboBox* box);

    QTabWidget* PageControl1;
    QWidget* TabSheet1;  // "マイコン設定"
    QWidget* TabSheet2;  // "プログラム設定"

    QLabel* Label1;
    QComboBox* CBSelCPU;
    QLabel* Label2;
    QComboBox* CBRomSize;
    QLabel* Label3;
    TUpdownNumberEdit* EdFreq;
    QLabel* Label4;
    QLabel* Label5;
    TUpdownNumberEdit* EdTeibai1;
    QLabel* Label6;
    TUpdownNumberEdit* EdTeibai2;
    QLabel* Label7;
    TUpdownNumberEdit* EdSpeed;
    QLabel* Label8;
    TUpdownNumberEdit* EdResTime;

    RadioGroup* RGProgSpeed;
    QGroupBox* GroupBox1;
    QCheckBox* CBDispDebugInfo;
    QCheckBox* CBDispTxInfo;
    QCheckBox* CBDispRecInfo;
    QGroupBox* GroupBox2;
    QCheckBox* CBInit;
    QCheckBox* CBInitScanMode;

    QPushButton* OKBtn;
    QPushButton* CancelBtn;

  private:
    void BuildCpuPage();
    void BuildProgramPage();
};
