#include "cli/PortList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

QString PortListHeader() { return QStringLiteral("PORT\tDEVICE\tBY-ID\tUSB\tSERIAL\tDESCRIPTION"); }

QByteArray PortListJson(const ComMap& map) {
    const auto orNull = [](const QString& text) {
        return text.isEmpty() ? QJsonValue() : QJsonValue(text);
    };
    QJsonArray ports;
    for (const ComMapEntry& entry : map.entries()) {
        QJsonObject port;
        port[QStringLiteral("com")] = entry.name();
        port[QStringLiteral("number")] = entry.number;
        port[QStringLiteral("device")] = orNull(entry.devicePath);
        port[QStringLiteral("byId")] = orNull(entry.byIdLink);
        port[QStringLiteral("vendorId")] =
            entry.vendorId >= 0 ? QJsonValue(entry.vendorId) : QJsonValue();
        port[QStringLiteral("productId")] =
            entry.productId >= 0 ? QJsonValue(entry.productId) : QJsonValue();
        port[QStringLiteral("serialNumber")] = orNull(entry.serialNumber);
        port[QStringLiteral("description")] = orNull(entry.description);
        port[QStringLiteral("manufacturer")] = orNull(entry.manufacturer);
        ports.append(port);
    }
    return QJsonDocument(ports).toJson(QJsonDocument::Indented);
}

QStringList PortListLines(const ComMap& map) {
    QStringList lines;
    for (const ComMapEntry& entry : map.entries()) lines << PortListLine(entry);
    return lines;
}
