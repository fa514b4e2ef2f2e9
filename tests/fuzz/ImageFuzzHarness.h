#pragma once

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/LogMemo.h"
#include "core/OptionData.h"
#include "image/ImageCrc.h"
#include "image/ImageFileCheck.h"
#include "image/LoadReport.h"
#include "image/RomImage.h"
#include "image/RomImageFiles.h"
#include "image/TextLines.h"

// Feeds one input to a record parser as a whole firmware file, then computes
// the image checksum as LoadImageFile does. The same lines also go through
// the headless front end's checked load, which must agree with the window's
// rules and never change the image when it refuses; a refused file leaves
// the window's image blank and not ready. RomData is sized for the 32K
// setting, the smallest user area, to keep each run short (the rules do not
// depend on the size); the length of the input picks the ROM size setting of
// the run, mostly 32K, sometimes 48K or 64K, so that a user area larger than
// RomData (the setting enlarged after start-up) is reached too, while the
// whole input stays the file. Broken rules of the
// loaders stop the run like a crash would.
namespace image_fuzz {

inline constexpr uint32_t kImageSize = 0x8000;  // RomData as sized at start-up (32K)
inline constexpr std::array<int32_t, 5> kRomSizes{5, 5, 5, 6, 7};  // 32K, 48K, 64K
// A record is placed by its first address: at most one count's worth of data
// (255 bytes) can run past the end of the user area.
inline constexpr uint64_t kMaxRecordData = 0xFF;

class CountingMemo : public LogMemo {
  public:
    int lineCount() const override { return lines_; }
    void clear() override { lines_ = 0; }
    void appendLine(const QString&) override { ++lines_; }

  private:
    int lines_ = 0;
};

inline void Require(bool condition) {
    if (!condition) std::abort();
}

enum class Format { Hex, Mot };

inline int Run(Format format, const uint8_t* data, size_t size) {
    static RomImage image;
    static CountingMemo memo;
    static Log log(&memo);
    log.flags().fDispDebugInfo = 1;
    const CpuInfo cpu = CpuInfoFor(kCpuRX231, kRomSizes[size % kRomSizes.size()]);
    int messages = 0;
    RomImageFiles files(
        image, [&cpu] { return cpu; }, log, [&messages](const QString&) { ++messages; });

    image.InitImageBuffer(kImageSize);
    const TextLines text(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));

    static RomImage checked;
    checked.InitImageBuffer(kImageSize);
    RomImageFiles checkedFiles(
        checked, [&cpu] { return cpu; }, log, [&messages](const QString&) { ++messages; });
    const LoadReport report = checkedFiles.CheckAndLoadLines(
        format == Format::Hex ? ImageFormat::IntelHex : ImageFormat::SRecords, text.lines(),
        QStringLiteral("fuzz"));
    Require(messages == 0);
    Require(report.accepted == (report.refusal == ImageRefusal::None));
    Require(report.line <= text.lines().size());
    Require(report.warnings.size() <= LoadReport::kMaxWarnings);
    Require(report.accepted == report.reason.isEmpty());
    Require(report.accepted == report.japaneseReason.isEmpty());
    if (!report.accepted) {
        Require(checked.RomDataReady == 0);
        Require(checked.Size() == kImageSize);
        const auto& bytes = checked.RomData();
        Require(std::all_of(bytes.begin(), bytes.end(),
                            [](uint8_t b) { return b == RomImage::kBlank; }));
    }

    const int result = format == Format::Hex ? files.ParseHexLines(text.lines())
                                             : files.ParseMotLines(text.lines());
    if (report.accepted) {
        Require(result == 1);
        Require(report.writtenBytes > 0);
        Require(checked.RomDataReady == 1);
        Require(checked.RomData() == image.RomData());
        Require(report.crc == CalcImageCrc(image, cpu));
    } else if (report.refusal == ImageRefusal::NoData || report.refusal == ImageRefusal::CutShort) {
        Require(result == 0);
        Require(report.line == 0);
    } else {
        Require(result == 0);
        Require(report.line >= 1);
    }

    Require(messages <= 1);
    Require(result == 0 || result == 1);
    const uint64_t userArea = uint64_t{cpu.UserAreaEnd} - cpu.UserAreaStart + 1;
    Require(image.Size() <= std::max<uint64_t>(kImageSize, userArea + kMaxRecordData));
    if (result == 0) {
        const auto& bytes = image.RomData();
        Require(image.RomDataReady == 0);
        Require(std::all_of(bytes.begin(), bytes.end(),
                            [](uint8_t b) { return b == RomImage::kBlank; }));
    }
    (void)CalcImageCrc(image, cpu);
    return 0;
}

}  // namespace image_fuzz
