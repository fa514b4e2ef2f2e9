#include "sim/WireTrace.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>

#include "sim/HexText.h"

namespace nvqsim {

namespace {

constexpr std::string_view kMagicPrefix = "nvq-wire-trace ";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kMaskedByte = "**";
constexpr int kMaxFractionDigits = 9;  // six are written; more are read and cut
constexpr std::int64_t kMicrosPerSecond = 1000000;
// Some ten thousand years of seconds: far more than any run, far less than
// what overflows the microseconds.
constexpr std::int64_t kMaxSeconds = 1LL << 38;

std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Seconds with a decimal fraction ("12.345678"), as microseconds.
std::optional<std::int64_t> parseTime(std::string_view text) {
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view fraction =
        dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (whole.empty() || (dot != std::string_view::npos && fraction.empty())) return std::nullopt;
    if (fraction.size() > kMaxFractionDigits) return std::nullopt;
    std::int64_t seconds = 0;
    for (const char c : whole) {
        if (!isDigit(c)) return std::nullopt;
        seconds = seconds * 10 + (c - '0');
        if (seconds > kMaxSeconds) return std::nullopt;
    }
    std::int64_t micros = 0;
    std::int64_t scale = kMicrosPerSecond;
    for (const char c : fraction) {
        if (!isDigit(c)) return std::nullopt;
        scale /= 10;
        micros += (c - '0') * scale;
    }
    return seconds * kMicrosPerSecond + micros;
}

std::optional<WireSettings::Parity> parseParity(std::string_view v) {
    if (v == "none") return WireSettings::Parity::None;
    if (v == "even") return WireSettings::Parity::Even;
    if (v == "odd") return WireSettings::Parity::Odd;
    return std::nullopt;
}

std::optional<WireSettings::Flow> parseFlow(std::string_view v) {
    if (v == "none") return WireSettings::Flow::None;
    if (v == "hardware") return WireSettings::Flow::Hardware;
    if (v == "software") return WireSettings::Flow::Software;
    return std::nullopt;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

// The rate=, parity= and flow= fields of open and set, all three required;
// other key=value fields are left to later versions of the format. Whatever
// comes before the first key=value field is returned (the device of open).
std::vector<std::string_view> readSettings(int line, std::vector<std::string_view> fs,
                                           WireSettings& settings) {
    bool haveRate = false;
    bool haveParity = false;
    bool haveFlow = false;
    std::vector<std::string_view> rest;
    bool inKeys = false;
    for (const std::string_view f : fs) {
        const std::size_t eq = f.find('=');
        if (eq == std::string_view::npos) {
            if (inKeys) throw WireTraceError(line, "field " + quoted(f) + " is no key=value");
            rest.push_back(f);
            continue;
        }
        inKeys = true;
        const std::string_view key = f.substr(0, eq);
        const std::string_view value = f.substr(eq + 1);
        if (key == "rate") {
            std::uint32_t rate = 0;
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rate);
            if (ec != std::errc() || end != value.data() + value.size() || rate == 0)
                throw WireTraceError(line, "rate " + quoted(value) + " is no bit rate");
            settings.rate = rate;
            haveRate = true;
        } else if (key == "parity") {
            const auto p = parseParity(value);
            if (!p) throw WireTraceError(line, "parity is none, even or odd, not " + quoted(value));
            settings.parity = *p;
            haveParity = true;
        } else if (key == "flow") {
            const auto fl = parseFlow(value);
            if (!fl)
                throw WireTraceError(line,
                                     "flow is none, hardware or software, not " + quoted(value));
            settings.flow = *fl;
            haveFlow = true;
        }
    }
    if (!haveRate || !haveParity || !haveFlow)
        throw WireTraceError(line, "the line settings need rate=, parity= and flow=");
    return rest;
}

WireEvent parseEvent(int line, std::string_view text) {
    const std::vector<std::string_view> fs = fields(text);
    if (fs.size() < 2) throw WireTraceError(line, "an event is a time stamp and a name");
    WireEvent e;
    e.line = line;
    const std::optional<std::int64_t> micros = parseTime(fs[0]);
    if (!micros) throw WireTraceError(line, "time stamp " + quoted(fs[0]) + " is no time");
    e.micros = *micros;
    const std::string_view name = fs[1];
    const std::vector<std::string_view> rest(fs.begin() + 2, fs.end());

    if (name == "tx" || name == "rx") {
        e.kind = name == "tx" ? WireEvent::Kind::Tx : WireEvent::Kind::Rx;
        if (rest.empty()) throw WireTraceError(line, std::string(name) + " without bytes");
        for (const std::string_view b : rest) {
            if (b == kMaskedByte) {
                e.bytes.push_back(0);
                e.masked.push_back(true);
                continue;
            }
            const int hi = b.size() == 2 ? hexDigit(b[0]) : -1;
            const int lo = b.size() == 2 ? hexDigit(b[1]) : -1;
            if (hi < 0 || lo < 0)
                throw WireTraceError(line, quoted(b) + " is no byte (two hex digits or **)");
            e.bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
            e.masked.push_back(false);
        }
    } else if (name == "open") {
        e.kind = WireEvent::Kind::Open;
        const std::vector<std::string_view> device = readSettings(line, rest, e.settings);
        for (const std::string_view d : device) {
            if (!e.device.empty()) e.device += ' ';
            e.device += d;
        }
    } else if (name == "set") {
        e.kind = WireEvent::Kind::Set;
        if (!readSettings(line, rest, e.settings).empty())
            throw WireTraceError(line, "set takes only rate=, parity= and flow=");
    } else if (name == "close") {
        e.kind = WireEvent::Kind::Close;
        if (!rest.empty()) throw WireTraceError(line, "close takes no fields");
    } else if (name == "lost") {
        e.kind = WireEvent::Kind::Lost;
        // Free text after the name, as the tool wrote it.
        std::string_view after =
            text.substr(static_cast<std::size_t>(name.data() - text.data()) + name.size());
        while (!after.empty() && (after.front() == ' ' || after.front() == '\t'))
            after.remove_prefix(1);
        e.text = std::string(after);
    } else {
        throw WireTraceError(line, "unknown event " + quoted(name));
    }
    return e;
}

}  // namespace

std::string WireSettings::describe() const {
    const char* p = parity == Parity::None ? "none" : parity == Parity::Even ? "even" : "odd";
    const char* f = flow == Flow::None ? "none" : flow == Flow::Hardware ? "hardware" : "software";
    return "rate=" + std::to_string(rate) + " parity=" + p + " flow=" + f;
}

WireTraceError::WireTraceError(int line, const std::string& why)
    : std::runtime_error(why), line_(line) {}

WireTrace WireTrace::parse(std::istream& in) {
    WireTrace trace;
    std::string text;
    int line = 0;
    std::int64_t last = 0;
    while (std::getline(in, text)) {
        ++line;
        std::string_view view = text;
        if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
        if (line == 1) {
            if (view.substr(0, kUtf8Bom.size()) == kUtf8Bom) view.remove_prefix(kUtf8Bom.size());
            if (view == kMagic) continue;
            if (view.substr(0, kMagicPrefix.size()) == kMagicPrefix)
                throw WireTraceError(line, "a wire trace of format " +
                                               quoted(view.substr(kMagicPrefix.size())) +
                                               "; this simulator reads format 1");
            throw WireTraceError(
                line, std::string("not a wire trace: the first line is not '") + kMagic + "'");
        }
        if (fields(view).empty() || view.front() == '#') continue;
        WireEvent e = parseEvent(line, view);
        if (e.micros < last) throw WireTraceError(line, "the time stamp goes backwards");
        last = e.micros;
        trace.events_.push_back(std::move(e));
    }
    if (line == 0) throw WireTraceError(1, "not a wire trace: the file is empty");
    return trace;
}

WireTrace WireTrace::load(const std::string& path) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) throw WireTraceError(0, "cannot read " + path + ": " + ec.message());
    if (size > kMaxFileSize)
        throw WireTraceError(
            0, path + " is too large for a wire trace (" + std::to_string(size) + " bytes)");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw WireTraceError(0, "cannot open " + path);
    return parse(in);
}

}  // namespace nvqsim
