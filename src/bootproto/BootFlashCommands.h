#pragma once

#include <cstdint>
#include <span>

#include "bootproto/BootExchange.h"

// The commands that change and examine the flash once the boot program waits
// for programming and erase commands: area selection, 256-byte programming,
// erasure, memory read, checksums, blank checks and lock bits. They write no
// log line of their own beyond the exchange layer's error codes.
class BootFlashCommands {
  public:
    using ProgramUnit = std::span<const uint8_t, kProgramUnitSize>;

    explicit BootFlashCommands(BootExchange& exchange);

    int SelectUserBootProg();
    int SelectUserProg();
    // 262 bytes for any address but kEndAddress, which sends only the six
    // bytes that end the programming (the data are then not looked at).
    int Program256(uint32_t address, ProgramUnit data);
    int Program256(uint32_t address);
    int SelectErase();
    int EraseBlock(uint8_t block);
    int EraseBlockAt(uint32_t address);
    // The answer lands in the exchange's BootRespBuf, data from index 5. A
    // length whose answer would not fit BootRespBuf (more than 1,274 bytes)
    // gives 0.
    int ReadMemory(uint8_t area, uint32_t address, int& outLen, uint32_t length);
    int SumUserBootArea(int& outLen, std::span<uint8_t> buffer);
    int SumUserArea(int& outLen, std::span<uint8_t> buffer);
    int SumDataArea(int& outLen, std::span<uint8_t> buffer);
    // 1 when the area is blank; a programmed area is answered with an error.
    int BlankCheckUserBoot();
    int BlankCheckUser();
    int ReadLockBit(uint32_t address, uint8_t& status);
    int ProgramLockBit(uint32_t address);
    int EnableLockBits();
    int DisableLockBits();

  private:
    int SendCommand(const BootCommand& command);
    int SendWithData(const BootCommand& command, std::span<const uint8_t> data);
    static std::array<uint8_t, 4> LockBitData(uint32_t address);

    BootExchange& exchange_;
};
