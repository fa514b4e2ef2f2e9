#pragma once

#include <QByteArray>
#include <cstdint>
#include <span>

// Motorola S-records of a stretch of flash: an S0 header with the given text
// (the model and ROM version the R/W answered), S3 records of 32 data bytes
// with 32-bit addresses, and the S7 end record naming the first address.
// Every byte is written, 0xFF included, so that a tool that makes a binary
// of the file (srec_cat) gets the flash as it is. Lines end in CR LF, as the
// maker's tools write them.
class SRecordWriter {
  public:
    static constexpr size_t kDataBytesPerRecord = 32;
    // The longest header text an S0 record carries (the length field counts
    // address, text and checksum).
    static constexpr size_t kMaxHeaderBytes = 0xFF - 3;

    static QByteArray Write(std::span<const uint8_t> data, uint32_t startAddress,
                            const QByteArray& header);
};
