#include "sim/RwFrameReader.h"

namespace nvqsim {

void RwFrameReader::append(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    if (!buffer_.empty() && now - lastByte_ > kFrameGapTimeout) {
        discarded_ += buffer_.size();
        buffer_.clear();
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    lastByte_ = now;
}

std::optional<std::vector<std::uint8_t>> RwFrameReader::next() {
    std::size_t start = 0;
    std::optional<std::vector<std::uint8_t>> frame;
    while (start < buffer_.size()) {
        if (buffer_[start] != kStx) {
            ++start;
            ++discarded_;
            continue;
        }
        if (buffer_.size() - start < 4) break;
        const std::size_t length = buffer_[start + 3] + kOverhead;
        if (buffer_.size() - start < length) break;
        if (buffer_[start + length - 3] != kEtx || buffer_[start + length - 1] != kCr) {
            ++start;
            ++discarded_;
            continue;
        }
        frame.emplace(buffer_.begin() + static_cast<std::ptrdiff_t>(start),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(start + length));
        start += length;
        break;
    }
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start));
    return frame;
}

void RwFrameReader::clear() {
    discarded_ += buffer_.size();
    buffer_.clear();
}

std::size_t RwFrameReader::takeDiscarded() {
    const std::size_t n = discarded_;
    discarded_ = 0;
    return n;
}

}  // namespace nvqsim
