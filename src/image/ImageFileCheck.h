#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "core/CpuInfo.h"
#include "image/LoadReport.h"
#include "image/RomImage.h"

enum class ImageFormat { IntelHex, SRecords };

// The format a file name asks for by its extension, taken from the name
// only and in any case: ".HEX" Intel HEX, ".MOT" S-records, anything else
// (".s28", ".bin", "a.b/c", none) no format.
std::optional<ImageFormat> ImageFormatOf(const QString& path);

// A load that is checked before it counts: the file goes into a copy of the
// image, which replaces the image only when the report accepts it.
struct CheckedImage {
    LoadReport report;
    RomImage image;            // the loaded image, when accepted
    uint64_t placedBytes = 0;  // data bytes the records placed in the image
};

// Checks and loads a firmware file for the headless front end, by the same
// record rules as the window's drop, into a copy of current. It is refused,
// in this order, when:
//  - it is not a regular file (looked at before it is opened, so a FIFO
//    never blocks), cannot be read or is too large;
//  - its extension is neither .HEX nor .MOT;
//  - a record fails its checksum or is malformed (the first such line), or
//    lies outside the ROM (where parsing stopped);
//  - it places no byte in UserAreaStart..CrcAreaEnd, the range the update
//    writes: an empty file, an end record alone, data only in the top
//    16 KiB.
// An Intel HEX file is written over the copy as it is (bytes the file does
// not define keep the current image's), an S-record file over a blank copy,
// as the window's loaders do.
CheckedImage CheckImageFileLoad(const QString& path, const RomImage& current, const CpuInfo& cpu);

// The record part of CheckImageFileLoad, for a file already read as lines;
// path only names the file in the report.
CheckedImage CheckImageLines(ImageFormat format, std::span<const std::string_view> lines,
                             const QString& path, const RomImage& current, const CpuInfo& cpu);
