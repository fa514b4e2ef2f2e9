#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "image/RomImage.h"
#include "image/RomImageFiles.h"
#include "support/MemoLines.h"

// The default settings: RX231, ROM size "256K".
inline constexpr int32_t kRomSize256K = 11;
inline constexpr uint32_t kImageSize = 0x40000;     // 262,144 bytes
inline constexpr uint32_t kCrcRangeSize = 0x3C000;  // 245,760 bytes
inline constexpr uint32_t kBlankTopSize = 0x4000;   // top 16 KiB

// A stand-in for the embedded image: code-like bytes, a few blank units and
// the top 16 KiB blank, like the image the build carries.
inline QByteArray EmbeddedLikeImage() {
    QByteArray image(kImageSize, char(0xFF));
    for (uint32_t i = 0; i < kImageSize - kBlankTopSize; ++i) {
        const bool blankUnit = (i / 256) % 7 == 3;
        if (!blankUnit) image[i] = char((i * 7 + (i >> 8) * 13 + 3) & 0xFF);
    }
    return image;
}

inline std::vector<uint8_t> Bytes(const QByteArray& data) {
    return std::vector<uint8_t>(data.begin(), data.end());
}

// The image, the controller's log (debug display on) and the loaders, with
// the message boxes collected instead of shown.
struct ImageFixture {
    ImageFixture() {
        log.flags().fDispDebugInfo = 1;
        image.InitImageBuffer(kImageSize);
    }

    // Writes a file into the test's own folder and returns its path.
    QString WriteFile(const QString& name, const QByteArray& content) {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) return {};
        return path;
    }

    RomImage image;
    CpuInfo cpu = CpuInfoFor(kCpuRX231, kRomSize256K);
    MemoLines memo;
    Log log{&memo};
    QStringList messages;
    RomImageFiles files{image, [this] { return cpu; }, log,
                        [this](const QString& text) { messages << text; }};
    QTemporaryDir dir;
};

// Lines joined with CR LF, as firmware files usually come.
inline QByteArray JoinLines(const std::vector<std::string>& lines, const char* eol = "\r\n") {
    QByteArray text;
    for (const auto& line : lines) {
        text += QByteArray::fromStdString(line);
        text += eol;
    }
    return text;
}

// A file that this process cannot read, named name in the fixture's folder;
// empty when none can be made. root reads past the permission bits, so it
// gets a link to a write-only file of the kernel's instead.
inline QString MakeUnreadableFile(ImageFixture& f, const QString& name) {
    const QString path = f.dir.filePath(name);
    if (::geteuid() == 0) {
        const char* const kWriteOnly = "/proc/sys/vm/compact_memory";
        if (::access(kWriteOnly, F_OK) != 0 || ::access(kWriteOnly, R_OK) == 0) return {};
        return QFile::link(QString::fromLatin1(kWriteOnly), path) ? path : QString();
    }
    if (f.WriteFile(name, "S0030000FC\r\n").isEmpty()) return {};
    if (::chmod(path.toLocal8Bit().constData(), 0) != 0) return {};
    return ::access(path.toLocal8Bit().constData(), R_OK) != 0 ? path : QString();
}

// A FIFO named name in the fixture's folder: opening it for reading blocks
// until a writer comes. Empty when it cannot be made.
inline QString MakeFifo(ImageFixture& f, const QString& name) {
    const QString path = f.dir.filePath(name);
    return ::mkfifo(path.toLocal8Bit().constData(), 0600) == 0 ? path : QString();
}
