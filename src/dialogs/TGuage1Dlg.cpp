#include "dialogs/TGuage1Dlg.h"

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/FormLook.h"

namespace {

constexpr int kGuage1ClientWidth = 333;
constexpr int kGuage1ClientHeight = 125;
constexpr int kGaugeBevel = 2;

QFrame* LoweredPanel(QWidget* parent, const QString& name, int bevelWidth) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setLineWidth(bevelWidth);
    return panel;
}

}  // namespace

TGuage1Dlg::TGuage1Dlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("Guage1Dlg"));
    setWindowTitle(QStringLiteral("変換実行中"));
    // No system menu and so no close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(ProportionalGothic(kFormFontPx));
    SetFixedClientSize(this, kGuage1ClientWidth, kGuage1ClientHeight);

    Panel1 = LoweredPanel(this, QStringLiteral("Panel1"), 1);
    Panel1->setGeometry(0, 0, kGuage1ClientWidth, kGuage1ClientHeight);

    Label1 = new QLabel(Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(10, 19, 313, 25);
    Label1->setAlignment(Qt::AlignCenter);

    Button1 = new QPushButton(QStringLiteral("&Cancel"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(129, 87, 75, 25);
    connect(Button1, &QPushButton::clicked, this, &TGuage1Dlg::Button1Click);

    Panel2 = LoweredPanel(Panel1, QStringLiteral("Panel2"), kGaugeBevel);
    Panel2->setGeometry(8, 54, 318, 20);

    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    auto* fill = new QVBoxLayout(Panel2);
    fill->setContentsMargins(kGaugeBevel, kGaugeBevel, kGaugeBevel, kGaugeBevel);
    fill->addWidget(ProgressBar1);

    CenterOnScreen(this);
}

void TGuage1Dlg::FormShow() { GuageRunning = 1; }

void TGuage1Dlg::Button1Click() { GuageRunning = 0; }

void TGuage1Dlg::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

// Without a close box the user has no way to close the window; a close
// request of the window system (Alt+F4) is refused as well. Its user closes
// it with close().
void TGuage1Dlg::closeEvent(QCloseEvent* event) {
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Escape would reject a QDialog; this one has no cancel key.
void TGuage1Dlg::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
