#include "sim/FaultRule.h"

#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "sim/HexText.h"

namespace nvqsim {

namespace {

constexpr std::array<std::pair<std::string_view, FaultKind>, 11> kKindNames{{
    {"silence", FaultKind::Silence},
    {"error", FaultKind::Error},
    {"wrong-sum", FaultKind::WrongSum},
    {"short", FaultKind::Short},
    {"extra", FaultKind::Extra},
    {"late", FaultKind::Late},
    {"stray", FaultKind::Stray},
    {"hangup", FaultKind::HangUp},
    {"wrong-crc", FaultKind::WrongCrc},
    {"wrong-head", FaultKind::WrongHead},
    {"corrupt-byte", FaultKind::CorruptByte},
}};

constexpr std::uint8_t kCrcCommand = 0x9F;
constexpr std::uint8_t kMemoryReadCommand = 0xFF;

constexpr int kMaxDelayMs = 600000;
constexpr int kMaxShortBy = 1024;
constexpr std::size_t kMaxExtraBytes = 1024;

[[noreturn]] void fail(std::string_view text, const std::string& why) {
    throw std::invalid_argument("fault '" + std::string(text) + "': " + why);
}

std::string_view stripHexPrefix(std::string_view s) {
    if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2);
    return s;
}

bool parseNumber(std::string_view s, int base, long& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
    return ec == std::errc() && end == s.data() + s.size();
}

// A number in decimal, or in hex with a 0x prefix.
bool parseHexByte(std::string_view s, std::uint8_t& out) {
    long v = 0;
    if (s.empty() || s.size() > 2 || !parseNumber(s, 16, v)) return false;
    out = static_cast<std::uint8_t>(v);
    return true;
}

}  // namespace

FaultRule FaultRule::parse(std::string_view text) {
    FaultRule rule;
    std::string_view rest = text;

    const auto takeField = [&rest]() {
        const std::size_t colon = rest.find(':');
        std::string_view field = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        return field;
    };

    const std::string_view protocol = takeField();
    if (protocol == "rw") {
        rule.protocol = Protocol::Rw;
    } else if (protocol == "boot") {
        rule.protocol = Protocol::Boot;
    } else {
        fail(text, "begins with rw: or boot:");
    }

    std::string_view command = stripHexPrefix(takeField());
    if (rule.protocol == Protocol::Rw && !command.empty() &&
        (command[0] == 'O' || command[0] == 'N')) {
        rule.letter = command[0];
        command = stripHexPrefix(command.substr(1));
    }
    if (!parseHexByte(command, rule.code)) fail(text, "the command code is one hex byte");

    std::string_view action = rest;
    if (action.empty()) fail(text, "names no fault kind");

    if (const std::size_t at = action.rfind('@'); at != std::string_view::npos) {
        std::string_view when = action.substr(at + 1);
        action = action.substr(0, at);
        if (!when.empty() && when.back() == '+') {
            rule.andLater = true;
            when.remove_suffix(1);
        }
        long n = 0;
        if (!parseNumber(when, 10, n) || n < 1 || n > 1000000)
            fail(text, "the occurrence after @ is a number from 1");
        rule.occurrence = static_cast<int>(n);
    }

    std::string_view argument;
    bool hasArgument = false;
    if (const std::size_t eq = action.find('='); eq != std::string_view::npos) {
        argument = action.substr(eq + 1);
        action = action.substr(0, eq);
        hasArgument = true;
    }

    bool known = false;
    for (const auto& [name, kind] : kKindNames) {
        if (name == action) {
            rule.kind = kind;
            known = true;
        }
    }
    if (!known) fail(text, "unknown fault kind '" + std::string(action) + "'");

    long v = 0;
    switch (rule.kind) {
        case FaultKind::Error:
            rule.value =
                rule.protocol == Protocol::Rw ? kDefaultRwErrorStatus : kDefaultBootErrorCode;
            if (hasArgument) {
                // Written in hex as the protocol writes its codes: error=53 is 0x53.
                std::uint8_t code = 0;
                if (!parseHexByte(stripHexPrefix(argument), code))
                    fail(text, "the error code is one hex byte, e.g. error=53 or error=0x53");
                rule.value = code;
            }
            break;
        case FaultKind::Short:
            rule.value = kDefaultShortBy;
            if (hasArgument) {
                if (!parseNumber(argument, 10, v) || v < 1 || v > kMaxShortBy)
                    fail(text, "short takes the number of missing bytes");
                rule.value = static_cast<int>(v);
            }
            break;
        case FaultKind::Extra:
            rule.bytes = {kDefaultExtraByte};
            if (hasArgument) {
                const std::string_view hex = stripHexPrefix(argument);
                if (hex.empty() || hex.size() % 2 != 0 || hex.size() / 2 > kMaxExtraBytes)
                    fail(text, "extra takes hex bytes, e.g. extra=AA55");
                rule.bytes.clear();
                for (std::size_t i = 0; i < hex.size(); i += 2) {
                    std::uint8_t b = 0;
                    if (!parseHexByte(hex.substr(i, 2), b)) fail(text, "extra takes hex bytes");
                    rule.bytes.push_back(b);
                }
            }
            break;
        case FaultKind::Late:
        case FaultKind::Stray:
            rule.value = kDefaultLateMs;
            if (hasArgument) {
                if (!parseNumber(argument, 10, v) || v < 0 || v > kMaxDelayMs)
                    fail(text, "the delay is a number of milliseconds");
                rule.value = static_cast<int>(v);
            }
            break;
        case FaultKind::WrongHead:
            rule.value = rule.code;
            if (hasArgument) {
                std::uint8_t head = 0;
                if (!parseHexByte(stripHexPrefix(argument), head))
                    fail(text, "wrong-head takes one hex byte, e.g. wrong-head=FF");
                rule.value = head;
            }
            break;
        case FaultKind::CorruptByte:
            if (hasArgument) {
                // A flash address in hex, as the protocol writes addresses.
                const std::string_view hex = stripHexPrefix(argument);
                if (hex.empty() || hex.size() > 8 || !parseNumber(hex, 16, v))
                    fail(text, "corrupt-byte takes a hex address, e.g. corrupt-byte=FFFC1234");
                rule.address = static_cast<std::uint32_t>(v);
            }
            break;
        default:
            if (hasArgument) fail(text, "this fault kind takes no argument");
            break;
    }
    const bool boot = rule.protocol == Protocol::Boot;
    if (rule.kind == FaultKind::WrongCrc && !(boot && rule.code == kCrcCommand))
        fail(text, "wrong-crc applies to boot:9F only");
    if (rule.kind == FaultKind::CorruptByte && !(boot && rule.code == kMemoryReadCommand))
        fail(text, "corrupt-byte applies to boot:FF (the memory read) only");
    return rule;
}

std::string FaultRule::describe() const {
    std::string s = protocol == Protocol::Rw ? "rw:" : "boot:";
    if (letter != 0) s += letter;
    s += hex2(code) + ":";
    for (const auto& [name, kind] : kKindNames)
        if (kind == this->kind) s += name;
    switch (kind) {
        case FaultKind::Error:
            s += "=0x" + hex2(static_cast<unsigned>(value));
            break;
        case FaultKind::Short:
        case FaultKind::Late:
        case FaultKind::Stray:
            s += "=" + std::to_string(value);
            break;
        case FaultKind::Extra:
            s += "=";
            for (const std::uint8_t b : bytes) s += hex2(b);
            break;
        case FaultKind::WrongHead:
            s += "=" + hex2(static_cast<unsigned>(value));
            break;
        case FaultKind::CorruptByte:
            if (address) s += "=" + hex8(*address);
            break;
        default:
            break;
    }
    if (occurrence != 0) s += "@" + std::to_string(occurrence) + (andLater ? "+" : "");
    return s;
}

}  // namespace nvqsim
