#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/OptionData.h"

// The RX boot program's command set: one row per code the tool sends, with
// the caption of the command menu that runs it by hand, the layout of the
// request, the answer awaited and its time-out. Frame builders and answer
// checkers read this table; no routine carries a code or a time-out of its own.

// What follows the code in a request.
enum class BootRequest : uint8_t {
    kCodeOnly,  // CMD
    kWithSize,  // CMD, SIZE, DATA[SIZE], SUM
    kProgram,   // 0x50, ADDRESS (4), DATA (256) or nothing for the end frame, SUM
};

// What the boot program sends back.
enum class BootAnswer : uint8_t {
    kByte,        // one byte (ACK or a command-specific value), or code + 0x80 and an error code
    kData,        // RESP, SIZE, DATA[SIZE], SUM
    kMemoryRead,  // 0x52, SIZE (4), DATA[SIZE], SUM
    kLockStatus,  // one status byte, or 0xF1 and an error code
    kCrc,         // 0x9F, CRC high, CRC low; no SUM
};

struct BootCommand {
    uint8_t code;
    std::string_view caption;     // menu caption (UTF-8); empty when the menu has none
    std::string_view altCaption;  // a second menu item that sends the same code
    BootRequest request;
    uint8_t size;  // the SIZE byte of a kWithSize request
    BootAnswer answer;
    uint8_t awaited;       // the byte or RESP awaited
    uint8_t awaitedRX231;  // the same for fCPUType 5 (the RX231 boot program)
    std::chrono::milliseconds timeout;
};

// Every answer is awaited this long, except the memory read.
inline constexpr std::chrono::milliseconds kBootAnswerTimeout{1000};
// The memory read sends up to 1,274 data bytes back.
inline constexpr std::chrono::milliseconds kReadMemoryTimeout{3000};

inline constexpr uint8_t kBootAck = 0x06;
// The first byte of an error answer is the command code plus this.
inline constexpr uint8_t kBootErrorFlag = 0x80;
// The RESP of a data answer is the inquiry code plus this.
inline constexpr uint8_t kBootRespOffset = 0x10;
// The programming/erasure state transition answers this when the target
// asks for the ID code check.
inline constexpr uint8_t kIdCheckRequested = 0x16;
// The lock-bit status read answers this, then an error code, on failure.
inline constexpr uint8_t kLockStatusError = 0xF1;
// The address of the frame that ends the programming, and of the erasure
// that ends an erase by address (the user area's end).
inline constexpr uint32_t kEndAddress = 0xFFFFFFFFu;
// The block number that ends an erase by block number.
inline constexpr uint8_t kEndBlock = 0xFF;
// The byte after SIZE in the lock-bit frames; only the three low-order
// address bytes follow it.
inline constexpr uint8_t kLockBitArea = 0x01;
// The new-bit-rate frame always carries two multiplication ratios.
inline constexpr uint8_t kRatioCount = 0x02;

// Bytes of the program unit of the 256-byte programming command.
inline constexpr size_t kProgramUnitSize = 256;
// The longest frame the host sends: 0x50, address, 256 data bytes, SUM.
inline constexpr size_t kMaxBootFrame = 1 + 4 + kProgramUnitSize + 1;
// A data answer: RESP, SIZE, DATA[SIZE], SUM.
inline constexpr size_t kDataAnswerHead = 2;
inline constexpr size_t kDataAnswerFrame = 3;  // RESP + SIZE + SUM
inline constexpr size_t kMaxDataAnswer = 255 + kDataAnswerFrame;
// A memory-read answer: 0x52, SIZE (4), DATA[SIZE], SUM.
inline constexpr size_t kReadAnswerHead = 5;
inline constexpr size_t kReadAnswerFrame = 6;
// The CRC answer of the boot program: 0x9F, CRC high, CRC low.
inline constexpr size_t kCrcAnswerLength = 3;

namespace BootCode {
inline constexpr uint8_t kMatchZero = 0x00;
inline constexpr uint8_t kMatchConfirm = 0x55;
inline constexpr uint8_t kInquireDevices = 0x20;
inline constexpr uint8_t kSelectDevice = 0x10;
inline constexpr uint8_t kInquireClockModes = 0x21;
inline constexpr uint8_t kSelectClockMode = 0x11;
inline constexpr uint8_t kInquireMultRatios = 0x22;
inline constexpr uint8_t kInquireFrequencies = 0x23;
inline constexpr uint8_t kInquireUserBootArea = 0x24;
inline constexpr uint8_t kInquireUserArea = 0x25;
inline constexpr uint8_t kInquireProgSize = 0x27;
inline constexpr uint8_t kInquireDataAreaExists = 0x2A;
inline constexpr uint8_t kInquireDataArea = 0x2B;
inline constexpr uint8_t kSelectNewBitRate = 0x3F;
inline constexpr uint8_t kConfirmNewBitRate = 0x06;
inline constexpr uint8_t kEnterProgEraseState = 0x40;
inline constexpr uint8_t kInquireBootStatus = 0x4F;
inline constexpr uint8_t kCheckIdCode = 0x60;
inline constexpr uint8_t kSelectUserBootProg = 0x42;
inline constexpr uint8_t kSelectUserProg = 0x43;
inline constexpr uint8_t kProgram256 = 0x50;
inline constexpr uint8_t kSelectErase = 0x48;
inline constexpr uint8_t kEraseBlock = 0x58;
inline constexpr uint8_t kEraseBlockAt = 0x59;
inline constexpr uint8_t kReadMemory = 0xFF;
inline constexpr uint8_t kSumUserBootArea = 0x4A;
inline constexpr uint8_t kSumUserArea = 0x4B;
inline constexpr uint8_t kSumDataArea = 0x61;
inline constexpr uint8_t kBlankCheckUserBoot = 0x4C;
inline constexpr uint8_t kBlankCheckUser = 0x4D;
inline constexpr uint8_t kReadLockBit = 0x71;
inline constexpr uint8_t kProgramLockBit = 0x77;
inline constexpr uint8_t kEnableLockBits = 0x7A;
inline constexpr uint8_t kDisableLockBits = 0x75;
inline constexpr uint8_t kBootExit = 0x9D;
inline constexpr uint8_t kCheckRomCrc = 0x9F;
}  // namespace BootCode

namespace BootTableRows {
using enum BootRequest;
using enum BootAnswer;
using namespace BootCode;
constexpr auto T = kBootAnswerTimeout;

// clang-format off
inline constexpr std::array kBootCommands = {
    // code                     caption                                   second caption       request     size answer       awaited RX231 time-out
    BootCommand{kMatchZero,     "ビットレート合わせ込み",                 "",                  kCodeOnly,  0,   kByte,       0x00,   0x00, T},
    BootCommand{kMatchConfirm,  "ビットレート合わせ込み",                 "",                  kCodeOnly,  0,   kByte,       0xE6,   0xE6, T},
    BootCommand{kInquireDevices, "サポートデバイス",                      "",                  kCodeOnly,  0,   kData,       0x30,   0x30, T},
    // The RX231 boot program acknowledges the device selection with 0x46.
    BootCommand{kSelectDevice,  "デバイス選択",                           "",                  kWithSize,  4,   kByte,       kBootAck, 0x46, T},
    BootCommand{kInquireClockModes, "クロックモード問い合わせ",           "",                  kCodeOnly,  0,   kData,       0x31,   0x31, T},
    BootCommand{kSelectClockMode, "クロックモード選択",                   "",                  kWithSize,  1,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kInquireMultRatios, "逓倍比問い合わせ",                   "",                  kCodeOnly,  0,   kData,       0x32,   0x32, T},
    BootCommand{kInquireFrequencies, "動作周波数問い合わせ",              "",                  kCodeOnly,  0,   kData,       0x33,   0x33, T},
    BootCommand{kInquireUserBootArea, "ブートモード領域情報問い合わせ",   "",                  kCodeOnly,  0,   kData,       0x34,   0x34, T},
    BootCommand{kInquireUserArea, "ユーザ領域情報問い合わせ",             "消去ブロック情報問い合わせ", kCodeOnly, 0, kData,   0x35,   0x35, T},
    BootCommand{kInquireProgSize, "書き込みサイズ問い合わせ",             "",                  kCodeOnly,  0,   kData,       0x37,   0x37, T},
    BootCommand{kInquireDataAreaExists, "データ領域有無問い合わせ",       "",                  kCodeOnly,  0,   kData,       0x3A,   0x3A, T},
    BootCommand{kInquireDataArea, "データ領域情報問い合わせ",             "",                  kCodeOnly,  0,   kData,       0x3B,   0x3B, T},
    BootCommand{kSelectNewBitRate, "新ビットレート選択",                  "",                  kWithSize,  7,   kByte,       kBootAck, kBootAck, T},
    // Sent at the new speed once the port has been switched over.
    BootCommand{kConfirmNewBitRate, "",                                   "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    // Answers 0x26 (0x06 on the RX231) or kIdCheckRequested.
    BootCommand{kEnterProgEraseState, "書き込み消去ステータス遷移",       "",                  kCodeOnly,  0,   kByte,       0x26,   kBootAck, T},
    BootCommand{kInquireBootStatus, "ブートプログラムステータス問い合わせ", "",               kCodeOnly,  0,   kData,       0x5F,   0x5F, T},
    BootCommand{kCheckIdCode,   "ID コードチェック",                      "ＩＤチェック",      kWithSize,  16,  kByte,       0x26,   kBootAck, T},
    BootCommand{kSelectUserBootProg, "ユーザブート領域書き込み選択",      "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kSelectUserProg, "ユーザ領域書き込み選択",                "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kProgram256,    "256バイト書き込み",                      "",                  kProgram,   0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kSelectErase,   "消去選択",                               "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kEraseBlock,    "ブロック消去",                           "",                  kWithSize,  1,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kEraseBlockAt,  "",                                       "",                  kWithSize,  4,   kByte,       kBootAck, kBootAck, T},
    // The answer starts with 0x52, not with the request's 0xFF.
    BootCommand{kReadMemory,    "メモリリード",                           "",                  kWithSize,  9,   kMemoryRead, 0x52,   0x52, kReadMemoryTimeout},
    BootCommand{kSumUserBootArea, "ユーザブート領域サムチェック",         "",                  kCodeOnly,  0,   kData,       0x5A,   0x5A, T},
    BootCommand{kSumUserArea,   "ユーザ領域サムチェック",                 "",                  kCodeOnly,  0,   kData,       0x5B,   0x5B, T},
    BootCommand{kSumDataArea,   "データ領域チェックサム",                 "",                  kCodeOnly,  0,   kData,       0x71,   0x71, T},
    BootCommand{kBlankCheckUserBoot, "ユーザブート領域ブランクチェック",  "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kBlankCheckUser, "ユーザ領域ブランクチェック",            "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kReadLockBit,   "リードロックビットステータス",           "",                  kWithSize,  4,   kLockStatus, 0x00,   0x00, T},
    BootCommand{kProgramLockBit, "ロックビットプログラム",                "",                  kWithSize,  4,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kEnableLockBits, "ロックビット有効",                      "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kDisableLockBits, "ロックビット無効",                     "",                  kCodeOnly,  0,   kByte,       kBootAck, kBootAck, T},
    BootCommand{kBootExit,      "",                                       "",                  kCodeOnly,  0,   kByte,       0x9D,   0x9D, T},
    BootCommand{kCheckRomCrc,   "",                                       "",                  kCodeOnly,  0,   kCrc,        0x9F,   0x9F, T},
};
// clang-format on
}  // namespace BootTableRows

using BootTableRows::kBootCommands;

// The row of a code. Codes are unique in the table apart from 0x06, which is
// only ever sent as the new-bit-rate confirmation.
consteval const BootCommand& BootCommandOf(uint8_t code) {
    for (const BootCommand& row : kBootCommands) {
        if (row.code == code) return row;
    }
    throw "no such boot command";  // not a constant expression: a compile error
}

// The byte or RESP the command awaits on the configured microcontroller.
constexpr uint8_t AwaitedAnswer(const BootCommand& command, int32_t cpuType) {
    return cpuType == kCpuRX231 ? command.awaitedRX231 : command.awaited;
}
