#include "image/RecordChecksum.h"

namespace {

constexpr uint32_t kByteMask = 0xFF;

uint32_t ByteSum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (const uint8_t byte : bytes) sum += byte;
    return sum & kByteMask;
}

}  // namespace

uint8_t IntelHexChecksum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>((0x100u - ByteSum(bytes)) & kByteMask);
}

uint8_t SRecordChecksum(std::span<const uint8_t> bytes) {
    return static_cast<uint8_t>(~ByteSum(bytes) & kByteMask);
}

bool IntelHexChecksumAgrees(std::span<const uint8_t> record) {
    return !record.empty() && IntelHexChecksum(record.first(record.size() - 1)) == record.back();
}

bool SRecordChecksumAgrees(std::span<const uint8_t> record) {
    return !record.empty() && SRecordChecksum(record.first(record.size() - 1)) == record.back();
}
