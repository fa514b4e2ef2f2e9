#include "dialogs/TConfirm1Dlg.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include "dialogs/FormLook.h"

namespace {

constexpr int kConfirm1ClientWidth = 313;
constexpr int kConfirm1ClientHeight = 190;
constexpr int kResultFontPx = 96;  // 72 points on a 96 dpi screen
constexpr int kStepFontPx = 16;
constexpr int kFailStepFontPx = 14;
const QColor kMaroon(0x80, 0x00, 0x00);

}  // namespace

TConfirm1Dlg::TConfirm1Dlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Confirm1Dlg"));
    setWindowTitle(QStringLiteral("マイコンへの書き込み"));
    // The result must not disappear behind the main window while the run goes on.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setFont(ProportionalGothic(kFormFontPx));
    SetTextColor(this, Qt::blue);
    SetFixedClientSize(this, kConfirm1ClientWidth, kConfirm1ClientHeight);

    Label1 = new QLabel(QStringLiteral("OK"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 40, 297, 97);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setFont(FixedGothic(kResultFontPx));
    SetTextColor(Label1, Qt::blue);

    Label2 = new QLabel(QStringLiteral("Label2"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(16, 12);
    Label2->setFont(ProportionalGothic(kStepFontPx));
    SetTextColor(Label2, kMaroon);
    Label2->adjustSize();

    STFailStep = new QLabel(this);
    STFailStep->setObjectName(QStringLiteral("STFailStep"));
    STFailStep->setGeometry(8, 137, 297, 17);
    STFailStep->setAlignment(Qt::AlignCenter);
    STFailStep->setFont(ProportionalGothic(kFailStepFontPx));
    SetTextColor(STFailStep, kMaroon);
    STFailStep->hide();

    OKBtn = new QPushButton(QStringLiteral("確認"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(119, 156, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        OKBtnClick();
        accept();
    });

    CenterOnScreen(this);
}

void TConfirm1Dlg::SetLabel1Size(int points) {
    QFont font = Label1->font();
    font.setPointSize(points);
    Label1->setFont(font);
}

void TConfirm1Dlg::SetLabel1Color(const QColor& color) { SetTextColor(Label1, color); }

void TConfirm1Dlg::SetFailedStep(const QString& text) {
    STFailStep->setText(text);
    STFailStep->setVisible(!text.isEmpty());
}

void TConfirm1Dlg::WaitForConfirm() {
    if (ConfirmWaiting == 0 || !isVisible() || !isEnabled()) return;
    QEventLoop loop;
    connect(this, &TConfirm1Dlg::confirmed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
}

void TConfirm1Dlg::FormShow() { ConfirmWaiting = 1; }

void TConfirm1Dlg::OKBtnClick() { ClearWaiting(); }

bool TConfirm1Dlg::FormCloseQuery() {
    ClearWaiting();
    return true;
}

void TConfirm1Dlg::ClearWaiting() {
    ConfirmWaiting = 0;
    emit confirmed();
}

// Escape, the close box and close() all end here (QDialog's close handling
// rejects): each one is a close request.
void TConfirm1Dlg::reject() {
    if (FormCloseQuery()) QDialog::reject();
}

void TConfirm1Dlg::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TConfirm1Dlg::closeEvent(QCloseEvent* event) {
    // While the run holds the dialog disabled the user cannot close it; the
    // run itself still can.
    if (!isEnabled() && event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
