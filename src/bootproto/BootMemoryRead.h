#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "bootproto/BootExchange.h"
#include "bootproto/BootFlashCommands.h"
#include "bootproto/BootReason.h"

// Reading a stretch of the flash with the memory-read command (0xFF, area,
// address, length), in requests whose answers fit BootRespBuf. Each answer
// is taken only when whole and right: head 0x52, SIZE equal to the length
// asked, SUM. The first one that is not ends the read with its reason and
// the address of the request: no byte of a read is ever guessed.
class BootMemoryRead {
  public:
    // The boot program's areas: 0x00 the user boot area, 0x01 the user area.
    static constexpr uint8_t kUserArea = 0x01;
    // Bytes per request: four programming units, what BootRespBuf holds
    // (1,274 bytes at most) rounded down to whole units. Fewer round trips
    // than the command menu's 256; an answer of 1,030 bytes still takes
    // about 1.1 s at 9,600 bit/s, well inside its 3,000 ms.
    static constexpr uint32_t kChunkSize = 1024;
    static_assert(kChunkSize <= BootExchange::kMaxReadSize);

    // After every request answered: bytes read so far of the whole.
    using Progress = std::function<void(uint32_t done, uint32_t total)>;

    BootMemoryRead(BootExchange& exchange, BootFlashCommands& flash);

    // Reads length bytes from address of the area into out (resized to what
    // was read). True when every request was answered right; false with
    // failure() and failedAddress() set, out holding the bytes read before.
    bool Read(uint8_t area, uint32_t address, uint32_t length, std::vector<uint8_t>& out,
              const Progress& progress = {});

    const BootReason& failure() const { return failure_; }
    uint32_t failedAddress() const { return failedAddress_; }

  private:
    BootExchange& exchange_;
    BootFlashCommands& flash_;
    BootReason failure_;
    uint32_t failedAddress_ = 0;
};
