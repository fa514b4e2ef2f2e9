// Files dropped on the main window: the first one replaces the firmware
// image; a file that cannot be read is named in a message box. The S-record
// file is written by srec_cat, not by this project.
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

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
    EXPECT_EQ(MemoLines().last(), "OK: Read ROM Data");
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
    EXPECT_EQ(MemoLines(), QStringList{"NG: Read ROM Data"});
    EXPECT_EQ(form->FlashWrRXCont->image.RomData(), before);
    EXPECT_EQ(form->FlashWrRXCont->image.RomDataReady, 1);
    EXPECT_TRUE(boxes.isEmpty());
}
