#pragma once

#include <cstdint>

// The settings record. The main window holds one and the controller a copy;
// the two are always copied as a whole record. Settings live in memory only:
// every start begins with these defaults.
struct OPTION_DATA {
    int32_t Port = 1;          // COM port number of the R/W link
    int32_t BaudRate = 57600;  // bit rate of the R/W link
    int32_t ParityBits = 0;    // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int32_t FlowCont = 0;      // 1 hardware, 2 XON/XOFF, anything else none
    int32_t BpsMode = 3;       // preset of the port dialog's hidden write-speed list
    uint8_t teibai1 = 4;       // multiplication ratio 1
    uint8_t teibai2 = 2;       // multiplication ratio 2
    float freq = 13.56f;       // input frequency of the microcontroller, MHz
    int32_t BPSspeed = 57600;  // boot-mode bit rate after the new-bit-rate command
    int32_t fCPUType = 5;      // 5 RX231, 6 RX630, 7 RX63T
    int32_t fROMSize = 11;     // index into the ROM size list (11 = 256K)
};

// The microcontroller types fCPUType takes.
enum CpuType : int32_t { kCpuRX231 = 5, kCpuRX630 = 6, kCpuRX63T = 7 };

// Single settings of the main window (not part of OPTION_DATA).
struct MainSettings {
    int32_t ResWaitTime = 1000;  // ms to wait after the R/W was switched over or restarted
    int32_t fInit = 0;           // factory re-initialisation after a good update
    int32_t fInitScanMode = 0;   // scan-mode variant of that initialisation
};
