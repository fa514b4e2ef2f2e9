#include "image/IntelHexWriter.h"

#include <algorithm>
#include <vector>

#include "image/ByteUnits.h"
#include "image/RecordChecksum.h"

namespace {

constexpr char kLineEnd[] = "\r\n";
constexpr uint8_t kTypeData = 0x00;
constexpr uint8_t kTypeEnd = 0x01;
constexpr uint8_t kTypeLinearAddress = 0x04;
constexpr int kLinearShift = 16;
constexpr uint64_t kLinearPage = uint64_t{1} << kLinearShift;

// ":", then count, offset, type, data and checksum as hex digits.
void AppendRecord(QByteArray& out, uint16_t offset, uint8_t type, std::span<const uint8_t> data) {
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
    out += kLineEnd;
}

}  // namespace

QByteArray IntelHexWriter::Write(std::span<const uint8_t> data, uint32_t startAddress) {
    QByteArray out;
    bool first = true;
    uint32_t page = 0;
    size_t offset = 0;
    while (offset < data.size()) {
        const uint64_t address = uint64_t{startAddress} + offset;
        const auto upper = static_cast<uint32_t>(address >> kLinearShift);
        if (first || upper != page) {
            const uint8_t base[] = {static_cast<uint8_t>(upper >> kBitsPerByte),
                                    static_cast<uint8_t>(upper)};
            AppendRecord(out, 0, kTypeLinearAddress, base);
            page = upper;
            first = false;
        }
        const uint64_t toPageEnd = kLinearPage - (address % kLinearPage);
        const size_t count = static_cast<size_t>(
            std::min<uint64_t>({kDataBytesPerRecord, data.size() - offset, toPageEnd}));
        AppendRecord(out, static_cast<uint16_t>(address), kTypeData, data.subspan(offset, count));
        offset += count;
    }
    AppendRecord(out, 0, kTypeEnd, {});
    return out;
}
