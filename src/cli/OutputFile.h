#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

// A file the front end writes for the record: the --json file, the --log
// file, a worker's log in --log-dir. It is opened by its own name only: a
// symbolic link planted where it is to be created is not followed
// (O_NOFOLLOW; on Windows the link itself is opened and refused), so a
// link in a shared directory cannot send the record into another file.
// Every write is checked; the first one that fails is kept with its
// reason, and nothing more is written after it.
class OutputFile {
  public:
    enum class Mode {
        Truncate,  // the JSON: the file holds this run's record alone
        Append,    // a log: earlier runs stay
    };

    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // false with *error naming the file and the reason ("is a symbolic
    // link, not followed").
    bool Open(const QString& path, Mode mode, QString* error);
    bool isOpen() const { return handle_ != kNoHandle; }

    // Writes every byte; false once a write has failed (now or before).
    bool Write(const QByteArray& bytes);
    // Brings a regular file's data to the disk and closes it; false when
    // that or an earlier write failed (a disk error may show only here).
    bool Close();

    // The first failure's reason ("No space left on device"), empty when
    // none.
    bool failed() const { return !failure_.isEmpty(); }
    const QString& failure() const { return failure_; }
    // The file as messages name it.
    const QString& shownName() const { return shownName_; }

  private:
    // The descriptor on Linux, the HANDLE on Windows.
    static constexpr qintptr kNoHandle = -1;
    void Fail(const QString& reason);

    qintptr handle_ = kNoHandle;
    bool regular_ = false;
    QString shownName_;
    QString failure_;
};

// What makes two names one file: the device and inode of the file (a link
// to it, another spelling of its path), or of its directory and its name
// when it does not exist yet (out/x and out/./x). Without even the
// directory, the clean absolute path.
// (On Windows the volume's serial number and the file's index.)
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray name;

    bool operator==(const FileIdentity&) const = default;
    static FileIdentity Of(const QString& path);
};

// The files a run reads and writes, each with the option that names it;
// the first two that are one file, as a usage error ("--json fw.mot and
// --image fw.mot name the same file"), or nothing.
struct NamedFile {
    QString option;  // "--json", "--image", "--log", "--log-dir"
    QString path;
};
std::optional<QString> SameFileError(const QList<NamedFile>& files);
