#include "cli/SettingOptions.h"

#include <QRegularExpression>
#include <cmath>

#include "bootproto/BootConnection.h"
#include "cli/NativeName.h"
#include "core/CpuInfo.h"

namespace {

constexpr int32_t kBitRateStep = 100;  // the boot program receives the rate ÷ 100
constexpr int32_t kMaxBootRate = 0xFFFF * kBitRateStep;
constexpr int32_t kMaxResetWaitMs = 60000;
// The rates the R/W's own firmware may run at: those the search tries.
constexpr int32_t kRwRates[] = {9600, 19200, 38400, 57600, 115200};

const char* const kParities[] = {"none", "odd", "even", "mark", "space"};
const char* const kFlows[] = {"none", "hardware", "software"};

// A decimal number without sign, blanks or leading "+"; -1 otherwise.
int64_t Digits(const QString& text) {
    static const QRegularExpression kDigits(QStringLiteral("^\\d{1,9}$"));
    return kDigits.match(text).hasMatch() ? text.toLongLong() : -1;
}

int IndexIn(const QString& text, const char* const* names, int count) {
    for (int i = 0; i < count; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString Join(const char* const* names, int count) {
    QStringList list;
    for (int i = 0; i < count; ++i) list << QLatin1String(names[i]);
    return list.join(QStringLiteral(", "));
}

}  // namespace

QString CpuName(int32_t cpuType) {
    switch (cpuType) {
        case kCpuRX630:
            return QStringLiteral("RX630");
        case kCpuRX63T:
            return QStringLiteral("RX63T");
        default:
            return QStringLiteral("RX231");
    }
}

QString RomSizeName(int32_t romSizeIndex) {
    const QStringList sizes = RomSizeList();
    return romSizeIndex >= 0 && romSizeIndex < sizes.size() ? sizes[romSizeIndex]
                                                            : QString::number(romSizeIndex);
}

QString ParityName(int32_t parityBits) {
    return parityBits >= 0 && parityBits < 5 ? QLatin1String(kParities[parityBits])
                                             : QStringLiteral("none");
}

QString FlowName(int32_t flowCont) {
    return flowCont == 1 || flowCont == 2 ? QLatin1String(kFlows[flowCont])
                                          : QStringLiteral("none");
}

QJsonObject SettingsJson(const OPTION_DATA& option, const MainSettings& main) {
    QJsonObject settings;
    settings[QStringLiteral("cpu")] = CpuName(option.fCPUType);
    settings[QStringLiteral("romSize")] = RomSizeName(option.fROMSize);
    settings[QStringLiteral("bootRate")] = option.BPSspeed;
    // The float as it was typed (13.56, not 13.5600004196167).
    settings[QStringLiteral("freq")] =
        QString::number(static_cast<double>(option.freq), 'g', 7).toDouble();
    settings[QStringLiteral("ratio1")] = option.teibai1;
    settings[QStringLiteral("ratio2")] = option.teibai2;
    settings[QStringLiteral("rwRate")] = option.BaudRate;
    settings[QStringLiteral("resetWaitMs")] = main.ResWaitTime;
    settings[QStringLiteral("init")] = main.fInit != 0;
    settings[QStringLiteral("initScanMode")] = main.fInitScanMode != 0;
    settings[QStringLiteral("parity")] = ParityName(option.ParityBits);
    settings[QStringLiteral("flow")] = FlowName(option.FlowCont);
    return settings;
}

bool ApplySetting(const QString& name, const QString& value, OPTION_DATA& option,
                  MainSettings& main, QString* error) {
    const auto fail = [&](const QString& takes) {
        *error = QStringLiteral("--%1 %2: %3").arg(name, DisplayFileName(value), takes);
        return false;
    };
    if (name == QLatin1String("rom-size")) {
        const QStringList sizes = RomSizeList();
        for (int i = 0; i < sizes.size(); ++i) {
            if (value.compare(sizes[i], Qt::CaseInsensitive) == 0) {
                option.fROMSize = i;
                return true;
            }
        }
        return fail(QStringLiteral("takes one of ") + sizes.join(QLatin1Char(' ')));
    }
    if (name == QLatin1String("boot-rate")) {
        const int64_t rate = Digits(value);
        if (rate < kBitRateStep || rate > kMaxBootRate || rate % kBitRateStep != 0) {
            return fail(
                QStringLiteral("takes a bit rate from 100 to 6553500 in steps of 100 (the "
                               "boot program receives it divided by 100 in 16 bits)"));
        }
        option.BPSspeed = static_cast<int32_t>(rate);
        return true;
    }
    if (name == QLatin1String("freq")) {
        static const QRegularExpression kDecimal(QStringLiteral("^\\d{1,3}(\\.\\d{1,6})?$"));
        // The field the boot program receives: MHz × 100, truncated, in 16
        // bits. The same conversion the connection uses decides.
        // The value as typed must fit as well as the float it is kept in:
        // 655.36 is 655.3599 as a float, which would go out as 655.35.
        const float freq = value.toFloat();
        const double typedTimes100 = std::trunc(value.toDouble() * 100.0);
        // (0.01 as a float is 0.0099999: the field would be 0.)
        if (!kDecimal.match(value).hasMatch() || typedTimes100 < 2.0 || typedTimes100 > 65535.0 ||
            BootConnection::FreqTimes100(freq) == 0)
            return fail(QStringLiteral("takes the input frequency in MHz, 0.02 to 655.35"));
        option.freq = freq;
        return true;
    }
    if (name == QLatin1String("ratio1") || name == QLatin1String("ratio2")) {
        const int64_t ratio = Digits(value);
        if (ratio < 1 || ratio > 255) return fail(QStringLiteral("takes a ratio from 1 to 255"));
        (name == QLatin1String("ratio1") ? option.teibai1 : option.teibai2) =
            static_cast<uint8_t>(ratio);
        return true;
    }
    if (name == QLatin1String("rw-rate")) {
        const int64_t rate = Digits(value);
        for (int32_t allowed : kRwRates) {
            if (rate == allowed) {
                option.BaudRate = allowed;
                return true;
            }
        }
        return fail(QStringLiteral("takes 9600, 19200, 38400, 57600 or 115200"));
    }
    if (name == QLatin1String("reset-wait")) {
        const int64_t ms = Digits(value);
        if (ms < 0 || ms > kMaxResetWaitMs) return fail(QStringLiteral("takes 0 to 60000 ms"));
        main.ResWaitTime = static_cast<int32_t>(ms);
        return true;
    }
    if (name == QLatin1String("parity")) {
        const int index = IndexIn(value, kParities, 5);
        if (index < 0) return fail(QStringLiteral("takes ") + Join(kParities, 5));
        option.ParityBits = index;
        return true;
    }
    if (name == QLatin1String("flow")) {
        const int index = IndexIn(value, kFlows, 3);
        if (index < 0) return fail(QStringLiteral("takes ") + Join(kFlows, 3));
        option.FlowCont = index;
        return true;
    }
    *error = QStringLiteral("--%1 is no setting").arg(name);
    return false;
}

QStringList EffectiveSettingsLines(const OPTION_DATA& option, const MainSettings& main) {
    const CpuInfo cpu = CpuInfoFor(option.fCPUType, option.fROMSize);
    const auto hex8 = [](uint32_t value) {
        return QStringLiteral("0x%1")
            .arg(value, 8, 16, QLatin1Char('0'))
            .toUpper()
            .replace(QLatin1String("0X"), QLatin1String("0x"));
    };
    QString boot = QStringLiteral("Settings: CPU %1, ROM %2 (user area %3-%4), boot rate %5 bit/s")
                       .arg(CpuName(option.fCPUType), RomSizeName(option.fROMSize),
                            hex8(cpu.UserAreaStart), hex8(cpu.UserAreaEnd))
                       .arg(option.BPSspeed);
    if (option.fCPUType == kCpuRX231) {
        boot += QStringLiteral(", input %1 MHz (the RX231 sends 0 and the ratios 2 and 1)")
                    .arg(static_cast<double>(option.freq), 0, 'f', 2);
    } else {
        boot += QStringLiteral(", input %1 MHz (sent as %2), ratios %3 and %4")
                    .arg(static_cast<double>(option.freq), 0, 'f', 2)
                    .arg(BootConnection::FreqTimes100(option.freq))
                    .arg(option.teibai1)
                    .arg(option.teibai2);
    }
    const QString line = QStringLiteral(
                             "Settings: R/W rate %1 bit/s, parity %2, flow %3, reset wait %4 ms, "
                             "factory init %5")
                             .arg(option.BaudRate)
                             .arg(ParityName(option.ParityBits), FlowName(option.FlowCont))
                             .arg(main.ResWaitTime)
                             .arg(main.fInit == 0           ? QStringLiteral("off")
                                  : main.fInitScanMode != 0 ? QStringLiteral("on (scan mode)")
                                                            : QStringLiteral("on"));
    return {boot, line};
}
