/*
 * Cuts the fixed-length text that directly follows the first marker found.
 */
#include "resources/FirmwareVersion.h"

QString FirmwareVersionOf(const QByteArray& image) {
    using namespace demo_firmware;
    // The length leaves out the terminating zero, which would keep the marker from matching.
    const qsizetype at = image.indexOf(QByteArrayView(kWhatMarker, kWhatMarkerLength));
    if (at < 0) return {};
    const qsizetype text = at + static_cast<qsizetype>(kWhatMarkerLength);
    if (image.size() - text < static_cast<qsizetype>(kVersionLength)) return {};
    return QString::fromLatin1(image.mid(text, kVersionLength));
}
