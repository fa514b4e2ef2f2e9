#pragma once

#include <QString>
#include <cstdio>

#include "cli/OutputFile.h"

// The audit log of --log FILE: every line the terminal shows (the log and
// the English messages), appended with an ISO 8601 time stamp with the
// local offset, written line by line so that a run that is killed keeps
// what it wrote. A link planted where the file goes is not followed, and a
// write that fails is said once on stderr, naming the file; the run goes
// on without its log and ends with the status of a record not written.
class LogFile {
  public:
    // err: where a failed write is reported (stderr), or nowhere.
    explicit LogFile(std::FILE* err = nullptr) : err_(err) {}

    // Opens for appending; false with *error (the file and the reason) when
    // it cannot be opened.
    bool Open(const QString& path, QString* error);
    bool isOpen() const { return file_.isOpen(); }

    // "2024-05-01T12:00:00.123+09:00 <line>"; nothing when not open.
    void Write(const QString& line);
    // Flushes and closes; false when a write failed, now or before.
    bool Close();
    // A write failed: the log misses lines.
    bool failed() const { return file_.failed(); }
    const OutputFile& file() const { return file_; }

    // The time stamp as written.
    static QString TimeStamp();

  private:
    void ReportFailure();

    OutputFile file_;
    std::FILE* err_;
    bool reported_ = false;
};
