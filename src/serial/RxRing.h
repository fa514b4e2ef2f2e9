#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The receive ring: 16,384 bytes, at most 16,383 unread. Bytes that arrive
// while it is full are dropped and counted; they never overwrite unread bytes.
class RxRing {
  public:
    static constexpr uint32_t kSize = 16384;
    static constexpr uint32_t kCapacity = kSize - 1;

    uint32_t RxCount() const { return (RxWrPos - RxRdPos) & (kSize - 1); }

    // The next unread byte; only when RxCount() >= 1.
    uint8_t ReadRxByte();

    // The unread byte at offset i (i < RxCount()) without consuming it.
    uint8_t Peek(uint32_t i) const { return RxBuf[(RxRdPos + i) & (kSize - 1)]; }

    void ClearRxBuffer() { RxWrPos = RxRdPos = 0; }

    // Appends up to the free room; returns how many bytes were stored.
    size_t Append(const uint8_t* data, size_t count);

    uint32_t freeRoom() const { return kCapacity - RxCount(); }
    uint64_t droppedBytes() const { return dropped_; }

  private:
    uint32_t RxWrPos = 0;
    uint32_t RxRdPos = 0;
    std::array<uint8_t, kSize> RxBuf{};
    uint64_t dropped_ = 0;
};
