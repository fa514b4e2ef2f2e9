#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/PortAccess.h"

namespace {

// The group that owns a device node, for the permission hint; "dialout"
// (the usual owner of serial devices) when it cannot be told.
QString OwningGroupOf(const QString& devicePath) {
    struct stat info {};
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return QStringLiteral("dialout");
    const group* owner = ::getgrgid(info.st_gid);
    return owner != nullptr ? QString::fromLocal8Bit(owner->gr_name) : QStringLiteral("dialout");
}

// True when the device exists and this user may not read and write it.
bool AccessDenied(const QString& devicePath) {
    const QByteArray path = QFile::encodeName(devicePath);
    return ::access(path.constData(), F_OK) == 0 && ::access(path.constData(), R_OK | W_OK) != 0 &&
           errno == EACCES;
}

}  // namespace

QString PortAccessHint(const QString& devicePath) {
    if (!AccessDenied(devicePath)) return {};
    return QStringLiteral(
               ". Opening it needs membership of the group %1: sudo usermod -a -G %1 "
               "\"$USER\", then log out and in again")
        .arg(OwningGroupOf(devicePath));
}
