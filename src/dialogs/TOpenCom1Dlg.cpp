#include "dialogs/TOpenCom1Dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>

#include "dialogs/FormLook.h"
#include "dialogs/PortListBox.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TConfErrDlg.h"
#include "dialogs/TPortInfoDlg.h"
#include "platform/DeviceMonitor.h"
#include "serial/TEnumCom.h"

namespace {

constexpr int kOpenCom1ClientWidth = 365;
constexpr int kOpenCom1ClientHeight = 257;
constexpr int kPanelHeight = 40;

QPushButton* ButtonAt(QWidget* parent, const QString& name, const QString& caption, QRect place) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

const QString TOpenCom1Dlg::kCaption = QStringLiteral("シリアルポートのオープン");
const QString TOpenCom1Dlg::kCaptionReWrite =
    QStringLiteral("シリアルポートのオープン［再書込みモード］");
const QString TOpenCom1Dlg::kNoPort = QStringLiteral("COMポートがありません");
const QString TOpenCom1Dlg::kNoPortMessage = QStringLiteral(
    "COMポートが見つかりません。\n\nR/Wをつないだシリアルポート（USBシリアル変換器など）を"
    "接続してください。接続すると一覧に表示されます。");

TOpenCom1Dlg::TOpenCom1Dlg(int32_t& reWriteMode, std::function<void()> showAboutBox, QWidget* owner)
    : QDialog(owner),
      reWriteMode_(reWriteMode),
      showAboutBox_(std::move(showAboutBox)),
      monitor_(new DeviceMonitor(this)) {
    setObjectName(QStringLiteral("OpenCom1Dlg"));
    setWindowTitle(QStringLiteral("ダイアログ"));
    setFont(ProportionalGothic(kFormFontPx));
    SetFixedClientSize(this, kOpenCom1ClientWidth, kOpenCom1ClientHeight);

    Label1 = new QLabel(QStringLiteral("COMポート"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(104, 8);
    Label1->adjustSize();

    STComPort = new QLabel(QStringLiteral("COM11"), this);
    STComPort->setObjectName(QStringLiteral("STComPort"));
    STComPort->setGeometry(16, 32, 233, 16);
    STComPort->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    STComPort->setAlignment(Qt::AlignCenter);

    LBComPort = new PortListBox(this);
    LBComPort->setObjectName(QStringLiteral("LBComPort"));
    LBComPort->setGeometry(16, 56, 233, 126);
    // Keyboard moves change the selection as a click does.
    connect(LBComPort, &QListWidget::currentRowChanged, this, &TOpenCom1Dlg::LBComPortClick);
    connect(LBComPort, &QListWidget::itemClicked, this, &TOpenCom1Dlg::LBComPortClick);
    LBComPort->viewport()->installEventFilter(this);

    CBAutoCheck = new QCheckBox(QStringLiteral("Auto Check"), this);
    CBAutoCheck->setObjectName(QStringLiteral("CBAutoCheck"));
    CBAutoCheck->move(16, 193);
    CBAutoCheck->adjustSize();

    Button1 = ButtonAt(this, QStringLiteral("Button1"), QStringLiteral("ポートの確認..."),
                       {259, 27, 100, 25});
    connect(Button1, &QPushButton::clicked, this, &TOpenCom1Dlg::Button1Click);
    MnBtErr = ButtonAt(this, QStringLiteral("MnBtErr"), QStringLiteral("再書込み設定..."),
                       {259, 68, 100, 25});
    connect(MnBtErr, &QPushButton::clicked, this, &TOpenCom1Dlg::MnBtErrClick);
    Button2 = ButtonAt(this, QStringLiteral("Button2"), QStringLiteral("アプリバージョン..."),
                       {259, 110, 100, 25});
    connect(Button2, &QPushButton::clicked, this, &TOpenCom1Dlg::Button2Click);

    StaticText1 = new QLabel(QStringLiteral("書込スピード"), this);
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    StaticText1->move(264, 145);
    StaticText1->adjustSize();
    StaticText1->hide();

    CB_WrSpeed = new QComboBox(this);
    CB_WrSpeed->setObjectName(QStringLiteral("CB_WrSpeed"));
    CB_WrSpeed->setGeometry(263, 162, 94, 20);
    CB_WrSpeed->hide();

    RGComSpeed = new RadioGroup(
        QString(),
        {QStringLiteral("9600bps"), QStringLiteral("19.2kbps"), QStringLiteral("38.4kbps"),
         QStringLiteral("57.6kbps"), QStringLiteral("115.2kbps")},
        this);
    RGComSpeed->setObjectName(QStringLiteral("RGComSpeed"));
    RGComSpeed->setGeometry(260, 187, 97, 72);
    RGComSpeed->hide();

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(0, kOpenCom1ClientHeight - kPanelHeight, kOpenCom1ClientWidth,
                        kPanelHeight);

    OKBtn = ButtonAt(Panel1, QStringLiteral("OKBtn"), QStringLiteral("Open"), {80, 8, 75, 25});
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &TOpenCom1Dlg::OKBtnClick);
    CancelBtn = ButtonAt(Panel1, QStringLiteral("CancelBtn"), QStringLiteral("キャンセル"),
                         {210, 8, 75, 25});
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    connect(monitor_, &DeviceMonitor::devicesChanged, this, &TOpenCom1Dlg::DeviceChanged);
    CenterOnScreen(this);
}

void TOpenCom1Dlg::RefreshPortList() {
    LBComPort->clear();
    TEnumCom enumerator;
    enumerator.EnumPorts();
    // The list sorts what it is given; the order of adding does not matter.
    for (auto entry = enumerator.PortList.crbegin(); entry != enumerator.PortList.crend();
         ++entry) {
        LBComPort->addItem((*entry)->PortName + QLatin1Char('(') + (*entry)->DeviceDesc +
                           QLatin1Char(')'));
    }
    if (LBComPort->count() > 0) LBComPort->setCurrentRow(0);
    // STComPort follows the selection (see LBComPortClick), so it never names a
    // port other than the one "Open" will use.
    LBComPortClick();
}

void TOpenCom1Dlg::FormShow() { RefreshPortList(); }

void TOpenCom1Dlg::DeviceChanged() { RefreshPortList(); }

void TOpenCom1Dlg::LBComPortClick() {
    const QListWidgetItem* selected = LBComPort->currentItem();
    if (LBComPort->count() == 0) {
        STComPort->setText(kNoPort);
    } else {
        STComPort->setText(selected != nullptr && selected->isSelected() ? selected->text()
                                                                         : QString());
    }
    SetTextColor(STComPort,
                 LBComPort->count() == 0 ? Qt::red : palette().color(QPalette::WindowText));
}

void TOpenCom1Dlg::OKBtnClick() {
    // Without a port there is nothing to search or open: the dialog stays,
    // and the list fills as soon as an adapter is plugged in.
    if (LBComPort->count() == 0) {
        QMessageBox box(QMessageBox::Warning, windowTitle(), kNoPortMessage, QMessageBox::Ok, this);
        box.exec();
        return;
    }
    accept();
}

void TOpenCom1Dlg::FormDblClick(Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier)) return;
    const bool show = StaticText1->isHidden();
    StaticText1->setVisible(show);
    CB_WrSpeed->setVisible(show);
}

void TOpenCom1Dlg::Button1Click() { TPortInfoDlg::ShowFor(this); }

void TOpenCom1Dlg::MnBtErrClick() {
    TConfErrDlg settings(this);
    settings.CBReWrite->setChecked(reWriteMode_ == 1);
    if (settings.exec() != QDialog::Accepted) return;
    reWriteMode_ = settings.CBReWrite->isChecked() ? 1 : 0;
    if (reWriteMode_ == 1) {
        // Re-write mode opens the chosen port without a search.
        CBAutoCheck->setChecked(false);
        CBAutoCheck->setEnabled(false);
        setWindowTitle(kCaptionReWrite);
    } else {
        CBAutoCheck->setEnabled(true);
        setWindowTitle(kCaption);
    }
}

void TOpenCom1Dlg::Button2Click() {
    if (showAboutBox_) showAboutBox_();
}

void TOpenCom1Dlg::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TOpenCom1Dlg::mouseDoubleClickEvent(QMouseEvent* event) {
    // Only the dialog's own free area counts, not a child that let the event pass.
    if (childAt(event->position().toPoint()) == nullptr) FormDblClick(event->modifiers());
    event->accept();
}

bool TOpenCom1Dlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LBComPort->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        FormDblClick(static_cast<QMouseEvent*>(event)->modifiers());
    }
    return QDialog::eventFilter(watched, event);
}
