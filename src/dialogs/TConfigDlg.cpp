#include "dialogs/TConfigDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "core/CpuInfo.h"
#include "dialogs/FormLook.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TUpdownNumberEdit.h"

namespace {

constexpr int kConfigClientWidth = 468;
constexpr int kConfigClientHeight = 249;
constexpr int kSecondTab = 1;

// Rows of the first tab: the first label column, row pitch, gaps.
constexpr int kLeftLabelX = 16;
constexpr int kFirstRowY = 14;
constexpr int kRowPitch = 30;
constexpr int kControlHeight = 21;
constexpr int kLabelDrop = 4;   // a label's text sits level with its control's
constexpr int kLabelGap = 6;    // between a label and its control
constexpr int kColumnGap = 12;  // between the left column and the right one
constexpr int kLeftControlWidth = 90;
// "通信スピード" and "リセット後の待ち時間" keep 32-bit values: the edits are
// as wide as the longest of them.
const QString kLongestInt32Text = QStringLiteral("-2147483648");

int RowY(int row) { return kFirstRowY + row * kRowPitch; }

QLabel* LabelAt(QWidget* parent, const QString& name, const QString& caption, int x, int y) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->move(x, y + kLabelDrop);
    label->adjustSize();
    return label;
}

QComboBox* ComboAt(QWidget* parent, const QString& name, const QStringList& items, QRect place) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // A box the user can also type into; a typed text is kept, never added.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(items);
    box->setCurrentIndex(-1);
    box->setGeometry(place);
    return box;
}

TUpdownNumberEdit* EditAt(QWidget* parent, const QString& name, QRect place) {
    auto* edit = new TUpdownNumberEdit(parent);
    edit->setObjectName(name);
    edit->setGeometry(place);
    return edit;
}

QCheckBox* CheckAt(QWidget* parent, const QString& name, const QString& caption, int x, int y) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    box->move(x, y);
    box->adjustSize();
    return box;
}

QWidget* CreamPage(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, TConfigDlg::kCream);
    page->setPalette(palette);
    return page;
}

}  // namespace

// The form's cream (0xF0FBFF in the platform's BGR order).
const QColor TConfigDlg::kCream = QColor(0xFF, 0xFB, 0xF0);

TConfigDlg::TConfigDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ConfigDlg"));
    setWindowTitle(QStringLiteral("環境設定"));
    setFont(ProportionalGothic(kFormFontPx));
    SetFixedClientSize(this, kConfigClientWidth, kConfigClientHeight);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(8, 8, 452, 197);
    TabSheet1 = CreamPage(QStringLiteral("TabSheet1"));
    TabSheet2 = CreamPage(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("マイコン設定"));
    PageControl1->addTab(TabSheet2, QStringLiteral("プログラム設定"));
    BuildCpuPage();
    BuildProgramPage();
    PageControl1->setCurrentIndex(kSecondTab);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(300, 214, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(385, 214, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    CenterOnScreen(this);
}

void TConfigDlg::BuildCpuPage() {
    QWidget* page = TabSheet1;

    Label1 =
        LabelAt(page, QStringLiteral("Label1"), QStringLiteral("マイコン"), kLeftLabelX, RowY(0));
    Label2 =
        LabelAt(page, QStringLiteral("Label2"), QStringLiteral("ROMサイズ"), kLeftLabelX, RowY(1));
    Label3 =
        LabelAt(page, QStringLiteral("Label3"), QStringLiteral("入力周波数"), kLeftLabelX, RowY(2));
    Label5 =
        LabelAt(page, QStringLiteral("Label5"), QStringLiteral("逓倍比１"), kLeftLabelX, RowY(3));
    Label6 =
        LabelAt(page, QStringLiteral("Label6"), QStringLiteral("逓倍比２"), kLeftLabelX, RowY(4));
    int leftLabels = 0;
    for (const QLabel* label : {Label1, Label2, Label3, Label5, Label6})
        leftLabels = std::max(leftLabels, label->width());
    const int leftControlX = kLeftLabelX + leftLabels + kLabelGap;

    CBSelCPU = ComboAt(page, QStringLiteral("CBSelCPU"),
                       {QStringLiteral("RX630"), QStringLiteral("RX63T"), QStringLiteral("RX231")},
                       {leftControlX, RowY(0), kLeftControlWidth, kControlHeight});
    CBRomSize = ComboAt(page, QStringLiteral("CBRomSize"), RomSizeList(),
                        {leftControlX, RowY(1), kLeftControlWidth, kControlHeight});
    EdFreq = EditAt(page, QStringLiteral("EdFreq"),
                    {leftControlX, RowY(2), kLeftControlWidth, kControlHeight});
    // Two decimals, rounded: a frequency typed with two decimals comes back
    // as typed after its trip through single precision.
    EdFreq->SetRoundMode(rmRound);
    EdFreq->SetFigure(2);
    EdFreq->SetFixed(true);
    Label4 = LabelAt(page, QStringLiteral("Label4"), QStringLiteral("MHz"),
                     leftControlX + kLeftControlWidth + kLabelGap, RowY(2));
    EdTeibai1 = EditAt(page, QStringLiteral("EdTeibai1"),
                       {leftControlX, RowY(3), kLeftControlWidth, kControlHeight});
    EdTeibai2 = EditAt(page, QStringLiteral("EdTeibai2"),
                       {leftControlX, RowY(4), kLeftControlWidth, kControlHeight});

    const int rightLabelX = Label4->geometry().right() + kColumnGap;
    Label7 = LabelAt(page, QStringLiteral("Label7"), QStringLiteral("通信スピード"), rightLabelX,
                     RowY(0));
    Label8 = LabelAt(page, QStringLiteral("Label8"), QStringLiteral("リセット後の待ち時間"),
                     rightLabelX, RowY(1));
    const int rightControlX = rightLabelX + std::max(Label7->width(), Label8->width()) + kLabelGap;
    EdSpeed = EditAt(page, QStringLiteral("EdSpeed"), {rightControlX, RowY(0), 0, kControlHeight});
    EdResTime =
        EditAt(page, QStringLiteral("EdResTime"), {rightControlX, RowY(1), 0, kControlHeight});
    for (TUpdownNumberEdit* edit : {EdSpeed, EdResTime})
        edit->resize(edit->WidthForText(kLongestInt32Text), kControlHeight);
}

void TConfigDlg::BuildProgramPage() {
    QWidget* page = TabSheet2;
    RGProgSpeed = new RadioGroup(
        QStringLiteral("R/Wスピード"),
        {QStringLiteral("9600bps"), QStringLiteral("19.2kbps"), QStringLiteral("38.4kbps"),
         QStringLiteral("56.7kbps"), QStringLiteral("115.2kbps")},
        page, 5);
    RGProgSpeed->setObjectName(QStringLiteral("RGProgSpeed"));
    RGProgSpeed->setGeometry(12, 10, 424, 46);

    GroupBox1 = new QGroupBox(QStringLiteral("デバッグ表示"), page);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(12, 66, 200, 94);
    CBDispDebugInfo = CheckAt(GroupBox1, QStringLiteral("CBDispDebugInfo"),
                              QStringLiteral("デバッグ用表示"), 14, 20);
    CBDispTxInfo = CheckAt(GroupBox1, QStringLiteral("CBDispTxInfo"),
                           QStringLiteral("送信ログの表示"), 14, 44);
    CBDispRecInfo = CheckAt(GroupBox1, QStringLiteral("CBDispRecInfo"),
                            QStringLiteral("受信ログの表示"), 14, 68);

    GroupBox2 = new QGroupBox(QStringLiteral("User\u3000Bootモード時"), page);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(224, 66, 212, 94);
    CBInit = CheckAt(GroupBox2, QStringLiteral("CBInit"), QStringLiteral("初期化"), 14, 20);
    CBInitScanMode = CheckAt(GroupBox2, QStringLiteral("CBInitScanMode"),
                             QStringLiteral("初期化（ScanMode\u3000K515VR）"), 14, 44);
}

int TConfigDlg::ShownItemIndex(const QComboBox* box) {
    const QString shown = box->currentText();
    if (shown.isEmpty()) return -1;
    return box->findText(shown, Qt::MatchExactly);
}
