#include "cli/SettingOptions.h"

#include <QRegularExpression>
#include <cmath>
#include <iterator>

#include "bootproto/BootConnection.h"
#include "cli/CliOptions.h"
#include "core/CpuInfo.h"

namespace {

constexpr int32_t kBitRateStep = 100;  // the boot program receives the rate ÷ 100
constexpr int32_t kMaxBootRate = 0xFFFF * kBitRateStep;
// The input frequency goes out as MHz × 100, truncated, in 16 bits; 0 is no
// frequency.
constexpr int kMinFreqTimes100 = 2;
constexpr int kMaxFreqTimes100 = 0xFFFF;
constexpr int kMinRatio = 1;
constexpr int kMaxRatio = 255;
constexpr int32_t kMaxResetWaitMs = 60000;
// The rates the R/W's own firmware may run at: those the search tries.
constexpr int32_t kRwRates[] = {9600, 19200, 38400, 57600, 115200};

struct CpuChoice {
    const char* name;
    int32_t type;
};
constexpr CpuChoice kCpus[] = {{"rx231", kCpuRX231}, {"rx630", kCpuRX630}, {"rx63t", kCpuRX63T}};

const char* const kParities[] = {"none", "odd", "even", "mark", "space"};
const char* const kFlows[] = {"none", "hardware", "software"};

// A decimal number without sign, blanks or leading "+"; -1 otherwise.
int64_t Digits(const QString& text) {
    static const QRegularExpression kDigits(QStringLiteral("^\\d{1,9}$"));
    return kDigits.match(text).hasMatch() ? text.toLongLong() : -1;
}

template <size_t N>
int IndexIn(const QString& text, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

template <size_t N>
QStringList Names(const char* const (&names)[N]) {
    QStringList list;
    for (const char* name : names) list << QLatin1String(name);
    return list;
}

// "a, b or c": the items with `last` before the last one, and " (default)"
// after the item at defaultIndex (none for -1).
QString Listed(QStringList items, const QString& last, qsizetype defaultIndex = -1) {
    if (defaultIndex >= 0 && defaultIndex < items.size())
        items[defaultIndex] += QStringLiteral(" (default)");
    if (items.size() < 2) return items.join(QString());
    const QString head = items.mid(0, items.size() - 1).join(QStringLiteral(", "));
    return head + last + items.last();
}

QString Range(int64_t from, int64_t to) { return QStringLiteral("%1 to %2").arg(from).arg(to); }

QStringList CpuNames() {
    QStringList names;
    for (const CpuChoice& cpu : kCpus) names << QLatin1String(cpu.name);
    return names;
}

QStringList RwRateNames() {
    QStringList names;
    for (int32_t rate : kRwRates) names << QString::number(rate);
    return names;
}

template <typename T, size_t N>
qsizetype IndexOf(const T (&values)[N], T value) {
    for (size_t i = 0; i < N; ++i)
        if (values[i] == value) return static_cast<qsizetype>(i);
    return -1;
}

std::optional<QString> TakeRatio(const OptionValue& value, uint8_t& field) {
    const int64_t ratio = Digits(value.text);
    if (ratio < kMinRatio || ratio > kMaxRatio)
        return value.Refused(QStringLiteral("takes a ratio from ") + RatioRange());
    field = static_cast<uint8_t>(ratio);
    return std::nullopt;
}

}  // namespace

QString CpuChoices() {
    qsizetype index = -1;
    for (qsizetype i = 0; i < std::ssize(kCpus); ++i)
        if (kCpus[i].type == OPTION_DATA{}.fCPUType) index = i;
    return Listed(CpuNames(), QStringLiteral(", "), index);
}

QString RomSizeChoices() { return RomSizeList().join(QLatin1Char(' ')); }

QString BootRateRange() {
    return Range(kBitRateStep, kMaxBootRate) + QStringLiteral(" in steps of %1").arg(kBitRateStep);
}

QString FreqRange() {
    return QStringLiteral("%1 to %2")
        .arg(kMinFreqTimes100 / 100.0, 0, 'f', 2)
        .arg(kMaxFreqTimes100 / 100.0, 0, 'f', 2);
}

QString RatioRange() { return Range(kMinRatio, kMaxRatio); }

QString RwRateChoices() {
    return Listed(RwRateNames(), QStringLiteral(" or "), IndexOf(kRwRates, OPTION_DATA{}.BaudRate));
}

QString ResetWaitRange() { return Range(0, kMaxResetWaitMs); }

QString ParityChoices() {
    return Listed(Names(kParities), QStringLiteral(", "), OPTION_DATA{}.ParityBits);
}

QString FlowChoices() {
    return Listed(Names(kFlows), QStringLiteral(", "), OPTION_DATA{}.FlowCont);
}

std::optional<QString> TakeCpu(const OptionValue& value, CliOptions& options) {
    const QString cpu = value.text.toLower();
    for (const CpuChoice& choice : kCpus) {
        if (cpu == QLatin1String(choice.name)) {
            options.option.fCPUType = choice.type;
            return std::nullopt;
        }
    }
    return value.Takes(Listed(CpuNames(), QStringLiteral(" or ")));
}

std::optional<QString> TakeRomSize(const OptionValue& value, CliOptions& options) {
    const QStringList sizes = RomSizeList();
    for (int i = 0; i < sizes.size(); ++i) {
        if (value.text.compare(sizes[i], Qt::CaseInsensitive) == 0) {
            options.option.fROMSize = i;
            return std::nullopt;
        }
    }
    return value.Refused(QStringLiteral("takes one of ") + RomSizeChoices());
}

std::optional<QString> TakeBootRate(const OptionValue& value, CliOptions& options) {
    const int64_t rate = Digits(value.text);
    if (rate < kBitRateStep || rate > kMaxBootRate || rate % kBitRateStep != 0) {
        return value.Refused(
            QStringLiteral("takes a bit rate from %1 (the boot program receives it divided by "
                           "%2 in 16 bits)")
                .arg(BootRateRange())
                .arg(kBitRateStep));
    }
    options.option.BPSspeed = static_cast<int32_t>(rate);
    return std::nullopt;
}

std::optional<QString> TakeFreq(const OptionValue& value, CliOptions& options) {
    static const QRegularExpression kDecimal(QStringLiteral("^\\d{1,3}(\\.\\d{1,6})?$"));
    // The field the boot program receives: MHz × 100, truncated, in 16
    // bits. The same conversion the connection uses decides.
    // The value as typed must fit as well as the float it is kept in:
    // 655.36 is 655.3599 as a float, which would go out as 655.35.
    const float freq = value.text.toFloat();
    const double typedTimes100 = std::trunc(value.text.toDouble() * 100.0);
    // (0.01 as a float is 0.0099999: the field would be 0.)
    if (!kDecimal.match(value.text).hasMatch() || typedTimes100 < kMinFreqTimes100 ||
        typedTimes100 > kMaxFreqTimes100 || BootConnection::FreqTimes100(freq) == 0)
        return value.Refused(QStringLiteral("takes the input frequency in MHz, ") + FreqRange());
    options.option.freq = freq;
    return std::nullopt;
}

std::optional<QString> TakeRatio1(const OptionValue& value, CliOptions& options) {
    return TakeRatio(value, options.option.teibai1);
}

std::optional<QString> TakeRatio2(const OptionValue& value, CliOptions& options) {
    return TakeRatio(value, options.option.teibai2);
}

std::optional<QString> TakeRwRate(const OptionValue& value, CliOptions& options) {
    const int64_t rate = Digits(value.text);
    for (int32_t allowed : kRwRates) {
        if (rate == allowed) {
            options.option.BaudRate = allowed;
            return std::nullopt;
        }
    }
    return value.Refused(QStringLiteral("takes ") + Listed(RwRateNames(), QStringLiteral(" or ")));
}

std::optional<QString> TakeResetWait(const OptionValue& value, CliOptions& options) {
    const int64_t ms = Digits(value.text);
    if (ms < 0 || ms > kMaxResetWaitMs)
        return value.Refused(QStringLiteral("takes %1 ms").arg(ResetWaitRange()));
    options.main.ResWaitTime = static_cast<int32_t>(ms);
    return std::nullopt;
}

std::optional<QString> TakeParity(const OptionValue& value, CliOptions& options) {
    const int index = IndexIn(value.text, kParities);
    if (index < 0)
        return value.Refused(QStringLiteral("takes ") +
                             Names(kParities).join(QStringLiteral(", ")));
    options.option.ParityBits = index;
    return std::nullopt;
}

std::optional<QString> TakeFlow(const OptionValue& value, CliOptions& options) {
    const int index = IndexIn(value.text, kFlows);
    if (index < 0)
        return value.Refused(QStringLiteral("takes ") + Names(kFlows).join(QStringLiteral(", ")));
    options.option.FlowCont = index;
    return std::nullopt;
}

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
