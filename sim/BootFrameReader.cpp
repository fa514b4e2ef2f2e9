#include "sim/BootFrameReader.h"

#include "sim/BootCommands.h"

namespace nvqsim {

namespace {
constexpr std::size_t kProgramHead = 5;  // 0x50 and the address
constexpr std::size_t kEndFrameLength = 6;
constexpr std::size_t kProgramFrameLength = kProgramHead + boot::kProgramUnit + 1;
}  // namespace

void BootFrameReader::append(std::span<const std::uint8_t> bytes, Clock::time_point now) {
    if (!buffer_.empty() && now - lastByte_ > kFrameGapTimeout) {
        discarded_ += buffer_.size();
        buffer_.clear();
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
    lastByte_ = now;
}

std::size_t BootFrameReader::frameLength() const {
    const boot::CommandInfo* info = boot::findFramedCommand(buffer_[0]);
    if (info == nullptr) return 1;
    if (info->form == boot::Form::Sized)
        return buffer_.size() < 2 ? 0 : buffer_[1] + std::size_t{3};
    if (buffer_.size() < kProgramHead) return 0;
    const bool end =
        buffer_[1] == 0xFF && buffer_[2] == 0xFF && buffer_[3] == 0xFF && buffer_[4] == 0xFF;
    return end ? kEndFrameLength : kProgramFrameLength;
}

std::optional<std::vector<std::uint8_t>> BootFrameReader::next(bool singleBytes) {
    if (buffer_.empty()) return std::nullopt;
    const std::size_t length = singleBytes ? 1 : frameLength();
    if (length == 0 || buffer_.size() < length) return std::nullopt;
    std::vector<std::uint8_t> frame(buffer_.begin(),
                                    buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    return frame;
}

void BootFrameReader::clear() {
    discarded_ += buffer_.size();
    buffer_.clear();
}

std::size_t BootFrameReader::takeDiscarded() {
    const std::size_t n = discarded_;
    discarded_ = 0;
    return n;
}

}  // namespace nvqsim
