#include "cli/PortList.h"

namespace {

QString OrDash(const QString& text) { return text.isEmpty() ? QStringLiteral("-") : text; }

QString Hex4(int id) { return QStringLiteral("%1").arg(id, 4, 16, QLatin1Char('0')); }

}  // namespace

QString PortListLine(const ComMapEntry& entry) {
    const QString usb = entry.vendorId >= 0 && entry.productId >= 0
                            ? Hex4(entry.vendorId) + QLatin1Char(':') + Hex4(entry.productId)
                            : QString();
    QStringList fields{entry.name(), OrDash(entry.devicePath), OrDash(entry.byIdLink), OrDash(usb),
                       OrDash(entry.serialNumber)};
    QStringList description;
    if (!entry.description.isEmpty()) description << entry.description;
    if (!entry.manufacturer.isEmpty() && entry.manufacturer != entry.description)
        description << entry.manufacturer;
    fields << OrDash(description.join(QStringLiteral(", ")));
    // A tab in a description would shift the columns.
    for (QString& field : fields) field.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return fields.join(QLatin1Char('\t'));
}

QStringList PortListLines(const ComMap& map) {
    QStringList lines;
    for (const ComMapEntry& entry : map.entries()) lines << PortListLine(entry);
    return lines;
}
