#include "dialogs/TAboutBox.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "dialogs/FormLook.h"
#include "resources/Resources.h"

namespace {

TAboutBox* g_aboutBox = nullptr;

// Client area and places of the controls (pixels).
constexpr QSize kClientSize{334, 176};
constexpr QRect kPanel1{8, 8, 313, 129};
constexpr QRect kIconPlace{10, 10, 64, 64};
constexpr QPoint kProductNamePlace{81, 16};
constexpr QPoint kVersion{104, 40};
constexpr QPoint kCopyright{38, 94};
constexpr QRect kComments{8, 104, 297, 20};
constexpr QRect kOKButton{135, 143, 70, 26};
constexpr int kFontPixels = 12;

constexpr const char* kDesignCaption = "ﾊﾞｰｼﾞｮﾝ情報";
constexpr const char* kDesignVersion = "KMXUpdate     Version　１．０";
constexpr const char* kCopyrightText = "Copyright (C) NVQ-HX08 Update Tool Team";

QLabel* LabelAt(QWidget* parent, const QPoint& at, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->move(at);
    label->adjustSize();
    return label;
}

}  // namespace

QString GetProductVersion() {
#ifdef NVQ_PRODUCT_VERSION
    return QStringLiteral(NVQ_PRODUCT_VERSION);
#else
    return {};
#endif
}

TAboutBox::TAboutBox(QWidget* owner, const QString& productVersion) : QDialog(owner) {
    BuildControls();
    FormCreate(productVersion);
    if (g_aboutBox == nullptr) g_aboutBox = this;
}

TAboutBox::~TAboutBox() {
    if (g_aboutBox == this) g_aboutBox = nullptr;
}

TAboutBox* TAboutBox::Instance() { return g_aboutBox; }

void TAboutBox::BuildControls() {
    setWindowTitle(QString::fromUtf8(kDesignCaption));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFont(ProportionalGothic(kFontPixels));
    SetFixedClientSize(this, kClientSize.width(), kClientSize.height());
    setModal(true);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setGeometry(kPanel1);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setGeometry(kIconPlace);
    QPixmap picture;
    picture.loadFromData(LoadResource(kProgramIcon));
    ProgramIcon->setPixmap(picture);
    ProgramIcon->setScaledContents(true);

    ProductName = LabelAt(Panel1, kProductNamePlace, QString::fromUtf8(kProductName));
    Version = LabelAt(Panel1, kVersion, QString::fromUtf8(kDesignVersion));
    for (QLabel* label : {ProductName, Version})
        label->setStyleSheet(QStringLiteral("color: black;"));

    Copyright = LabelAt(Panel1, kCopyright, QString::fromUtf8(kCopyrightText));
    QFont underlined = Copyright->font();
    underlined.setUnderline(true);
    Copyright->setFont(underlined);

    Comments = new QLabel(Panel1);
    Comments->setGeometry(kComments);
    Comments->setFont(underlined);
    Comments->setWordWrap(true);
    Comments->hide();

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setGeometry(kOKButton);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TAboutBox::FormCreate(const QString& productVersion) {
    setWindowTitle(QString::fromUtf8(kCaption));
    Version->setText(QString::fromUtf8(kVersionPrefix) + productVersion);
    Version->adjustSize();
}

void TAboutBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CenterOnScreen(this);
    OKButton->setFocus();
}
