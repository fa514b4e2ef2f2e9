#pragma once

#include <cstdint>
#include <span>

#include "bootproto/BootExchange.h"

// The boot program's inquiries: each sends its one-byte code and takes the
// data answer (RESP = code + 0x10) into the caller's buffer, which should
// hold kMaxDataAnswer (258) bytes; an answer longer than the buffer fails.
// Decoding the answers into log lines is the command menu's business.
class BootInquiries {
  public:
    explicit BootInquiries(BootExchange& exchange);

    int InquireDevices(std::span<uint8_t> buffer, int& outLen);
    int InquireClockModes(std::span<uint8_t> buffer, int& outLen);
    int InquireMultRatios(std::span<uint8_t> buffer, int& outLen);
    int InquireFrequencies(std::span<uint8_t> buffer, int& outLen);
    int InquireUserBootArea(std::span<uint8_t> buffer, int& outLen);
    int InquireUserArea(std::span<uint8_t> buffer, int& outLen);
    int InquireProgSize(std::span<uint8_t> buffer, int& outLen);
    int InquireDataAreaExists(std::span<uint8_t> buffer, int& outLen);
    int InquireDataArea(std::span<uint8_t> buffer, int& outLen);
    int InquireBootStatus(std::span<uint8_t> buffer, int& outLen);

  private:
    int Inquire(const BootCommand& command, std::span<uint8_t> buffer, int& outLen);

    BootExchange& exchange_;
};
