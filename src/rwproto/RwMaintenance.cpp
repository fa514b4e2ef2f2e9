#include "rwproto/RwMaintenance.h"

#include <algorithm>
#include <span>

namespace {

// The power values answer: STX, 0x00, status, LEN, echo, 0x00, then the
// power and the reference power, each low byte first, at answer positions
// 6/7 and 8/9. PassThroughCmd hands out the answer from position 3 on.
constexpr size_t kPassThroughOffset = 3;
constexpr size_t kPowerPos = 6 - kPassThroughOffset;
constexpr size_t kRefPowerPos = 8 - kPassThroughOffset;

uint32_t WordAt(std::span<const uint8_t> bytes, size_t pos) {
    return uint32_t{bytes[pos]} + 256u * bytes[pos + 1];
}

}  // namespace

RwMaintenance::RwMaintenance(RwCommands& commands, Log& log) : commands_(commands), log_(log) {}

int RwMaintenance::SetPowerRef() {
    const RwCommandRow& command = RwCommand(RwCommandId::PowerValues);
    if (commands_.TxOnOffCmd(1) == 0) return 0;
    std::array<uint8_t, kPowerValuesAwaited - kPassThroughOffset> answer{};
    uint32_t expected = command.awaited;
    const uint8_t request[] = {command.code, 0x00};
    if (commands_.PassThroughCmd(command.letter, request, answer, expected) == 0) return 0;

    const uint32_t power = WordAt(answer, kPowerPos);
    log_.AddLog(QStringLiteral("POWER       : ") + QString::number(power), 0);
    uint32_t ref = WordAt(answer, kRefPowerPos);
    log_.AddLog(QStringLiteral("REF POWER   : ") + QString::number(ref), 0);
    if (ref < kRefPowerMin || ref > kRefPowerMax) ref = kRefPowerDefault;

    const uint8_t word[] = {static_cast<uint8_t>(ref & 0xFF), static_cast<uint8_t>(ref >> 8)};
    return commands_.WriteEepromBlock(kAllDataBlock, kRefPowerWord, 1, word);
}

int RwMaintenance::ReadImage(uint8_t block, EepromImage& image) {
    return commands_.ReadEepromBlock(block, kEepromFirstWord, kEepromWords, image);
}

int RwMaintenance::SetFactoryInit(bool scanMode) {
    EepromImage factoryBefore{};  // A: becomes the factory data written back
    EepromImage allBefore{};      // B: becomes all data written back
    EepromImage factoryAfter{};   // C
    if (ReadImage(kFactoryDataBlock, factoryBefore) == 0) return 0;
    if (ReadImage(kAllDataBlock, allBefore) == 0) return 0;
    if (commands_.EepromInitCmd(scanMode) == 0) return 0;
    if (ReadImage(kFactoryDataBlock, factoryAfter) == 0) return 0;

    for (const auto& range : kFactoryTakenBytes) {
        const auto from = factoryAfter.begin() + static_cast<std::ptrdiff_t>(range.first);
        const auto to = from + static_cast<std::ptrdiff_t>(range.count);
        const auto at = static_cast<std::ptrdiff_t>(range.first);
        std::copy(from, to, factoryBefore.begin() + at);
        std::copy(from, to, allBefore.begin() + at);
    }

    // A write of block 255 lands in the factory data; the four parts make
    // up all data.
    if (commands_.WriteEepromBlock(kAllDataBlock, kEepromFirstWord, kEepromWords, factoryBefore) ==
        0) {
        return 0;
    }
    for (const auto& part : kEepromParts) {
        const auto bytes =
            std::span<const uint8_t>(allBefore).subspan(part.firstByte, size_t{part.words} * 2);
        if (commands_.WriteEepromBlock(part.block, kEepromFirstWord, part.words, bytes) == 0)
            return 0;
    }

    EepromImage readBack{};
    if (ReadImage(kFactoryDataBlock, readBack) == 0 || readBack != factoryBefore) return 0;
    if (ReadImage(kAllDataBlock, readBack) == 0 || readBack != allBefore) return 0;
    return 1;
}
