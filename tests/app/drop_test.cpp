// Files dropped on the main window: the first one replaces the firmware
// image; a file that cannot be read is named in a message box. The S-record
// file is written by srec_cat, not by this project.
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <algorithm>

#include "WindowFixture.h"

namespace {

constexpr uint32_t kUserAreaStart = 0xFFFC0000;

class WindowDrop : public WindowTest {
  protected:
    // Drops the files as the desktop does: a drag that enters, then the drop.
    void Drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths) urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form.get(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form.get(), &drop);
    }

    // An S-record file of the given bytes at the start of the user area.
    QString SRecordFile(const QString& name, const QByteArray& bytes) {
        const QString raw = dir.filePath(name + ".bin");
        QFile file(raw);
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(bytes);
        file.close();
        const QString mot = dir.filePath(name + ".mot");
        const int exit = QProcess::execute(
            NVQ_SREC_CAT,
            {raw, "-binary", "-offset", "0xFFFC0000", "-o", mot, "-motorola", "-address-length=4"});
        return exit == 0 ? mot : QString();
    }

    uint8_t RomByte(uint32_t address) const {
        return form->FlashWrRXCont->image.RomData()[address - kUserAreaStart];
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(WindowDrop, FirstFileReplacesTheImage) {
    if (QString(NVQ_SREC_CAT).isEmpty())
        GTEST_SKIP() << "srec_cat is not installed (scripts/bootstrap installs it)";
    const QString first = SRecordFile("first", QByteArray("\x11\x22\x33\x44", 4));
    const QString second = SRecordFile("second", QByteArray("\x55\x66\x77\x88", 4));
    ASSERT_FALSE(first.isEmpty());
    Drop({first, second});
    // What will be written, for the technician to check (the checksum is
    // python3-crcmod's X-25 of 11 22 33 44 and 0xFF up to 0xFFFFBFFF).
    EXPECT_EQ(MemoLines(), (QStringList{"OK: Read ROM Data", "ファイル：" + first,
                                        "書込データ：4バイト、CRC：0x8882、バージョン：なし"}));
    EXPECT_EQ(RomByte(kUserAreaStart), 0x11);
    EXPECT_EQ(RomByte(kUserAreaStart + 3), 0x44);
    EXPECT_EQ(RomByte(kUserAreaStart + 4), 0xFF);  // an S-record load starts from a blank image
    EXPECT_EQ(form->FlashWrRXCont->image.RomDataReady, 1);
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(WindowDrop, UnreadableFileIsNamedInABoxAndChangesNothing) {
    const QString missing = dir.filePath("missing.mot");
    const std::vector<uint8_t> before = form->FlashWrRXCont->image.RomData();
    Drop({missing});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.contains(missing)) << boxes[0].text.toStdString();
    EXPECT_EQ(form->SPTMemo->lineCount(), 0);
    EXPECT_EQ(form->FlashWrRXCont->image.RomData(), before);
    EXPECT_EQ(form->FlashWrRXCont->image.RomDataReady, 1);
}

TEST_F(WindowDrop, OtherExtensionIsRefusedWithoutTouchingTheImage) {
    QFile bin(dir.filePath("image.bin"));
    ASSERT_TRUE(bin.open(QIODevice::WriteOnly));
    bin.write("anything");
    bin.close();
    const std::vector<uint8_t> before = form->FlashWrRXCont->image.RomData();
    Drop({bin.fileName()});
    EXPECT_EQ(MemoLines(), (QStringList{"NG: Read ROM Data", "ファイル：" + bin.fileName(),
                                        "理由：拡張子が .HEX でも .MOT でもありません。"}));
    EXPECT_EQ(form->FlashWrRXCont->image.RomData(), before);
    EXPECT_EQ(form->FlashWrRXCont->image.RomDataReady, 1);
    EXPECT_TRUE(boxes.isEmpty());
}

// A file srec_cat wrote, cut short by a copy that did not finish: the log
// names the file and the reason, and the image is wiped, so that the update
// refuses to run instead of writing part of a firmware.
TEST_F(WindowDrop, RefusedFileIsNamedWithItsReasonAndLeavesNothingToWrite) {
    const QString whole = SRecordFile("whole", QByteArray(64, '\x5A'));
    ASSERT_FALSE(whole.isEmpty());
    QFile file(whole);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    const QString cut = dir.filePath("cut.mot");
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines[0] + '\n' + lines[1] + '\n');  // the header and the first record
    out.close();

    Drop({cut});
    EXPECT_EQ(MemoLines(),
              (QStringList{"NG: Read ROM Data", "ファイル：" + cut,
                           "理由：終了レコードの前でファイルが終わっています（途中で切れていま"
                           "せんか？）。"}));
    const std::vector<uint8_t>& image = form->FlashWrRXCont->image.RomData();
    EXPECT_TRUE(std::all_of(image.begin(), image.end(), [](uint8_t b) { return b == 0xFF; }));
    EXPECT_EQ(form->FlashWrRXCont->image.RomDataReady, 0);
    EXPECT_TRUE(boxes.isEmpty());
}
