#pragma once

#include <cstdint>

#include "core/OptionData.h"
#include "platform/ComMap.h"

// Everything a line is opened with: the port as the COM map resolved it when
// it was chosen, the bit rate and the framing. It travels as one value; only
// src/serial turns it into settings of the port component.
struct LineSettings {
    ComMapEntry port;
    int32_t bitRate = 9600;
    // A custom rate is taken as it is (the boot program's working rate); a
    // standard rate that is not one of the component's list gives 9600.
    bool customRate = false;
    int32_t parityBits = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    // 1 hardware, 2 XON/XOFF, anything else none: the setting as given. The
    // line always runs without flow control, which the protocols need (0x11
    // and 0x13 are command bytes); the debug display says so.
    int32_t flowCont = 0;

    // A standard rate with the framing of the settings record.
    static LineSettings Standard(const ComMapEntry& port, int32_t bitRate,
                                 const OPTION_DATA& option) {
        LineSettings settings;
        settings.port = port;
        settings.bitRate = bitRate;
        settings.parityBits = option.ParityBits;
        settings.flowCont = option.FlowCont;
        return settings;
    }

    LineSettings WithPort(const ComMapEntry& other) const {
        LineSettings settings = *this;
        settings.port = other;
        return settings;
    }

    LineSettings WithRate(int32_t rate, bool custom) const {
        LineSettings settings = *this;
        settings.bitRate = rate;
        settings.customRate = custom;
        return settings;
    }
};
