#include "sim/FrameTrace.h"

#include <cerrno>
#include <cinttypes>
#include <system_error>

namespace nvqsim {

namespace {

constexpr std::uint8_t kProgModeSubCommand = 0x9B;
constexpr std::size_t kProgModeCodeFirst = 5;  // after STX, 00, 'N', LEN, 0x9B
constexpr std::uint8_t kIdCheckCommand = 0x60;
constexpr std::size_t kIdCodeFirst = 2;  // after 0x60 and SIZE

// First and one-past-last position of the bytes that must not be shown.
std::pair<std::size_t, std::size_t> secretRange(Protocol program,
                                                std::span<const std::uint8_t> bytes) {
    if (program == Protocol::Rw && bytes.size() > kProgModeCodeFirst &&
        bytes[4] == kProgModeSubCommand)
        return {kProgModeCodeFirst, bytes.size() - 1};  // code, ETX and SUM; CR stays
    if (program == Protocol::Boot && bytes.size() > kIdCodeFirst && bytes[0] == kIdCheckCommand)
        return {kIdCodeFirst, bytes.size()};  // code and SUM
    return {0, 0};
}

}  // namespace

std::string TraceEntry::format() const {
    char head[64];
    const char* dir = direction == TraceDirection::FromHost ? "RX"
                      : direction == TraceDirection::ToHost ? "TX"
                                                            : "--";
    std::snprintf(head, sizeof head, "%12.6f %s %-4s %7" PRIu32 "  ", seconds, dir,
                  program == Protocol::Rw ? "rw" : "boot", bitRate);
    std::string line = head + text;
    if (busy.count() > 0) line += "  [busy " + std::to_string(busy.count()) + " us]";
    return line;
}

FrameTrace::FrameTrace() : origin_(Clock::now()) {}

FrameTrace::~FrameTrace() {
    if (ownsSink_ && sink_ != nullptr) std::fclose(sink_);
}

void FrameTrace::writeTo(const std::string& path) {
    if (path.empty()) return;
    if (path == "-") {
        sink_ = stderr;
        return;
    }
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) throw std::system_error(errno, std::generic_category(), "trace file " + path);
    sink_ = f;
    ownsSink_ = true;
}

std::string FrameTrace::maskedHex(Protocol program, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto [secretFirst, secretEnd] = secretRange(program, bytes);
    std::string text;
    text.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) text.push_back(' ');
        if (i >= secretFirst && i < secretEnd) {
            text += "**";
        } else {
            text.push_back(kDigits[bytes[i] >> 4]);
            text.push_back(kDigits[bytes[i] & 0xF]);
        }
    }
    return text;
}

void FrameTrace::frame(TraceDirection direction, Protocol program, std::uint32_t bitRate,
                       std::span<const std::uint8_t> bytes, std::chrono::microseconds busy) {
    add({0, direction, program, bitRate, maskedHex(program, bytes), busy});
}

void FrameTrace::note(Protocol program, std::uint32_t bitRate, std::string text) {
    add({0, TraceDirection::Note, program, bitRate, std::move(text)});
}

void FrameTrace::add(TraceEntry entry) {
    entry.seconds = std::chrono::duration<double>(Clock::now() - origin_).count();
    if (sink_ != nullptr) {
        std::fprintf(sink_, "%s\n", entry.format().c_str());
        std::fflush(sink_);
    }
    entries_.push_back(std::move(entry));
    if (entries_.size() > kMaxEntries) entries_.pop_front();
}

std::vector<TraceEntry> FrameTrace::entries() const { return {entries_.begin(), entries_.end()}; }

}  // namespace nvqsim
