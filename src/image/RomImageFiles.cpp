#include "image/RomImageFiles.h"

#include <utility>

#include "image/HexRecords.h"
#include "image/ImageCrc.h"
#include "image/ImageFileReader.h"
#include "image/MotRecords.h"
#include "image/RecordPlacer.h"
#include "image/TextLines.h"

namespace {

constexpr uint8_t kHexFailFill = 0x00;
constexpr int kForceShown = 1;
constexpr int kDebugOnly = 0;
constexpr int kCrcDigits = 4;
constexpr int kHexBase = 16;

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
    const std::optional<ImageFormat> format = ImageFormatOf(path);
    if (!format) return 0;
    const int result = *format == ImageFormat::IntelHex ? LoadHexFile(path) : LoadMotFile(path);
    LogImageCrc(cpuInfo_());
    return result;
}

int RomImageFiles::LoadHexFile(const QString& path) {
    const TextLines text(ReadImageFile(path));
    const int result = ParseHexLines(text.lines());
    if (result == 1 && placedInRange_ > 0) image_.RomDataReady = 1;
    return result;
}

int RomImageFiles::LoadMotFile(const QString& path) {
    const TextLines text(ReadImageFile(path));
    const int result = ParseMotLines(text.lines());
    if (result == 1) image_.RomDataReady = 1;
    return result;
}

int RomImageFiles::ParseHexLines(std::span<const std::string_view> lines) {
    placedInRange_ = 0;
    const CpuInfo cpu = cpuInfo_();
    RecordPlacer placer(image_, cpu);
    const ParseOutcome outcome = ReadHexRecords(lines, placer);
    if (outcome.outOfRange) showMessage_(QString::fromUtf8(kRangeMessage));
    if (!outcome.ok) {
        image_.Fill(kHexFailFill);
        image_.RomDataReady = 0;
        return 0;
    }
    placedInRange_ = placer.WrittenRangeBytes();
    if (outcome.bytes > 0) LogLoadedBytes(outcome.bytes);
    return 1;
}

int RomImageFiles::ParseMotLines(std::span<const std::string_view> lines) {
    image_.Fill(RomImage::kBlank);
    const CpuInfo cpu = cpuInfo_();
    RecordPlacer placer(image_, cpu);
    const ParseOutcome outcome = ReadMotRecords(lines, placer);
    if (outcome.outOfRange) showMessage_(QString::fromUtf8(kRangeMessage));
    if (!outcome.ok || placer.WrittenRangeBytes() == 0) {
        image_.Fill(RomImage::kBlank);
        image_.RomDataReady = 0;
        return 0;
    }
    LogLoadedBytes(outcome.bytes);
    return 1;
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
    const QString line =
        QString::fromLatin1(LoadImageFile(paths.first()) != 0 ? kReadOkLine : kReadNgLine);
    log_.AddLog(line, kForceShown);
    return line;
}

void RomImageFiles::LogLoadedBytes(uint64_t bytes) {
    log_.AddLog(QStringLiteral("プログラムデータ読み込み終了[%1Bytes]").arg(bytes), kDebugOnly);
}

void RomImageFiles::LogImageCrc(const CpuInfo& cpu) {
    if (log_.debugShown()) LogCrc(CalcImageCrc(image_, cpu));
}

void RomImageFiles::LogCrc(uint16_t crc) {
    log_.AddLog(
        QStringLiteral("CRC: %1").arg(crc, kCrcDigits, kHexBase, QLatin1Char('0')).toUpper(),
        kDebugOnly);
}
