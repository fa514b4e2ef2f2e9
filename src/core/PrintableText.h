#pragma once

#include <QString>
#include <QStringView>

// Text from outside the program (file and port names, texts from the line,
// the environment) as it may appear in a message or a log line: every
// control character is escaped, so that a newline in a file name cannot
// start a forged "NG:" line and an escape sequence cannot drive the
// terminal. \n, \r and \t keep their usual escapes, the backslash is
// doubled (on Linux; on Windows, where it separates the parts of every
// path, it stays single), other C0 and C1 controls, DEL and the Unicode
// line and paragraph separators become \xHH or \u{HHHH}. Printable text,
// Japanese included, passes unchanged.
QString PrintableText(QStringView text);

// A file name as the system gives it (bytes that need not be UTF-8), as
// PrintableText shows it: bytes that are no UTF-8 come out as \xHH.
QString PrintableFileName(const QByteArray& nativeName);
