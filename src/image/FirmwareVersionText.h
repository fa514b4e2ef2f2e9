#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/CpuInfo.h"
#include "image/RomImage.h"

// The R/W firmware marks its version with a what-string: the marker, then
// the nine characters the R/W answers its ROM version command with.
inline constexpr std::string_view kWhatMarker = "@(#)NVQ-HX08 ";
inline constexpr size_t kVersionTextLength = 9;

// The version text after the first marker in bytes whose nine characters
// are all printable ASCII and lie inside bytes; empty when there is none.
// The search never looks beyond bytes.
QString FindFirmwareVersion(std::span<const uint8_t> bytes);

// The same over the part of RomData the update writes: UserAreaStart to
// CrcAreaEnd, and no further than RomData holds. The top 16 KiB never reach
// the R/W, so a marker there is not its version.
QString FindFirmwareVersion(const RomImage& image, const CpuInfo& cpu);
