#include "image/ImageWriter.h"

#include "image/IntelHexWriter.h"
#include "image/SRecordWriter.h"

QByteArray WriteFirmwareFile(ImageFormat format, std::span<const uint8_t> data,
                             uint32_t startAddress, const QByteArray& header) {
    switch (format) {
        case ImageFormat::SRecords:
            return SRecordWriter::Write(data, startAddress, header);
        case ImageFormat::IntelHex:
            break;
    }
    return IntelHexWriter::Write(data, startAddress);
}
