// The configuration dialog and its handler: the form, filling it from the
// settings, storing on OK in its order, nothing on Cancel, and the
// conversions of the numeric fields into the settings' types.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <limits>
#include <string>
#include <tuple>

#include "core/CpuInfo.h"
#include "core/Log.h"
#include "dialogs/ConfigSetting.h"
#include "dialogs/ModalAnswer.h"
#include "dialogs/NumberText.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TConfigDlg.h"
#include "dialogs/TUpdownNumberEdit.h"
#include "support/MemoLines.h"

namespace {

auto FieldsOf(const OPTION_DATA& o) {
    return std::make_tuple(o.Port, o.BaudRate, o.ParityBits, o.FlowCont, o.BpsMode, o.teibai1,
                           o.teibai2, o.freq, o.BPSspeed, o.fCPUType, o.fROMSize);
}

auto FieldsOf(const MainSettings& s) {
    return std::make_tuple(s.ResWaitTime, s.fInit, s.fInitScanMode);
}

auto FieldsOf(const DisplayFlags& f) {
    return std::make_tuple(f.fDispDebugInfo, f.fDispTxInfo, f.fDispRecInfo);
}

// Settings as the main window holds them, and what the controller received.
class ConfigDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        NumberSeparators::TakeLocale();
    }
    void TearDown() override {
        QLocale::setDefault(QLocale::system());
        NumberSeparators::TakeLocale();
    }

    ConfigTargets Targets() {
        return {option, settings, flags,
                [this](const DisplayFlags& f) {
                    controllerFlags = f;
                    ++flagCopies;
                },
                [this](const OPTION_DATA& o) {
                    controllerOption = o;
                    ++optionCopies;
                }};
    }

    // Runs the handler; the user edits the dialog and presses OK or Cancel.
    bool Run(const std::function<void(TConfigDlg*)>& edit, bool confirm) {
        ModalAnswer<TConfigDlg> answer([&](TConfigDlg* dialog) {
            edit(dialog);
            QTest::mouseClick(confirm ? dialog->OKBtn : dialog->CancelBtn, Qt::LeftButton);
        });
        ConfigTargets targets = Targets();
        const bool result = RunConfigDialog(nullptr, targets);
        EXPECT_TRUE(answer.answered());
        return result;
    }

    static void TypeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    OPTION_DATA option;
    MainSettings settings;
    DisplayFlags flags;
    OPTION_DATA controllerOption{.Port = -1};
    DisplayFlags controllerFlags{-1, -1, -1};
    int flagCopies = 0;
    int optionCopies = 0;
};

}  // namespace

TEST_F(ConfigDialogTest, Form) {
    TConfigDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), "環境設定");
    EXPECT_EQ(dialog.size(), QSize(468, 249));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.PageControl1->currentIndex(), 1);
    EXPECT_EQ(dialog.PageControl1->tabText(0), "マイコン設定");
    EXPECT_EQ(dialog.PageControl1->tabText(1), "プログラム設定");
    for (QWidget* page : {dialog.TabSheet1, dialog.TabSheet2}) {
        EXPECT_TRUE(page->autoFillBackground());
        EXPECT_EQ(page->palette().color(QPalette::Window), QColor(0xFF, 0xFB, 0xF0));
    }
    EXPECT_TRUE(dialog.OKBtn->isDefault());
    EXPECT_EQ(dialog.OKBtn->text(), "OK");
    EXPECT_EQ(dialog.CancelBtn->text(), "キャンセル");

    // Every control carries its name, on the tab it belongs to.
    const std::pair<const char*, QWidget*> cpuTab[] = {
        {"CBSelCPU", dialog.CBSelCPU},   {"CBRomSize", dialog.CBRomSize},
        {"EdFreq", dialog.EdFreq},       {"EdTeibai1", dialog.EdTeibai1},
        {"EdTeibai2", dialog.EdTeibai2}, {"EdSpeed", dialog.EdSpeed},
        {"EdResTime", dialog.EdResTime},
    };
    for (const auto& [name, widget] : cpuTab) {
        EXPECT_EQ(dialog.TabSheet1->findChild<QWidget*>(name), widget) << name;
    }
    const std::pair<const char*, QWidget*> programTab[] = {
        {"RGProgSpeed", dialog.RGProgSpeed},
        {"CBDispDebugInfo", dialog.CBDispDebugInfo},
        {"CBDispTxInfo", dialog.CBDispTxInfo},
        {"CBDispRecInfo", dialog.CBDispRecInfo},
        {"CBInit", dialog.CBInit},
        {"CBInitScanMode", dialog.CBInitScanMode},
    };
    for (const auto& [name, widget] : programTab) {
        EXPECT_EQ(dialog.TabSheet2->findChild<QWidget*>(name), widget) << name;
    }

    QStringList cpus;
    for (int i = 0; i < dialog.CBSelCPU->count(); ++i) cpus << dialog.CBSelCPU->itemText(i);
    EXPECT_EQ(cpus, QStringList({"RX630", "RX63T", "RX231"}));
    QStringList sizes;
    for (int i = 0; i < dialog.CBRomSize->count(); ++i) sizes << dialog.CBRomSize->itemText(i);
    EXPECT_EQ(sizes, RomSizeList());
    EXPECT_EQ(sizes.size(), 19);

    QStringList speeds;
    for (int i = 0; i < dialog.RGProgSpeed->Count(); ++i) {
        speeds << dialog.RGProgSpeed->Item(i)->text();
        // Five columns: one row.
        EXPECT_EQ(dialog.RGProgSpeed->Item(i)->y(), dialog.RGProgSpeed->Item(0)->y());
    }
    EXPECT_EQ(speeds, QStringList({"9600bps", "19.2kbps", "38.4kbps", "56.7kbps", "115.2kbps"}));
    EXPECT_EQ(dialog.RGProgSpeed->title(), "R/Wスピード");
    EXPECT_EQ(dialog.GroupBox1->title(), "デバッグ表示");
    EXPECT_EQ(dialog.GroupBox2->title(), "User\u3000Bootモード時");
    EXPECT_EQ(dialog.CBInitScanMode->text(), "初期化（ScanMode\u3000K515VR）");

    // The frequency always shows two decimals; no field has range limits.
    EXPECT_EQ(dialog.EdFreq->Figure(), 2);
    EXPECT_TRUE(dialog.EdFreq->Fixed());
    for (TUpdownNumberEdit* edit :
         {dialog.EdFreq, dialog.EdTeibai1, dialog.EdTeibai2, dialog.EdSpeed, dialog.EdResTime}) {
        EXPECT_FALSE(edit->Limit()) << edit->objectName().toStdString();
    }
}

TEST_F(ConfigDialogTest, ShowsTheDefaults) {
    TConfigDlg dialog;
    FillConfigDialog(dialog, option, settings, flags);
    EXPECT_EQ(dialog.RGProgSpeed->ItemIndex(), 3);
    for (QCheckBox* box : {dialog.CBDispDebugInfo, dialog.CBDispTxInfo, dialog.CBDispRecInfo,
                           dialog.CBInit, dialog.CBInitScanMode}) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    EXPECT_EQ(dialog.EdFreq->text(), "13.56");
    EXPECT_EQ(dialog.EdTeibai1->text(), "4");
    EXPECT_EQ(dialog.EdTeibai2->text(), "2");
    EXPECT_EQ(dialog.EdSpeed->text(), "57600");
    EXPECT_EQ(dialog.EdResTime->text(), "1000");
    EXPECT_EQ(dialog.CBSelCPU->currentText(), "RX231");
    EXPECT_EQ(dialog.CBRomSize->currentText(), "256K");
}

TEST_F(ConfigDialogTest, FillsFromOtherSettings) {
    option.BpsMode = 0;
    option.fCPUType = kCpuRX63T;
    option.fROMSize = 16;
    option.freq = 12.5f;
    settings.fInitScanMode = 1;
    flags.fDispTxInfo = 7;  // any non-zero flag ticks its box
    TConfigDlg dialog;
    FillConfigDialog(dialog, option, settings, flags);
    EXPECT_EQ(dialog.RGProgSpeed->ItemIndex(), 0);
    EXPECT_EQ(dialog.CBSelCPU->currentText(), "RX63T");
    EXPECT_EQ(dialog.CBRomSize->currentText(), "1M");
    EXPECT_EQ(dialog.EdFreq->text(), "12.50");
    EXPECT_TRUE(dialog.CBInitScanMode->isChecked());
    EXPECT_FALSE(dialog.CBInit->isChecked());
    EXPECT_TRUE(dialog.CBDispTxInfo->isChecked());
    EXPECT_FALSE(dialog.CBDispDebugInfo->isChecked());

    option.fCPUType = 99;  // not a type of the list: shown as the RX231
    option.fROMSize = 40;  // outside the list: no size shown
    FillConfigDialog(dialog, option, settings, flags);
    EXPECT_EQ(dialog.CBSelCPU->currentText(), "RX231");
    EXPECT_EQ(dialog.CBRomSize->currentText(), "");
}

TEST_F(ConfigDialogTest, ConfirmingWithoutChangesKeepsEverySetting) {
    const std::vector<OPTION_DATA> starts = {
        OPTION_DATA{},
        OPTION_DATA{.Port = 7,
                    .BaudRate = 115200,
                    .ParityBits = 2,
                    .FlowCont = 1,
                    .BpsMode = 4,
                    .teibai1 = 8,
                    .teibai2 = 255,
                    .freq = 13.57f,
                    .BPSspeed = 9600,
                    .fCPUType = kCpuRX630,
                    .fROMSize = 0},
    };
    for (const OPTION_DATA& start : starts) {
        option = start;
        settings = MainSettings{.ResWaitTime = 250, .fInit = 1, .fInitScanMode = 0};
        flags = DisplayFlags{1, 0, 1};
        const MainSettings settingsBefore = settings;
        const DisplayFlags flagsBefore = flags;
        EXPECT_TRUE(Run([](TConfigDlg*) {}, true));
        EXPECT_EQ(FieldsOf(option), FieldsOf(start));
        EXPECT_EQ(FieldsOf(settings), FieldsOf(settingsBefore));
        EXPECT_EQ(FieldsOf(flags), FieldsOf(flagsBefore));
        EXPECT_EQ(FieldsOf(controllerOption), FieldsOf(start));
        EXPECT_EQ(FieldsOf(controllerFlags), FieldsOf(flagsBefore));
    }
}

TEST_F(ConfigDialogTest, CancelChangesNothing) {
    const bool result = Run(
        [](TConfigDlg* dialog) {
            dialog->CBDispDebugInfo->setChecked(true);
            dialog->CBSelCPU->setCurrentIndex(0);
            dialog->EdTeibai1->SetValue(9);
            dialog->RGProgSpeed->SetItemIndex(0);
        },
        false);
    EXPECT_FALSE(result);
    EXPECT_EQ(FieldsOf(option), FieldsOf(OPTION_DATA{}));
    EXPECT_EQ(FieldsOf(settings), FieldsOf(MainSettings{}));
    EXPECT_EQ(FieldsOf(flags), FieldsOf(DisplayFlags{}));
    EXPECT_EQ(flagCopies, 0);
    EXPECT_EQ(optionCopies, 0);

    // Escape cancels too.
    ModalAnswer<TConfigDlg> escape([](TConfigDlg* dialog) {
        dialog->CBInit->setChecked(true);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    ConfigTargets targets = Targets();
    EXPECT_FALSE(RunConfigDialog(nullptr, targets));
    EXPECT_TRUE(escape.answered());
    EXPECT_EQ(settings.fInit, 0);
}

// What the user leaves in the dialog -> what OK stores.
TEST_F(ConfigDialogTest, StoresTheDialogsValues) {
    struct Row {
        const char* name;
        std::function<void(TConfigDlg*)> edit;
        std::function<void(const OPTION_DATA&, const MainSettings&)> check;
    };
    const Row rows[] = {
        {"a ratio is truncated", [](TConfigDlg* d) { TypeInto(d->EdTeibai1, "4.9"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.teibai1, 4); }},
        {"a ratio is kept in 8 bits", [](TConfigDlg* d) { TypeInto(d->EdTeibai2, "300"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.teibai2, 44); }},
        {"a negative ratio wraps", [](TConfigDlg* d) { TypeInto(d->EdTeibai1, "-1"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.teibai1, 255); }},
        {"frequency to single precision", [](TConfigDlg* d) { TypeInto(d->EdFreq, "12.288"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.freq, 12.29f); }},
        {"speed truncated", [](TConfigDlg* d) { TypeInto(d->EdSpeed, "115200.9"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.BPSspeed, 115200); }},
        {"wait truncated toward zero", [](TConfigDlg* d) { TypeInto(d->EdResTime, "-2.5"); },
         [](const OPTION_DATA&, const MainSettings& s) { EXPECT_EQ(s.ResWaitTime, -2); }},
        {"wait beyond 32 bits", [](TConfigDlg* d) { TypeInto(d->EdResTime, "99999999999"); },
         [](const OPTION_DATA&, const MainSettings& s) {
             EXPECT_EQ(s.ResWaitTime, std::numeric_limits<int32_t>::max());
         }},
        {"RX630", [](TConfigDlg* d) { d->CBSelCPU->setCurrentIndex(0); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.fCPUType, 6); }},
        {"RX63T", [](TConfigDlg* d) { d->CBSelCPU->setCurrentIndex(1); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.fCPUType, 7); }},
        {"a typed CPU that is not listed",
         [](TConfigDlg* d) { TypeInto(d->CBSelCPU->lineEdit(), "RX999"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.fCPUType, 5); }},
        {"ROM 1M", [](TConfigDlg* d) { d->CBRomSize->setCurrentIndex(16); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.fROMSize, 16); }},
        {"a typed ROM size of the list",
         [](TConfigDlg* d) { TypeInto(d->CBRomSize->lineEdit(), "1.5M"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.fROMSize, 17); }},
        {"a typed ROM size not in the list",
         [](TConfigDlg* d) { TypeInto(d->CBRomSize->lineEdit(), "3M"); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.fROMSize, -1); }},
        {"speed preset", [](TConfigDlg* d) { d->RGProgSpeed->Item(1)->click(); },
         [](const OPTION_DATA& o, const MainSettings&) { EXPECT_EQ(o.BpsMode, 1); }},
        {"initialisation",
         [](TConfigDlg* d) {
             d->CBInit->click();
             d->CBInitScanMode->click();
         },
         [](const OPTION_DATA&, const MainSettings& s) {
             EXPECT_EQ(s.fInit, 1);
             EXPECT_EQ(s.fInitScanMode, 1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        option = OPTION_DATA{};
        settings = MainSettings{};
        ASSERT_TRUE(Run(row.edit, true));
        row.check(option, settings);
        EXPECT_EQ(FieldsOf(controllerOption), FieldsOf(option));
    }
}

TEST_F(ConfigDialogTest, StoresInItsOrder) {
    // The flags go to the controller when BpsMode is stored and freq not yet;
    // the whole record last.
    ConfigTargets targets = Targets();
    std::vector<std::string> steps;
    option = OPTION_DATA{.freq = 10};
    targets.applyDisplayFlags = [&](const DisplayFlags& f) {
        steps.push_back("flags");
        EXPECT_EQ(FieldsOf(f), FieldsOf(DisplayFlags{1, 0, 1}));
        EXPECT_EQ(option.BpsMode, 2);
        EXPECT_EQ(option.freq, 10);
        EXPECT_EQ(option.fCPUType, kCpuRX231);
    };
    targets.applyToController = [&](const OPTION_DATA& o) {
        steps.push_back("option");
        EXPECT_EQ(&o, &option);
        EXPECT_EQ(o.freq, 20);
        EXPECT_EQ(o.fCPUType, kCpuRX630);
    };
    ModalAnswer<TConfigDlg> answer([](TConfigDlg* dialog) {
        dialog->CBDispDebugInfo->setChecked(true);
        dialog->CBDispRecInfo->setChecked(true);
        dialog->EdFreq->SetValue(20);
        dialog->CBSelCPU->setCurrentIndex(0);
        dialog->RGProgSpeed->SetItemIndex(2);
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(RunConfigDialog(nullptr, targets));
    EXPECT_EQ(steps, (std::vector<std::string>{"flags", "option"}));
}

TEST_F(ConfigDialogTest, ReturnInAFieldConfirms) {
    ModalAnswer<TConfigDlg> answer([](TConfigDlg* dialog) {
        dialog->PageControl1->setCurrentIndex(0);
        TypeInto(dialog->EdSpeed, "38400");
        QTest::keyClick(dialog->EdSpeed, Qt::Key_Return);
    });
    ConfigTargets targets = Targets();
    EXPECT_TRUE(RunConfigDialog(nullptr, targets));
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(option.BPSspeed, 38400);
}

TEST_F(ConfigDialogTest, SelectingOneMegabyteMovesTheUserArea) {
    CpuInfo cpu = CpuInfoFor(option.fCPUType, option.fROMSize);
    auto targets = Targets();
    targets.applyToController = [&](const OPTION_DATA& o) {
        cpu = CpuInfoFor(o.fCPUType, o.fROMSize);
    };
    ModalAnswer<TConfigDlg> oneMega([](TConfigDlg* dialog) {
        dialog->CBRomSize->setCurrentText("1M");
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(RunConfigDialog(nullptr, targets));
    EXPECT_EQ(cpu.UserAreaStart, 0xFFF00000u);

    ModalAnswer<TConfigDlg> unknown([](TConfigDlg* dialog) {
        dialog->CBRomSize->setCurrentText("3M");
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(RunConfigDialog(nullptr, targets));
    EXPECT_EQ(option.fROMSize, -1);
    EXPECT_EQ(cpu.UserAreaStart, 0xFFFF0000u);  // as an unsupported size: the 64K area
}

TEST_F(ConfigDialogTest, DebugDisplayTakesEffectAtOnce) {
    MemoLines memo;
    Log controllerLog(&memo);
    auto targets = Targets();
    targets.applyDisplayFlags = [&](const DisplayFlags& f) { controllerLog.flags() = f; };
    controllerLog.AddLog("before", 0);
    ModalAnswer<TConfigDlg> tick([](TConfigDlg* dialog) {
        dialog->CBDispDebugInfo->click();
        QTest::mouseClick(dialog->OKBtn, Qt::LeftButton);
    });
    ASSERT_TRUE(RunConfigDialog(nullptr, targets));
    controllerLog.AddLog("after", 0);
    EXPECT_EQ(memo.lines, QStringList({"after"}));
}

QRect CaretRect(const QLineEdit& edit) {
    return edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
}

// "通信スピード" and "リセット後の待ち時間" show every value they keep whole:
// a cut-off 11520000 would read as the plausible 520000. A text shows whole
// when the caret's move from its first to its last character is the text's
// whole width (no scrolling on the way).
TEST_F(ConfigDialogTest, SpeedAndResetWaitShowTheirLongestValuesWhole) {
    TConfigDlg dialog;
    dialog.PageControl1->setCurrentIndex(0);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (TUpdownNumberEdit* edit : {dialog.EdSpeed, dialog.EdResTime}) {
        for (long double value : {115200.0L, 11520000.0L, -2147483648.0L}) {
            SCOPED_TRACE(edit->objectName().toStdString() + " " + std::to_string(double(value)));
            edit->SetValue(value);
            const QString text = edit->text();
            // QLineEdit scrolls its text when it paints.
            edit->setCursorPosition(0);
            edit->repaint();
            const int first = CaretRect(*edit).center().x();
            edit->setCursorPosition(static_cast<int>(text.size()));
            edit->repaint();
            const int last = CaretRect(*edit).center().x();
            EXPECT_EQ(last - first, edit->fontMetrics().horizontalAdvance(text));
        }
        // Inside the page, clear of the labels beside it.
        EXPECT_TRUE(dialog.TabSheet1->rect().contains(edit->geometry()));
    }
    for (QLabel* label : {dialog.Label7, dialog.Label8}) {
        EXPECT_FALSE(label->geometry().intersects(dialog.EdSpeed->geometry()));
        EXPECT_FALSE(label->geometry().intersects(dialog.EdResTime->geometry()));
        EXPECT_FALSE(label->geometry().intersects(dialog.Label4->geometry()));
    }
}
