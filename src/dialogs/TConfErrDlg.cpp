#include "dialogs/TConfErrDlg.h"

#include <QCheckBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>

#include "dialogs/FormLook.h"

namespace {

constexpr int kConfErrClientWidth = 366;
constexpr int kConfErrClientHeight = 245;
constexpr int kMemoFontPx = 13;

}  // namespace

QStringList TConfErrDlg::MemoLines() {
    // Each item is indented by an ideographic space (U+3000).
    return {
        QStringLiteral("書き込みに失敗した場合"),
        QStringLiteral("\u3000・上のチェックボックスにチェックをいれる"),
        QStringLiteral("\u3000・R/Wの電源を入れ直す"),
        QStringLiteral("\u3000・再度書き込みを行う"),
        QString(),
        QStringLiteral("ベリファイに失敗した場合"),
        QStringLiteral("\u3000・上のチェックボックスにチェックをいれない"),
        QStringLiteral("\u3000・R/Wの電源を入れ直す"),
        QStringLiteral("\u3000・再度書き込みを行う"),
    };
}

TConfErrDlg::TConfErrDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("ConfErrDlg"));
    setWindowTitle(QStringLiteral("書き込みエラー時の設定"));
    setFont(ProportionalGothic(kFormFontPx));
    SetFixedClientSize(this, kConfErrClientWidth, kConfErrClientHeight);

    CBReWrite = new QCheckBox(QStringLiteral("再書き込みを行う"), this);
    CBReWrite->setObjectName(QStringLiteral("CBReWrite"));
    CBReWrite->setGeometry(24, 22, 185, 17);
    SetTextColor(CBReWrite, Qt::blue);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 56, 345, 137);
    Memo1->setFont(FixedGothic(kMemoFontPx));
    Memo1->setReadOnly(true);
    Memo1->setPlainText(MemoLines().join(QLatin1Char('\n')));
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo1->setPalette(memoPalette);

    OKBtn = new QPushButton(QStringLiteral("設定"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setGeometry(79, 212, 75, 25);
    OKBtn->setDefault(true);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);

    CancelBtn = new QPushButton(QStringLiteral("キャンセル"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setGeometry(207, 212, 75, 25);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    CenterOnScreen(this);
}
