#include "serial/PortLock.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>

#include "core/PrintableText.h"

namespace {

// Where Qt SerialPort looks for its lock file, in its order; the first one
// that holds the file is the one it used.
QStringList LockDirectories() {
    return {QStringLiteral("/var/lock"),
            QStringLiteral("/etc/locks"),
            QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"),
            QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),
            QStringLiteral("/var/lock/lockdev"),
            QStringLiteral("/run/lock"),
            QStandardPaths::writableLocation(QStandardPaths::TempLocation)};
}

// Qt names the lock after the port: the path without "/dev/", each '/' as
// '_' ("/dev/pts/3" is LCK..pts_3, "/tmp/vcom0" is LCK.._tmp_vcom0).
QString QtLockFileName(const QString& devicePath) {
    const QString dev = QStringLiteral("/dev/");
    QString name = devicePath.startsWith(dev) ? devicePath.mid(dev.size()) : devicePath;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

std::optional<PortLock::Holder> HolderOfQtLock(const QString& devicePath) {
    const QString name = QtLockFileName(devicePath);
    for (const QString& directory : LockDirectories()) {
        const QString path = directory + QLatin1Char('/') + name;
        if (!QFile::exists(path)) continue;
        qint64 pid = 0;
        QString host;
        QString program;
        if (!QLockFile(path).getLockInfo(&pid, &host, &program) || pid <= 0) return std::nullopt;
        return PortLock::Holder{pid, program};
    }
    return std::nullopt;
}

// The program of a process, as the kernel names it.
QString ProgramOf(qint64 pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLocal8Bit(comm.readLine(256)).trimmed();
}

// /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 00:19:7 0 EOF", the device
// as major:minor in hex and the inode in decimal. Waiting requests ("->")
// hold nothing.
std::optional<PortLock::Holder> HolderOfDeviceLock(const QString& devicePath) {
    struct stat info {};
    if (::stat(QFile::encodeName(devicePath).constData(), &info) != 0) return std::nullopt;
    const QString device = QStringLiteral("%1:%2:%3")
                               .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
                               .arg(static_cast<qulonglong>(info.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return std::nullopt;
    // Read to its end: a file of /proc has no size to tell where that is.
    const QByteArray table = locks.readAll();
    for (const QByteArray& line : table.split('\n')) {
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        // number, FLOCK, ADVISORY, WRITE, pid, device:inode, ...
        if (fields.size() < 6 || fields[1] != QLatin1String("FLOCK")) continue;
        if (fields[5].compare(device, Qt::CaseInsensitive) != 0) continue;
        bool ok = false;
        const qint64 pid = fields[4].toLongLong(&ok);
        if (!ok || pid <= 0) continue;
        return PortLock::Holder{pid, ProgramOf(pid)};
    }
    return std::nullopt;
}

}  // namespace

bool PortLock::LockDevice(int fd) {
    int result = -1;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // A device that takes no lock at all is left to Qt's lock file.
    return result == 0 || errno != EWOULDBLOCK;
}

std::optional<PortLock::Holder> PortLock::HolderOf(const QString& devicePath) {
    if (auto holder = HolderOfQtLock(devicePath)) return holder;
    return HolderOfDeviceLock(devicePath);
}

QString PortLock::BusyText(const QString& devicePath) {
    const auto holder = HolderOf(devicePath);
    if (!holder) return QStringLiteral("in use by another program");
    if (holder->program.isEmpty()) return QStringLiteral("in use by PID %1").arg(holder->pid);
    return QStringLiteral("in use by PID %1 (%2)")
        .arg(holder->pid)
        .arg(PrintableText(holder->program));
}
