// The Japanese texts of the main window and the version dialog must have
// glyphs in the fonts they resolve to: a face without kana, or the fallback
// of a font that is not installed, would show boxes. With
// NVQ_SCREENSHOT_DIR set (run under Xvfb), the window is saved as a PNG for a
// look by eye.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRawFont>
#include <QTest>
#include <QToolBar>

#include "WindowFixture.h"
#include "dialogs/TAboutBox.h"

namespace {

struct ShownText {
    QString where;
    QString text;
    QFont font;
};

void AddMenu(QList<ShownText>& texts, const QMenu* menu) {
    texts.append({menu->objectName(), menu->title(), menu->font()});
    for (const QAction* item : menu->actions()) {
        if (item->menu() != nullptr) {
            AddMenu(texts, item->menu());
        } else {
            texts.append({item->objectName(), item->text(), menu->font()});
        }
    }
}

QList<ShownText> TextsOf(const TRXProgAppForm& form, const TAboutBox& about) {
    QList<ShownText> texts{
        {"caption", form.windowTitle(), form.font()},
        {"TB_Write", form.TB_Write->text(), form.ToolBar1->font()},
        {"TB_Write hint", form.TB_Write->toolTip(), form.font()},
        {"STTitle", QString::fromUtf8("ID照合イレースライトベリファイ"), form.STTitle->font()},
        {"SPTMemo",
         QString::fromUtf8("アップデートが正常に終了しました。R/"
                           "Wの接続、設定を確認してください。［再書込み行う］"),
         form.SPTMemo->font()},
        {"about caption", about.windowTitle(), about.font()},
    };
    for (const QMenu* menu :
         {form.MnFile, form.MnCmd, form.MnConfig, form.MnFarm, form.MnHelp, form.PopupMenu1}) {
        AddMenu(texts, menu);
    }
    for (const QLabel* label : about.findChildren<QLabel*>())
        texts.append({label->objectName(), label->text(), label->font()});
    return texts;
}

bool IsJapaneseFace(const QString& family) {
    return family.contains(QLatin1String("IPA")) || family.contains(QLatin1String("CJK")) ||
           family.contains(QLatin1String("MS"));
}

}  // namespace

TEST_F(WindowTest, JapaneseTextsHaveGlyphsInTheirFonts) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QTest::qWait(50);  // the caption of the first showing
    TAboutBox about;
    int checked = 0;
    for (const ShownText& shown : TextsOf(*form, about)) {
        const QFontInfo resolved(shown.font);
        EXPECT_TRUE(IsJapaneseFace(resolved.family()))
            << shown.where.toStdString() << ": " << resolved.family().toStdString();
        const QRawFont raw = QRawFont::fromFont(shown.font, QFontDatabase::Japanese);
        ASSERT_TRUE(raw.isValid()) << shown.where.toStdString();
        for (const char32_t c : shown.text.toUcs4()) {
            if (c == U' ' || c == U'&') continue;
            EXPECT_TRUE(raw.supportsCharacter(c))
                << shown.where.toStdString() << ": U+" << std::hex << static_cast<uint32_t>(c)
                << " not in " << raw.familyName().toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 500);
    // The serif faces really are Mincho.
    EXPECT_TRUE(QFontInfo(form->STTitle->font()).family().contains(QLatin1String("Mincho")));
    EXPECT_TRUE(QFontInfo(form->SPTMemo->font()).family().contains(QLatin1String("Mincho")));

    const QString dir = qEnvironmentVariable("NVQ_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        form->STTitle->setText(QString::fromUtf8("ライト"));
        form->CGauge1->setValue(42);
        for (const char* line :
             {"Open COM1 : OK", "", "書込設定   : OK", "ID照合     : OK", "イレース   : OK"}) {
            form->AddLog(QString::fromUtf8(line), 1);
        }
        QTest::qWait(50);
        EXPECT_TRUE(form->grab().save(QDir(dir).filePath("main-window.png")));
        about.show();
        QTest::qWait(50);
        EXPECT_TRUE(about.grab().save(QDir(dir).filePath("about-box.png")));
    }
}
