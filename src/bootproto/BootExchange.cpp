#include "bootproto/BootExchange.h"

#include <QString>
#include <algorithm>
#include <optional>

#include "bootproto/BootSum.h"
#include "core/Diagnostics.h"

namespace {}  // namespace

BootExchange::BootExchange(SerialLink& link, Log& log) : link_(link), log_(log) {}

void BootExchange::Record(const BootReason& reason) {
    lastReason_ = reason;
    if (reason.failed()) qCDebug(lcBootProto).noquote() << reason.WithCommand();
}

BootReason BootExchange::Reason(BootReason::Kind kind) const {
    BootReason reason;
    reason.kind = kind;
    reason.command = lastCommand_;
    return reason;
}

BootReason BootExchange::Missing(std::chrono::milliseconds timeout, size_t expected) const {
    BootReason reason =
        Reason(link_.RxCount() == 0 ? BootReason::Kind::NoAnswer : BootReason::Kind::CutShort);
    reason.timeoutMs = ToMs(timeout);
    reason.received = link_.RxCount();
    reason.expected = static_cast<uint32_t>(expected);
    return reason;
}

int BootExchange::WaitRxBytes(std::chrono::milliseconds timeout, uint32_t count) {
    if (link_.WaitForCount(ToMs(timeout), count)) {
        Record({});
        return 1;
    }
    Record(Missing(timeout, count));
    return 0;
}

int BootExchange::WaitBootAck(uint8_t expected, std::chrono::milliseconds timeout) {
    // One deadline for the answer byte and, after an unexpected byte, the
    // error code that follows it.
    link_.PollWait(ToMs(timeout), [this, expected] {
        const uint32_t unread = link_.RxCount();
        return unread >= 2 || (unread == 1 && link_.PeekRxByte(0) == expected);
    });
    if (link_.RxCount() == 0) {
        Record(Missing(timeout, 1));
        return 0;
    }
    const uint8_t answer = link_.ReadRxByte();
    if (answer == expected) {
        Record({});
        return 1;
    }
    BootReason refused = Reason(BootReason::Kind::ErrorAnswer);
    refused.got = answer;
    refused.want = expected;
    refused.timeoutMs = ToMs(timeout);
    // The error code did not come before the deadline: no log line.
    if (link_.RxCount() > 0) {
        refused.hasErrorCode = true;
        refused.errorCode = link_.ReadRxByte();
        LogErrorCode(refused.errorCode);
    }
    Record(refused);
    return 0;
}

int BootExchange::WaitBootResponse(uint8_t code, std::chrono::milliseconds timeout, int& outLen,
                                   std::span<uint8_t> buffer) {
    size_t length = 0;  // known once the head is in
    bool complete = false;
    std::optional<BootReason> refused;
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
                refused = WrongHead(code);
                return true;
            }
            length = size_t{link_.PeekRxByte(1)} + kDataAnswerFrame;
            if (length > buffer.size()) {
                refused = TooLong(length, buffer.size());
                return true;
            }
        }
        complete = link_.RxCount() >= length;
        return complete;
    });
    if (!complete) {
        Record(refused ? *refused : Missing(timeout, length != 0 ? length : kDataAnswerHead));
        return 0;
    }
    outLen = static_cast<int>(length);
    for (size_t i = 0; i < length; ++i) buffer[i] = link_.ReadRxByte();
    return CheckSum(buffer.first(length));
}

int BootExchange::WaitReadResponse(uint8_t code, std::chrono::milliseconds timeout, int& outLen) {
    size_t length = 0;
    bool complete = false;
    std::optional<BootReason> refused;
    link_.PollWait(ToMs(timeout), [&] {
        if (length == 0) {
            if (link_.RxCount() < kReadAnswerHead) return false;
            if (link_.PeekRxByte(0) != code) {
                refused = WrongHead(code);
                return true;
            }
            uint32_t size = 0;
            for (uint32_t i = 1; i < kReadAnswerHead; ++i) size = (size << 8) | link_.PeekRxByte(i);
            // A SIZE beyond the buffer is a failed answer, however much follows.
            if (size > kMaxReadSize) {
                refused = TooLong(uint64_t{size} + kReadAnswerFrame, BootRespBuf.size());
                return true;
            }
            length = size_t{size} + kReadAnswerFrame;
        }
        complete = link_.RxCount() >= length;
        return complete;
    });
    if (!complete) {
        Record(refused ? *refused : Missing(timeout, length != 0 ? length : kReadAnswerHead));
        return 0;
    }
    outLen = static_cast<int>(length);
    for (size_t i = 0; i < length; ++i) BootRespBuf[i] = link_.ReadRxByte();
    return CheckSum(std::span<const uint8_t>(BootRespBuf).first(length));
}

int BootExchange::WaitLockStatus(std::chrono::milliseconds timeout, uint8_t& status) {
    link_.PollWait(ToMs(timeout), [this] {
        const uint32_t unread = link_.RxCount();
        return unread >= 2 || (unread == 1 && link_.PeekRxByte(0) != kLockStatusError);
    });
    if (link_.RxCount() == 0) {
        Record(Missing(timeout, 1));
        return 0;
    }
    status = link_.ReadRxByte();
    if (status != kLockStatusError) {
        Record({});
        return 1;
    }
    BootReason refused = Reason(BootReason::Kind::ErrorAnswer);
    refused.got = kLockStatusError;
    refused.timeoutMs = ToMs(timeout);
    if (link_.RxCount() > 0) {
        status = link_.ReadRxByte();
        refused.hasErrorCode = true;
        refused.errorCode = status;
        LogErrorCode(status);
    }
    Record(refused);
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

void BootExchange::SendCommandByte(uint8_t code) {
    lastCommand_ = code;
    link_.SendBytes(&code, 1, true);
}

void BootExchange::SendFrame(const BootFrame& frame) {
    lastCommand_ = frame.size() > 0 ? frame.data()[0] : 0;
    link_.SendBytes(frame.data(), static_cast<qint64>(frame.size()), true, frame.hidden());
}

BootReason BootExchange::WrongHead(uint8_t code) const {
    BootReason reason = Reason(BootReason::Kind::WrongHead);
    reason.got = link_.PeekRxByte(0);
    reason.want = code;
    return reason;
}

BootReason BootExchange::TooLong(uint64_t length, size_t room) const {
    BootReason reason = Reason(BootReason::Kind::TooLong);
    reason.expected = static_cast<uint32_t>(std::min<uint64_t>(length, UINT32_MAX));
    reason.room = static_cast<uint32_t>(room);
    return reason;
}

int BootExchange::CheckSum(std::span<const uint8_t> answer) {
    const uint8_t want = CalcBootSum(answer.data(), answer.size() - 1);
    if (want == answer.back()) {
        Record({});
        return 1;
    }
    BootReason reason = Reason(BootReason::Kind::BadSum);
    reason.got = answer.back();
    reason.want = want;
    Record(reason);
    return 0;
}

void BootExchange::LogErrorCode(uint8_t code) {
    if (!log_.debugShown()) return;
    log_.AddLog(QStringLiteral("エラーコード: ") +
                    QString::number(code, 16).toUpper().rightJustified(2, u'0'),
                0);
}
