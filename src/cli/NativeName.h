#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// File names on the command line are bytes, and not every name is UTF-8
// (a file copied from an old Shift-JIS machine, a damaged name). Qt's own
// reading of the arguments turns such bytes into U+FFFD and the file can
// no longer be named. Arguments are therefore read the way Python's
// "surrogateescape" reads them: UTF-8 where the bytes are UTF-8, and each
// other byte b as the lone surrogate U+DC00 + b, which no UTF-8 text
// holds, so that the bytes come back exactly.

// One argument as the program got it.
QString ArgumentFromNative(const QByteArray& bytes);

// The program's arguments, argv[0] first, each read by ArgumentFromNative
// (on Windows as the system's UTF-16 command line holds them). Needs the
// QCoreApplication.
QStringList NativeArguments(int argc, char** argv);

// The bytes a name read by ArgumentFromNative stands for: what open() is
// given.
QByteArray NativeFileName(const QString& name);

// True when the name holds bytes that are no UTF-8: a name Qt's own file
// classes cannot open.
bool HasForeignBytes(const QString& name);

// The name as a message or a log line shows it: control characters and
// bytes that are no UTF-8 escaped (PrintableFileName).
QString DisplayFileName(const QString& name);

// A file whose name Qt's file classes cannot open (HasForeignBytes), made
// reachable for them: a link with a plain name and the same extension in a
// private temporary directory, for as long as this object lives. Any other
// name is used as it is.
class PlainNameLink {
  public:
    explicit PlainNameLink(const QString& name);
    PlainNameLink(const PlainNameLink&) = delete;
    PlainNameLink& operator=(const PlainNameLink&) = delete;

    // What to open: the link, or the name itself.
    const QString& path() const { return path_; }

  private:
    std::unique_ptr<QTemporaryDir> directory_;
    QString path_;
};
