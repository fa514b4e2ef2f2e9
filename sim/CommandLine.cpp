#include "sim/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QStringList>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

#ifndef NVQ_PRODUCT_VERSION
#define NVQ_PRODUCT_VERSION "unknown"
#endif

namespace nvqsim {

namespace {

bool parseUnsigned(std::string_view text, unsigned long min, unsigned long max,
                   unsigned long& out) {
    if (text.empty()) return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out, 10);
    return ec == std::errc() && end == text.data() + text.size() && out >= min && out <= max;
}

std::optional<Flavour> parseFlavour(std::string_view text) {
    if (text == "rx231") return Flavour::Rx231;
    if (text == "rx630" || text == "rx63x") return Flavour::Rx630;
    if (text == "rx63t") return Flavour::Rx63T;
    return std::nullopt;
}

}  // namespace

std::string CommandLine::usage() {
    return "usage: nvq-sim [options]\n"
           "       nvq-sim --replay FILE [--fast] [--com N] [--quiet]\n"
           "Plays an NVQ-HX08 R/W on a pseudo-terminal. Prints 'PORT <slave path>' and\n"
           "'NVQ_PORTS COM<n>=<slave path>', then serves until SIGTERM or SIGINT.\n"
           "  --com N               COM number of the NVQ_PORTS entry (1-255, default 7)\n"
           "  --flavour F           rx231 (default), rx630, rx63t; rx63x means rx630\n"
           "  --rw-rate BPS         bit rate of the R/W firmware (default 57600)\n"
           "  --match-count N       the boot program answers the N-th 0x00 (1-30, default 3)\n"
           "  --model TEXT          model name, up to 9 characters (default 'NVQ-H7Z2 ')\n"
           "  --rom-version TEXT    version of the factory firmware and the answer when the\n"
           "                        flash holds no what-string (default V01.05.00)\n"
           "  --power N             power value (default 180)\n"
           "  --ref-power N         reference power value (default 250)\n"
           "  --prog-code CODE      program-mode code (else NVQ_PROG_MODE_CODE, demo code)\n"
           "  --id-code1 CODE       first ID code (else NVQ_ID_CODE1, demo code)\n"
           "  --id-code2 CODE       second ID code (else NVQ_ID_CODE2, demo code)\n"
           "  --id-test-code HH     the command menu's test code: the byte HH (two hex\n"
           "                        digits) 16 times (else NVQ_ID_TEST_CODE, demo A5)\n"
           "  --id-protect          the boot program asks for an ID code\n"
           "  --rw-silent           the R/W firmware never answers: the boot program runs\n"
           "                        from power-on\n"
           "  --rom-size SIZE       the user area's size as the tool's ROM size list gives\n"
           "                        it (256K, 384K, 1M): the flash, the user area inquiry\n"
           "                        and the CRC range (default: RX231 256K, RX63x 512K with\n"
           "                        the CRC over 0xFFFC0000..0xFFFFBFFF)\n"
           "  --blank-flash         start with an erased flash\n"
           "  --image FILE          start with a raw image: 262,144 bytes at 0xFFFC0000, or\n"
           "                        the whole user area\n"
           "  --pace                answer after the wire time and the device's own times\n"
           "  --latency MS          a USB serial adapter's latency timer: answers reach the\n"
           "                        host on the next tick of an MS-millisecond clock (up to\n"
           "                        255, FTDI's default is 16; 0, the default: none)\n"
           "  --trace FILE          write the frame trace to FILE ('-' for stderr)\n"
           "  --fault RULE          inject a fault, repeatable; RULE is\n"
           "                        rw:[O|N]<code>:<kind>[=<arg>][@<n>[+]] or\n"
           "                        boot:<code>:<kind>[=<arg>][@<n>[+]], kinds silence,\n"
           "                        error[=code], wrong-sum, short[=n], extra[=hex],\n"
           "                        late[=ms], stray[=ms], hangup, wrong-head[=hex],\n"
           "                        wrong-crc (boot:9F), corrupt-byte[=address] (boot:FF)\n"
           "  --replay FILE         play the device's side of a wire trace instead: compare\n"
           "                        the host's bytes and line settings with the trace's,\n"
           "                        answer with its device bytes at its gaps; at the first\n"
           "                        difference say where on stderr and exit with status 4\n"
           "  --fast                with --replay: answer at once, not at the trace's gaps\n"
           "  --quiet               no summary line on stderr\n"
           "  --help                this text\n"
           "  --version             the program's name and version\n";
}

std::string CommandLine::versionText() { return std::string("nvq-sim ") + NVQ_PRODUCT_VERSION; }

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine cl;
    try {
        cl.options = SimulatorOptions::fromEnvironment();
    } catch (const std::exception& e) {
        cl.error = e.what();
        return cl;
    }
    SimulatorOptions& o = cl.options;

    // Qt's parser for the command line only; the device itself uses no Qt.
    QCommandLineParser parser;
    const QCommandLineOption help({"h", "help"}, {});
    parser.addOption(help);
    const QCommandLineOption version({"v", "version"}, {});
    parser.addOption(version);
    const auto valued = [&parser](QStringList names) {
        parser.addOption(QCommandLineOption(names, {}, QStringLiteral("value")));
    };
    const auto flag = [&parser](QStringList names) { parser.addOption(QCommandLineOption(names)); };
    for (const char* name : {"com", "rw-rate", "match-count", "model", "rom-version", "rom-size",
                             "power", "ref-power", "prog-code", "id-code1", "id-code2",
                             "id-test-code", "image", "trace", "fault", "latency", "replay"})
        valued({QString::fromLatin1(name)});
    valued({"flavour", "flavor"});
    for (const char* name : {"id-protect", "rw-silent", "blank-flash", "pace", "quiet", "fast"})
        flag({QString::fromLatin1(name)});

    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    if (arguments.isEmpty()) arguments << QStringLiteral("nvq-sim");
    if (!parser.parse(arguments)) {
        cl.error = parser.errorText().toStdString();
        return cl;
    }
    if (!parser.positionalArguments().isEmpty()) {
        cl.error = "unexpected argument " + parser.positionalArguments().front().toStdString();
        return cl;
    }
    if (parser.isSet(help)) {
        cl.help = true;
        return cl;
    }
    if (parser.isSet(version)) {
        cl.version = true;
        return cl;
    }

    const auto isSet = [&parser](const char* name) { return parser.isSet(QLatin1String(name)); };
    const auto text = [&parser](const char* name) {
        return parser.value(QLatin1String(name)).toStdString();
    };
    const auto number = [&](const char* name, unsigned long min, unsigned long max) {
        unsigned long n = 0;
        if (cl.error.empty() && !parseUnsigned(text(name), min, max, n))
            cl.error = std::string("--") + name + " takes a number from " + std::to_string(min) +
                       " to " + std::to_string(max);
        return n;
    };

    if (isSet("com")) o.comNumber = static_cast<int>(number("com", 1, 255));
    if (isSet("flavour")) {
        if (const auto f = parseFlavour(text("flavour"))) {
            o.flavour = *f;
        } else if (cl.error.empty()) {
            cl.error = "--flavour takes rx231, rx630, rx63t or rx63x";
        }
    }
    if (isSet("rw-rate")) o.rwBitRate = static_cast<std::uint32_t>(number("rw-rate", 300, 4000000));
    if (isSet("match-count")) o.matchCount = static_cast<int>(number("match-count", 1, 30));
    if (isSet("model")) o.modelName = text("model");
    if (isSet("rom-version")) o.defaultVersion = text("rom-version");
    if (isSet("power")) o.power = static_cast<std::uint16_t>(number("power", 0, 65535));
    if (isSet("ref-power")) o.refPower = static_cast<std::uint16_t>(number("ref-power", 0, 65535));
    if (isSet("rom-size")) {
        o.romSize = parseRomSize(text("rom-size"));
        if (o.romSize == 0 && cl.error.empty())
            cl.error = "--rom-size takes a size such as 256K, 384K or 1M";
    }
    if (isSet("prog-code")) o.codes.progModeCode = text("prog-code");
    if (isSet("id-code1")) o.codes.idCode1 = text("id-code1");
    if (isSet("id-code2")) o.codes.idCode2 = text("id-code2");
    if (isSet("id-test-code")) {
        if (const auto code = idTestCodeFromHex(text("id-test-code"))) {
            o.codes.idTestCode = *code;
        } else if (cl.error.empty()) {
            cl.error = "--id-test-code takes two hex digits";
        }
    }
    o.idProtection = isSet("id-protect");
    o.rwSilent = isSet("rw-silent");
    if (isSet("blank-flash")) o.initialFlash = InitialFlash::Blank;
    if (isSet("image")) {
        o.imagePath = text("image");
        o.initialFlash = InitialFlash::ImageFile;
    }
    o.pacing = isSet("pace");
    if (isSet("latency"))
        o.adapterLatency = std::chrono::milliseconds{
            number("latency", 0, static_cast<unsigned long>(kMaxAdapterLatency.count()))};
    if (isSet("trace")) o.tracePath = text("trace");
    for (const QString& rule : parser.values(QStringLiteral("fault"))) {
        if (!cl.error.empty()) break;
        try {
            o.faults.push_back(FaultRule::parse(rule.toStdString()));
        } catch (const std::invalid_argument& e) {
            cl.error = e.what();
        }
    }
    cl.quiet = isSet("quiet");
    cl.fast = isSet("fast");
    if (isSet("replay")) {
        cl.replayPath = text("replay");
        if (cl.replayPath.empty() && cl.error.empty()) cl.error = "--replay names a trace file";
        // The trace plays the device; nothing of the simulated R/W takes part.
        for (const char* name :
             {"flavour",  "rw-rate",      "match-count", "model",     "rom-version",
              "rom-size", "power",        "ref-power",   "prog-code", "id-code1",
              "id-code2", "id-test-code", "id-protect",  "rw-silent", "blank-flash",
              "image",    "pace",         "latency",     "trace",     "fault"}) {
            if (isSet(name) && cl.error.empty())
                cl.error = std::string("--") + name + " does not go with --replay: the trace " +
                           "plays the device";
        }
    } else if (cl.fast && cl.error.empty()) {
        cl.error = "--fast goes with --replay";
    }

    if (cl.error.empty()) {
        try {
            o.validate();
        } catch (const std::invalid_argument& e) {
            cl.error = e.what();
        }
    }
    return cl;
}

}  // namespace nvqsim
