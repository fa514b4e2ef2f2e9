#include "bootproto/BootFrame.h"

#include <cstring>
#include <stdexcept>

#include "bootproto/BootSum.h"

namespace {
// Code and SIZE stand before the data of a frame with data.
constexpr size_t kDataOffset = 2;
// The SUM follows the data.
constexpr size_t kSumLength = 1;
}  // namespace

BootFrame BootFrame::Command(const BootCommand& command) {
    BootFrame frame;
    frame.Append(command.code);
    return frame;
}

BootFrame BootFrame::WithData(const BootCommand& command, std::span<const uint8_t> data) {
    if (command.request != BootRequest::kWithSize || data.size() != command.size) {
        throw std::logic_error("boot frame data does not match the command's request layout");
    }
    BootFrame frame;
    frame.Append(command.code);
    frame.Append(command.size);
    for (uint8_t byte : data) frame.Append(byte);
    frame.AppendSum();
    return frame;
}

BootFrame BootFrame::WithSecret(const BootCommand& command, std::span<const uint8_t> data) {
    BootFrame frame = WithData(command, data);
    frame.hidden_ = HiddenRange{kDataOffset, data.size() + kSumLength};
    return frame;
}

BootFrame BootFrame::Program(uint32_t address, std::span<const uint8_t, kProgramUnitSize> data) {
    BootFrame frame;
    frame.Append(BootCode::kProgram256);
    frame.AppendBigEndian(address);
    // The frame with the end address closes the programming and carries no data.
    if (address != kEndAddress) {
        for (uint8_t byte : data) frame.Append(byte);
    }
    frame.AppendSum();
    return frame;
}

BootFrame::BootFrame(BootFrame&& other) noexcept
    : bytes_(other.bytes_), length_(other.length_), hidden_(other.hidden_) {
    other.length_ = 0;
}

BootFrame::~BootFrame() {
    // An ID code must not linger on the stack after its frame went out.
    volatile uint8_t* p = bytes_.data();
    for (size_t i = 0; i < bytes_.size(); ++i) p[i] = 0;
}

void BootFrame::Append(uint8_t byte) {
    // The builders never exceed kMaxBootFrame; the check keeps it so.
    if (length_ >= bytes_.size()) throw std::logic_error("boot frame too long");
    bytes_[length_++] = byte;
}

void BootFrame::AppendBigEndian(uint32_t value) {
    for (uint8_t byte : BigEndian32(value)) Append(byte);
}

void BootFrame::AppendSum() { Append(CalcBootSum(bytes_.data(), length_)); }

std::array<uint8_t, 4> BigEndian32(uint32_t value) {
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}

std::array<uint8_t, 2> BigEndian16(uint16_t value) {
    return {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
}
