#pragma once

#include <QString>
#include <stdexcept>

// A firmware file that could not be read (missing, no permission, a
// directory or another file that is not a regular file, too large, a read
// error). The load stops before anything changes: the image, RomDataReady
// and the log are as they were. The main window shows text() in a message
// box; the headless front end reports the English reason().
class ImageFileError : public std::runtime_error {
  public:
    enum class Kind {
        NotFound,
        AccessDenied,
        Directory,
        NotRegularFile,  // a FIFO, a socket, a device
        TooLarge,
        ReadFailed,  // anything else the system reports
    };

    // reason: the English reason, as the system words it.
    ImageFileError(const QString& path, Kind kind, const QString& reason);

    const QString& path() const { return path_; }
    Kind kind() const { return kind_; }
    // English: "No such file or directory".
    const QString& reason() const { return reason_; }
    // Japanese: "ファイルが見つかりません。"
    QString japaneseReason() const;
    // English, also what(): Cannot open file "/tmp/a.mot". No such file or directory
    QString englishText() const;
    // Japanese, for the window's message box: the file and the reason.
    QString text() const;

  private:
    QString path_;
    Kind kind_;
    QString reason_;
};
