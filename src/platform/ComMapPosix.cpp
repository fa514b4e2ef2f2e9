#include <QDir>
#include <QFileInfo>
#include <QSerialPortInfo>

#include "platform/ComMap.h"

// The serial devices of a Linux machine as Qt SerialPort lists them (from
// udev or /sys); the COM map numbers them.

namespace {

QString ByIdLinkOf(const QString& devicePath) {
    const QDir dir("/dev/serial/by-id");
    const QString target = QFileInfo(devicePath).canonicalFilePath();
    for (const QFileInfo& link :
         dir.entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        if (!target.isEmpty() && link.canonicalFilePath() == target) return link.absoluteFilePath();
    }
    return {};
}

}  // namespace

QList<ComMapEntry> ComMap::SystemDevices() {
    QList<ComMapEntry> devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ComMapEntry entry;
        entry.devicePath = info.systemLocation();
        entry.description = info.description();
        entry.manufacturer = info.manufacturer();
        entry.serialNumber = info.serialNumber();
        if (info.hasVendorIdentifier()) entry.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier()) entry.productId = info.productIdentifier();
        entry.byIdLink = ByIdLinkOf(entry.devicePath);
        devices.append(entry);
    }
    return devices;
}

ComMapEntry ComMap::Unlisted(int number) {
    // No device stands behind a COM number the map does not hold: opening it
    // fails with "not in the COM map".
    ComMapEntry unknown;
    unknown.number = number;
    return unknown;
}
