#pragma once

#include <QString>
#include <functional>

// The program's own diagnostics (the nvq.* logging categories of
// core/Diagnostics.h) as lines of the headless front end: "nvq.bootproto:
// command 50: no answer in 1000 ms". While an object lives, their messages go
// to print (stderr and the --log file, after the progress bar made room);
// every other message keeps Qt's own way. With on (--debug) their debug
// messages are switched on; QT_LOGGING_RULES still decides over it, and
// selects them without --debug.
class DiagnosticLines {
  public:
    using Print = std::function<void(const QString& line)>;

    DiagnosticLines(bool on, Print print);
    ~DiagnosticLines();

    DiagnosticLines(const DiagnosticLines&) = delete;
    DiagnosticLines& operator=(const DiagnosticLines&) = delete;
};
