#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "bootproto/BootCommandTable.h"
#include "bootproto/BootFrame.h"
#include "bootproto/BootReason.h"
#include "core/Log.h"
#include "serial/SerialLink.h"

// The boot-mode exchange layer: one frame out, one answer back, read from the
// receive ring by its expected length. Every wait starts the one time-out
// clock once; that deadline covers the whole answer, head and body alike.
// Lengths read from the line are never trusted beyond the buffer the answer
// lands in. Operations return 1 for success and 0 for failure; why a wait
// failed is kept as a value (lastReason()) for the step that reports it.
class BootExchange {
  public:
    // The memory-read answer lands here: 0x52 at 0, SIZE at 1..4, data from
    // 5, SUM last. The connect sequence also keeps its clock-mode answer here.
    static constexpr size_t kBootRespBufSize = 1280;
    // The largest memory-read SIZE that fits BootRespBuf.
    static constexpr uint32_t kMaxReadSize = kBootRespBufSize - kReadAnswerFrame;

    BootExchange(SerialLink& link, Log& log);

    SerialLink& link() { return link_; }
    Log& log() { return log_; }

    // 1 as soon as count bytes are unread, 0 when the time-out passes first.
    // Consumes nothing.
    int WaitRxBytes(std::chrono::milliseconds timeout, uint32_t count);

    // 1 when the first byte is expected (consumed). Otherwise the byte opens
    // an error answer: its error code is read under the same deadline and
    // logged as "エラーコード: XX" (debug display); 0.
    int WaitBootAck(uint8_t expected, std::chrono::milliseconds timeout);

    // How the last wait ended: None when it got what it awaited, otherwise
    // why not (no answer, the boot program's error answer, a wrong head or
    // SUM, ...), with the command it answered.
    const BootReason& lastReason() const { return lastReason_; }
    // A routine that judges an answer itself (the matching, the state
    // transition, the CRC) records why it did not take it; the debug
    // diagnostics (nvq.bootproto) show every failed wait.
    void Record(const BootReason& reason);

    // A data answer RESP, SIZE, DATA, SUM whose RESP is code: consumed into
    // buffer, its length in outLen; 1 when its SUM is right. An answer that
    // starts with another byte, or that would not fit the buffer, fails at
    // once and stays in the ring.
    int WaitBootResponse(uint8_t code, std::chrono::milliseconds timeout, int& outLen,
                         std::span<uint8_t> buffer);

    // A memory-read answer 0x52, SIZE (4), DATA, SUM into BootRespBuf. A SIZE
    // beyond kMaxReadSize fails at once.
    int WaitReadResponse(uint8_t code, std::chrono::milliseconds timeout, int& outLen);

    // 1 with the status byte in status; 0 on the error answer 0xF1 + code
    // (code in status, logged) or on a time-out (status unchanged).
    int WaitLockStatus(std::chrono::milliseconds timeout, uint8_t& status);

    // Empties the ring, sends the one-byte command, awaits expected.
    int SendBootCommand(uint8_t command, uint8_t expected);
    // Empties the ring, sends the one-byte command, awaits its data answer.
    int BootInquiry(uint8_t command, uint8_t responseCode, int& outLen, std::span<uint8_t> buffer);

    // Every exchange starts by emptying the ring as it sends: bytes that
    // reached the line since the last wait (a late answer, a stray byte) are
    // taken in first and dropped, instead of being read as the answer.

    // Empties the ring and sends the one-byte command.
    void SendCommandByte(uint8_t code);
    // Empties the ring and sends the frame, masking its access code in the
    // send trace. The count written is not looked at: a frame that did not
    // go out shows up as a time-out.
    void SendFrame(const BootFrame& frame);

    std::array<uint8_t, kBootRespBufSize> BootRespBuf{};

    // The code of the last frame sent, the command an answer belongs to.
    uint8_t lastCommand() const { return lastCommand_; }

  private:
    // Writes the error code of an error answer to the debug log.
    void LogErrorCode(uint8_t code);
    // Nothing, or part of an answer of expected bytes, within the time-out.
    BootReason Missing(std::chrono::milliseconds timeout, size_t expected) const;
    // An answer whose first byte is not code (it stays in the ring).
    BootReason WrongHead(uint8_t code) const;
    // An answer of length bytes for a buffer of room.
    BootReason TooLong(uint64_t length, size_t room) const;
    BootReason Reason(BootReason::Kind kind) const;
    // 1 when the answer's last byte is the SUM of the bytes before it.
    int CheckSum(std::span<const uint8_t> answer);

    SerialLink& link_;
    Log& log_;
    uint8_t lastCommand_ = 0;
    BootReason lastReason_;
};
