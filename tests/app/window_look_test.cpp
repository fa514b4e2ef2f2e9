// What the technician reads on the window besides the log: the gauge's
// percentage over both parts of the bar, message boxes whose caption is not
// cut, Qt's own texts in Japanese, and the one line a missing display gives.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <memory>

#include "WindowFixture.h"
#include "app/QtTranslations.h"
#include "app/TCGauge.h"

namespace {

bool IsBlueOrLighter(QRgb pixel) { return qBlue(pixel) >= 200; }
bool IsDark(QRgb pixel) { return qGray(pixel) < 96; }

struct GaugeCounts {
    int darkOnBar = 0;   // dark text pixels drawn over the blue bar
    int lightOnBar = 0;  // white text pixels over the bar
    int darkOnBack = 0;  // dark text pixels over the white part
};

GaugeCounts CountTextPixels(TCGauge& gauge) {
    const QImage image = gauge.grab().toImage();
    const QRect inside = gauge.InsideRect();
    const QRect bar = gauge.BarRect();
    GaugeCounts counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (bar.contains(x, y)) {
                if (!IsBlueOrLighter(pixel)) ++counts.darkOnBar;
                if (qRed(pixel) > 200 && qGreen(pixel) > 200) ++counts.lightOnBar;
            } else if (IsDark(pixel)) {
                ++counts.darkOnBack;
            }
        }
    }
    return counts;
}

}  // namespace

// "51%" has the bar's edge running through it: each part of the text stays
// readable on its own side, also while the window is disabled for a run;
// "100%" shows in white on the full bar.
TEST_F(WindowTest, GaugeTextReadsOnBothPartsOfTheBar) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        form->setEnabled(enabled);
        form->CGauge1->setValue(51);
        const GaugeCounts half = CountTextPixels(*form->CGauge1);
        EXPECT_EQ(half.darkOnBar, 0);
        EXPECT_GT(half.lightOnBar, 0);
        EXPECT_GT(half.darkOnBack, 0);
        form->CGauge1->setValue(100);
        const GaugeCounts full = CountTextPixels(*form->CGauge1);
        EXPECT_EQ(full.darkOnBar, 0);
        EXPECT_GT(full.lightOnBar, 0);
    }
    form->CGauge1->setValue(0);
    EXPECT_EQ(form->CGauge1->BarRect().width(), 0);
    EXPECT_GT(CountTextPixels(*form->CGauge1).darkOnBack, 0);
}

// The controller's boxes (the port's open failure, the range message of a
// firmware file) come with an icon, in a box wide enough for the whole
// caption: the short "データが、範囲外です！！" made a box whose caption the
// window manager cut.
TEST_F(WindowTest, ControllerBoxesHaveAnIconAndTheirWholeCaption) {
    ChoosePort(7);  // not in the COM map
    form->Open1->trigger();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes[0].caption, "ファームウェアアップデート");

    const FormMessage range{boxes[0].icon, boxes[0].caption,
                            QStringLiteral("データが、範囲外です！！"), QMessageBox::Ok};
    // This box is looked at, not answered: the catcher would close it.
    catcher.Stop();
    const std::unique_ptr<QMessageBox> box = TRXProgAppForm::MakeFormMessageBox(range, nullptr);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    const int caption = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                            .horizontalAdvance(boxes[0].caption);
    // The window manager's buttons and the icon need room beside it.
    EXPECT_GE(box->width(), caption + 100);
    EXPECT_LT(QFontMetrics(box->font()).horizontalAdvance(range.text) + 100, caption + 100);
    EXPECT_FALSE(box->iconPixmap().isNull());
    box->close();
}

// Qt's own texts (the edit fields' menu, standard buttons) follow the
// window's Japanese.
TEST(QtTranslations, LoadsQtsJapaneseCatalogue) {
    ASSERT_TRUE(LoadQtTranslations(*QCoreApplication::instance()))
        << "qtbase_ja.qm is missing: apt-get install qt6-translations-l10n";
    EXPECT_NE(QCoreApplication::translate("QLineEdit", "&Undo"), "&Undo");
    EXPECT_NE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

// Without a display the window says in one line what is missing and which
// program works without one, instead of Qt's plug-in text and an abort.
TEST(WindowProgram, WithoutADisplayNamesTheHeadlessFrontEnd) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(NVQ_APP, QStringList());
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);  // no abort
    EXPECT_EQ(program.exitCode(), 1);
    const QStringList lines =
        QString::fromUtf8(program.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].startsWith("nvq-hx08: no display"));
    EXPECT_TRUE(lines[0].contains("nvq-hx08-update"));
}
