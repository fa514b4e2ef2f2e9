#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "platform/PortAccess.h"

namespace {

// True when the device exists and this user may not read and write it.
bool AccessDenied(const QString& devicePath) {
    const QByteArray path = QFile::encodeName(devicePath);
    return ::access(path.constData(), F_OK) == 0 && ::access(path.constData(), R_OK | W_OK) != 0 &&
           errno == EACCES;
}

}  // namespace

QString GroupAccessHint(unsigned groupId, unsigned mode) {
    // Joining a group helps only when that group may read and write the
    // device; the superuser's group is no group to put a user in.
    const group* owner = groupId != 0 ? ::getgrgid(static_cast<gid_t>(groupId)) : nullptr;
    if (owner != nullptr && (mode & S_IRGRP) != 0 && (mode & S_IWGRP) != 0) {
        return QStringLiteral(
                   "Opening it needs membership of the group %1: sudo usermod -a -G %1 "
                   "\"$USER\", then log out and in again")
            .arg(QString::fromLocal8Bit(owner->gr_name));
    }
    return QStringLiteral(
        "This user may not read and write it, and no group may: ask the administrator for "
        "access to the device (a udev rule that gives it to the group dialout)");
}

QString PortAccessHint(const QString& devicePath) {
    struct stat info {};
    if (!AccessDenied(devicePath) || ::stat(QFile::encodeName(devicePath).constData(), &info) != 0)
        return {};
    return QStringLiteral(". ") + GroupAccessHint(info.st_gid, info.st_mode);
}
