#include "serial/WireTraceFile.h"

#include "core/FileWrite.h"

bool WireTraceFile::Write(const QByteArray& bytes, QString* why) {
    if (!isOpen()) {
        *why = QStringLiteral("the file is not open");
        return false;
    }
    qsizetype done = 0;
    if (const QString failure = WriteAllBytes(handle_, bytes, &done); !failure.isEmpty()) {
        *why = failure;
        // A line cut short would be read as a wrong event: the file ends
        // with the last whole one.
        if (done > 0) CutTo(length_);
        return false;
    }
    length_ += done;
    return true;
}
