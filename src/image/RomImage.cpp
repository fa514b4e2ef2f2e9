#include "image/RomImage.h"

#include <algorithm>
#include <cstring>

void RomImage::InitImageBuffer(uint32_t size) {
    data_.assign(size, kBlank);
    position_ = 0;
    RomDataReady = 0;
}

void RomImage::Write(const uint8_t* data, size_t count) {
    if (count == 0) return;
    if (position_ + count > data_.size()) data_.resize(position_ + count, 0x00);
    std::memcpy(data_.data() + position_, data, count);
    position_ += count;
}

void RomImage::Fill(uint8_t value) {
    std::fill(data_.begin(), data_.end(), value);
    position_ = 0;
}

void RomImage::LoadEmbedded(const QByteArray& image) {
    Write(reinterpret_cast<const uint8_t*>(image.constData()), static_cast<size_t>(image.size()));
    RomDataReady = 1;
}
