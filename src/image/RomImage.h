#pragma once

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <vector>

// RomData: the controller's one firmware image, a byte-for-byte picture of
// the user area. Offset k holds the byte of address UserAreaStart + k; blank
// flash reads 0xFF. It behaves as a growable memory stream with a position:
//  - Seek may move the position past the end; nothing grows until a write.
//  - A write that runs past the end grows the buffer to hold it. Bytes of a
//    gap between the old end and the written bytes hold 0xFF, the value every
//    address no source defines has. This happens when the ROM size setting
//    was enlarged after start-up (UserAreaStart moves down, the buffer keeps
//    its size) or when a record starting near UserAreaEnd runs past it.
//  - A read that would run past the end throws RomDataReadError and reads
//    nothing.
class RomImage {
  public:
    static constexpr uint8_t kBlank = 0xFF;

    // Sizes the buffer to size bytes, fills it with 0xFF, position 0,
    // RomDataReady = 0.
    void InitImageBuffer(uint32_t size);

    // Writes bytes at the current position, growing the buffer when they run
    // past its end, and advances the position.
    void Write(const uint8_t* data, size_t count);
    void Seek(size_t position) { position_ = position; }
    size_t Position() const { return position_; }

    // Copies count bytes from the current position and advances it. Throws
    // RomDataReadError, copying nothing, when fewer than count bytes remain.
    void ReadBuffer(uint8_t* destination, size_t count);

    // Fills the whole buffer with one value and sets the position to 0.
    void Fill(uint8_t value);

    // The embedded image: its whole content at the current position, then
    // RomDataReady = 1.
    void LoadEmbedded(const QByteArray& image);

    const std::vector<uint8_t>& RomData() const { return data_; }
    std::vector<uint8_t>& RomData() { return data_; }
    size_t Size() const { return data_.size(); }

    uint8_t RomDataReady = 0;

  private:
    std::vector<uint8_t> data_;
    size_t position_ = 0;
};
