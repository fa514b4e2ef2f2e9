#include "image/RomImage.h"

#include <algorithm>
#include <cstring>

#include "image/RomDataReadError.h"

void RomImage::InitImageBuffer(uint32_t size) {
    data_.assign(size, kBlank);
    position_ = 0;
    RomDataReady = 0;
}

void RomImage::Write(const uint8_t* data, size_t count) {
    if (count == 0) return;
    if (count > data_.size() || position_ > data_.size() - count) {
        data_.resize(position_ + count, kBlank);
    }
    std::memcpy(data_.data() + position_, data, count);
    position_ += count;
}

void RomImage::ReadBuffer(uint8_t* destination, size_t count) {
    if (position_ > data_.size() || count > data_.size() - position_) {
        throw RomDataReadError(position_, count, data_.size());
    }
    if (count == 0) return;
    std::memcpy(destination, data_.data() + position_, count);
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
