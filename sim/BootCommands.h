#pragma once

#include <array>
#include <cstdint>

namespace nvqsim::boot {

// Command codes of the boot program (and of the user boot program's 0x9D and
// 0x9F), with the form of their frames.
enum Code : std::uint8_t {
    kDeviceSelect = 0x10,
    kClockModeSelect = 0x11,
    kSupportedDevices = 0x20,
    kClockModes = 0x21,
    kMultRatios = 0x22,
    kFrequencies = 0x23,
    kUserBootArea = 0x24,
    kUserArea = 0x25,
    kProgSize = 0x27,
    kDataAreaExists = 0x2A,
    kDataArea = 0x2B,
    kNewBitRate = 0x3F,
    kProgEraseTransition = 0x40,
    kSelectUserBootProg = 0x42,
    kSelectUserProg = 0x43,
    kSelectErase = 0x48,
    kSumUserBootArea = 0x4A,
    kSumUserArea = 0x4B,
    kBlankCheckUserBoot = 0x4C,
    kBlankCheckUser = 0x4D,
    kBootStatus = 0x4F,
    kProgram = 0x50,
    kEraseBlock = 0x58,
    kEraseBlockAt = 0x59,
    kIdCodeCheck = 0x60,
    kSumDataArea = 0x61,
    kReadLockBit = 0x71,
    kDisableLockBits = 0x75,
    kProgramLockBit = 0x77,
    kEnableLockBits = 0x7A,
    kExit = 0x9D,
    kCrc = 0x9F,
    kMemoryRead = 0xFF,
};

enum class Form {
    Single,   // CMD
    Sized,    // CMD SIZE DATA[SIZE] SUM
    Program,  // 0x50 ADDRESS(4) DATA(256) SUM, or 0x50 FF FF FF FF SUM
};

struct CommandInfo {
    std::uint8_t code;
    Form form;
    int size;  // the SIZE the command carries; -1 for other forms
};

inline constexpr std::array<CommandInfo, 10> kFramedCommands{{
    {kDeviceSelect, Form::Sized, 4},
    {kClockModeSelect, Form::Sized, 1},
    {kNewBitRate, Form::Sized, 7},
    {kProgram, Form::Program, -1},
    {kEraseBlock, Form::Sized, 1},
    {kEraseBlockAt, Form::Sized, 4},
    {kIdCodeCheck, Form::Sized, 16},
    {kReadLockBit, Form::Sized, 4},
    {kProgramLockBit, Form::Sized, 4},
    {kMemoryRead, Form::Sized, 9},
}};

// Every other code is a one-byte command.
inline const CommandInfo* findFramedCommand(std::uint8_t code) {
    for (const CommandInfo& c : kFramedCommands)
        if (c.code == code) return &c;
    return nullptr;
}

// Bytes of the bit-rate matching and of the confirmation at a new bit rate.
inline constexpr std::uint8_t kMatchByte = 0x00;
inline constexpr std::uint8_t kMatchConfirm = 0x55;
inline constexpr std::uint8_t kMatchOk = 0xE6;
inline constexpr std::uint8_t kMatchNg = 0xFF;
inline constexpr std::uint8_t kAck = 0x06;

inline constexpr std::uint8_t kAnswerOffset = 0x10;  // data answer = inquiry code + 0x10
inline constexpr std::uint8_t kErrorOffset = 0x80;   // error answer = command code + 0x80
inline constexpr std::uint8_t kMemoryReadAnswer = 0x52;
// The memory-read answer: 0x52, SIZE (4 bytes, the length read), the data,
// SUM; SIZE + 6 bytes in all.
inline constexpr std::size_t kMemoryReadDataOffset = 5;
// The boot program's own code of the memory read is 0x52; its error answer
// follows that code, not the 0xFF of the request.
inline constexpr std::uint8_t kMemoryReadError = 0xD2;
inline constexpr std::uint8_t kIdProtected = 0x16;
inline constexpr std::uint32_t kEndAddress = 0xFFFFFFFFu;
inline constexpr std::uint8_t kEndBlock = 0xFF;
inline constexpr std::uint8_t kUserAreaSelector = 0x01;  // area byte of lock bits and memory read
inline constexpr std::uint8_t kUserBootAreaSelector = 0x00;
inline constexpr std::uint8_t kDataAreaPresent = 0x21;
inline constexpr std::uint8_t kUnlocked = 0x40;  // lock-bit status: bit 6 set = unlocked
inline constexpr std::uint8_t kLocked = 0x00;
inline constexpr std::size_t kProgramUnit = 256;

// Error codes that follow the first byte of an error answer (and that the
// status inquiry reports).
enum Error : std::uint8_t {
    kNoError = 0x00,
    kSumError = 0x11,
    kDeviceCodeError = 0x21,
    kClockModeError = 0x22,
    kBitRateError = 0x24,
    kInputFrequencyError = 0x25,
    kRatioError = 0x26,
    kOperatingFrequencyError = 0x27,
    kBlockNumberError = 0x29,
    kAddressError = 0x2A,
    kDataLengthError = 0x2B,
    kEraseError = 0x51,
    kNotErasedError = 0x52,
    kProgramError = 0x53,
    kSelectionError = 0x54,
    kIdCodeMismatch = 0x61,
    kCommandError = 0x80,
    kMatchConfirmError = 0xFF,
};

// Boot program status, as the status inquiry reports it.
enum Status : std::uint8_t {
    kAwaitDevice = 0x11,
    kAwaitClockMode = 0x12,
    kAwaitBitRate = 0x13,
    kAwaitProgEraseTransition = 0x1F,
    kErasing = 0x31,
    kAwaitProgEraseCommand = 0x3F,
    kAwaitProgramData = 0x4F,
    kAwaitEraseBlock = 0x5F,
};

}  // namespace nvqsim::boot
