#include "rwproto/RwFrame.h"

#include <algorithm>
#include <cstring>

#include "core/SecretMemory.h"

RwFrame::RwFrame(uint8_t letter, std::span<const uint8_t> data) {
    if (data.size() > kMaxData) return;
    const size_t len = data.size();
    bytes_[0] = kStx;
    bytes_[1] = kAddress;
    bytes_[kLetterPos] = letter;
    bytes_[kLenPos] = static_cast<uint8_t>(len);
    if (len != 0) std::memcpy(&bytes_[kDataPos], data.data(), len);
    const size_t etxPos = kDataPos + len;
    bytes_[etxPos] = kEtx;
    bytes_[etxPos + 1] = CalcFrameSum({bytes_.data(), etxPos + 1});
    bytes_[etxPos + 2] = kCr;
    size_ = len + kOverhead;
}

RwFrame::~RwFrame() { WipeSecret(bytes_.data(), bytes_.size()); }

uint8_t RwFrame::CalcFrameSum(std::span<const uint8_t> frame) {
    const size_t summed = frame.size() <= kLenPos
                              ? frame.size()
                              : std::min<size_t>(frame.size(), frame[kLenPos] + kDataPos + 1);
    uint8_t sum = 0;
    for (size_t i = 0; i < summed; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
    return sum;
}
