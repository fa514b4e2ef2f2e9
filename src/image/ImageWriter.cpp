#include "image/ImageWriter.h"

#include "image/ByteUnits.h"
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

QByteArray FirmwareFileHeader(const QString& model, const QString& romVersion) {
    QString header = model.trimmed().isEmpty() ? QStringLiteral("NVQ-HX08") : model.trimmed();
    if (!romVersion.isEmpty()) header += QLatin1Char(' ') + romVersion;
    QByteArray text = header.toLatin1();
    for (char& c : text)
        if (c < kFirstPrintable || c > kLastPrintable) c = '?';
    return text;
}
