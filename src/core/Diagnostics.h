#pragma once

#include <QLoggingCategory>

// The program's own diagnostics, one logging category per layer. They are not
// the system's log lines (those go to the memo through Log, with their force)
// but what a developer or a technician's --debug wants to know beyond them:
// why a wait failed, which stage a run entered, what a gang's parent saw.
// Each is off by default below warnings; the headless front end's --debug
// switches their debug messages on, and QT_LOGGING_RULES selects them
// ("nvq.bootproto.debug=true"), over --debug too.
Q_DECLARE_LOGGING_CATEGORY(lcSerial)     // nvq.serial: the line, its opens and losses
Q_DECLARE_LOGGING_CATEGORY(lcRwProto)    // nvq.rwproto: the R/W's own commands
Q_DECLARE_LOGGING_CATEGORY(lcBootProto)  // nvq.bootproto: the boot program's exchanges
Q_DECLARE_LOGGING_CATEGORY(lcUpdate)     // nvq.update: the runs, their stages and failures
Q_DECLARE_LOGGING_CATEGORY(lcDetect)     // nvq.detect: the search for the R/W
Q_DECLARE_LOGGING_CATEGORY(lcCli)        // nvq.cli: the headless front end and its gangs

// The filter rule that switches every category's debug messages on.
inline constexpr char kDiagnosticsOnRule[] = "nvq.*.debug=true";
