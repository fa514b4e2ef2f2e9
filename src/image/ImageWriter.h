#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

#include "image/ImageFormat.h"

// A firmware file of flash read from an R/W, in the format its name asks for
// (ImageFormatOf): S-records with the header text, or Intel HEX. Both load
// back through the file loaders to the same bytes.
QByteArray WriteFirmwareFile(ImageFormat format, std::span<const uint8_t> data,
                             uint32_t startAddress, const QByteArray& header);
