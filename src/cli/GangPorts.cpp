/*
 * Turns the PORTs of a command line, or a COM map, into the list of ports a gang runs on, with
 * each device key held once. Both builders go through their input in order, ask DeviceKey for each
 * entry's key and look it up among the keys already taken. A repeat ends FromArguments with an
 * error, while FromMap turns it into a note and goes on.
 */
#include "cli/GangPorts.h"

#include <QFileInfo>
#include <QHash>

#include "cli/NativeName.h"
#include "core/PrintableText.h"

QString GangPorts::DeviceKey(const ComMapEntry& entry) {
    if (entry.devicePath.isEmpty()) return entry.name();
    const QString canonical = QFileInfo(entry.devicePath).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a device that is not there is
    // keyed by its absolute path, links unresolved.
    return canonical.isEmpty() ? QFileInfo(entry.devicePath).absoluteFilePath() : canonical;
}

std::optional<GangPorts> GangPorts::FromArguments(const QList<PortArgument>& arguments,
                                                  QString* error) {
    GangPorts gang;
    QHash<QString, QString> argumentOfDevice;
    for (const PortArgument& argument : arguments) {
        Port port;
        port.entry = argument.Resolve();
        port.argument = argument.text();
        const QString key = DeviceKey(port.entry);
        if (const auto earlier = argumentOfDevice.constFind(key);
            earlier != argumentOfDevice.constEnd()) {
            *error = QStringLiteral(
                         "PORT %1 and %2 name the same device (%3): give each R/W's port once")
                         .arg(DisplayFileName(earlier.value()), DisplayFileName(argument.text()),
                              DisplayFileName(key));
            return std::nullopt;
        }
        argumentOfDevice.insert(key, argument.text());
        gang.ports_ << port;
    }
    return gang;
}

GangPorts GangPorts::FromMap(const ComMap& map) {
    GangPorts gang;
    QHash<QString, ComMapEntry> entryOfDevice;
    for (const ComMapEntry& entry : map.entries()) {
        const QString key = DeviceKey(entry);
        if (const auto earlier = entryOfDevice.constFind(key);
            earlier != entryOfDevice.constEnd()) {
            gang.sameDevice_ << QStringLiteral("%1 is %2")
                                    .arg(PrintableText(entry.label()),
                                         PrintableText(earlier->label()));
            // The first entry in map order keeps the device; a later one leaves only its note.
            continue;
        }
        entryOfDevice.insert(key, entry);
        gang.ports_ << Port{entry, entry.name()};
    }
    return gang;
}
