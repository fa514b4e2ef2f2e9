#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

#include "image/ImageFormat.h"

// A firmware file of flash read from an R/W, in the format its name asks for
// (ImageFormatOf): S-records with the header text, or Intel HEX. Both load
// back through the file loaders to the same bytes.
QByteArray WriteFirmwareFile(ImageFormat format, std::span<const uint8_t> data,
                             uint32_t startAddress, const QByteArray& header);

// The S0 header of a file read from an R/W: its model and the ROM version
// it reported ("NVQ-HX08 V01.05.00"), "NVQ-HX08" when it named no model;
// printable ASCII only, as other tools read it as text.
QByteArray FirmwareFileHeader(const QString& model, const QString& romVersion);
