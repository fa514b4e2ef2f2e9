#include "sim/CommandLine.h"

#include <charconv>
#include <optional>
#include <stdexcept>
#include <string_view>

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
           "  --blank-flash         start with an erased flash\n"
           "  --image FILE          start with a raw 262,144-byte image at 0xFFFC0000\n"
           "  --pace                answer after the wire time and the device's own times\n"
           "  --trace FILE          write the frame trace to FILE ('-' for stderr)\n"
           "  --fault RULE          inject a fault, repeatable; RULE is\n"
           "                        rw:[O|N]<code>:<kind>[=<arg>][@<n>[+]] or\n"
           "                        boot:<code>:<kind>[=<arg>][@<n>[+]], kinds silence,\n"
           "                        error[=code], wrong-sum, short[=n], extra[=hex],\n"
           "                        late[=ms], stray[=ms], hangup, wrong-crc\n"
           "  --quiet               no summary line on stderr\n"
           "  --help                this text\n";
}

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine cl;
    try {
        cl.options = SimulatorOptions::fromEnvironment();
    } catch (const std::exception& e) {
        cl.error = e.what();
        return cl;
    }
    SimulatorOptions& o = cl.options;

    for (int i = 1; i < argc && cl.error.empty(); ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        if (const std::size_t eq = arg.find('=');
            arg.starts_with("--") && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        const auto takeValue = [&]() -> std::string_view {
            if (hasValue) return value;
            if (i + 1 >= argc) {
                cl.error = std::string(arg) + " needs a value";
                return {};
            }
            return argv[++i];
        };
        const auto number = [&](unsigned long min, unsigned long max) -> unsigned long {
            const std::string_view text = takeValue();
            unsigned long n = 0;
            if (cl.error.empty() && !parseUnsigned(text, min, max, n))
                cl.error = std::string(arg) + " takes a number from " + std::to_string(min) +
                           " to " + std::to_string(max);
            return n;
        };
        const auto flag = [&]() {
            if (hasValue) cl.error = std::string(arg) + " takes no value";
            return true;
        };

        if (arg == "--help" || arg == "-h") {
            cl.help = true;
        } else if (arg == "--com") {
            o.comNumber = static_cast<int>(number(1, 255));
        } else if (arg == "--flavour" || arg == "--flavor") {
            const std::string_view text = takeValue();
            if (const auto f = parseFlavour(text)) {
                o.flavour = *f;
            } else if (cl.error.empty()) {
                cl.error = "--flavour takes rx231, rx630, rx63t or rx63x";
            }
        } else if (arg == "--rw-rate") {
            o.rwBitRate = static_cast<std::uint32_t>(number(300, 4000000));
        } else if (arg == "--match-count") {
            o.matchCount = static_cast<int>(number(1, 30));
        } else if (arg == "--model") {
            o.modelName = takeValue();
        } else if (arg == "--rom-version") {
            o.defaultVersion = takeValue();
        } else if (arg == "--power") {
            o.power = static_cast<std::uint16_t>(number(0, 65535));
        } else if (arg == "--ref-power") {
            o.refPower = static_cast<std::uint16_t>(number(0, 65535));
        } else if (arg == "--prog-code") {
            o.codes.progModeCode = takeValue();
        } else if (arg == "--id-code1") {
            o.codes.idCode1 = takeValue();
        } else if (arg == "--id-code2") {
            o.codes.idCode2 = takeValue();
        } else if (arg == "--id-test-code") {
            const std::string_view text = takeValue();
            if (const auto code = idTestCodeFromHex(text)) {
                o.codes.idTestCode = *code;
            } else if (cl.error.empty()) {
                cl.error = "--id-test-code takes two hex digits";
            }
        } else if (arg == "--id-protect") {
            o.idProtection = flag();
        } else if (arg == "--rw-silent") {
            o.rwSilent = flag();
        } else if (arg == "--blank-flash") {
            if (flag()) o.initialFlash = InitialFlash::Blank;
        } else if (arg == "--image") {
            o.imagePath = takeValue();
            o.initialFlash = InitialFlash::ImageFile;
        } else if (arg == "--pace") {
            o.pacing = flag();
        } else if (arg == "--trace") {
            o.tracePath = takeValue();
        } else if (arg == "--fault") {
            const std::string_view text = takeValue();
            if (cl.error.empty()) {
                try {
                    o.faults.push_back(FaultRule::parse(text));
                } catch (const std::invalid_argument& e) {
                    cl.error = e.what();
                }
            }
        } else if (arg == "--quiet") {
            cl.quiet = flag();
        } else {
            cl.error = "unknown option " + std::string(arg);
        }
    }
    if (cl.error.empty() && !cl.help) {
        try {
            o.validate();
        } catch (const std::invalid_argument& e) {
            cl.error = e.what();
        }
    }
    return cl;
}

}  // namespace nvqsim
