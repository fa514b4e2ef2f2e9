/*
 * Reads a stretch of flash in requests of at most kChunkSize bytes and gathers the answers in the
 * caller's vector. BootFlashCommands makes the exchange, its answer lies in the exchange layer's
 * BootRespBuf, and the data is copied out before the next request.
 */
#include "bootproto/BootMemoryRead.h"

#include <algorithm>

BootMemoryRead::BootMemoryRead(BootExchange& exchange, BootFlashCommands& flash)
    : exchange_(exchange), flash_(flash) {}

bool BootMemoryRead::Read(uint8_t area, uint32_t address, uint32_t length,
                          std::vector<uint8_t>& out, const Progress& progress) {
    failure_ = BootReason{};
    failedAddress_ = 0;
    out.clear();
    out.reserve(length);
    uint32_t done = 0;
    while (done < length) {
        const uint32_t at = address + done;
        // The last request takes what is left: a length of 2,500 goes out as 1,024, 1,024 and 452
        // bytes.
        const uint32_t asked = std::min(kChunkSize, length - done);
        int answerLength = 0;
        if (flash_.ReadMemory(area, at, answerLength, asked) == 0) {
            failure_ = exchange_.lastReason();
            failedAddress_ = at;
            return false;
        }
        // The head and SUM were checked by the wait; the SIZE must be the
        // length asked, or the bytes would land at the wrong addresses.
        const auto size = static_cast<uint32_t>(answerLength) - uint32_t{kReadAnswerFrame};
        if (static_cast<size_t>(answerLength) < kReadAnswerFrame || size != asked) {
            failure_.kind = BootReason::Kind::WrongSize;
            failure_.command = BootCode::kReadMemory;
            // An answer shorter than the frame makes the unsigned size wrap to a huge number, so 0
            // is reported for it.
            failure_.got = static_cast<size_t>(answerLength) < kReadAnswerFrame ? 0 : size;
            failure_.want = asked;
            exchange_.Record(failure_);
            failedAddress_ = at;
            return false;
        }
        const auto data = exchange_.BootRespBuf.begin() + kReadAnswerHead;
        out.insert(out.end(), data, data + asked);
        done += asked;
        if (progress) progress(done, length);
    }
    return true;
}
