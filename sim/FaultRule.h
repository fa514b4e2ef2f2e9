#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nvqsim {

// Which of the device's two programs a command belongs to.
enum class Protocol { Rw, Boot };

enum class FaultKind {
    Silence,      // the frame is lost before the device sees it: no answer, no effect
    Error,        // refused: R/W status byte = value; boot error answer (code + 0x80, value)
    WrongSum,     // the answer's SUM is off by one
    Short,        // the last `value` bytes of the answer are missing
    Extra,        // `bytes` follow the answer
    Late,         // the whole answer arrives `value` ms late
    Stray,        // no answer in time; its first byte alone arrives `value` ms late
    HangUp,       // the line hangs up instead of answering
    WrongCrc,     // the CRC answer (0x9F) carries a CRC that differs from the flash's
    WrongHead,    // the answer's first byte is `value` (default: the command code)
    CorruptByte,  // a memory-read answer (boot:FF) carries one wrong data byte, at
                  // `address` or its first; SIZE and SUM fit the wrong data
};

// One fault: which command it hits, which occurrences, and what happens.
// Text form (command line and API), see docs/SIMULATOR.md:
//   rw:[O|N]<hex code>:<kind>[=<arg>][@<n>[+]]   e.g. rw:O90:silence@2
//   boot:<hex code>:<kind>[=<arg>][@<n>[+]]      e.g. boot:50:error=53@3+,
//                                                boot:FF:corrupt-byte=FFFC1234
struct FaultRule {
    Protocol protocol = Protocol::Boot;
    char letter = 0;  // R/W command letter 'O' or 'N'; 0 = either
    std::uint8_t code = 0;
    FaultKind kind = FaultKind::Silence;
    int value = 0;
    std::vector<std::uint8_t> bytes;
    std::optional<std::uint32_t> address;  // corrupt-byte: the flash address hit
    int occurrence = 0;                    // 0: every occurrence; n: the n-th one
    bool andLater = false;                 // with occurrence n: the n-th and every later one

    // Throws std::invalid_argument with a message that says what is wrong.
    static FaultRule parse(std::string_view text);
    std::string describe() const;

    bool hits(Protocol p, char l, std::uint8_t c) const {
        return p == protocol && c == code && (letter == 0 || l == letter);
    }
    bool firesAt(int count) const {
        return occurrence == 0 || count == occurrence || (andLater && count > occurrence);
    }
};

// Defaults of the arguments a fault kind takes when none is given.
inline constexpr std::uint8_t kDefaultRwErrorStatus = '1';
inline constexpr std::uint8_t kDefaultBootErrorCode = 0x80;
inline constexpr int kDefaultShortBy = 1;
inline constexpr std::uint8_t kDefaultExtraByte = 0x00;
// Longer than the host's 1,000 ms answer time-out.
inline constexpr int kDefaultLateMs = 1500;

}  // namespace nvqsim
