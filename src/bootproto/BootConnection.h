#pragma once

#include <array>
#include <chrono>
#include <cstdint>

#include "bootproto/BootExchange.h"
#include "bootproto/BootInquiries.h"
#include "core/CpuInfo.h"
#include "core/OptionData.h"

// Brings the boot program from first contact to the state in which it waits
// for the programming/erasure state transition (status 0x1F): bit-rate
// matching, device selection, clock-mode selection (not on the RX231) and
// the switch to the working bit rate. The caller opens the port at 19,200
// bit/s and empties the ring first; afterwards the port runs at BPSspeed.
class BootConnection {
  public:
    // Before the first 0x00 of the matching.
    static constexpr std::chrono::milliseconds kMatchStartDelay{100};
    // Fixed spacing of the 0x00 bytes of the matching, whatever arrives.
    static constexpr std::chrono::milliseconds kMatchSpacing{50};
    static constexpr int kMatchAttempts = 30;
    // After the answer to the new bit rate, before the port is switched.
    static constexpr std::chrono::milliseconds kNewBitRateSettle{100};

    // option: the controller's live settings (ConnectBootMode sets teibai1
    // and teibai2 to 2 and 1 for the RX231); cpu: the live DeviceCode.
    BootConnection(BootExchange& exchange, BootInquiries& inquiries, OPTION_DATA& option,
                   const CpuInfo& cpu);

    int MatchBitRate();
    int SelectDevice(const std::array<char, 4>& deviceCode);
    int SelectClockMode(uint8_t mode);
    // On success the port runs at bitRateDiv100 × 100 bit/s.
    int SelectNewBitRate(uint16_t bitRateDiv100, uint16_t freqTimes100, uint8_t ratio1,
                         uint8_t ratio2);
    int ConnectBootMode();

    // The new-bit-rate fields of the settings: the bit rate ÷ 100 and the
    // input frequency × 100, truncated toward zero. A value the 16-bit field
    // cannot carry (negative, too large, not a number) gives 0.
    static uint16_t BitRateDiv100(int32_t bitRate);
    static uint16_t FreqTimes100(float freq);

  private:
    void LogConnectSettings(uint16_t bitRateDiv100, uint8_t ratio1, uint8_t ratio2);

    BootExchange& exchange_;
    BootInquiries& inquiries_;
    OPTION_DATA& option_;
    const CpuInfo& cpu_;
};
