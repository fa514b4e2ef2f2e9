#include "image/ImageFileCheck.h"

#include "image/FirmwareVersionText.h"
#include "image/HexRecords.h"
#include "image/ImageCrc.h"
#include "image/ImageFileError.h"
#include "image/ImageFileReader.h"
#include "image/MotRecords.h"
#include "image/ParseOutcome.h"
#include "image/RecordCheck.h"
#include "image/RecordPlacer.h"
#include "image/TextLines.h"

namespace {

const QString kHexExtension = QStringLiteral(".HEX");
const QString kMotExtension = QStringLiteral(".MOT");

CheckedImage Refused(const QString& path, ImageRefusal refusal, const QString& reason,
                     size_t line = 0) {
    CheckedImage checked;
    checked.report.path = path;
    checked.report.refusal = refusal;
    checked.report.reason = reason;
    checked.report.line = line;
    return checked;
}

CheckedImage RefusedFile(const ImageFileError& error) {
    switch (error.kind()) {
        case ImageFileError::Kind::Directory:
            return Refused(error.path(), ImageRefusal::NotRegularFile,
                           QStringLiteral("not a regular file (a directory)"));
        case ImageFileError::Kind::NotRegularFile:
            return Refused(error.path(), ImageRefusal::NotRegularFile,
                           QStringLiteral("not a regular file (a FIFO, socket or device)"));
        default:
            return Refused(error.path(), ImageRefusal::Unreadable,
                           QStringLiteral("unreadable: ") + error.reason());
    }
}

QString RangeText(uint32_t first, uint32_t last) {
    return AddressText(first) + QStringLiteral("..") + AddressText(last);
}

// The refusal of a record pass that failed.
void RefuseRecords(LoadReport& report, const ParseOutcome& outcome, ImageFormat format,
                   const CpuInfo& cpu) {
    report.line = outcome.faultLine;
    switch (outcome.fault) {
        case RecordFault::BadChecksum:
            report.refusal = ImageRefusal::BadChecksum;
            report.reason = QStringLiteral("bad checksum");
            return;
        case RecordFault::OutOfRange:
            report.refusal = ImageRefusal::OutsideRom;
            report.reason = QStringLiteral("outside the ROM: address %1 is not in %2")
                                .arg(AddressText(outcome.faultAddress),
                                     RangeText(cpu.UserAreaStart, cpu.UserAreaEnd));
            return;
        case RecordFault::BadRecord:
        case RecordFault::None:
            break;
    }
    report.refusal = ImageRefusal::BadRecord;
    report.reason = format == ImageFormat::IntelHex
                        ? QStringLiteral("bad record (not a well-formed Intel HEX record)")
                        : QStringLiteral("bad record (not a well-formed S-record)");
}

}  // namespace

std::optional<ImageFormat> ImageFormatOf(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return std::nullopt;
    const QString extension = name.mid(dot).toUpper();
    if (extension == kHexExtension) return ImageFormat::IntelHex;
    if (extension == kMotExtension) return ImageFormat::SRecords;
    return std::nullopt;
}

CheckedImage CheckImageFileLoad(const QString& path, const RomImage& current, const CpuInfo& cpu) {
    try {
        CheckImageFile(path);
        const std::optional<ImageFormat> format = ImageFormatOf(path);
        if (!format) {
            return Refused(path, ImageRefusal::Extension,
                           QStringLiteral("the extension is neither .HEX nor .MOT"));
        }
        const TextLines text(ReadImageFile(path));
        return CheckImageLines(*format, text.lines(), path, current, cpu);
    } catch (const ImageFileError& error) {
        return RefusedFile(error);
    }
}

CheckedImage CheckImageLines(ImageFormat format, std::span<const std::string_view> lines,
                             const QString& path, const RomImage& current, const CpuInfo& cpu) {
    CheckedImage checked;
    LoadReport& report = checked.report;
    report.path = path;
    checked.image = current;
    if (format == ImageFormat::SRecords) checked.image.Fill(RomImage::kBlank);

    RecordCheck check(cpu);
    RecordPlacer placer(checked.image, cpu, &check);
    const ParseOutcome outcome = format == ImageFormat::IntelHex ? ReadHexRecords(lines, placer)
                                                                 : ReadMotRecords(lines, placer);
    report.warnings = check.warnings();
    report.warningsLeftOut = check.warningsLeftOut();
    report.writtenBytes = check.writtenBytes();
    checked.placedBytes = outcome.bytes;

    if (!outcome.ok) {
        RefuseRecords(report, outcome, format, cpu);
    } else if (report.writtenBytes == 0) {
        report.refusal = ImageRefusal::NoData;
        report.reason = QStringLiteral("places no byte in %1, the range the update writes")
                            .arg(RangeText(cpu.UserAreaStart, cpu.CrcAreaEnd));
    } else {
        report.accepted = true;
        checked.image.Seek(0);
        checked.image.RomDataReady = 1;
        report.crc = CalcImageCrc(checked.image, cpu);
        report.version = FindFirmwareVersion(checked.image, cpu);
    }
    return checked;
}
