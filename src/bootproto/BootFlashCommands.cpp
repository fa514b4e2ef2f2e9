#include "bootproto/BootFlashCommands.h"

namespace {
// The end frame of the programming carries no data; this stands in for them.
constexpr std::array<uint8_t, kProgramUnitSize> kNoData{};
}  // namespace

BootFlashCommands::BootFlashCommands(BootExchange& exchange) : exchange_(exchange) {}

int BootFlashCommands::SendCommand(const BootCommand& command) {
    return exchange_.SendBootCommand(command.code, command.awaited);
}

int BootFlashCommands::SendWithData(const BootCommand& command, std::span<const uint8_t> data) {
    exchange_.SendFrame(BootFrame::WithData(command, data));
    return exchange_.WaitBootAck(command.awaited, command.timeout);
}

int BootFlashCommands::SelectUserBootProg() {
    return SendCommand(BootCommandOf(BootCode::kSelectUserBootProg));
}
int BootFlashCommands::SelectUserProg() {
    return SendCommand(BootCommandOf(BootCode::kSelectUserProg));
}
int BootFlashCommands::SelectErase() { return SendCommand(BootCommandOf(BootCode::kSelectErase)); }
int BootFlashCommands::BlankCheckUserBoot() {
    return SendCommand(BootCommandOf(BootCode::kBlankCheckUserBoot));
}
int BootFlashCommands::BlankCheckUser() {
    return SendCommand(BootCommandOf(BootCode::kBlankCheckUser));
}
int BootFlashCommands::EnableLockBits() {
    return SendCommand(BootCommandOf(BootCode::kEnableLockBits));
}
int BootFlashCommands::DisableLockBits() {
    return SendCommand(BootCommandOf(BootCode::kDisableLockBits));
}

int BootFlashCommands::Program256(uint32_t address, ProgramUnit data) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kProgram256);
    exchange_.SendFrame(BootFrame::Program(address, data));
    return exchange_.WaitBootAck(command.awaited, command.timeout);
}

int BootFlashCommands::Program256(uint32_t address) { return Program256(address, kNoData); }

int BootFlashCommands::EraseBlock(uint8_t block) {
    const uint8_t data[] = {block};
    return SendWithData(BootCommandOf(BootCode::kEraseBlock), data);
}

int BootFlashCommands::EraseBlockAt(uint32_t address) {
    return SendWithData(BootCommandOf(BootCode::kEraseBlockAt), BigEndian32(address));
}

int BootFlashCommands::ReadMemory(uint8_t area, uint32_t address, int& outLen, uint32_t length) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kReadMemory);
    const auto a = BigEndian32(address);
    const auto l = BigEndian32(length);
    const uint8_t data[] = {area, a[0], a[1], a[2], a[3], l[0], l[1], l[2], l[3]};
    exchange_.SendFrame(BootFrame::WithData(command, data));
    return exchange_.WaitReadResponse(command.awaited, command.timeout, outLen);
}

int BootFlashCommands::SumUserBootArea(int& outLen, std::span<uint8_t> buffer) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kSumUserBootArea);
    return exchange_.BootInquiry(command.code, command.awaited, outLen, buffer);
}

int BootFlashCommands::SumUserArea(int& outLen, std::span<uint8_t> buffer) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kSumUserArea);
    return exchange_.BootInquiry(command.code, command.awaited, outLen, buffer);
}

int BootFlashCommands::SumDataArea(int& outLen, std::span<uint8_t> buffer) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kSumDataArea);
    return exchange_.BootInquiry(command.code, command.awaited, outLen, buffer);
}

std::array<uint8_t, 4> BootFlashCommands::LockBitData(uint32_t address) {
    // Only address bits 23..0 go on the line, after the fixed area byte.
    const auto a = BigEndian32(address);
    return {kLockBitArea, a[1], a[2], a[3]};
}

int BootFlashCommands::ReadLockBit(uint32_t address, uint8_t& status) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kReadLockBit);
    exchange_.SendFrame(BootFrame::WithData(command, LockBitData(address)));
    return exchange_.WaitLockStatus(command.timeout, status);
}

int BootFlashCommands::ProgramLockBit(uint32_t address) {
    return SendWithData(BootCommandOf(BootCode::kProgramLockBit), LockBitData(address));
}
