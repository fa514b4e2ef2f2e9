/*
 * Lists the machine's serial ports from the COM map, either as sorted entries with a device
 * description or as bare names. EnumPorts reads the map anew on each call, appends through AddPort
 * and then sorts by a key built from the name. Entries already in PortList stay, so a repeated
 * call without ClearPorts lists the same ports twice.
 */
#include "serial/TEnumCom.h"

#include <QStringList>
#include <algorithm>

#include "platform/ComMap.h"
#include "serial/PortNames.h"

namespace {

// The key of a port name: up to the first "(", "COM3" widened to "COM03".
QString SortKey(const QString& name) {
    QString key = name.left(name.indexOf(QLatin1Char('(')) < 0 ? name.size()
                                                               : name.indexOf(QLatin1Char('(')));
    // Without the zero "COM10" would sort before "COM3", as '1' is less than '3'; as "COM03" it
    // comes first.
    if (key.size() == 4) key.insert(3, QLatin1Char('0'));
    return key;
}

// Folds a-z only, 32 being the distance between the cases in ASCII, so the order does not depend
// on the locale.
QChar AsciiUpper(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ? QChar(c.unicode() - 32) : c;
}

// A device description that names the device path, so a Linux user
// recognises /dev/ttyUSB0 in the list.
QString DescriptionOf(const ComMapEntry& entry) {
    QStringList parts;
    if (!entry.description.isEmpty()) parts << entry.description;
    parts << entry.devicePath;
    return parts.join(QLatin1Char(' '));
}

}  // namespace

int TEnumCom::EnumPorts() {
    const ComMap map = ComMap::FromSystem();
    int visited = 0;
    for (const ComMapEntry& entry : map.entries()) {
        AddPort(ComPortName(entry.number), DescriptionOf(entry));
        ++visited;
    }
    // Sorts the whole list, earlier entries included, while the result counts only those added by
    // this call.
    SortPorts();
    return visited;
}

void TEnumCom::AddPort(const QString& name, const QString& description) {
    PortList.append(std::make_shared<COMPPORT_NMAE>(COMPPORT_NMAE{name, description}));
}

void TEnumCom::SortPorts() {
    // std::sort is not stable: entries with equal keys may end up in either order.
    std::sort(PortList.begin(), PortList.end(),
              [](const auto& a, const auto& b) { return ComparePortNames(*a, *b) < 0; });
}

int TEnumCom::ComparePortNames(const COMPPORT_NMAE& a, const COMPPORT_NMAE& b) {
    const QString ka = SortKey(a.PortName);
    const QString kb = SortKey(b.PortName);
    const qsizetype n = std::min(ka.size(), kb.size());
    for (qsizetype i = 0; i < n; ++i) {
        const ushort ca = AsciiUpper(ka[i]).unicode();
        const ushort cb = AsciiUpper(kb[i]).unicode();
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    // One key begins with the other, so the shorter sorts first: "COM" before "COM03".
    return ka.size() == kb.size() ? 0 : (ka.size() < kb.size() ? -1 : 1);
}

void GetSerialCommList(QStringList& list) {
    const ComMap map = ComMap::FromSystem();
    for (const ComMapEntry& entry : map.entries()) {
        const QString name = ComPortName(entry.number);
        if (name.contains(QLatin1String("COM"))) list.append(name);
    }
}
