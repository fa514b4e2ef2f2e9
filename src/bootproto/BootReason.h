#pragma once

#include <QString>
#include <cstdint>

// Why a boot-mode exchange did not end as awaited. The exchange layer works
// it out where the answer is read and keeps it as a value
// (BootExchange::lastReason()); the routines still answer 1/0, and the step
// that reports a failure takes the reason with it: its diagnostic, the NG
// report of the headless front end ("no answer in 1000 ms", "an answer with
// a wrong SUM (got 3A, want 3B)").
struct BootReason {
    enum class Kind : uint8_t {
        None,         // answered as awaited
        NoAnswer,     // nothing within the time-out
        CutShort,     // part of the answer within the time-out (received of expected bytes)
        ErrorAnswer,  // the boot program's error answer: got, and its error code when it came
        OtherAnswer,  // another byte than the one awaited (got, want)
        WrongHead,    // a data, memory-read or CRC answer that starts with another byte
        TooLong,      // a length from the line beyond the buffer (expected bytes, room)
        BadSum,       // a whole answer whose SUM is wrong (got, want)
        CrcDiffers,   // the boot program's CRC (got) is not the image's (want)
        WrongSize,    // a memory-read answer of another SIZE (got) than the length asked (want)
    };

    Kind kind = Kind::None;
    uint8_t command = 0;  // the code of the frame the answer was awaited to
    uint32_t timeoutMs = 0;
    uint32_t received = 0;  // bytes that came (CutShort)
    uint32_t expected = 0;  // bytes awaited (CutShort), or the answer's length (TooLong)
    uint32_t room = 0;      // the buffer's size (TooLong)
    uint32_t got = 0;
    uint32_t want = 0;
    bool hasErrorCode = false;
    uint8_t errorCode = 0;

    bool failed() const { return kind != Kind::None; }
    // "no answer in 1000 ms", "an answer with a wrong SUM (got 3A, want 3B)".
    QString Text() const;
    // The same after the command it answers: "command 50: no answer in 1000 ms".
    QString WithCommand() const;
};
