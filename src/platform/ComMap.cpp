#include "platform/ComMap.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr int kFirstFreeNumber = 97;

struct FixedFamily {
    const char* prefix;
    int firstNumber;
    int count;
};
constexpr FixedFamily kFamilies[] = {{"ttyS", 1, 32}, {"ttyUSB", 33, 32}, {"ttyACM", 65, 32}};

// One entry of NVQ_PORTS: COM<n>=<device path>.
const QRegularExpression& NvqPortsEntry() {
    static const QRegularExpression entry(
        QStringLiteral("^\\s*COM(\\d{1,3})\\s*=\\s*(\\S.*?)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    return entry;
}

// Entries added by Register, in the order they were added.
QList<ComMapEntry>& Registered() {
    static QList<ComMapEntry> entries;
    return entries;
}

}  // namespace

QString ComMap::NvqPortsError(const QString& nvqPorts) {
    for (const QString& item : nvqPorts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (item.trimmed().isEmpty()) continue;
        const auto match = NvqPortsEntry().match(item);
        const QString shown = item.trimmed();
        if (!match.hasMatch()) {
            return QStringLiteral(
                       "\"%1\" is no COM<n>=<device> entry (entries are separated "
                       "by ';', as in COM7=/dev/pts/3;COM8=/tmp/vcom0)")
                .arg(shown);
        }
        // "COM7=/dev/a,COM8=/dev/b": a second entry run into the first.
        if (match.captured(2).contains(QLatin1Char('=')))
            return QStringLiteral("\"%1\" holds more than one entry: separate them with ';'")
                .arg(shown);
        const int number = match.captured(1).toInt();
        if (number < kFirstComNumber || number > kLastComNumber)
            return QStringLiteral("\"%1\": COM numbers run from 1 to %2")
                .arg(shown)
                .arg(kLastComNumber);
    }
    return QString();
}

QString ComMapEntry::name() const { return QStringLiteral("COM") + QString::number(number); }

QString ComMapEntry::label() const {
    return devicePath.isEmpty() ? name()
                                : name() + QStringLiteral(" (") + devicePath + QLatin1Char(')');
}

int ComMap::FixedNumberOf(const QString& deviceName) {
    for (const auto& family : kFamilies) {
        const QString prefix = QLatin1String(family.prefix);
        if (!deviceName.startsWith(prefix)) continue;
        bool ok = false;
        const int k = deviceName.mid(prefix.size()).toInt(&ok);
        if (ok && k >= 0 && k < family.count &&
            deviceName.mid(prefix.size()) == QString::number(k)) {
            return family.firstNumber + k;
        }
    }
    return 0;
}

ComMap ComMap::Build(const QList<ComMapEntry>& devices, const QString& nvqPorts, bool nvqPortsOnly,
                     const QList<ComMapEntry>& registered) {
    ComMap map;
    QList<ComMapEntry> others;
    if (!nvqPortsOnly) {
        for (ComMapEntry entry : devices) {
            // A system that numbers its ports itself (Windows) has given the
            // entry its number already.
            if (entry.number == 0)
                entry.number = FixedNumberOf(QFileInfo(entry.devicePath).fileName());
            if (entry.number != 0) {
                map.entries_.append(entry);
            } else {
                others.append(entry);
            }
        }
    }

    // Entries of NVQ_PORTS replace whatever held their number or their device.
    for (const QString& item : nvqPorts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const auto match = NvqPortsEntry().match(item);
        if (!match.hasMatch()) continue;
        const int number = match.captured(1).toInt();
        if (number < kFirstComNumber || number > kLastComNumber) continue;
        ComMapEntry entry;
        entry.number = number;
        entry.devicePath = match.captured(2);
        for (const auto& device : devices) {
            if (device.devicePath == entry.devicePath) {
                entry.description = device.description;
                entry.manufacturer = device.manufacturer;
            }
        }
        if (entry.description.isEmpty()) entry.description = QStringLiteral("NVQ_PORTS");
        auto same = [&](const ComMapEntry& e) {
            return e.number == number || e.devicePath == entry.devicePath;
        };
        map.entries_.removeIf(same);
        others.removeIf([&](const ComMapEntry& e) { return e.devicePath == entry.devicePath; });
        map.entries_.append(entry);
    }

    // Registered devices keep the number they were given, unless NVQ_PORTS or
    // the machine took it meanwhile.
    for (const ComMapEntry& entry : registered) {
        if (map.findByPath(entry.devicePath) != nullptr || map.find(entry.number) != nullptr)
            continue;
        others.removeIf([&](const ComMapEntry& e) { return e.devicePath == entry.devicePath; });
        map.entries_.append(entry);
    }

    std::sort(others.begin(), others.end(), [](const ComMapEntry& a, const ComMapEntry& b) {
        return a.devicePath < b.devicePath;
    });
    int next = kFirstFreeNumber;
    for (ComMapEntry entry : others) {
        while (next <= kLastComNumber && map.find(next) != nullptr) ++next;
        if (next > kLastComNumber) break;
        entry.number = next++;
        map.entries_.append(entry);
    }
    std::sort(map.entries_.begin(), map.entries_.end(),
              [](const ComMapEntry& a, const ComMapEntry& b) { return a.number < b.number; });
    return map;
}

ComMap ComMap::FromSystem() {
    const bool only = qEnvironmentVariable("NVQ_PORTS_ONLY") == QLatin1String("1");
    return Build(only ? QList<ComMapEntry>() : SystemDevices(), qEnvironmentVariable("NVQ_PORTS"),
                 only, Registered());
}

ComMapEntry ComMap::Register(const QString& devicePath) {
    const ComMap map = FromSystem();
    if (const ComMapEntry* known = map.findByPath(devicePath)) return *known;
    ComMapEntry entry;
    entry.devicePath = devicePath;
    // ttyUSB2 keeps the number its family gives it (COM35) while that is
    // free, whether or not the system lists the device right now.
    const int fixed = FixedNumberOf(QFileInfo(devicePath).fileName());
    if (fixed != 0 && map.find(fixed) == nullptr) {
        entry.number = fixed;
        Registered().append(entry);
        return entry;
    }
    for (int number = kFirstFreeNumber; number <= kLastComNumber; ++number) {
        if (map.find(number) == nullptr) {
            entry.number = number;
            break;
        }
    }
    // A full map leaves the entry without a number: opening it then fails
    // with "not in the COM map".
    if (entry.number != 0) Registered().append(entry);
    return entry;
}

ComMapEntry ComMap::EntryOf(int number) {
    const ComMap map = FromSystem();
    const ComMapEntry* entry = map.find(number);
    return entry ? *entry : Unlisted(number);
}

const ComMapEntry* ComMap::find(int number) const {
    for (const auto& entry : entries_) {
        if (entry.number == number) return &entry;
    }
    return nullptr;
}

const ComMapEntry* ComMap::findByPath(const QString& devicePath) const {
    for (const auto& entry : entries_) {
        if (entry.devicePath == devicePath) return &entry;
    }
    return nullptr;
}
