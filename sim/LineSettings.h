#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nvqsim {

// The host's side of the line as the kernel holds it for the pty: bit rate
// and character format. The device's UART is fixed at 8 data bits, no
// parity; a host that sends at another rate or format produces framing
// noise, which the device drops. (The kernel keeps a pty at 8N whatever the
// host asks for, so on a pty only the rate can differ.)
enum class FlowControl { None, Hardware, Software };

struct LineSettings {
    std::uint32_t bitRate = 0;
    int dataBits = 8;
    bool parity = false;
    bool oddParity = false;  // with parity
    // RTS/CTS (CRTSCTS) or XON/XOFF (IXON, IXOFF), as the host set them; the
    // kernel keeps both on a pty.
    FlowControl flow = FlowControl::None;

    // Whether a UART listening at deviceRate with 8N1 decodes what this host
    // sends (and the other way round).
    bool canTalkTo(std::uint32_t deviceRate) const;

    std::string describe() const;

    // Reads the current settings of a tty (either side of a pty: the kernel
    // answers for the slave), custom rates included (TCGETS2). nullopt when
    // the descriptor is no tty any more.
    static std::optional<LineSettings> read(int fd);
};

// Clock mismatch a UART with 16-fold oversampling still decodes.
inline constexpr double kBitRateTolerance = 0.02;

// Wire time of one character at 8N1: start bit, 8 data bits, stop bit.
inline constexpr int kBitsPerCharacter = 10;

}  // namespace nvqsim
