// The wire trace over a real kernel tty: the test plays the device on the
// master side of a pseudo-terminal, and the trace is read back by the
// simulator's own reader (sim/WireTrace), not by our writer's code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>

#include "core/Log.h"
#include "serial/SerialLink.h"
#include "sim/WireTrace.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"
#include "support/PtyPair.h"

namespace {

using Kind = nvqsim::WireEvent::Kind;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class WireTraceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pty = std::make_unique<PtyPair>();
        tracePath = dir.filePath("run.trace");
    }

    LineSettings Line(int32_t rate = 57600) const { return PtyLine(pty->slavePath(), rate); }

    // The log lines that report the trace (the window's face of the report).
    QStringList TraceReports() const { return memo.lines.filter(QStringLiteral("ワイヤトレース")); }

    // Sends one frame and takes a two-byte answer: the link at work.
    void Exchange(SerialLink& on) {
        const uint8_t frame[] = {0x4F};
        EXPECT_EQ(on.SendBytes(frame, sizeof frame, true), 1);
        pty->read(1, 1000);
        pty->write(QByteArray("\x5F\x01", 2));
        EXPECT_TRUE(on.WaitForCount(1000, 2));
    }

    QTemporaryDir dir;
    std::unique_ptr<PtyPair> pty;
    QString tracePath;
    MemoLines memo;
    Log log{&memo};
};

// Every event of a line's life, in the order it happened, each byte where
// it was, the code bytes of a frame only as "**".
TEST_F(WireTraceTest, RecordsEveryEventInOrderWithTheCodesMasked) {
    SerialLink link{log};
    link.RecordWireTrace(tracePath, QStringLiteral("cpu=RX231 rom-size=256K"));
    EXPECT_FALSE(QFile::exists(tracePath)) << "created before the line was used";

    ASSERT_EQ(link.OpenPort(Line()), 1);
    // A program-mode frame: nine code digits behind the sub-command.
    const uint8_t progMode[] = {0x02, 0x00, 0x4E, 0x0A, 0x9B, '2',  '7',  '1', '8',
                                '2',  '8',  '1',  '8',  '2',  0x03, 0x7A, 0x0D};
    link.SendBytes(progMode, sizeof progMode, true, HiddenRange{5, 9});
    pty->read(sizeof progMode, 1000);
    pty->write(QByteArray("\x02\x00\x30\x03\x35\x0D", 6));
    ASSERT_TRUE(link.WaitForCount(1000, 6));
    link.SetBitRate(19200);
    ASSERT_EQ(link.ReopenAt(500000, true), 1);
    pty->hangUp();
    EXPECT_THROW(link.WaitForCount(1000, 1), PortWriteError);

    // Everything is in the file while the run still goes on.
    const QByteArray text = ReadAll(tracePath);
    EXPECT_TRUE(text.startsWith("nvq-wire-trace 1\n# program "));
    EXPECT_TRUE(text.contains("\n# settings cpu=RX231 rom-size=256K\n"));
    EXPECT_FALSE(text.contains("271828182")) << text.toStdString();
    const nvqsim::WireTrace trace = nvqsim::WireTrace::load(tracePath.toStdString());
    link.ClosePort();

    const std::vector<nvqsim::WireEvent>& events = trace.events();
    const std::vector<Kind> kinds = {Kind::Open,  Kind::Tx,   Kind::Rx,  Kind::Set,
                                     Kind::Close, Kind::Open, Kind::Lost};
    ASSERT_EQ(events.size(), kinds.size()) << text.toStdString();
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(events[i].kind, kinds[i]) << i;
    EXPECT_EQ(events[0].device, pty->slavePath().toStdString());
    EXPECT_EQ(events[0].settings.rate, 57600u);
    EXPECT_EQ(events[0].settings.flow, nvqsim::WireSettings::Flow::None);
    EXPECT_EQ(events[1].bytes.size(), sizeof progMode);
    for (size_t i = 0; i < sizeof progMode; ++i) {
        const bool code = i >= 5 && i < 14;
        EXPECT_EQ(events[1].masked[i], code) << i;
        if (!code) {
            EXPECT_EQ(events[1].bytes[i], progMode[i]) << i;
        }
    }
    EXPECT_EQ(events[2].bytes, (std::vector<uint8_t>{0x02, 0x00, 0x30, 0x03, 0x35, 0x0D}));
    EXPECT_EQ(events[3].settings.rate, 19200u);
    EXPECT_EQ(events[5].settings.rate, 500000u);
    // The close after the loss is written too.
    EXPECT_TRUE(ReadAll(tracePath).endsWith(" close\n"));
    EXPECT_TRUE(TraceReports().isEmpty());
}

// Where the trace is to go, the file is created by its own name only, and
// an existing file is replaced only when it is an earlier trace. A trace
// that cannot be had is said once, and the work on the line goes on.
TEST_F(WireTraceTest, TheFileIsOnlyEverARegularFileOfItsOwnOrAnEarlierTrace) {
    struct Row {
        const char* name;
        std::function<void(const QString& path, const QString& other)> plant;
        bool records;
        const char* why;
    };
    const QByteArray firmware = "S00600004844521B\nS9030000FC\n";
    const Row rows[] = {
        {"nothing there", [](const QString&, const QString&) {}, true, ""},
        {"an earlier trace",
         [](const QString& path, const QString&) {
             WriteAll(path, "nvq-wire-trace 1\n0.1 close\n");
         },
         true, ""},
        {"an empty file", [](const QString& path, const QString&) { WriteAll(path, {}); }, true,
         ""},
        {"a link planted to another file",
         [&](const QString& path, const QString& other) {
             WriteAll(other, firmware);
             ASSERT_TRUE(QFile::link(other, path));
         },
         false, "is a symbolic link: not followed"},
        {"a link to a file that is not there yet",
         [](const QString& path, const QString& other) { ASSERT_TRUE(QFile::link(other, path)); },
         false, "is a symbolic link: not followed"},
        {"the firmware file named by mistake",
         [&](const QString& path, const QString&) { WriteAll(path, firmware); }, false,
         "exists and is no wire trace: not overwritten"},
        {"a FIFO",
         [](const QString& path, const QString&) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
         },
         false, "is not a regular file"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir rowDir;
        const QString path = rowDir.filePath("field.trace");
        const QString other = rowDir.filePath("fw.mot");
        row.plant(path, other);
        const QByteArray otherBefore = ReadAll(other);
        const bool otherExisted = QFile::exists(other);
        memo.clear();
        SerialLink link{log};
        link.RecordWireTrace(path, QStringLiteral("cpu=RX231"));
        testing::internal::CaptureStderr();
        ASSERT_EQ(link.OpenPort(Line()), 1);
        Exchange(link);
        Exchange(link);
        const std::string err = testing::internal::GetCapturedStderr();
        link.ClosePort();

        EXPECT_EQ(ReadAll(other), otherBefore) << "the file behind the name was changed";
        EXPECT_EQ(QFile::exists(other), otherExisted) << "a file was created behind the name";
        if (row.records) {
            const nvqsim::WireTrace trace = nvqsim::WireTrace::load(path.toStdString());
            ASSERT_GE(trace.events().size(), 6u);
            EXPECT_EQ(trace.events().front().kind, Kind::Open);
            EXPECT_EQ(trace.events().back().kind, Kind::Close);
            EXPECT_EQ(std::count_if(trace.events().begin(), trace.events().end(),
                                    [](const nvqsim::WireEvent& e) { return e.kind == Kind::Tx; }),
                      2);
            EXPECT_TRUE(TraceReports().isEmpty()) << memo.joined().toStdString();
            EXPECT_EQ(err, "");
            continue;
        }
        ASSERT_EQ(TraceReports().size(), 1) << memo.joined().toStdString();
        EXPECT_TRUE(TraceReports().front().contains(path)) << memo.joined().toStdString();
        EXPECT_TRUE(TraceReports().front().contains(row.why)) << memo.joined().toStdString();
        EXPECT_NE(err.find(path.toStdString() + ": " + row.why), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "said more than once: " << err;
    }
}

// Two runs given the same file (the workers of a gang inherit one
// NVQ_WIRE_TRACE): the first records, the second says so and records
// nothing, instead of both writing lines into one file.
TEST_F(WireTraceTest, ASecondRunOnTheSameFileLeavesTheFirstRunsTraceWhole) {
    SerialLink first{log};
    first.RecordWireTrace(tracePath, QStringLiteral("cpu=RX231"));
    ASSERT_EQ(first.OpenPort(Line()), 1);

    PtyPair otherPty;
    MemoLines otherMemo;
    Log otherLog{&otherMemo};
    SerialLink second{otherLog};
    second.RecordWireTrace(tracePath, QStringLiteral("cpu=RX231"));
    testing::internal::CaptureStderr();
    ASSERT_EQ(second.OpenPort(PtyLine(otherPty.slavePath(), 57600, 8)), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("is being written by another program"), std::string::npos) << err;
    EXPECT_EQ(otherMemo.lines.filter(QStringLiteral("ワイヤトレース")).size(), 1);

    Exchange(first);
    first.ClosePort();
    second.ClosePort();
    const nvqsim::WireTrace trace = nvqsim::WireTrace::load(tracePath.toStdString());
    ASSERT_GE(trace.events().size(), 4u);
    EXPECT_EQ(trace.events().front().device, pty->slavePath().toStdString());
    EXPECT_EQ(trace.events().back().kind, Kind::Close);
}

// A disk that fills up in the middle of an update: the trace ends at the
// last whole line it could write, that is said once, and the exchanges go
// on as if there were no trace.
TEST_F(WireTraceTest, AWriteThatFailsIsSaidOnceAndTheWorkGoesOn) {
    SerialLink link{log};
    link.RecordWireTrace(tracePath, QStringLiteral("cpu=RX231"));
    ASSERT_EQ(link.OpenPort(Line()), 1);
    const auto traceSize = static_cast<rlim_t>(QFileInfo(tracePath).size());

    // The file may not grow by more than a few lines (EFBIG instead of
    // SIGXFSZ), for this test's exchanges only.
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit small{traceSize + 40, before.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 5; ++i) Exchange(link);
    const std::string err = testing::internal::GetCapturedStderr();
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(TraceReports().size(), 1) << memo.joined().toStdString();
    EXPECT_NE(err.find("File too large"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "said more than once: " << err;
    // What was written stays a readable trace; nothing is added after the
    // failure, also not once the file could grow again.
    Exchange(link);
    link.ClosePort();
    const QByteArray text = ReadAll(tracePath);
    EXPECT_LE(static_cast<rlim_t>(text.size()), small.rlim_cur);
    EXPECT_TRUE(text.endsWith('\n'));
    EXPECT_FALSE(text.contains(" close\n"));
    EXPECT_NO_THROW(nvqsim::WireTrace::load(tracePath.toStdString()));
}

}  // namespace
