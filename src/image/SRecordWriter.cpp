#include "image/SRecordWriter.h"

#include <vector>

#include "image/ByteUnits.h"
#include "image/RecordChecksum.h"
#include "image/SRecordFormat.h"

namespace {

constexpr size_t kHeaderAddressBytes = 2;
constexpr size_t kDataAddressBytes = 4;  // S3 and S7

void AppendAddress(std::vector<uint8_t>& bytes, uint32_t address, size_t addressBytes) {
    for (size_t i = addressBytes; i-- > 0;)
        bytes.push_back(static_cast<uint8_t>(address >> (i * kBitsPerByte)));
}

// "S<type>", then count, address, data and checksum as hex digits.
void AppendSRecord(QByteArray& out, char type, uint32_t address, size_t addressBytes,
                   std::span<const uint8_t> data) {
    std::vector<uint8_t> bytes;
    bytes.reserve(1 + addressBytes + data.size() + srecord::kChecksumBytes);
    bytes.push_back(static_cast<uint8_t>(addressBytes + data.size() + srecord::kChecksumBytes));
    AppendAddress(bytes, address, addressBytes);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(SRecordChecksum(bytes));
    out += 'S';
    out += type;
    out += QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()))
               .toHex()
               .toUpper();
    out += kRecordLineEnd;
}

}  // namespace

QByteArray SRecordWriter::Write(std::span<const uint8_t> data, uint32_t startAddress,
                                const QByteArray& header) {
    QByteArray out;
    const QByteArray text = header.left(static_cast<qsizetype>(kMaxHeaderBytes));
    AppendSRecord(out, '0', 0, kHeaderAddressBytes,
                  std::span(reinterpret_cast<const uint8_t*>(text.constData()),
                            static_cast<size_t>(text.size())));
    for (size_t offset = 0; offset < data.size(); offset += kDataBytesPerRecord) {
        const std::span<const uint8_t> record =
            data.subspan(offset, std::min(kDataBytesPerRecord, data.size() - offset));
        AppendSRecord(out, '3', startAddress + static_cast<uint32_t>(offset), kDataAddressBytes,
                      record);
    }
    AppendSRecord(out, '7', startAddress, kDataAddressBytes, {});
    return out;
}
