#include "bootproto/BootExchange.h"

#include <QString>

#include "bootproto/BootSum.h"

namespace {

// How a wait for an answer of expected length ended.
enum class Outcome { kComplete, kWrongHead, kTooLong, kTimedOut };

}  // namespace

BootExchange::BootExchange(SerialLink& link, Log& log) : link_(link), log_(log) {}

int BootExchange::WaitRxBytes(std::chrono::milliseconds timeout, uint32_t count) {
    return link_.WaitForCount(ToMs(timeout), count) ? 1 : 0;
}

int BootExchange::WaitBootAck(uint8_t expected, std::chrono::milliseconds timeout) {
    // One deadline for the answer byte and, after an unexpected byte, the
    // error code that follows it.
    link_.PollWait(ToMs(timeout), [this, expected] {
        const uint32_t unread = link_.RxCount();
        return unread >= 2 || (unread == 1 && link_.PeekRxByte(0) == expected);
    });
    lastAck_ = AckOutcome::NoAnswer;
    if (link_.RxCount() == 0) return 0;
    if (link_.ReadRxByte() == expected) {
        lastAck_ = AckOutcome::Accepted;
        return 1;
    }
    lastAck_ = AckOutcome::Refused;
    // The error code did not come before the deadline: no log line.
    if (link_.RxCount() == 0) return 0;
    LogErrorCode(link_.ReadRxByte());
    return 0;
}

int BootExchange::WaitBootResponse(uint8_t code, std::chrono::milliseconds timeout, int& outLen,
                                   std::span<uint8_t> buffer) {
    size_t length = 0;  // known once the head is in
    Outcome outcome = Outcome::kTimedOut;
    // While the head is short, each round polls once more: the head of a data
    // answer is looked at about every 20 ms. The wait tests its condition
    // twice a round, so the extra step is taken on every other test.
    bool extraStep = true;
    link_.PollWait(ToMs(timeout), [&] {
        if (length == 0) {
            if (link_.RxCount() < kDataAnswerHead) {
                if (extraStep) link_.PollStep(SerialLink::kPollMs);
                extraStep = !extraStep;
                if (link_.RxCount() < kDataAnswerHead) return false;
            }
            if (link_.PeekRxByte(0) != code) {
                outcome = Outcome::kWrongHead;
                return true;
            }
            length = size_t{link_.PeekRxByte(1)} + kDataAnswerFrame;
            if (length > buffer.size()) {
                outcome = Outcome::kTooLong;
                return true;
            }
        }
        if (link_.RxCount() < length) return false;
        outcome = Outcome::kComplete;
        return true;
    });
    if (outcome != Outcome::kComplete) return 0;
    outLen = static_cast<int>(length);
    for (size_t i = 0; i < length; ++i) buffer[i] = link_.ReadRxByte();
    return CalcBootSum(buffer.data(), length - 1) == buffer[length - 1] ? 1 : 0;
}

int BootExchange::WaitReadResponse(uint8_t code, std::chrono::milliseconds timeout, int& outLen) {
    size_t length = 0;
    Outcome outcome = Outcome::kTimedOut;
    link_.PollWait(ToMs(timeout), [&] {
        if (length == 0) {
            if (link_.RxCount() < kReadAnswerHead) return false;
            if (link_.PeekRxByte(0) != code) {
                outcome = Outcome::kWrongHead;
                return true;
            }
            uint32_t size = 0;
            for (uint32_t i = 1; i < kReadAnswerHead; ++i) size = (size << 8) | link_.PeekRxByte(i);
            // A SIZE beyond the buffer is a failed answer, however much follows.
            if (size > kMaxReadSize) {
                outcome = Outcome::kTooLong;
                return true;
            }
            length = size_t{size} + kReadAnswerFrame;
        }
        if (link_.RxCount() < length) return false;
        outcome = Outcome::kComplete;
        return true;
    });
    if (outcome != Outcome::kComplete) return 0;
    outLen = static_cast<int>(length);
    for (size_t i = 0; i < length; ++i) BootRespBuf[i] = link_.ReadRxByte();
    return CalcBootSum(BootRespBuf.data(), length - 1) == BootRespBuf[length - 1] ? 1 : 0;
}

int BootExchange::WaitLockStatus(std::chrono::milliseconds timeout, uint8_t& status) {
    link_.PollWait(ToMs(timeout), [this] {
        const uint32_t unread = link_.RxCount();
        return unread >= 2 || (unread == 1 && link_.PeekRxByte(0) != kLockStatusError);
    });
    if (link_.RxCount() == 0) return 0;
    status = link_.ReadRxByte();
    if (status != kLockStatusError) return 1;
    if (link_.RxCount() == 0) return 0;
    status = link_.ReadRxByte();
    LogErrorCode(status);
    return 0;
}

int BootExchange::SendBootCommand(uint8_t command, uint8_t expected) {
    SendCommandByte(command);
    return WaitBootAck(expected, kBootAnswerTimeout);
}

int BootExchange::BootInquiry(uint8_t command, uint8_t responseCode, int& outLen,
                              std::span<uint8_t> buffer) {
    SendCommandByte(command);
    return WaitBootResponse(responseCode, kBootAnswerTimeout, outLen, buffer);
}

void BootExchange::SendCommandByte(uint8_t code) { link_.SendBytes(&code, 1, true); }

void BootExchange::SendFrame(const BootFrame& frame) {
    link_.SendBytes(frame.data(), static_cast<qint64>(frame.size()), true, frame.hidden());
}

void BootExchange::LogErrorCode(uint8_t code) {
    if (!log_.debugShown()) return;
    log_.AddLog(QStringLiteral("エラーコード: ") +
                    QString::number(code, 16).toUpper().rightJustified(2, u'0'),
                0);
}
