#include "cli/PortArgument.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "cli/NativeName.h"

namespace {

const QString kDevDirectory = QStringLiteral("/dev/");

}  // namespace

std::optional<PortArgument> PortArgument::Parse(const QString& text, QString* error) {
    static const QRegularExpression kComName(QStringLiteral("^COM(\\d{1,3})$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // What device nodes are called: a letter, then letters, digits, '_', '.', '-'.
    static const QRegularExpression kDeviceName(QStringLiteral("^[A-Za-z][A-Za-z0-9_.-]*$"));
    static const QRegularExpression kComLike(QStringLiteral("^COM"),
                                             QRegularExpression::CaseInsensitiveOption);
    PortArgument port;
    port.text_ = text;
    const auto fail = [&](const QString& why) {
        *error = QStringLiteral("PORT \"%1\": %2").arg(DisplayFileName(text), why);
        return std::nullopt;
    };
    const QString kWhatItTakes = QStringLiteral(
        "give a COM name (COM7), a device path (/dev/ttyUSB0), a /dev/serial/by-id/ link or a "
        "device name (ttyUSB0); --list-ports lists them");

    if (const auto match = kComName.match(text); match.hasMatch()) {
        const int number = match.captured(1).toInt();
        if (number < kFirstComNumber || number > kLastComNumber)
            return fail(QStringLiteral("COM numbers run from COM1 to COM255"));
        port.kind_ = Kind::ComName;
        port.number_ = number;
        return port;
    }
    if (text.startsWith(QLatin1Char('/'))) {
        if (text.endsWith(QLatin1Char('/'))) return fail(kWhatItTakes);
        port.kind_ = Kind::DevicePath;
        port.devicePath_ = QFileInfo(text).absoluteFilePath();
        return port;
    }
    // COM followed by anything but a number is a mistyped COM name, not a
    // device called "COMX".
    if (kComLike.match(text).hasMatch() || !kDeviceName.match(text).hasMatch())
        return fail(kWhatItTakes);
    port.kind_ = Kind::DeviceName;
    port.devicePath_ = kDevDirectory + text;
    return port;
}

ComMapEntry PortArgument::Resolve(bool* registered) const {
    if (registered != nullptr) *registered = false;
    const ComMap map = ComMap::FromSystem();
    if (kind_ == Kind::ComName) {
        if (const ComMapEntry* entry = map.find(number_)) return *entry;
        return ComMap::Unlisted(number_);
    }
    if (const ComMapEntry* entry = map.findByPath(devicePath_)) return *entry;
    // A by-id link (or any other link) to a device the map holds.
    const QString target = QFileInfo(devicePath_).canonicalFilePath();
    if (!target.isEmpty()) {
        if (const ComMapEntry* entry = map.findByPath(target)) return *entry;
    }
    const ComMapEntry added = ComMap::Register(devicePath_);
    if (registered != nullptr) *registered = added.number != 0;
    return added;
}
