#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What every wire trace begins with, before the format's version.
inline constexpr char kWireTraceMagicPrefix[] = "nvq-wire-trace ";

// The file a wire trace is written to. It is opened by its own name only: a
// symbolic link planted where the trace is to be created is not followed
// (O_NOFOLLOW), and only a regular file is written. An existing file is
// replaced only when it is an earlier wire trace (or empty), so that a
// trace named after the firmware file or a log by mistake cannot destroy
// it; and only by one program at a time (flock: several workers of a gang
// sharing the name would otherwise mix their lines into one file). Every
// line goes to the file as it is written, with no buffer of our own: a
// crash mid-update leaves the trace up to the crash.
class WireTraceFile {
  public:
    WireTraceFile() = default;
    ~WireTraceFile();
    WireTraceFile(const WireTraceFile&) = delete;
    WireTraceFile& operator=(const WireTraceFile&) = delete;

    // False with *why (English, without the file's name) when the file
    // cannot be had.
    bool Create(const QString& path, QString* why);
    // Writes every byte; false with *why when the file refused them, the
    // file then ending where it did before.
    bool Write(const QByteArray& bytes, QString* why);
    void Close();
    bool isOpen() const { return handle_ != kNoHandle; }

  private:
    // Ends the file after its first length bytes (the platform's call).
    void CutTo(qint64 length);

    // The platform's handle of the open file: a descriptor on Linux
    // (WireTraceFilePosix.cpp), a HANDLE on Windows (win/WireTraceFileWin.cpp).
    static constexpr qintptr kNoHandle = -1;
    qintptr handle_ = kNoHandle;
    qint64 length_ = 0;  // what was written whole
};
