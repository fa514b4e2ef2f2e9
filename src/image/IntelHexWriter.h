#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

// Intel HEX of a stretch of flash: an extended linear address record (type
// 04) wherever the upper 16 address bits change, data records (type 00) of
// 32 bytes that never cross a 64 KiB boundary, and the end record (type 01).
// Every byte is written, 0xFF included: the loader writes a HEX file over
// the image it holds, so a byte left out would keep whatever was there.
// Lines end in CR LF.
class IntelHexWriter {
  public:
    static constexpr size_t kDataBytesPerRecord = 32;

    static QByteArray Write(std::span<const uint8_t> data, uint32_t startAddress);
};
