#include "dialogs/TPortSetDlg.h"

#include <QComboBox>
#include <QPushButton>

#include "dialogs/FormLook.h"
#include "dialogs/TPortInfoDlg.h"
#include "serial/TEnumCom.h"

namespace {

constexpr int kPortSetClientWidth = 322;
constexpr int kPortSetClientHeight = 107;

}  // namespace

TPortSetDlg::TPortSetDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("PortSetDlg"));
    setWindowTitle(QStringLiteral("COMポートの設定"));
    setFont(ProportionalGothic(kFormFontPx));
    SetFixedClientSize(this, kPortSetClientWidth, kPortSetClientHeight);

    ComComboBox1 = new QComboBox(this);
    ComComboBox1->setObjectName(QStringLiteral("ComComboBox1"));
    ComComboBox1->setGeometry(8, 19, 218, 20);
    FillPortNames();

    BTCheckPort = new QPushButton(QStringLiteral("ポートの確認..."), this);
    BTCheckPort->setObjectName(QStringLiteral("BTCheckPort"));
    BTCheckPort->setGeometry(232, 17, 87, 25);
    BTCheckPort->setAutoDefault(false);
    connect(BTCheckPort, &QPushButton::clicked, this, &TPortSetDlg::BTCheckPortClick);

    OKBtn = new QPushButton(QStringLiteral("設定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(59, 70, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(187, 70, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    CenterOnScreen(this);
}

// The port box lists the names only; the device behind each name is its tip.
void TPortSetDlg::FillPortNames() {
    TEnumCom enumerator;
    enumerator.EnumPorts();
    for (const auto& entry : enumerator.PortList) {
        ComComboBox1->addItem(entry->PortName);
        ComComboBox1->setItemData(ComComboBox1->count() - 1, entry->DeviceDesc, Qt::ToolTipRole);
    }
    ComComboBox1->setCurrentIndex(ComComboBox1->count() > 0 ? 0 : -1);
}

void TPortSetDlg::BindPort(const QString& portName) {
    ComComboBox1->setCurrentIndex(ComComboBox1->findText(portName, Qt::MatchFixedString));
}

QString TPortSetDlg::ChosenPort() const {
    return ComComboBox1->currentIndex() < 0 ? QString() : ComComboBox1->currentText();
}

void TPortSetDlg::BTCheckPortClick() { TPortInfoDlg::ShowFor(this); }
