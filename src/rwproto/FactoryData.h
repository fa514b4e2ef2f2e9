#pragma once

#include <QString>
#include <optional>

#include "rwproto/EepromLayout.h"
#include "rwproto/RwCommands.h"

// The R/W's factory data (EEPROM block 254), read whole with the maintenance
// command "工場出荷時設定取得". It only reads: nothing on the R/W changes.
// Empty when the R/W did not answer, refused, or echoed another range.
std::optional<EepromImage> ReadFactoryData(RwCommands& commands);

// The R/W's fingerprint: SHA-256 of the device's own bytes of its factory
// data, 64 lower-case hex digits. The settings bytes that a factory
// re-initialisation takes from the firmware's defaults (kFactoryTakenBytes)
// are left out, so that the fingerprint stays the same when an update with
// --init or a new firmware's defaults change them: it names the device, not
// its settings. The remaining 74 bytes are hashed in order.
QString FactoryDataFingerprint(const EepromImage& factoryData);
