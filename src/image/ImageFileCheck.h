#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/CpuInfo.h"
#include "image/ImageFormat.h"
#include "image/LoadReport.h"
#include "image/RefusalReason.h"
#include "image/RomImage.h"

// The format a file name asks for by its extension, taken from the name
// only and in any case: ".HEX" Intel HEX, ".MOT" S-records, anything else
// (".s28", ".bin", "a.b/c", none) no format.
std::optional<ImageFormat> ImageFormatOf(const QString& path);

// A load that is checked before it counts: the file goes into a blank image
// of its own, which replaces the current image only when the report
// accepts it.
struct CheckedImage {
    LoadReport report;
    RomImage image;            // the loaded image, when accepted
    uint64_t placedBytes = 0;  // data bytes the records placed in the image
    bool outOfRange = false;   // parsing stopped at a record outside the ROM
};

// Checks and loads a firmware file. It is refused, in this order, when:
//  - it is not a regular file (looked at before it is opened, so a FIFO
//    never blocks), cannot be read or is too large;
//  - its extension is neither .HEX nor .MOT;
//  - a line is no well-formed record, a record fails its checksum, lies
//    outside the ROM, comes after the end record, or an S5/S6 count
//    disagrees, or the file ends before its end record (the first fault in
//    the file);
//  - it places no byte in UserAreaStart..CrcAreaEnd, the range the update
//    writes: an empty file, an end record alone, data only in the top
//    16 KiB.
// Both formats start from an all-0xFF image the size of current: every
// address the file does not define is blank flash, whatever the current
// image holds.
CheckedImage CheckImageFileLoad(const QString& path, const RomImage& current, const CpuInfo& cpu);

// The record part of CheckImageFileLoad, for a file already read as lines;
// path only names the file in the report.
CheckedImage CheckImageLines(ImageFormat format, std::span<const std::string_view> lines,
                             const QString& path, const RomImage& current, const CpuInfo& cpu);

// The report of a refused file.
LoadReport RefusedLoad(const QString& path, const RefusalReason& reason, size_t line = 0);
