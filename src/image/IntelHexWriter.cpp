#include "image/IntelHexWriter.h"

#include <algorithm>
#include <vector>

#include "image/ByteUnits.h"
#include "image/IntelHexFormat.h"
#include "image/RecordChecksum.h"

namespace {

constexpr uint64_t kLinearPage = uint64_t{1} << intel_hex::kLinearShift;

// ":", then count, offset, type, data and checksum as hex digits.
void AppendHexRecord(QByteArray& out, uint16_t offset, uint8_t type,
                     std::span<const uint8_t> data) {
    std::vector<uint8_t> bytes;
    bytes.reserve(data.size() + 5);
    bytes.push_back(static_cast<uint8_t>(data.size()));
    bytes.push_back(static_cast<uint8_t>(offset >> kBitsPerByte));
    bytes.push_back(static_cast<uint8_t>(offset));
    bytes.push_back(type);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(IntelHexChecksum(bytes));
    out += ':';
    out += QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()))
               .toHex()
               .toUpper();
    out += kRecordLineEnd;
}

}  // namespace

QByteArray IntelHexWriter::Write(std::span<const uint8_t> data, uint32_t startAddress) {
    QByteArray out;
    bool first = true;
    uint32_t page = 0;
    size_t offset = 0;
    while (offset < data.size()) {
        const uint64_t address = uint64_t{startAddress} + offset;
        const auto upper = static_cast<uint32_t>(address >> intel_hex::kLinearShift);
        if (first || upper != page) {
            const uint8_t base[] = {static_cast<uint8_t>(upper >> kBitsPerByte),
                                    static_cast<uint8_t>(upper)};
            AppendHexRecord(out, 0, intel_hex::kTypeLinearAddress, base);
            page = upper;
            first = false;
        }
        const uint64_t toPageEnd = kLinearPage - (address % kLinearPage);
        const size_t count = static_cast<size_t>(
            std::min<uint64_t>({kDataBytesPerRecord, data.size() - offset, toPageEnd}));
        AppendHexRecord(out, static_cast<uint16_t>(address), intel_hex::kTypeData,
                        data.subspan(offset, count));
        offset += count;
    }
    AppendHexRecord(out, 0, intel_hex::kTypeEnd, {});
    return out;
}
