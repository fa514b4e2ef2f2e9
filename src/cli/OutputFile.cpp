#include "cli/OutputFile.h"

#include "cli/NativeName.h"
#include "core/FileWrite.h"

void OutputFile::Fail(const QString& reason) {
    if (failure_.isEmpty()) failure_ = reason;
}

bool OutputFile::Write(const QByteArray& bytes) {
    if (handle_ == kNoHandle || failed()) return false;
    const QString failure = WriteAllBytes(handle_, bytes);
    if (!failure.isEmpty()) Fail(failure);
    return failure.isEmpty();
}

std::optional<QString> SameFileError(const QList<NamedFile>& files) {
    QList<FileIdentity> identities;
    for (const NamedFile& file : files) identities << FileIdentity::Of(file.path);
    for (qsizetype i = 0; i < files.size(); ++i) {
        for (qsizetype j = i + 1; j < files.size(); ++j) {
            if (!(identities[i] == identities[j])) continue;
            return QStringLiteral("%1 %2 and %3 %4 name the same file: give each its own")
                .arg(files[i].option, DisplayFileName(files[i].path), files[j].option,
                     DisplayFileName(files[j].path));
        }
    }
    return std::nullopt;
}
