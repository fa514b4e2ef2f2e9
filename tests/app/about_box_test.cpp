// The version dialog: its version line from the build's product version, and
// the one instance the help menu shows modally.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "WindowFixture.h"
#include "dialogs/TAboutBox.h"

namespace {

constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 5000;

struct VersionRow {
    const char* name;
    QString productVersion;
    const char* line;
};

class AboutBoxVersion : public ::testing::TestWithParam<VersionRow> {};

}  // namespace

TEST(AboutBox, ShowsTheBuildsProductVersion) {
    EXPECT_EQ(GetProductVersion(), "1.1.0.0");
    TAboutBox box;
    EXPECT_EQ(box.Version->text(), "NVQ-HX08   Version 1.1.0.0");
    EXPECT_EQ(box.windowTitle(), QString::fromUtf8("ファームウェアアップデートツール"));
    EXPECT_EQ(box.ProductName->text(),
              QString::fromUtf8("NVQ-HX08ファームウェアアップデートツール"));
    EXPECT_FALSE(box.Comments->isVisibleTo(&box));
    EXPECT_TRUE(box.OKButton->isDefault());
    EXPECT_EQ(box.size(), QSize(334, 176));
    // Every text fits inside the panel in the fonts it resolves to.
    for (const QLabel* label : box.Panel1->findChildren<QLabel*>()) {
        EXPECT_LE(label->geometry().right(), box.Panel1->contentsRect().right())
            << label->text().toStdString();
    }
}

TEST_P(AboutBoxVersion, LineIsThePrefixAndTheVersion) {
    TAboutBox box(nullptr, GetParam().productVersion);
    EXPECT_EQ(box.Version->text(), QString::fromLatin1(GetParam().line));
}

// A program without a version resource shows the prefix alone.
INSTANTIATE_TEST_SUITE_P(Versions, AboutBoxVersion,
                         ::testing::Values(VersionRow{"Build", "1.1.0.0",
                                                      "NVQ-HX08   Version 1.1.0.0"},
                                           VersionRow{"NoVersion", "", "NVQ-HX08   Version "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, HelpMenuShowsTheOneAboutBoxModally) {
    TAboutBox first;
    TAboutBox second;  // only the first one created is the program's
    ASSERT_EQ(TAboutBox::Instance(), &first);
    int shown = 0;
    for (int round = 0; round < 2; ++round) {
        // Answers the box from inside its exec(); closes whatever else comes.
        QTimer answer;
        QElapsedTimer clock;
        clock.start();
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == &first) {
                ++shown;
                answer.stop();
                QTest::mouseClick(first.OKButton, Qt::LeftButton);
            } else if (modal != nullptr || clock.elapsed() > kGiveUpMs) {
                answer.stop();
                if (modal != nullptr) modal->close();
            }
        });
        answer.start(kPollMs);
        form->HelpAbout1->trigger();
        EXPECT_FALSE(first.isVisible());
    }
    EXPECT_EQ(shown, 2);
}
