#pragma once

#include <QFile>
#include <QString>

// The audit log of --log FILE: every line the terminal shows (the log and
// the English messages), appended with an ISO 8601 time stamp with the
// local offset, flushed line by line so that a run that is killed keeps
// what it wrote.
class LogFile {
  public:
    // Opens for appending; false with *error (the file and the system's
    // reason) when it cannot be opened.
    bool Open(const QString& path, QString* error);
    bool isOpen() const { return file_.isOpen(); }

    // "2024-05-01T12:00:00.123+09:00 <line>"; nothing when not open.
    void Write(const QString& line);

    // The time stamp as written.
    static QString TimeStamp();

  private:
    QFile file_;
};
