#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "core/OptionData.h"

// The settings of a run on the command line, each named after what it sets
// and checked before anything is opened: a value the setting cannot take,
// or one that a field of the boot program cannot carry, is a usage error,
// never wrapped or replaced.
//
//   --rom-size SIZE    fROMSize: one of the 19 entries of the ROM size list
//   --boot-rate BPS    BPSspeed: the boot program's working bit rate
//   --freq MHZ         freq: the microcontroller's input frequency
//   --ratio1 N         teibai1, --ratio2 N teibai2: the multiplication ratios
//   --rw-rate BPS      BaudRate: the R/W's own rate where no search sets it
//   --reset-wait MS    ResWaitTime
//   --parity P         ParityBits: none, odd, even, mark, space
//   --flow F           FlowCont: none, hardware, software
// (--init and --init-scan-mode are flags of CliOptions.)
struct SettingOption {
    const char* name;
    const char* valueName;
    const char* help;
};

// In the order --help lists them.
inline constexpr SettingOption kSettingOptions[] = {
    {"rom-size", "SIZE",
     "The R/W's ROM size, one of the ROM size list: 4K 8K 12K 16K 24K 32K 48K 64K 96K 128K "
     "192K 256K 320K 384K 512K 768K 1M 1.5M 2M (default 256K; sizes other than 256K need "
     "--image)."},
    {"boot-rate", "BPS",
     "The boot program's working bit rate after the new-bit-rate command (default 57600), "
     "100 to 6553500 in steps of 100."},
    {"freq", "MHZ",
     "The microcontroller's input frequency in MHz (default 13.56), 0.02 to 655.35, sent "
     "as MHz x 100 truncated. The RX231 sends 0."},
    {"ratio1", "N", "Multiplication ratio 1 (default 4), 1 to 255. The RX231 sends 2."},
    {"ratio2", "N", "Multiplication ratio 2 (default 2), 1 to 255. The RX231 sends 1."},
    {"rw-rate", "BPS",
     "The R/W's own bit rate where no search sets it (--rewrite): 9600, 19200, 38400, 57600 "
     "(default) or 115200."},
    {"reset-wait", "MS",
     "Wait after the R/W was switched to program mode and after the boot exit, ms (default "
     "1000), 0 to 60000."},
    {"parity", "P", "Parity of the line: none (default), odd, even, mark, space."},
    {"flow", "F", "Flow control of the line: none (default), hardware, software."},
};

// Applies one option's value; false with *error naming the option and what
// it takes.
bool ApplySetting(const QString& name, const QString& value, OPTION_DATA& option,
                  MainSettings& main, QString* error);

// The effective settings as the JSON's "settings" object records them.
QJsonObject SettingsJson(const OPTION_DATA& option, const MainSettings& main);

// The effective settings as the debug display shows them at the start.
QStringList EffectiveSettingsLines(const OPTION_DATA& option, const MainSettings& main);

// The names the texts use: "RX630", "384K", "none", ...
QString CpuName(int32_t cpuType);
QString RomSizeName(int32_t romSizeIndex);
QString ParityName(int32_t parityBits);
QString FlowName(int32_t flowCont);

// The ROM size index of 256K, the user area of the image the program carries.
inline constexpr int32_t kCarriedImageRomSize = 11;
