#pragma once

#include <cstdint>
#include <span>

// The R/W's own command protocol while its firmware runs. The host always
// speaks first: one frame out, one answer back, judged by counting bytes.

// Command letters: "O" reads a value, "N" sets a value or orders an action.
inline constexpr uint8_t kReadLetter = 0x4F;  // 'O'
inline constexpr uint8_t kSetLetter = 0x4E;   // 'N'

// Answer layout: STX, 0x00, status, (not examined), echo of the sub-command
// code and the data from position 4 on, then ETX, SUM, CR.
inline constexpr uint32_t kAnswerStatusPos = 2;
inline constexpr uint8_t kAnswerStatusOk = 0x30;  // '0': the command was carried out

// The R/W answers 17 bytes to the ROM version command within a second.
inline constexpr uint8_t kRomVersionCode = 0x90;
inline constexpr uint32_t kRomVersionAwaited = 17;
inline constexpr uint32_t kRomVersionTimeoutMs = 1000;

// The model name answer has the same shape as the ROM version's.
inline constexpr uint8_t kModelNameCode = 0x93;
inline constexpr uint32_t kModelNameAwaited = 17;
inline constexpr uint32_t kModelNameTimeoutMs = 1000;

// The program-mode order carries the access code; the R/W acknowledges with
// 6 bytes, and gets half a second more since it is about to restart.
inline constexpr uint8_t kProgModeCode = 0x9B;
inline constexpr uint32_t kProgModeAwaited = 6;
inline constexpr uint32_t kProgModeTimeoutMs = 1500;

inline constexpr uint8_t kTxOnOffCode = 0x9E;
inline constexpr uint32_t kTxOnOffAwaited = 9;
inline constexpr uint32_t kTxOnOffTimeoutMs = 1000;

// Read through PassThroughCmd by the reference power procedure.
inline constexpr uint8_t kPowerValuesCode = 0x84;
inline constexpr uint32_t kPowerValuesAwaited = 15;
inline constexpr uint32_t kPassThroughTimeoutMs = 1000;

inline constexpr uint8_t kEepromInitCode = 0x71;
inline constexpr uint8_t kEepromInitScanMode = 0x01;
inline constexpr uint32_t kEepromInitAwaited = 8;
inline constexpr uint32_t kEepromInitTimeoutMs = 1000;

// EEPROM read and write share the sub-command; the read answer carries two
// bytes per word on top of 10 bytes of frame and echoes.
inline constexpr uint8_t kEepromCode = 0x83;
inline constexpr uint32_t kEepromReadAwaited = 10;
inline constexpr uint32_t kEepromReadAwaitedPerWord = 2;
inline constexpr uint32_t kEepromWriteAwaited = 8;
inline constexpr uint32_t kEepromTimeoutMs = 1000;

// WaitRWAck, the acknowledgement wait of the maintenance commands.
inline constexpr uint32_t kRWAckTimeoutMs = 1000;

enum class RwCommandId : uint8_t {
    RomVersion,
    ModelName,
    ProgMode,
    TxOnOff,
    PowerValues,
    EepromInit,
    EepromRead,
    EepromWrite,
};

// What follows the sub-command code in the request.
enum class RwRequestLayout : uint8_t {
    Zero,                  // one 0x00 byte
    Nothing,               // the code alone
    AccessCode,            // the nine characters of ProgModeCode
    OnOff,                 // 1 = on, 0 = off
    OptionalScanMode,      // nothing, or 0x01 for scan mode
    BlockStartCount,       // block, start word, word count
    BlockStartCountWords,  // block, start word, word count, 2 x count data bytes
};

struct RwCommandRow {
    RwCommandId id;
    uint8_t letter;
    uint8_t code;
    RwRequestLayout request;
    const char* label;        // label line of the frame dump (UTF-8); EEPROM labels go by block
    int dumpForce;            // force of the frame dump's hex byte list line
    uint32_t awaited;         // answer bytes awaited
    uint32_t awaitedPerWord;  // added per EEPROM word asked for
    uint32_t timeoutMs;
};

inline constexpr RwCommandRow kRwCommands[] = {
    // The ROM version dump is the one frame dump the user sees without the
    // debug display.
    {RwCommandId::RomVersion, kReadLetter, kRomVersionCode, RwRequestLayout::Zero,
     "ＲＯＭのバージョン情報", 1, kRomVersionAwaited, 0, kRomVersionTimeoutMs},
    {RwCommandId::ModelName, kReadLetter, kModelNameCode, RwRequestLayout::Nothing,
     "機種名（ModelName）の取得", 0, kModelNameAwaited, 0, kModelNameTimeoutMs},
    {RwCommandId::ProgMode, kSetLetter, kProgModeCode, RwRequestLayout::AccessCode,
     "ST_PROG_MODE: ", 0, kProgModeAwaited, 0, kProgModeTimeoutMs},
    {RwCommandId::TxOnOff, kSetLetter, kTxOnOffCode, RwRequestLayout::OnOff, "TXON_OFF_CMD: ", 0,
     kTxOnOffAwaited, 0, kTxOnOffTimeoutMs},
    {RwCommandId::PowerValues, kReadLetter, kPowerValuesCode, RwRequestLayout::Zero,
     "PassThroughCmd: ", 0, kPowerValuesAwaited, 0, kPassThroughTimeoutMs},
    {RwCommandId::EepromInit, kSetLetter, kEepromInitCode, RwRequestLayout::OptionalScanMode,
     "EEPROM_INIT_CMD: ", 0, kEepromInitAwaited, 0, kEepromInitTimeoutMs},
    {RwCommandId::EepromRead, kReadLetter, kEepromCode, RwRequestLayout::BlockStartCount, nullptr,
     0, kEepromReadAwaited, kEepromReadAwaitedPerWord, kEepromTimeoutMs},
    {RwCommandId::EepromWrite, kSetLetter, kEepromCode, RwRequestLayout::BlockStartCountWords,
     nullptr, 0, kEepromWriteAwaited, 0, kEepromTimeoutMs},
};

constexpr const RwCommandRow& RwCommand(RwCommandId id) {
    for (const auto& command : kRwCommands) {
        if (command.id == id) return command;
    }
    return kRwCommands[0];  // unreachable: every id has its row
}

// Label lines of the EEPROM frame dumps, by block. A block without a row
// dumps its frame without a label line.
struct RwBlockLabel {
    uint8_t block;
    const char* label;
};

inline constexpr RwBlockLabel kEepromReadLabels[] = {
    {254, "Read Factory Init Data RX: "},
    {255, "Read All EEPROM RX: "},
};

inline constexpr RwBlockLabel kEepromWriteLabels[] = {
    {0, "EEPROM_RDWR_CMD TX: "},  {1, "EEPROM_RDWR_CMD2 TX: "}, {2, "EEPROM_RDWR_CMD3 TX: "},
    {3, "EEPROM_RDWR_CMD4 TX: "}, {255, "EEPROM_ALLDATA TX: "},
};

constexpr const char* BlockLabel(std::span<const RwBlockLabel> labels, uint8_t block) {
    for (const auto& row : labels) {
        if (row.block == block) return row.label;
    }
    return nullptr;
}

// The pass-through command takes its letter and data from the caller.
inline constexpr const char* kPassThroughLabel = "PassThroughCmd: ";
