#include "image/FirmwareVersionText.h"

#include <algorithm>

#include "image/ByteUnits.h"

namespace {

bool Printable(uint8_t byte) { return byte >= kFirstPrintable && byte <= kLastPrintable; }

bool SameByte(uint8_t byte, char marker) { return byte == static_cast<uint8_t>(marker); }

}  // namespace

QString FindFirmwareVersion(std::span<const uint8_t> bytes) {
    auto from = bytes.begin();
    for (;;) {
        const auto found =
            std::search(from, bytes.end(), kWhatMarker.begin(), kWhatMarker.end(), SameByte);
        if (found == bytes.end()) return {};
        const auto text = found + static_cast<std::ptrdiff_t>(kWhatMarker.size());
        if (bytes.end() - text < static_cast<std::ptrdiff_t>(kVersionTextLength)) return {};
        const auto end = text + static_cast<std::ptrdiff_t>(kVersionTextLength);
        if (std::all_of(text, end, Printable)) {
            return QString::fromLatin1(reinterpret_cast<const char*>(&*text),
                                       static_cast<qsizetype>(kVersionTextLength));
        }
        from = found + 1;
    }
}

QString FindFirmwareVersion(const RomImage& image, const CpuInfo& cpu) {
    if (cpu.CrcAreaEnd < cpu.UserAreaStart) return {};
    const uint64_t range = uint64_t{cpu.CrcAreaEnd} - cpu.UserAreaStart + 1;
    const std::vector<uint8_t>& data = image.RomData();
    const auto length = static_cast<size_t>(std::min<uint64_t>(range, data.size()));
    return FindFirmwareVersion(std::span(data.data(), length));
}
