#include "sim/TraceReplay.h"

#include <algorithm>

#include "sim/HexText.h"

namespace nvqsim {

namespace {

// Bytes of the trace shown on either side of a difference.
constexpr std::size_t kContext = 16;

// A byte as the report shows it: a masked position never shows the host's
// byte, which may be an access code.
std::string shown(std::uint8_t value, bool masked) { return masked ? "**" : hex2(value); }

WireSettings::Flow flowOf(FlowControl f) {
    switch (f) {
        case FlowControl::Hardware:
            return WireSettings::Flow::Hardware;
        case FlowControl::Software:
            return WireSettings::Flow::Software;
        case FlowControl::None:
            break;
    }
    return WireSettings::Flow::None;
}

// The host's line as a trace would write it.
WireSettings wireSettingsOf(const LineSettings& line) {
    WireSettings s;
    s.rate = line.bitRate;
    s.parity = !line.parity     ? WireSettings::Parity::None
               : line.oddParity ? WireSettings::Parity::Odd
                                : WireSettings::Parity::Even;
    s.flow = flowOf(line.flow);
    return s;
}

// Rate and flow control must be the trace's. The kernel keeps a pty at no
// parity whatever the host asks for, so parity is compared only where the
// line holds one.
bool sameLine(const WireSettings& trace, const WireSettings& host) {
    return trace.rate == host.rate && trace.flow == host.flow &&
           (host.parity == WireSettings::Parity::None || trace.parity == host.parity);
}

}  // namespace

std::string TraceReplay::Divergence::describe() const {
    std::string where =
        "the host diverged from the trace at its byte offset " + std::to_string(offset);
    if (write > 0) {
        where += " (tx " + std::to_string(write) + " on trace line " + std::to_string(line) +
                 ", offset " + std::to_string(inWrite) + " of its " + std::to_string(writeLength) +
                 " bytes)";
    } else if (line > 0) {
        where += " (after the trace's last tx, line " + std::to_string(line) + ")";
    }
    return where + ": " + why + "\n  expected: " + expected + "\n  received: " + received;
}

TraceReplay::TraceReplay(const WireTrace& trace, bool fast, Clock::time_point start)
    : fast_(fast), start_(start), lastSent_(start) {
    std::optional<WireSettings> settings;
    std::int64_t lastTxMicros = 0;
    bool lost = false;
    for (const WireEvent& e : trace.events()) {
        // The replay ends where the line is first lost; what follows is
        // only counted.
        const bool bytes = e.kind == WireEvent::Kind::Tx || e.kind == WireEvent::Kind::Rx;
        if (lost && (bytes || e.kind == WireEvent::Kind::Lost)) ++eventsAfterLossInTrace_;
        switch (e.kind) {
            case WireEvent::Kind::Open:
            case WireEvent::Kind::Set:
                settings = e.settings;
                traceHasParity_ |= e.settings.parity != WireSettings::Parity::None;
                break;
            case WireEvent::Kind::Close:
                break;
            case WireEvent::Kind::Tx:
                writes_.push_back({static_cast<int>(writes_.size()) + 1, e.line, e.micros, e.bytes,
                                   e.masked, settings});
                hostBytes_ += e.bytes.size();
                lastTxMicros = e.micros;
                break;
            case WireEvent::Kind::Rx:
            case WireEvent::Kind::Lost: {
                const bool hangUp = e.kind == WireEvent::Kind::Lost;
                lost |= hangUp;
                // A device byte the trace masks is not known; the device never
                // sends a code, so the tool has no reason to mask one.
                answers_.push_back({e.line, hangUp ? std::vector<std::uint8_t>{} : e.bytes, hangUp,
                                    writes_.size(),
                                    std::chrono::microseconds{e.micros - lastTxMicros}});
                break;
            }
        }
    }
    writeDone_.resize(writes_.size());
}

void TraceReplay::diverge(std::string why, std::uint8_t received, bool more, bool receivedShown) {
    Divergence d;
    d.offset = offset_;
    d.why = std::move(why);
    if (write_ >= writes_.size()) {
        d.line = writes_.empty() ? 0 : writes_.back().line;
        d.expected = "nothing: the trace has no more host bytes";
        d.received = "[" + hex2(received) + "]" + (more ? " ..." : "");
        divergence_ = std::move(d);
        return;
    }
    const Write& w = writes_[write_];
    d.write = w.number;
    d.line = w.line;
    d.inWrite = inWrite_;
    d.writeLength = w.bytes.size();
    const std::size_t from = inWrite_ > kContext ? inWrite_ - kContext : 0;
    const std::size_t to = std::min(w.bytes.size(), inWrite_ + kContext + 1);
    std::string expected = from > 0 ? "... " : "";
    std::string got = expected;
    for (std::size_t i = from; i < to; ++i) {
        const std::string b = shown(w.bytes[i], w.masked[i]);
        expected += i == inWrite_ ? "[" + b + "]" : b;
        if (i + 1 < to) expected += ' ';
        if (i < inWrite_) got += shown(received_[i], w.masked[i]) + " ";
    }
    if (to < w.bytes.size()) expected += " ...";
    // What came after the first difference is not shown: it may be a frame
    // the trace has not, with a code in it.
    got += "[" + (receivedShown ? hex2(received) : std::string("**")) + "]" + (more ? " ..." : "");
    d.expected = std::move(expected);
    d.received = std::move(got);
    divergence_ = std::move(d);
}

bool TraceReplay::hostBytes(std::span<const std::uint8_t> bytes, const LineSettings& line,
                            Clock::time_point now) {
    if (divergence_) return false;
    const WireSettings host = wireSettingsOf(line);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const std::uint8_t b = bytes[i];
        const bool more = i + 1 < bytes.size();
        if (write_ >= writes_.size()) {
            diverge("a byte the trace does not have", b, more, true);
            return false;
        }
        const Write& w = writes_[write_];
        const bool masked = w.masked[inWrite_];
        if (w.settings && !sameLine(*w.settings, host)) {
            diverge(
                "the line is at " + host.describe() + ", the trace has " + w.settings->describe(),
                b, more, !masked);
            return false;
        }
        if (!masked && w.bytes[inWrite_] != b) {
            diverge("another byte", b, more, true);
            return false;
        }
        received_.push_back(b);
        ++inWrite_;
        ++offset_;
        if (inWrite_ == w.bytes.size()) {
            writeDone_[write_] = now;
            ++write_;
            inWrite_ = 0;
            received_.clear();
        }
    }
    return true;
}

std::optional<TraceReplay::Clock::time_point> TraceReplay::nextDue() const {
    if (divergence_ || nextAnswer_ >= answers_.size()) return std::nullopt;
    const Answer& a = answers_[nextAnswer_];
    if (a.writesBefore > write_) return std::nullopt;
    const Clock::time_point anchor = a.writesBefore == 0 ? start_ : writeDone_[a.writesBefore - 1];
    const std::chrono::microseconds wait =
        fast_ ? std::chrono::microseconds{0}
              : std::max(std::chrono::microseconds{0}, a.gap - kHostReadLatency);
    // Answers keep the trace's order.
    return std::max(anchor + wait, lastSent_);
}

std::vector<TraceReplay::Output> TraceReplay::takeDue(Clock::time_point now) {
    std::vector<Output> out;
    while (true) {
        const std::optional<Clock::time_point> due = nextDue();
        if (!due || *due > now) break;
        const Answer& a = answers_[nextAnswer_++];
        lastSent_ = *due;
        out.push_back({a.bytes, a.hangUp, a.line});
        if (a.hangUp) {
            // Nothing follows a line that is gone.
            eventsAfterLoss_ = eventsAfterLossInTrace_;
            nextAnswer_ = answers_.size();
            write_ = writes_.size();
            break;
        }
    }
    return out;
}

bool TraceReplay::complete() const {
    return !divergence_ && write_ >= writes_.size() && nextAnswer_ >= answers_.size();
}

std::string TraceReplay::remainder() const {
    if (write_ < writes_.size()) {
        const Write& w = writes_[write_];
        return "the host stopped at its byte offset " + std::to_string(offset_) + ", " +
               (inWrite_ == 0 ? "before" : "in the middle of") + " tx " + std::to_string(w.number) +
               " on trace line " + std::to_string(w.line) + ": " +
               std::to_string(hostBytes_ - offset_) + " of the trace's " +
               std::to_string(hostBytes_) + " host bytes never came";
    }
    if (nextAnswer_ < answers_.size())
        return "stopped before the answer on trace line " +
               std::to_string(answers_[nextAnswer_].line) + " was due";
    return "the whole trace was played";
}

}  // namespace nvqsim
