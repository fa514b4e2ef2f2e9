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

CheckedImage RefusedImage(const QString& path, const RefusalReason& reason) {
    CheckedImage checked;
    checked.report = RefusedLoad(path, reason);
    return checked;
}

}  // namespace

LoadReport RefusedLoad(const QString& path, const RefusalReason& reason, size_t line) {
    LoadReport report;
    report.path = path;
    report.refusal = reason.refusal;
    report.reason = reason.english;
    report.japaneseReason = reason.japanese;
    report.line = line;
    return report;
}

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
        if (!format) return RefusedImage(path, ExtensionRefusal());
        const TextLines text(ReadImageFile(path));
        return CheckImageLines(*format, text.lines(), path, current, cpu);
    } catch (const ImageFileError& error) {
        return RefusedImage(error.path(), FileRefusal(error));
    }
}

CheckedImage CheckImageLines(ImageFormat format, std::span<const std::string_view> lines,
                             const QString& path, const RomImage& current, const CpuInfo& cpu) {
    CheckedImage checked;
    checked.image.InitImageBuffer(static_cast<uint32_t>(current.Size()));

    RecordCheck check(cpu);
    RecordPlacer placer(checked.image, cpu, &check);
    const ParseOutcome outcome = format == ImageFormat::IntelHex ? ReadHexRecords(lines, placer)
                                                                 : ReadMotRecords(lines, placer);
    checked.placedBytes = outcome.bytes;
    checked.outOfRange = outcome.outOfRange;

    LoadReport& report = checked.report;
    if (!outcome.ok) {
        report = RefusedLoad(path, RecordRefusal(outcome, format, cpu), outcome.faultLine);
    } else if (check.writtenBytes() == 0) {
        report = RefusedLoad(path, NoDataRefusal(cpu));
    } else {
        report.path = path;
        report.accepted = true;
        checked.image.Seek(0);
        checked.image.RomDataReady = 1;
        report.crc = CalcImageCrc(checked.image, cpu);
        report.version = FindFirmwareVersion(checked.image, cpu);
    }
    report.warnings = check.warnings();
    report.warningsLeftOut = check.warningsLeftOut();
    report.writtenBytes = check.writtenBytes();
    return checked;
}
