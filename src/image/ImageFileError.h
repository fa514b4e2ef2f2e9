#pragma once

#include <QString>
#include <stdexcept>

// A firmware file that could not be read (missing, no permission, a
// directory, too large). The load stops before anything changes: the image,
// RomDataReady and the log are as they were. The main window shows text()
// in a message box.
class ImageFileError : public std::runtime_error {
  public:
    ImageFileError(const QString& path, const QString& reason);

    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }
    // Names the file and the reason: Cannot open file "/tmp/a.mot". No such file or directory
    QString text() const;

  private:
    QString path_;
    QString reason_;
};
