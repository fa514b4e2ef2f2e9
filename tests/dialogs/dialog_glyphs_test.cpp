// The Japanese texts of the dialogs must have glyphs in the fonts the dialogs
// resolve to: a face without kana or with a missing "［" or U+3000 would show
// boxes. With NVQ_SCREENSHOT_DIR set (run under Xvfb), each dialog is also
// saved as a PNG for a look by eye.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRawFont>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>

#include "dialogs/RadioGroup.h"
#include "dialogs/TConfErrDlg.h"
#include "dialogs/TConfigDlg.h"
#include "dialogs/TConfirm1Dlg.h"
#include "dialogs/TGuage1Dlg.h"
#include "dialogs/TOpenCom1Dlg.h"
#include "dialogs/TPortInfoDlg.h"
#include "dialogs/TPortSetDlg.h"
#include "dialogs/TUpdownNumberEdit.h"

namespace {

struct ShownText {
    QString where;
    QString text;
    QFont font;
};

// Every text a widget tree draws with its own font, the window title with the
// dialog's font.
QList<ShownText> TextsOf(QWidget* dialog) {
    QList<ShownText> texts{{"title", dialog->windowTitle(), dialog->font()}};
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        const QString name =
            w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
        if (auto* label = qobject_cast<QLabel*>(w)) texts.append({name, label->text(), w->font()});
        if (auto* button = qobject_cast<QAbstractButton*>(w))
            texts.append({name, button->text(), w->font()});
        if (auto* group = qobject_cast<QGroupBox*>(w))
            texts.append({name, group->title(), w->font()});
        if (auto* memo = qobject_cast<QPlainTextEdit*>(w))
            texts.append({name, memo->toPlainText(), w->font()});
        if (auto* box = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < box->count(); ++i)
                texts.append({name, box->itemText(i), w->font()});
        }
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts.append({name, tabs->tabText(i), w->font()});
        }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < table->columnCount(); ++c) {
                texts.append({name, table->horizontalHeaderItem(c)->text(),
                              table->horizontalHeader()->font()});
            }
        }
    }
    return texts;
}

struct DialogRow {
    const char* name;
    const char* screenshot;
    std::function<std::unique_ptr<QWidget>()> make;
};

int32_t gReWriteMode = 0;

// The configuration dialog with the default settings, on one of its tabs.
std::unique_ptr<QWidget> ConfigDialogOn(int tab) {
    auto d = std::make_unique<TConfigDlg>();
    d->CBSelCPU->setCurrentIndex(2);
    d->CBRomSize->setCurrentIndex(11);
    d->EdFreq->SetValue(13.56f);
    d->EdTeibai1->SetValue(4);
    d->EdTeibai2->SetValue(2);
    d->EdSpeed->SetValue(57600);
    d->EdResTime->SetValue(1000);
    d->RGProgSpeed->SetItemIndex(3);
    d->CBDispDebugInfo->setChecked(true);
    d->PageControl1->setCurrentIndex(tab);
    return d;
}

// Each dialog in a state its user puts it in.
const DialogRow kDialogs[] = {
    {"TConfirm1Dlg", "confirm-dialog.png",
     [] {
         auto d = std::make_unique<TConfirm1Dlg>();
         d->Label2->setText(QStringLiteral("アップデートが正常に終了しました"));
         d->Label2->adjustSize();
         d->SetLabel1Size(72);
         d->Label1->setText(QStringLiteral("OK"));
         return std::unique_ptr<QWidget>(std::move(d));
     }},
    {"TConfirm1Dlg NG", "confirm-dialog-ng.png",
     [] {
         auto d = std::make_unique<TConfirm1Dlg>();
         d->Label2->setText(QStringLiteral("アップデートに失敗しました"));
         d->Label2->adjustSize();
         d->SetLabel1Size(72);
         d->SetLabel1Color(Qt::red);
         d->Label1->setText(QStringLiteral("NG"));
         d->SetFailedStep(QStringLiteral("ベリファイで失敗しました"));
         return std::unique_ptr<QWidget>(std::move(d));
     }},
    {"TGuage1Dlg", "gauge-dialog.png",
     [] {
         auto d = std::make_unique<TGuage1Dlg>();
         d->Label1->setText(QStringLiteral("Check PORT:7 57600bps"));
         d->ProgressBar1->setValue(40);
         return std::unique_ptr<QWidget>(std::move(d));
     }},
    {"TConfErrDlg", "conf-err-dialog.png",
     [] { return std::unique_ptr<QWidget>(std::make_unique<TConfErrDlg>()); }},
    {"TOpenCom1Dlg", "port-dialog.png",
     [] {
         auto d = std::make_unique<TOpenCom1Dlg>(gReWriteMode, [] {});
         d->setWindowTitle(TOpenCom1Dlg::kCaptionReWrite);
         d->CB_WrSpeed->addItems({"9600bps", "19.2kbps", "38.4kbps", "57.6kbps", "115.2kbps"});
         d->StaticText1->show();
         d->CB_WrSpeed->show();
         return std::unique_ptr<QWidget>(std::move(d));
     }},
    {"TPortInfoDlg", "port-info.png",
     [] { return std::unique_ptr<QWidget>(std::make_unique<TPortInfoDlg>()); }},
    {"TPortSetDlg", "port-set-dialog.png",
     [] { return std::unique_ptr<QWidget>(std::make_unique<TPortSetDlg>()); }},
    {"TConfigDlg cpu", "config-dialog-cpu.png", [] { return ConfigDialogOn(0); }},
    {"TConfigDlg program", "config-dialog-program.png", [] { return ConfigDialogOn(1); }},
    {"TOpenCom1Dlg without a port", "port-dialog-no-port.png",
     [] {
         // The last row: the ports stay away until the next test's SetUp.
         qputenv("NVQ_PORTS", "");
         auto d = std::make_unique<TOpenCom1Dlg>(gReWriteMode, [] {});
         d->setWindowTitle(TOpenCom1Dlg::kCaption);
         d->RefreshPortList();
         return std::unique_ptr<QWidget>(std::move(d));
     }},
};

bool IsGothic(const QString& family) {
    return family.contains(QLatin1String("Gothic"), Qt::CaseInsensitive) ||
           family.contains(QStringLiteral("ゴシック"));
}

class DialogGlyphs : public ::testing::Test {
  protected:
    void SetUp() override {
        qputenv("NVQ_PORTS_ONLY", "1");
        qputenv("NVQ_PORTS", "COM7=/dev/pts/99;COM12=/tmp/x");
    }
};

}  // namespace

TEST_F(DialogGlyphs, EveryShownCharacterHasAGlyphInTheResolvedGothic) {
    for (const DialogRow& row : kDialogs) {
        const std::unique_ptr<QWidget> dialog = row.make();
        int japanese = 0;
        for (const ShownText& shown : TextsOf(dialog.get())) {
            // The face the widget draws with, not a fallback for missing characters.
            const QRawFont raw = QRawFont::fromFont(shown.font, QFontDatabase::Any);
            ASSERT_TRUE(raw.isValid()) << row.name << " " << shown.where.toStdString();
            EXPECT_TRUE(IsGothic(raw.familyName()))
                << row.name << " " << shown.where.toStdString() << " resolves to "
                << raw.familyName().toStdString();
            for (const uint ch : shown.text.toUcs4()) {
                if (ch == '\n' || ch == '&') continue;
                if (ch >= 0x3000) ++japanese;
                EXPECT_TRUE(raw.supportsCharacter(ch))
                    << row.name << " " << shown.where.toStdString() << ": U+" << std::hex << ch
                    << " missing in " << raw.familyName().toStdString();
            }
        }
        EXPECT_GT(japanese, 0) << row.name;  // the check saw Japanese text at all
    }
}

TEST_F(DialogGlyphs, Screenshots) {
    const QString dir = qEnvironmentVariable("NVQ_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "set NVQ_SCREENSHOT_DIR (and run under xvfb-run with QT_QPA_PLATFORM=xcb)";
    ASSERT_TRUE(QDir().mkpath(dir));
    for (const DialogRow& row : kDialogs) {
        const std::unique_ptr<QWidget> dialog = row.make();
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get())) << row.name;
        QTest::qWait(100);
        const QPixmap shot = dialog->grab();
        ASSERT_FALSE(shot.isNull()) << row.name;
        EXPECT_TRUE(shot.save(QDir(dir).filePath(row.screenshot))) << row.name;
    }
}
