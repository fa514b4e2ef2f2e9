// The serial line over a real kernel tty: the test plays the device on the
// master side of a pseudo-terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <thread>

#include "core/Log.h"
#include "serial/SerialLink.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"
#include "support/PtyPair.h"
#include "support/TtyRate.h"

namespace {

class SerialLinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pty = std::make_unique<PtyPair>();
        link.setMessageBox([this](const QString& text) { boxes << text; });
    }

    // COM7 on the pty at the R/W's 57,600 bit/s.
    LineSettings Line() const { return PtyLine(pty->slavePath(), 57600); }

    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    std::unique_ptr<PtyPair> pty;
    QStringList boxes;
};

TEST_F(SerialLinkTest, SendsAndReceivesThroughTheRing) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    EXPECT_EQ(link.settings().port.devicePath, pty->slavePath());
    const uint8_t frame[] = {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D};
    EXPECT_EQ(link.SendBytes(frame, sizeof frame, true), 8);
    EXPECT_EQ(pty->read(8, 1000), QByteArray(reinterpret_cast<const char*>(frame), 8));

    pty->write(QByteArray("\x02\x00\x30\x00\x93", 5));
    ASSERT_TRUE(link.WaitForCount(1000, 5));
    EXPECT_EQ(link.PeekRxByte(2), 0x30);
    EXPECT_EQ(link.ReadRxByte(), 0x02);
    EXPECT_EQ(link.RxCount(), 4u);
}

TEST_F(SerialLinkTest, WaitReturnsWhenTheBytesArriveAndTimesOutOtherwise) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(link.WaitForCount(200, 1));
    EXPECT_GE(clock.elapsed(), 190);

    // A wait that ran out would say false: it ended on the bytes.
    pty->write(QByteArray(3, '\x06'));
    EXPECT_TRUE(link.WaitForCount(5000, 3));
}

TEST_F(SerialLinkTest, OpenFailureShowsTheMessageBox) {
    EXPECT_EQ(link.OpenPort(PtyLine("/tmp/nvq-serial-test-no-such-device", 57600, 9)), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(
        boxes.front(),
        QStringLiteral(
            "COM9がオープン出来ません!!\n\n  ポートを及びパラメータ設定を再確認してください。"));
    EXPECT_FALSE(link.IsOpen());
}

TEST_F(SerialLinkTest, ReopeningClosesAndEmptiesTheRing) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    pty->write("abc");
    ASSERT_TRUE(link.WaitForCount(1000, 3));
    ASSERT_EQ(link.OpenPort(Line()), 1);
    EXPECT_EQ(link.RxCount(), 0u);
    EXPECT_EQ(link.PortName(), "COM7");
}

// The two ways to stop. At once (the search): the wait in progress is
// abandoned. Before the next frame (an update interrupted by a signal): the
// wait in progress takes its answer whole, then no frame and no sleep
// begins, and nothing reaches the line.
TEST_F(SerialLinkTest, AStopAtOnceAbandonsTheWaitInProgress) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    QTimer::singleShot(50, &link, [this] { link.RequestStop(); });
    // A wait that ran out would say false instead of throwing.
    EXPECT_THROW(link.WaitForCount(5000, 1), LineStopped);
    const uint8_t frame[] = {0x4F};
    EXPECT_THROW(link.SendBytes(frame, 1, true), LineStopped);
    EXPECT_EQ(pty->read(1, 100), QByteArray());
}

TEST_F(SerialLinkTest, AStopBeforeTheNextFrameLetsTheAnswerInFlightArriveAndSendsNothingMore) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    // The request comes while the device is still busy; its answer follows.
    QTimer::singleShot(30, &link, [this] { link.RequestStopBeforeNextFrame(); });
    QTimer::singleShot(150, &link,
                       [this] { pty->write(QByteArray("\x02\x00\x30\x03\x35\x0D", 6)); });
    ASSERT_TRUE(link.WaitForCount(3000, 6));
    EXPECT_TRUE(link.StopRequested());
    EXPECT_EQ(link.PeekRxByte(2), 0x30);
    EXPECT_EQ(link.RxCount(), 6u);

    const uint8_t frame[] = {0x02, 0x00, 0x4F, 0x01, 0x93, 0x03, 0xE8, 0x0D};
    EXPECT_THROW(link.SendBytes(frame, sizeof frame, true), LineStopped);
    EXPECT_EQ(link.RxCount(), 6u) << "the refused frame emptied the ring";
    EXPECT_THROW(link.Sleep(10), LineStopped);
    EXPECT_EQ(pty->read(1, 100), QByteArray()) << "a byte reached the line after the request";

    link.ClearStop();
    EXPECT_EQ(link.SendBytes(frame, sizeof frame, true), 8);
    EXPECT_EQ(pty->read(8, 1000).size(), 8);
}

// A sleep is no place to hide from a stop: a signal during the reset wait
// (up to a minute) is seen at once, and the frame after the sleep is not
// sent.
TEST_F(SerialLinkTest, EitherStopEndsASleepInProgress) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce ? "RequestStop" : "RequestStopBeforeNextFrame");
        link.ClearStop();
        QTimer::singleShot(50, &link, [this, atOnce] {
            if (atOnce) {
                link.RequestStop();
            } else {
                link.RequestStopBeforeNextFrame();
            }
        });
        // A sleep that ran its whole time would end without throwing, and
        // the timer after it would have fired first.
        const auto later = std::make_shared<bool>(false);
        QTimer::singleShot(50000, &link, [later] { *later = true; });
        EXPECT_THROW(link.Sleep(60000), LineStopped);
        EXPECT_FALSE(*later) << "the sleep ran on after the stop";
    }
    link.ClearStop();
}

TEST_F(SerialLinkTest, SendOnAClosedPortEmptiesTheRingAndSendsNothing) {
    const uint8_t stray[] = {1, 2, 3};
    link.ReceiveBytes(stray, 3);
    log.flags() = {1, 1, 1};
    memo.clear();
    EXPECT_EQ(link.SendBytes(stray, 3, true), 0);
    EXPECT_EQ(link.RxCount(), 0u);
    EXPECT_TRUE(memo.lines.isEmpty());
}

TEST_F(SerialLinkTest, TracesFollowTheFlagsAndHideAccessCodes) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    const uint8_t frame[] = {0x02, 0x00, 0x4E, 0x0A, 0x9B, '2', '7', '1', 0x03, 0x55, 0x0D};
    link.SendBytes(frame, sizeof frame, true, HiddenRange{5, 5});
    EXPECT_TRUE(memo.lines.isEmpty());  // all flags off: no trace

    log.flags().fDispTxInfo = 1;
    link.SendBytes(frame, sizeof frame, true, HiddenRange{5, 5});
    EXPECT_TRUE(memo.lines.isEmpty());  // trace lines need the debug display too

    log.flags().fDispDebugInfo = 1;
    link.SendBytes(frame, sizeof frame, true, HiddenRange{5, 5});
    link.SendBytes(frame, 0, true);
    ASSERT_EQ(memo.lines.size(), 2);
    EXPECT_EQ(memo.lines[0], "TX: 02 00 4E 0A 9B ** ** ** ** ** 0D ");
    EXPECT_EQ(memo.lines[1], "TX: ");

    log.flags().fDispRecInfo = 1;
    pty->read(100, 100);
    pty->write(QByteArray("\x06\x46", 2));
    ASSERT_TRUE(link.WaitForCount(1000, 2));
    EXPECT_TRUE(memo.lines.last().startsWith("RX: 06 "));
}

TEST_F(SerialLinkTest, AHungUpLineIsAWriteError) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    pty->hangUp();
    const uint8_t byte = 0x55;
    bool thrown = false;
    for (int i = 0; i < 5 && !thrown; ++i) {
        try {
            link.SendBytes(&byte, 1, true);
        } catch (const PortWriteError&) {
            thrown = true;
        }
        link.PollStep(10);
    }
    EXPECT_TRUE(thrown);
}

// One R/W, one program: a second open of the same device is refused, by
// its own path (Qt's lock file) as through a link to it (the device lock),
// and the reason names who holds it instead of a permission error.
TEST_F(SerialLinkTest, ASecondOpenOfTheSameDeviceIsRefusedNamingItsHolder) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    QTemporaryDir dir;
    const QString viaLink = dir.filePath("usb-NVQ_HX08-if00-port0");
    ASSERT_TRUE(QFile::link(pty->slavePath(), viaLink));
    const QString holder = QStringLiteral("in use by PID %1").arg(::getpid());
    for (const QString& path : {pty->slavePath(), viaLink}) {
        SCOPED_TRACE(path.toStdString());
        MemoLines otherMemo;
        Log otherLog{&otherMemo};
        SerialLink other{otherLog};
        QString reason;
        other.setOpenReport([&](const ComMapEntry&, const QString& why) { reason = why; });
        EXPECT_EQ(other.OpenPort(PtyLine(path, 57600, 8)), 0);
        EXPECT_TRUE(reason.startsWith(QStringLiteral("COM8 (%1): %2").arg(path, holder)))
            << reason.toStdString();
        EXPECT_FALSE(reason.contains("Permission")) << reason.toStdString();
    }
    // Once the first closes, the device is free again through the link.
    link.ClosePort();
    SerialLink other{log};
    EXPECT_EQ(other.OpenPort(PtyLine(viaLink, 57600, 8)), 1);
}

// The kernel's own view of the line, read on the device's side of the pty.
TEST_F(SerialLinkTest, RatesReachTheTty) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    EXPECT_EQ(TtyBitRate(pty->masterFd()), 57600u);
    // The boot program's working rate after the new-bit-rate command.
    ASSERT_EQ(link.ReopenAt(500000, true), 1);
    EXPECT_EQ(TtyBitRate(pty->masterFd()), 500000u);
    EXPECT_EQ(link.BitRate(), 500000);
    // A standard rate the component does not know gives 9600.
    ASSERT_EQ(link.ReopenAt(12345, false), 1);
    EXPECT_EQ(TtyBitRate(pty->masterFd()), 9600u);
    // The program mode's rate is set on the open line.
    link.SetBitRate(19200);
    EXPECT_EQ(TtyBitRate(pty->masterFd()), 19200u);
    EXPECT_TRUE(link.IsOpen());
}

// A loss noticed in the middle of a wait queues the closing of the dead
// descriptor; a port opened again before that runs must survive it.
TEST_F(SerialLinkTest, TheDelayedCloseOfALostLineSparesAPortOpenedMeanwhile) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    PtyPair next;
    bool reopened = false;
    log.flags().fDispDebugInfo = 1;
    // The line-error report is the first moment the link knows of the loss:
    // reopen right there, before the event loop runs the queued close.
    memo.onLine = [&](const QString& text) {
        if (!reopened && text.startsWith("<ComError:")) {
            reopened = true;
            EXPECT_EQ(link.OpenPort(PtyLine(next.slavePath(), 19200)), 1);
        }
    };
    pty->hangUp();
    try {
        link.WaitForCount(500, 1);
    } catch (const PortWriteError&) {
    }
    ASSERT_TRUE(reopened);
    for (int i = 0; i < 5; ++i) link.PollStep(10);
    EXPECT_TRUE(link.IsOpen());
    const uint8_t byte = 0x55;
    EXPECT_EQ(link.SendBytes(&byte, 1, true), 1);
    EXPECT_EQ(next.read(1, 1000), QByteArray("\x55", 1));
}

}  // namespace

namespace {

TEST_F(SerialLinkTest, EmptyingTheRingAlsoDropsBytesNotYetDelivered) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    // A late answer byte reaches the port while nobody lets the event loop run.
    pty->write(QByteArray("\x9D", 1));
    usleep(50 * 1000);
    link.ClearRxBuffer();
    pty->write(QByteArray("\x06", 1));
    ASSERT_TRUE(link.WaitForCount(1000, 1));
    EXPECT_EQ(link.ReadRxByte(), 0x06);
    EXPECT_EQ(link.RxCount(), 0u);
}

}  // namespace

namespace {

TEST_F(SerialLinkTest, AFloodFillsTheRingAndDropsTheRestWithoutOverwriting) {
    ASSERT_EQ(link.OpenPort(Line()), 1);
    QByteArray flood(20000, '\0');
    for (int i = 0; i < flood.size(); ++i) flood[i] = static_cast<char>(i % 251);
    // The pty holds only a few KiB: the device side writes while the link reads.
    std::thread device([&] { pty->write(flood); });
    // Wait until everything has been taken from the port.
    link.PollWait(10000, [this] { return link.RxCount() + link.DroppedBytes() >= 20000u; });
    device.join();
    ASSERT_EQ(link.RxCount(), RxRing::kCapacity);
    EXPECT_EQ(link.DroppedBytes(), 20000u - RxRing::kCapacity);
    // The first bytes are intact and in order.
    for (uint32_t i = 0; i < RxRing::kCapacity; ++i) {
        ASSERT_EQ(link.ReadRxByte(), static_cast<uint8_t>(i % 251)) << i;
    }
}

}  // namespace
