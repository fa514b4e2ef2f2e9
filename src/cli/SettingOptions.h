#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

#include "cli/OptionRow.h"
#include "core/OptionData.h"

// The settings of a run on the command line, each named after what it sets
// and checked before anything is opened: a value the setting cannot take,
// or one that a field of the boot program cannot carry, is a usage error,
// never wrapped or replaced.
//
//   --cpu CPU          fCPUType: rx231, rx630, rx63t
//   --rom-size SIZE    fROMSize: one of the 19 entries of the ROM size list
//   --boot-rate BPS    BPSspeed: the boot program's working bit rate
//   --freq MHZ         freq: the microcontroller's input frequency
//   --ratio1 N         teibai1, --ratio2 N teibai2: the multiplication ratios
//   --rw-rate BPS      BaudRate: the R/W's own rate where no search sets it
//   --reset-wait MS    ResWaitTime
//   --parity P         ParityBits: none, odd, even, mark, space
//   --flow F           FlowCont: none, hardware, software
// Their rows are in the option table (OptionRows.cpp); these are the rows'
// readers, and the texts of what each takes, which the readers' messages and
// --help share. (--init and --init-scan-mode are flags.)
std::optional<QString> TakeCpu(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeRomSize(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeBootRate(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeFreq(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeRatio1(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeRatio2(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeRwRate(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeResetWait(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeParity(const OptionValue& value, CliOptions& options);
std::optional<QString> TakeFlow(const OptionValue& value, CliOptions& options);

// "rx231 (default), rx630, rx63t"
QString CpuChoices();
// "4K 8K 12K ... 2M"
QString RomSizeChoices();
// "100 to 6553500 in steps of 100"
QString BootRateRange();
// "0.02 to 655.35"
QString FreqRange();
// "1 to 255"
QString RatioRange();
// "9600, 19200, 38400, 57600 (default) or 115200"
QString RwRateChoices();
// "0 to 60000"
QString ResetWaitRange();
// "none (default), odd, even, mark, space"
QString ParityChoices();
// "none (default), hardware, software"
QString FlowChoices();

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
