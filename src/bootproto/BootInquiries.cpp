/*
 * Sends the boot program's inquiry commands and hands their raw answers to the caller. The public
 * methods differ only in the code they look up with BootCommandOf; Inquire then passes the code,
 * the awaited answer and the caller's buffer to the exchange layer. The return value and outLen
 * are whatever BootInquiry gives, and no answer is kept here between calls.
 */
#include "bootproto/BootInquiries.h"

BootInquiries::BootInquiries(BootExchange& exchange) : exchange_(exchange) {}

int BootInquiries::Inquire(const BootCommand& command, std::span<uint8_t> buffer, int& outLen) {
    // BootInquiry takes outLen before the buffer, the other way round from the methods here. The
    // code and the awaited answer come from one BootCommand, so an inquiry cannot be sent with
    // another command's answer awaited.
    return exchange_.BootInquiry(command.code, command.awaited, outLen, buffer);
}

int BootInquiries::InquireDevices(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireDevices), buffer, outLen);
}
int BootInquiries::InquireClockModes(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireClockModes), buffer, outLen);
}
int BootInquiries::InquireMultRatios(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireMultRatios), buffer, outLen);
}
int BootInquiries::InquireFrequencies(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireFrequencies), buffer, outLen);
}
int BootInquiries::InquireUserBootArea(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireUserBootArea), buffer, outLen);
}
int BootInquiries::InquireUserArea(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireUserArea), buffer, outLen);
}
int BootInquiries::InquireProgSize(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireProgSize), buffer, outLen);
}
int BootInquiries::InquireDataAreaExists(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireDataAreaExists), buffer, outLen);
}
int BootInquiries::InquireDataArea(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireDataArea), buffer, outLen);
}
int BootInquiries::InquireBootStatus(std::span<uint8_t> buffer, int& outLen) {
    return Inquire(BootCommandOf(BootCode::kInquireBootStatus), buffer, outLen);
}
