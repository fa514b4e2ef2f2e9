// The headless front end's own pieces, without a device: the command line,
// the PORT argument and the port it resolves to, the progress lines, the
// port list.
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "bootproto/BootConnection.h"
#include "cli/CliOptions.h"
#include "cli/ParseArguments.h"
#include "cli/PortArgument.h"
#include "cli/PortList.h"
#include "cli/ProgressBar.h"
#include "cli/SettingOptions.h"
#include "cli/TerminalView.h"
#include "platform/PortAccess.h"

namespace {

// Checks the pieces of the command line program as plain function calls, with files, pipes and
// environment variables in place of an R/W. Parse turns arguments into options or gives nothing
// and an error text; settings go through ApplySetting into OPTION_DATA and MainSettings; a PORT is
// first parsed by its form alone and later resolved through the COM map. Most tests are tables of
// rows with the expected outcome, run by one loop. The COM map is shared by the whole process:
// paths once registered stay, and NVQ_PORTS has to be set before a port is resolved.
TEST(CliOptions, ReadsTheCommandLine) {
    QString error;
    const auto o = Parse({"--cpu=RX630", "--image", "fw.mot", "--json", "-", "--log", "u.log",
                          "--debug", "--tx", "--rx", "COM33"},
                         &error);
    ASSERT_TRUE(o) << error.toStdString();
    EXPECT_EQ(o->mode, CliOptions::Mode::Update);
    ASSERT_TRUE(o->port);
    EXPECT_EQ(o->port->kind(), PortArgument::Kind::ComName);
    EXPECT_EQ(o->option.fCPUType, kCpuRX630);
    EXPECT_EQ(o->image, "fw.mot");
    EXPECT_EQ(o->jsonPath, "-");
    EXPECT_EQ(o->logPath, "u.log");
    EXPECT_TRUE(o->debug && o->tx && o->rx);

    const auto info = Parse({"--info", "ttyUSB0"}, &error);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->mode, CliOptions::Mode::Info);
    // A bare device name is completed to a path in /dev by parsing alone; the device need not
    // exist.
    EXPECT_EQ(info->port->devicePath(), "/dev/ttyUSB0");
    EXPECT_EQ(Parse({"--list-ports"}, &error)->mode, CliOptions::Mode::ListPorts);
    EXPECT_EQ(Parse({"--version"}, &error)->mode, CliOptions::Mode::Version);
    EXPECT_EQ(Parse({"-h"}, &error)->mode, CliOptions::Mode::Help);
    // With --auto-check the port is searched for, so a command line without PORT is accepted and
    // the port stays empty.
    EXPECT_FALSE(Parse({"--auto-check"}, &error)->port);
    EXPECT_TRUE(Parse({"--rewrite", "/dev/ttyUSB0"}, &error)->rewrite);
}

// Each refused command line names what is wrong.
TEST(CliOptions, UsageErrorsNameTheArgument) {
    // The text in named has to appear in the error message, not just any error: a row also fails
    // if the command line is refused for another reason.
    struct Row {
        QStringList arguments;
        const char* named;
    };
    // Where the value is at fault, the row asks for option and value together, such as "--jobs
    // 1000". Where another option is the way out, the row asks for that one: --log with two ports
    // has to point to --log-dir. The row with descriptor 999 counts on the test process having no
    // pipe open under that number.
    const Row rows[] = {
        {{}, "PORT"},
        {{"--bogus", "COM7"}, "bogus"},
        // Several R/Ws: the options that do not go with them.
        {{"--all", "COM7"}, "--all"},
        {{"--all", "--rewrite"}, "--rewrite"},
        {{"--all", "--auto-check"}, "--auto-check"},
        {{"COM7", "COM8", "--auto-check"}, "--auto-check"},
        {{"COM7", "COM8", "--log", "u.log"}, "--log-dir"},
        {{"--jobs", "0", "COM7", "COM8"}, "--jobs 0"},
        {{"--jobs", "1000", "--all"}, "--jobs 1000"},
        {{"--jobs", "two", "--all"}, "--jobs two"},
        {{"--log-dir=", "--all"}, "--log-dir"},
        {{"--list-ports", "--all"}, "--list-ports"},
        {{"COM7", "COM8", "--progress-fd", "3"}, "--progress-fd"},
        {{"COM7", "tty7/"}, "\"tty7/\""},
        {{"--image"}, "image"},
        {{"--image=", "COM7"}, "--image"},
        {{"--json", "", "COM7"}, "--json"},
        {{"--rewrite"}, "--rewrite"},
        {{"--rewrite", "--auto-check", "COM7"}, "--rewrite"},
        {{"--cpu", "rx999", "COM7"}, "--cpu"},
        {{"--info", "--image", "a.mot", "COM7"}, "--info"},
        {{"--info", "--list-ports"}, "--list-ports"},
        {{"--list-ports", "COM7"}, "--list-ports"},
        {{"--json", "x", "--log", "x", "COM7"}, "same file"},
        {{"COM256"}, "\"COM256\""},
        {{"tty7/"}, "\"tty7/\""},
        // A named port is not searched for among all the others.
        {{"--auto-check", "COM7"}, "--auto-check"},
        // One value each: the last one would win unseen.
        {{"--cpu", "rx630", "--cpu", "rx999", "COM7"}, "--cpu is given more than once"},
        {{"--image", "a.mot", "--image=b.mot", "COM7"}, "--image is given more than once"},
        {{"--boot-rate", "57600", "--boot-rate", "115200", "COM7"}, "--boot-rate"},
        {{"--json", "-", "--json", "r.json", "COM7"}, "--json"},
        {{"--jobs", "2", "--jobs", "3", "--all"}, "--jobs"},
        // The worker's progress channel is a pipe and nothing else.
        {{"--progress-fd", "999", "COM7"}, "--progress-fd 999 is no pipe"},
    };
    for (const Row& row : rows) {
        // Declared inside the loop, so a message left by one row cannot satisfy the next.
        QString error;
        EXPECT_FALSE(Parse(row.arguments, &error)) << row.arguments.join(' ').toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(row.named)))
            << row.arguments.join(' ').toStdString() << ": " << error.toStdString();
    }
}

// The progress channel: a pipe passes, a regular file does not.
TEST(CliOptions, TheProgressChannelMustBeAPipe) {
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe(fds), 0);
    QString error;
    // A worker is given the write end, as it is the one that reports. Parse has to look at the
    // descriptor itself, so both the pipe and the file below stay open during the call.
    const auto worker = Parse({"--progress-fd", QString::number(fds[1]), "COM7"}, &error);
    EXPECT_TRUE(worker) << error.toStdString();
    QTemporaryDir dir;
    QFile file(dir.filePath("progress"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(Parse({"--progress-fd", QString::number(file.handle()), "COM7"}, &error));
    EXPECT_TRUE(error.contains("is no pipe")) << error.toStdString();
    ::close(fds[0]);
    ::close(fds[1]);
}

// Every setting takes what its field holds and nothing else; a value is
// refused rather than wrapped, truncated into another or replaced.
TEST(SettingOptions, ValuesAndTheirFields) {
    // check looks at the field a value ends up in and is called when the value was taken. Rows
    // that are to be refused have no field to look at and carry nullptr.
    struct Row {
        const char* name;
        const char* value;
        bool accepted;
        std::function<bool(const OPTION_DATA&, const MainSettings&)> check;
    };
    using O = const OPTION_DATA&;
    using M = const MainSettings&;
    // The rows sit on both sides of each limit. The highest boot rate, 6553500, is 65535 x 100,
    // the last that fits 16 bits in hundreds; 6553600 would need 65536, and 115201 is no multiple
    // of 100. A ratio of 256 would wrap to 0 in a byte. Sizes need their unit: 384K passes while
    // 393216, the same number of bytes, does not. Parity goes by name in any case, so "2" is
    // refused although EVEN is stored as 2.
    const Row rows[] = {
        {"rom-size", "384K", true, [](O o, M) { return o.fROMSize == 13; }},
        {"rom-size", "1.5m", true, [](O o, M) { return o.fROMSize == 17; }},
        {"rom-size", "4K", true, [](O o, M) { return o.fROMSize == 0; }},
        {"rom-size", "300K", false, nullptr},
        {"rom-size", "393216", false, nullptr},
        {"boot-rate", "115200", true, [](O o, M) { return o.BPSspeed == 115200; }},
        {"boot-rate", "6553500", true, [](O o, M) { return o.BPSspeed == 6553500; }},
        {"boot-rate", "100", true, [](O o, M) { return o.BPSspeed == 100; }},
        {"boot-rate", "6553600", false, nullptr},
        {"boot-rate", "115201", false, nullptr},
        {"boot-rate", "0", false, nullptr},
        {"boot-rate", "-57600", false, nullptr},
        {"boot-rate", "57600bps", false, nullptr},
        {"freq", "12.288", true,
         [](O o, M) { return BootConnection::FreqTimes100(o.freq) == 1228; }},
        // The field gets the float truncated, as the window sends it: 655.35
        // is 655.34998 as a float, 0.02 is 0.0199999.
        {"freq", "655.35", true,
         [](O o, M) { return BootConnection::FreqTimes100(o.freq) == 65534; }},
        {"freq", "0.02", true, [](O o, M) { return BootConnection::FreqTimes100(o.freq) == 1; }},
        {"freq", "0.05", true, [](O o, M) { return BootConnection::FreqTimes100(o.freq) == 5; }},
        {"freq", "0.01", false, nullptr},
        {"freq", "655.36", false, nullptr},
        {"freq", "0.009", false, nullptr},
        {"freq", "0", false, nullptr},
        {"freq", "nan", false, nullptr},
        {"freq", "1e3", false, nullptr},
        {"ratio1", "8", true, [](O o, M) { return o.teibai1 == 8; }},
        {"ratio2", "255", true, [](O o, M) { return o.teibai2 == 255; }},
        {"ratio1", "256", false, nullptr},
        {"ratio2", "0", false, nullptr},
        {"rw-rate", "115200", true, [](O o, M) { return o.BaudRate == 115200; }},
        {"rw-rate", "14400", false, nullptr},
        {"reset-wait", "0", true, [](O, M m) { return m.ResWaitTime == 0; }},
        {"reset-wait", "60000", true, [](O, M m) { return m.ResWaitTime == 60000; }},
        {"reset-wait", "60001", false, nullptr},
        {"reset-wait", "1s", false, nullptr},
        {"parity", "EVEN", true, [](O o, M) { return o.ParityBits == 2; }},
        {"parity", "space", true, [](O o, M) { return o.ParityBits == 4; }},
        {"parity", "2", false, nullptr},
        {"flow", "hardware", true, [](O o, M) { return o.FlowCont == 1; }},
        {"flow", "software", true, [](O o, M) { return o.FlowCont == 2; }},
        {"flow", "xon", false, nullptr},
    };
    for (const Row& row : rows) {
        // New for every row, so check sees what this value did and not what an earlier row left
        // behind.
        OPTION_DATA option;
        MainSettings main;
        QString error;
        const bool ok = ApplySetting(row.name, row.value, option, main, &error);
        EXPECT_EQ(ok, row.accepted) << row.name << " " << row.value;
        if (ok) {
            EXPECT_TRUE(row.check(option, main)) << row.name << " " << row.value;
        } else {
            // The message begins with option and value as given, for instance "--rom-size 300K: ",
            // so the user can find the argument in a long command line.
            EXPECT_TRUE(error.startsWith(QStringLiteral("--%1 %2: ").arg(row.name, row.value)))
                << error.toStdString();
            // Of the fields, the boot rate is compared with its default. This counts for the
            // refused boot rates: a value such as "57600bps" must not leave its readable part in
            // the option.
            EXPECT_EQ(option.BPSspeed, OPTION_DATA{}.BPSspeed) << "changed on a refusal";
        }
    }
}

TEST(SettingOptions, InitFlagsAndTheCarriedImagesRomSize) {
    QString error;
    const auto scan = Parse({"--init-scan-mode", "COM7"}, &error);
    ASSERT_TRUE(scan) << error.toStdString();
    // --init-scan-mode alone switches on both flags; the user does not have to ask for the init
    // separately.
    EXPECT_EQ(scan->main.fInit, 1);
    EXPECT_EQ(scan->main.fInitScanMode, 1);
    // The carried firmware fits a 256K user area only.
    EXPECT_FALSE(Parse({"--rom-size", "384K", "COM7"}, &error));
    EXPECT_TRUE(error.contains("--image")) << error.toStdString();
    // The same ROM size passes once the image comes from a file, and also with --info below, which
    // writes no image.
    EXPECT_TRUE(Parse({"--rom-size", "384K", "--image", "fw.mot", "COM7"}, &error));
    EXPECT_TRUE(Parse({"--rom-size", "384K", "--info", "COM7"}, &error));
    // Listing the ports talks to no R/W, so a setting given along with it is refused and not
    // silently ignored.
    EXPECT_FALSE(Parse({"--list-ports", "--boot-rate", "115200"}, &error));
    // The first argument comes from the parsed command line, the second is built by hand, so the
    // 250 ms in the text stem from MainSettings here. The user area ends at the top of the address
    // space: 1M is 0x100000 bytes, which puts its start at 0xFFF00000. Input frequency, boot rate
    // and ratios are not given and show their defaults.
    const QStringList lines =
        EffectiveSettingsLines(Parse({"--cpu", "rx63t", "--rom-size", "1M", "--image", "a.mot",
                                      "--reset-wait", "250", "--parity", "odd", "COM7"},
                                     &error)
                                   ->option,
                               MainSettings{250, 0, 0});
    EXPECT_EQ(lines,
              QStringList({"Settings: CPU RX63T, ROM 1M (user area 0xFFF00000-0xFFFFFFFF), "
                           "boot rate 57600 bit/s, input 13.56 MHz (sent as 1356), ratios 4 and 2",
                           "Settings: R/W rate 57600 bit/s, parity odd, flow none, reset "
                           "wait 250 ms, factory init off"}));
}

// What PORT may be; "tty7" is a device in /dev, never COM7.
TEST(PortArgument, TakesComNamesPathsAndDeviceNamesOnly) {
    // For a refused text, kind and devicePath are fillers; the loop goes on to the next row before
    // it would read them.
    struct Row {
        const char* text;
        bool accepted;
        PortArgument::Kind kind;
        const char* devicePath;
    };
    using K = PortArgument::Kind;
    // A COM name has no device path yet, since only the map can supply it. Paths are tidied, so
    // /dev/./pts/3 and /dev/pts/3 come out as one port. COM numbers run from 1 to 255, with 0 and
    // 256 as the nearest refused ones. A relative path with a slash is refused, while a name
    // without one is looked for in /dev.
    const Row rows[] = {
        {"COM7", true, K::ComName, ""},
        {"com33", true, K::ComName, ""},
        {"COM255", true, K::ComName, ""},
        {"/dev/ttyUSB0", true, K::DevicePath, "/dev/ttyUSB0"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", true, K::DevicePath,
         "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"/dev/./pts/3", true, K::DevicePath, "/dev/pts/3"},
        {"ttyUSB0", true, K::DeviceName, "/dev/ttyUSB0"},
        {"tty7", true, K::DeviceName, "/dev/tty7"},
        {"rfcomm0", true, K::DeviceName, "/dev/rfcomm0"},
        {"COM0", false, K::ComName, ""},
        {"COM256", false, K::ComName, ""},
        {"COM", false, K::ComName, ""},
        {"COMX", false, K::ComName, ""},
        {"COM7(USB)", false, K::ComName, ""},
        {"7", false, K::ComName, ""},
        {"", false, K::ComName, ""},
        {"dev/ttyUSB0", false, K::ComName, ""},
        {"./ttyUSB0", false, K::ComName, ""},
        {"/dev/", false, K::ComName, ""},
        {"tty USB0", false, K::ComName, ""},
    };
    for (const Row& row : rows) {
        QString error;
        const auto port = PortArgument::Parse(QString::fromUtf8(row.text), &error);
        EXPECT_EQ(port.has_value(), row.accepted) << row.text;
        if (!port) {
            // The text is quoted in the message, so even an empty PORT is visible there, as a pair
            // of quotes.
            EXPECT_TRUE(error.contains(QStringLiteral("\"%1\"").arg(row.text)))
                << error.toStdString();
            continue;
        }
        EXPECT_EQ(port->kind(), row.kind) << row.text;
        EXPECT_EQ(port->devicePath(), QString::fromUtf8(row.devicePath)) << row.text;
    }
}

// The port a PORT stands for. The tests run with NVQ_PORTS_ONLY=1, so the
// map holds only what NVQ_PORTS names and what was registered. A path is
// registered for the rest of the process: the paths added here are this
// test's own.
TEST(PortArgument, ResolvesThroughTheComMap) {
    QTemporaryDir dir;
    const QString device = dir.filePath("vcom0");
    // Creates an empty file to stand for the device. It has to exist so that the link made next
    // leads somewhere and can be followed back to it.
    QFile(device).open(QIODevice::WriteOnly);
    const QString link = dir.filePath("by-id-link");
    ASSERT_TRUE(QFile::link(device, link));
    qputenv("NVQ_PORTS", ("COM7=" + device).toUtf8());
    // Parses and resolves in one step. If parsing fails, the test is marked as failed and an empty
    // entry is returned, so the checks that follow can still run without a port to dereference.
    const auto resolve = [](const QString& text, bool* registered) {
        QString error;
        const auto port = PortArgument::Parse(text, &error);
        EXPECT_TRUE(port) << error.toStdString();
        return port ? port->Resolve(registered) : ComMapEntry{};
    };
    // Starts as true, so the first EXPECT_FALSE shows that Resolve has written the flag and not
    // merely left it alone.
    bool registered = true;
    EXPECT_EQ(resolve("COM7", &registered).devicePath, device);
    EXPECT_FALSE(registered);
    EXPECT_EQ(resolve(device, &registered).number, 7);
    // A link to a device the map holds is that device's port.
    EXPECT_EQ(resolve(link, &registered).number, 7);
    EXPECT_FALSE(registered);
    // A COM number the map lacks has no device to open.
    EXPECT_TRUE(resolve("COM8", &registered).devicePath.isEmpty());

    // Paths the map lacks are added: their family's number (ttyUSB3 is
    // COM36) while it is free, else the next free one from COM97 up, and
    // they keep it.
    const ComMap before = ComMap::FromSystem();
    // Looks for a ttyUSB whose own number is free: ttyUSB3 belongs to COM36, and if that is taken,
    // ttyUSB4 with COM37 is tried, and so on. Starting from a fixed name would make the expected
    // number wrong when the map already holds it.
    int k = 3;
    while (before.find(33 + k) != nullptr) ++k;
    const ComMapEntry usb = resolve(QStringLiteral("ttyUSB%1").arg(k), &registered);
    EXPECT_TRUE(registered);
    EXPECT_EQ(usb.number, 33 + k);
    EXPECT_EQ(usb.devicePath, QStringLiteral("/dev/ttyUSB%1").arg(k));
    int free = 97;
    while (before.find(free) != nullptr) ++free;
    // Only the name is built; no such file is made. A path is registered whether or not a device
    // is there, and as it belongs to no family it gets the first free number from COM97 up.
    const QString outside = dir.filePath("outside-vcom");
    const ComMapEntry other = resolve(outside, &registered);
    EXPECT_TRUE(registered);
    EXPECT_EQ(other.number, free);
    // The second request for the path finds the entry made by the first: same number, and
    // registered is now false. The line after next goes the other way, from the number back to the
    // path.
    EXPECT_EQ(resolve(outside, &registered).number, free);
    EXPECT_FALSE(registered);
    EXPECT_EQ(resolve(QStringLiteral("COM%1").arg(free), &registered).devicePath, outside);
    // The environment belongs to the whole process, so the variable is removed before other tests
    // build a map from it. The registered paths remain.
    qunsetenv("NVQ_PORTS");
}

// Reads back what was written through the same stream. Flush and rewind have to stand between
// writing and reading, and the file must be open for both, as one from tmpfile is. It stays open;
// the caller closes it, which also deletes it.
QString Written(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    return QString::fromUtf8(bytes);
}

// Not a terminal: one plain line per 10 % of a named pass, none for steps
// without a pass, no escape sequences.
TEST(ProgressBar, LinesForEachTenthOfAPass) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        // Lives in a block of its own, so the progress object is gone before its output is read
        // and the file is closed.
        ProgressBar progress(file, ProgressBar::Style::Lines);
        // No pass name is given here, so the 50 % that follows must leave no line.
        progress.SetStep("書込設定中...");
        progress.SetPercent(50);
        progress.SetStep("イレース中...", "erase");
        // Steps of 3 mostly miss the tens: 12 has to print the line for 10 %, 21 the one for 20 %,
        // while 30, 60 and 90 are hit exactly. The loop ends at 99, hence the separate 100 after
        // it.
        for (int p = 0; p <= 100; p += 3) progress.SetPercent(p);
        progress.SetPercent(100);
        progress.SetStep("ライト中...", "write");
        // A pass that jumps straight to the end gives one line for 100 %, not the nine that were
        // skipped.
        progress.SetPercent(100);
        progress.Clear();
    }
    QStringList lines = Written(file).split('\n', Qt::SkipEmptyParts);
    std::fclose(file);
    // Keeps the first three words, such as "erase: 10 %". The time left that may follow depends on
    // the clock and cannot be compared.
    for (QString& line : lines) line = line.section(' ', 0, 2);
    QStringList expected;
    for (int p = 10; p <= 100; p += 10) expected << QStringLiteral("erase: %1 %").arg(p);
    expected << "write: 100 %";
    EXPECT_EQ(lines, expected);

    EXPECT_EQ(ProgressBar::LineText("write", 40, 12), "write: 40 % (12 s left)");
    EXPECT_EQ(ProgressBar::LineText("erase", 100, 0), "erase: 100 %");
    // At 0 % there is nothing to project from, and -1 says so. Otherwise the elapsed milliseconds
    // are scaled by the share still to do: 1000 ms at 25 % gives 1000 x 75 / 25 = 3000 ms, so 3 s.
    EXPECT_EQ(ProgressBar::SecondsLeft(0, 0), -1);
    EXPECT_EQ(ProgressBar::SecondsLeft(10000, 50), 10);
    EXPECT_EQ(ProgressBar::SecondsLeft(1000, 25), 3);
    EXPECT_EQ(ProgressBar::SecondsLeft(5000, 100), 0);
}

// A temporary file is no terminal, so StyleFor has to choose the plain lines for it.
TEST(ProgressBar, ADumbTerminalOrAPipeGetsLines) {
    std::FILE* file = std::tmpfile();
    EXPECT_EQ(ProgressBar::StyleFor(file), ProgressBar::Style::Lines);
    std::fclose(file);
}

// On a narrow terminal the bar's line never reaches the last column: a
// wrapped line would leave a stale row at every redraw.
TEST(ProgressBar, TheBarFitsTheTerminal) {
    const QString step = QStringLiteral("ライト");
    // The three katakana are full-width and take two columns each. Counting characters would give
    // 3 and let the line run past the edge.
    EXPECT_EQ(ProgressBar::ColumnsOf(step), 6);
    // A width of 0 sets no limit and gives the full bar of 30 cells. At 51 % that is 15.3 cells,
    // of which 15 are filled.
    EXPECT_EQ(ProgressBar::BarText(step, 51, 12, 0),
              "ライト [###############---------------]  51%  12 s left");
    // Goes down to widths at which parts have to be dropped. At 3 columns not even " 51%" fits, so
    // there the length alone is checked. The percentage may end the line or be followed by two
    // blanks and the time left.
    for (int columns : {80, 60, 40, 30, 20, 12, 8, 3}) {
        const QString line = ProgressBar::BarText(step, 51, 12, columns);
        EXPECT_LT(ProgressBar::ColumnsOf(line), columns) << columns << ": " << line.toStdString();
        // The percentage stays as long as it fits at all.
        if (columns > 5) {
            EXPECT_TRUE(line.endsWith(" 51%") || line.contains(" 51%  "))
                << columns << ": " << line.toStdString();
        }
    }
    // At 40 columns there is still room for a bar; at 12 it gives way to the percentage.
    EXPECT_TRUE(ProgressBar::BarText(step, 51, 12, 40).contains("["));
    EXPECT_FALSE(ProgressBar::BarText(step, 51, 12, 12).contains("["));
}

TEST(ComMap, NvqPortsThatCannotBeReadAreNamed) {
    // An empty result means that the value can be read. A semicolon at the end and an empty
    // variable are both fine.
    EXPECT_EQ(ComMap::NvqPortsError("COM7=/dev/pts/3;COM8=/tmp/vcom0;"), QString());
    EXPECT_EQ(ComMap::NvqPortsError(""), QString());
    // The comma between two entries is the subtle one: it must be reported, not taken as part of
    // the first device's path. The COM numbers have the same limits as in PORT, and an entry
    // without a path is refused.
    for (const char* bad : {"garbage", "COM7=/dev/pts/3,COM8=/tmp/vcom0", "COM0=/dev/pts/3",
                            "COM256=/dev/x", "COM7="}) {
        const QString error = ComMap::NvqPortsError(QString::fromLatin1(bad));
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_TRUE(ComMap::NvqPortsError("COM7=/dev/pts/3;garbage").contains("\"garbage\""));
}

// The way to the right to open a device names a group only when joining
// it would help: the group may read and write, and it is not root's.
TEST(PortAccess, TheHintNamesAGroupOnlyWhenItMayReadAndWrite) {
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr) << "the system has no group dialout";
    // Copied at once, because getgrnam returns a pointer to storage that a later group lookup may
    // overwrite, and the hint may well do such a lookup.
    const unsigned gid = dialout->gr_gid;
    struct Row {
        const char* name;
        unsigned gid;
        unsigned mode;
        bool namesDialout;
    };
    // The modes are octal and the middle digit is the group's: 6 is read and write, 4 read alone,
    // 2 write alone. Only 6 helps someone who joins. The root row with 0660 shows that the mode is
    // not enough; the group itself matters too.
    const Row rows[] = {
        {"dialout_0660", gid, 0660, true},  {"dialout_0640", gid, 0640, false},
        {"dialout_0620", gid, 0620, false}, {"root_0660", 0, 0660, false},
        {"root_0600", 0, 0600, false},
    };
    for (const Row& row : rows) {
        const QString hint = GroupAccessHint(row.gid, row.mode);
        EXPECT_EQ(hint.contains("usermod -a -G dialout"), row.namesDialout)
            << row.name << ": " << hint.toStdString();
        EXPECT_FALSE(hint.contains("group root")) << row.name;
        // Where no group can be suggested, the user still has to get some text.
        EXPECT_FALSE(hint.isEmpty()) << row.name;
    }
}

TEST(PortList, OneTabSeparatedLinePerPort) {
    ComMapEntry usb;
    usb.number = 33;
    usb.devicePath = "/dev/ttyUSB0";
    usb.byIdLink = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3X1Q-if00-port0";
    usb.vendorId = 0x0403;
    usb.productId = 0x6001;
    usb.serialNumber = "A10K3X1Q";
    usb.description = "FT232R USB UART";
    usb.manufacturer = "FTDI";
    // Six fields: COM name, device path, by-id link, IDs, serial number, and the description with
    // the maker. The IDs are four hex digits each with leading zeros, so 0x0403 is printed as
    // 0403.
    EXPECT_EQ(PortListLine(usb),
              "COM33\t/dev/ttyUSB0\t/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3X1Q-if00-port0"
              "\t0403:6001\tA10K3X1Q\tFT232R USB UART, FTDI");
    ComMapEntry pty;
    pty.number = 7;
    pty.devicePath = "/dev/pts/3";
    // A tab inside the description would add a seventh field for a script that splits the line, so
    // it becomes a blank. Missing fields are shown as "-", which keeps the others in their places.
    pty.description = "NVQ_PORTS\twith a tab";
    EXPECT_EQ(PortListLine(pty), "COM7\t/dev/pts/3\t-\t-\t-\tNVQ_PORTS with a tab");
}

}  // namespace
