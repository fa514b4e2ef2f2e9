#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace nvqsim {

// A wire trace as the update tool writes it (docs/WIRETRACE.md): the magic
// line "nvq-wire-trace 1", comments, and one event a line, each with its
// time since the trace started. Read on its own terms: nothing of the
// tool's writer is used.
struct WireSettings {
    enum class Parity { None, Even, Odd };
    enum class Flow { None, Hardware, Software };

    std::uint32_t rate = 0;
    Parity parity = Parity::None;
    Flow flow = Flow::None;

    bool operator==(const WireSettings&) const = default;
    // "rate=57600 parity=none flow=none", as the trace writes it.
    std::string describe() const;
};

struct WireEvent {
    enum class Kind { Open, Set, Close, Tx, Rx, Lost };

    int line = 0;             // in the file, from 1
    std::int64_t micros = 0;  // since the trace started
    Kind kind = Kind::Close;
    WireSettings settings;            // Open, Set
    std::string device;               // Open
    std::vector<std::uint8_t> bytes;  // Tx, Rx
    std::vector<bool> masked;         // Tx, Rx: the byte was written "**"
    std::string text;                 // Lost
};

// Why a file is no wire trace, and on which line.
class WireTraceError : public std::runtime_error {
  public:
    WireTraceError(int line, const std::string& why);
    int line() const { return line_; }

  private:
    int line_;
};

class WireTrace {
  public:
    static constexpr char kMagic[] = "nvq-wire-trace 1";
    // A whole update with a read of the user area is some megabytes; a file
    // far larger than any run is no trace.
    static constexpr std::uintmax_t kMaxFileSize = 256u * 1024 * 1024;

    // Throws WireTraceError naming the first line that is not as the format
    // says (the magic line, an event, time going backwards).
    static WireTrace parse(std::istream& in);
    // Throws WireTraceError (line 0 when the file cannot be read at all).
    static WireTrace load(const std::string& path);

    const std::vector<WireEvent>& events() const { return events_; }

  private:
    std::vector<WireEvent> events_;
};

}  // namespace nvqsim
