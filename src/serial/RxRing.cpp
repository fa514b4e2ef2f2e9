#include "serial/RxRing.h"

#include <algorithm>
#include <cstring>

uint8_t RxRing::ReadRxByte() {
    const uint8_t byte = RxBuf[RxRdPos];
    RxRdPos = (RxRdPos + 1) & (kSize - 1);
    return byte;
}

size_t RxRing::Append(const uint8_t* data, size_t count) {
    const size_t stored = std::min<size_t>(count, freeRoom());
    dropped_ += count - stored;
    const size_t first = std::min<size_t>(stored, kSize - RxWrPos);
    std::memcpy(RxBuf.data() + RxWrPos, data, first);
    std::memcpy(RxBuf.data(), data + first, stored - first);
    RxWrPos = static_cast<uint32_t>((RxWrPos + stored) & (kSize - 1));
    return stored;
}
