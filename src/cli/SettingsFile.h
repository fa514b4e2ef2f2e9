#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The station's settings files, as avrdude.conf or esptool.cfg serve their
// users: INI files whose keys are the long options of the command line
// (cpu, rom-size, boot-rate, reset-wait, jobs, log-dir, ...), read in this
// order, each overriding the one before, and the command line over them all:
//   /etc/nvq-hx08/update.conf
//   $XDG_CONFIG_HOME/nvq-hx08/update.conf (~/.config/... without it)
//   --config FILE
// Each value is checked by the command line's own rule. An unknown key, a
// bad value or a line that is no INI is a usage error naming the file, the
// line and the key. The files hold no access codes: a key named like one is
// refused with a pointer to the codes file.
class SettingsFile {
  public:
    // One setting and where it came from.
    struct Entry {
        QString key;
        QString value;   // "true" for a flag that is set
        QString origin;  // "/etc/nvq-hx08/update.conf:3", or "command line"
    };

    // The keys a settings file may hold, in the order --show-config lists them.
    static const QStringList& Keys();
    static bool IsFlag(const QString& key);

    // The files read for this environment, in their order (--config last).
    static QStringList Files(const QString& configOption);

    // The arguments with the files' settings put before the command line's
    // own (arguments[0] stays first), leaving out every key the command line
    // gives itself. entries: every setting in effect and its origin. Empty
    // with *error on a usage error.
    static std::optional<QStringList> Merge(const QStringList& arguments, QList<Entry>* entries,
                                            QString* error);

    // --show-config: "key = value    (origin)" lines.
    static QStringList ShowLines(const QList<Entry>& entries);
};
