#include "image/RomImageFiles.h"

#include <QFile>
#include <utility>

#include "core/PrintableText.h"
#include "image/HexRecords.h"
#include "image/ImageCrc.h"
#include "image/ImageFileReader.h"
#include "image/MotRecords.h"
#include "image/RecordPlacer.h"
#include "image/TextLines.h"

namespace {

constexpr int kForceShown = 1;
constexpr int kDebugOnly = 0;
constexpr int kCrcDigits = 4;
constexpr int kHexBase = 16;

// Four upper-case hexadecimal digits: 0A5F.
QString CrcText(uint16_t crc) {
    return QStringLiteral("%1").arg(crc, kCrcDigits, kHexBase, QLatin1Char('0')).toUpper();
}

}  // namespace

RomImageFiles::RomImageFiles(RomImage& image, CpuInfoSource cpuInfo, Log& log,
                             MessageBox showMessage)
    : image_(image),
      cpuInfo_(std::move(cpuInfo)),
      log_(log),
      showMessage_(std::move(showMessage)) {}

void RomImageFiles::LoadEmbeddedImage(const QString& resourcePath) {
    image_.LoadEmbedded(ReadImageFile(resourcePath));
}

int RomImageFiles::LoadImageFile(const QString& path) {
    return LoadForWindow(path).accepted ? 1 : 0;
}

int RomImageFiles::LoadHexFile(const QString& path) {
    return LoadFile(ImageFormat::IntelHex, path).accepted ? 1 : 0;
}

int RomImageFiles::LoadMotFile(const QString& path) {
    return LoadFile(ImageFormat::SRecords, path).accepted ? 1 : 0;
}

int RomImageFiles::ParseHexLines(std::span<const std::string_view> lines) {
    return LoadLines(ImageFormat::IntelHex, lines, {}).accepted ? 1 : 0;
}

int RomImageFiles::ParseMotLines(std::span<const std::string_view> lines) {
    return LoadLines(ImageFormat::SRecords, lines, {}).accepted ? 1 : 0;
}

LoadReport RomImageFiles::LoadForWindow(const QString& path) {
    const std::optional<ImageFormat> format = ImageFormatOf(path);
    if (!format) return RefusedLoad(path, ExtensionRefusal());
    LoadReport report = LoadFile(*format, path);
    LogImageCrc(cpuInfo_());
    return report;
}

LoadReport RomImageFiles::LoadFile(ImageFormat format, const QString& path) {
    const TextLines text(ReadImageFile(path));
    return LoadLines(format, text.lines(), path);
}

LoadReport RomImageFiles::LoadLines(ImageFormat format, std::span<const std::string_view> lines,
                                    const QString& path) {
    CheckedImage checked = CheckImageLines(format, lines, path, image_, cpuInfo_());
    if (checked.outOfRange) showMessage_(QString::fromUtf8(kRangeMessage));
    if (checked.report.accepted) {
        image_ = std::move(checked.image);
        LogLoadedBytes(checked.placedBytes);
    } else {
        // A refused file leaves nothing that could be written: neither a
        // part of it nor the image it was meant to replace.
        image_.Fill(RomImage::kBlank);
        image_.RomDataReady = 0;
    }
    return std::move(checked.report);
}

LoadReport RomImageFiles::CheckAndLoad(const QString& path) {
    return Commit(CheckImageFileLoad(path, image_, cpuInfo_()));
}

LoadReport RomImageFiles::CheckAndLoadLines(ImageFormat format,
                                            std::span<const std::string_view> lines,
                                            const QString& path) {
    return Commit(CheckImageLines(format, lines, path, image_, cpuInfo_()));
}

LoadReport RomImageFiles::Commit(CheckedImage checked) {
    if (checked.report.accepted) {
        image_ = std::move(checked.image);
        LogLoadedBytes(checked.placedBytes);
        LogCrc(checked.report.crc);
    }
    return std::move(checked.report);
}

QString RomImageFiles::DropFiles(const QStringList& paths) {
    if (paths.isEmpty() || paths.first().isEmpty()) return {};
    const QString& path = paths.first();
    const LoadReport report = LoadForWindow(path);
    const QString line = QString::fromLatin1(report.accepted ? kReadOkLine : kReadNgLine);
    log_.AddLog(line, kForceShown);
    LogDropResult(path, report);
    return line;
}

void RomImageFiles::LogDropResult(const QString& path, const LoadReport& report) {
    // The name comes from outside: its control characters are escaped, so
    // that it cannot start a log line of its own.
    log_.AddLog(QStringLiteral("ファイル：") + PrintableFileName(QFile::encodeName(path)),
                kForceShown);
    if (!report.accepted) {
        log_.AddLog(QStringLiteral("理由：") + report.JapaneseReasonText(), kForceShown);
        return;
    }
    const QString version = report.version.isEmpty() ? QStringLiteral("なし") : report.version;
    log_.AddLog(QStringLiteral("書込データ：%1バイト、CRC：0x%2、バージョン：%3")
                    .arg(report.writtenBytes)
                    .arg(CrcText(report.crc), version),
                kForceShown);
}

void RomImageFiles::LogLoadedBytes(uint64_t bytes) {
    log_.AddLog(QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(bytes), kDebugOnly);
}

void RomImageFiles::LogImageCrc(const CpuInfo& cpu) {
    if (log_.debugShown()) LogCrc(CalcImageCrc(image_, cpu));
}

void RomImageFiles::LogCrc(uint16_t crc) {
    log_.AddLog(QStringLiteral("CRC: ") + CrcText(crc), kDebugOnly);
}
