#pragma once

#include <cstdint>

#include "core/Log.h"
#include "rwproto/EepromLayout.h"
#include "rwproto/RwCommands.h"

// The two service procedures built on the R/W commands: setting the
// reference power and re-initialising the EEPROM while keeping the device's
// own data. The main window's maintenance menu and the update run (after a
// good update, when fInit is set) call them; results are 1/0.
class RwMaintenance {
  public:
    // The reported reference power is taken only inside this range; outside
    // it the R/W gets the middle value.
    static constexpr uint32_t kRefPowerMin = 200;
    static constexpr uint32_t kRefPowerMax = 300;
    static constexpr uint32_t kRefPowerDefault = 250;

    // log receives the procedures' own lines (the power values); the
    // commands write their frame dumps to their own log.
    RwMaintenance(RwCommands& commands, Log& log);

    // Transmitter on (left on afterwards), read the power values, and write
    // the reference power back as word 41 of block 255, clamped to 200..300.
    int SetPowerRef();

    // Saves the factory and all-data blocks, initialises the EEPROM (in scan
    // mode when asked: fInitScanMode), takes the device's own bytes from the
    // new factory data, writes both images back and reads them to check.
    // Stops with 0 at the first failing step.
    int SetFactoryInit(bool scanMode);

  private:
    int ReadImage(uint8_t block, EepromImage& image);

    RwCommands& commands_;
    Log& log_;
};
