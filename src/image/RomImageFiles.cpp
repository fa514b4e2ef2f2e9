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

const QString kHexExtension = QStringLiteral(".HEX");
const QString kMotExtension = QStringLiteral(".MOT");

// The extension with its dot, taken from the file name only: "a.b/c" has
// none, ".mot" and "x.tar.mot" end in ".mot".
QString ExtensionOf(const QString& path) {
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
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
    const QString extension = ExtensionOf(path).toUpper();
    int result = 0;
    if (extension == kHexExtension) {
        result = LoadHexFile(path);
    } else if (extension == kMotExtension) {
        result = LoadMotFile(path);
    } else {
        return 0;
    }
    LogImageCrc(cpuInfo_());
    return result;
}

int RomImageFiles::LoadHexFile(const QString& path) {
    const TextLines text(ReadImageFile(path));
    const int result = ParseHexLines(text.lines());
    if (result == 1 && placedBytes_ > 0) image_.RomDataReady = 1;
    return result;
}

int RomImageFiles::LoadMotFile(const QString& path) {
    const TextLines text(ReadImageFile(path));
    const int result = ParseMotLines(text.lines());
    if (result == 1) image_.RomDataReady = 1;
    return result;
}

int RomImageFiles::ParseHexLines(std::span<const std::string_view> lines) {
    placedBytes_ = 0;
    const CpuInfo cpu = cpuInfo_();
    RecordPlacer placer(image_, cpu);
    const ParseOutcome outcome = ReadHexRecords(lines, placer);
    if (outcome.outOfRange) showMessage_(QString::fromUtf8(kRangeMessage));
    if (!outcome.ok) {
        image_.Fill(kHexFailFill);
        image_.RomDataReady = 0;
        return 0;
    }
    placedBytes_ = outcome.bytes;
    if (outcome.bytes > 0) LogLoadedBytes(outcome.bytes);
    return 1;
}

int RomImageFiles::ParseMotLines(std::span<const std::string_view> lines) {
    image_.Fill(RomImage::kBlank);
    const CpuInfo cpu = cpuInfo_();
    RecordPlacer placer(image_, cpu);
    const ParseOutcome outcome = ReadMotRecords(lines, placer);
    if (outcome.outOfRange) showMessage_(QString::fromUtf8(kRangeMessage));
    if (!outcome.ok || outcome.bytes == 0) {
        image_.Fill(RomImage::kBlank);
        image_.RomDataReady = 0;
        return 0;
    }
    LogLoadedBytes(outcome.bytes);
    return 1;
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
    if (!log_.debugShown()) return;
    const uint16_t crc = CalcImageCrc(image_, cpu);
    log_.AddLog(
        QStringLiteral("CRC: %1").arg(crc, kCrcDigits, kHexBase, QLatin1Char('0')).toUpper(),
        kDebugOnly);
}
