/*
 * Turns settings files into command line arguments. Merge gets the paths from Files and has
 * ReadFile check each file and gather its settings into one list, where a later file's value
 * replaces an earlier one's. The settings that the command line does not give itself are then put
 * in behind arguments[0], so the result reads as one ordinary command line. The option table's
 * rows, reached through FileRows, decide which keys are accepted, which are flags and how a value
 * is checked. An error ends the merge at once, with its text in *error.
 */
#include "cli/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <vector>

#include "cli/CliOptions.h"
#include "cli/NativeName.h"
#include "cli/OptionRow.h"
#include "cli/RunHistory.h"
#include "core/PrintableText.h"

namespace {

// What a station keeps is what the option table lets a settings file set
// (a row's filePlace): its R/Ws' settings, where logs and records go, how
// the runs treat current R/Ws. Not the modes (--info, --all, --rewrite), nor
// a run's own files (--json, --log).
const std::vector<const OptionRow*>& FileRows() {
    // Built on the first call and kept; the pointers are handed out as they are, so the rows have
    // to outlive every use.
    static const std::vector<const OptionRow*> rows = OptionRowsInPlace(&OptionRow::filePlace);
    return rows;
}

const OptionRow* FileRow(const QString& key) {
    for (const OptionRow* row : FileRows())
        if (key == row->longName()) return row;
    return nullptr;
}

const char kSystemFile[] = "/etc/nvq-hx08/update.conf";

// A key that names a code, a password or a secret: the settings file is no
// place for one (the codes file is).
bool NamesSecret(const QString& key) {
    static const QRegularExpression kSecret(
        QStringLiteral("code\\d*$|password|passwd|secret|token"),
        QRegularExpression::CaseInsensitiveOption);
    // Without the separators access_code2 becomes accesscode2 and pass-word becomes password, so
    // spelling variants meet the same pattern. "code" with its digits must end the name: code2
    // matches, code-dir does not.
    QString plain = key;
    plain.remove(QLatin1Char('-')).remove(QLatin1Char('_'));
    return key != QLatin1String("codes-file") && kSecret.match(plain).hasMatch();
}

// Case and surrounding blanks do not count, so " Yes " is true. Other text, the empty one
// included, gives nullopt, which ReadFile reports as an error instead of taking it for false.
std::optional<bool> FlagValue(const QString& text) {
    const QString value = text.trimmed().toLower();
    if (value == QLatin1String("true") || value == QLatin1String("yes") ||
        value == QLatin1String("on") || value == QLatin1String("1"))
        return true;
    if (value == QLatin1String("false") || value == QLatin1String("no") ||
        value == QLatin1String("off") || value == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// The line of the file that sets the key (QSettings does not say), 0 when
// none is found.
int LineOf(const QStringList& lines, const QString& key) {
    QString section = QStringLiteral("General");
    // QSettings names a key inside a section as section/name: for x/cpu the search wants cpu under
    // [x], while a plain cpu is wanted under General, which also covers the lines ahead of the
    // first section header.
    const QString wanted = key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 1) : key;
    const QString wantedSection = key.contains(QLatin1Char('/'))
                                      ? key.section(QLatin1Char('/'), 0, 0)
                                      : QStringLiteral("General");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0 && section == wantedSection && line.left(equals).trimmed() == wanted)
            return static_cast<int>(i + 1);
    }
    return 0;
}

QString Where(const QString& file, int line) {
    return line > 0 ? QStringLiteral("%1:%2").arg(DisplayFileName(file)).arg(line)
                    : DisplayFileName(file);
}

// The value checked by the command line's own rule: the option's row reads
// it as it reads the command line's value.
bool CheckValue(const QString& key, const QString& value, QString* why) {
    // The options object is a throwaway: Take is called for its verdict, and what it stores is
    // dropped. The key must be in Keys(), because FileRow's result is used without a null test;
    // ReadFile makes sure of that before it calls.
    CliOptions options;
    const auto refused = FileRow(key)->Take(value, options);
    if (refused) *why = *refused;
    return !refused;
}

// Reads one file into entries (later keys replace earlier ones).
bool ReadFile(const QString& path, QList<SettingsFile::Entry>& entries, QString* error) {
    // When false is returned, entries may already hold part of this file; Merge then discards the
    // whole list.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error =
            QStringLiteral("%1: cannot be read: %2").arg(DisplayFileName(path), file.errorString());
        return false;
    }
    // The raw lines are kept beside QSettings' own reading because LineOf needs them for the line
    // numbers. A carriage return left by the split goes with trimmed().
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    file.close();
    // A line that is neither a comment, a section nor key = value: QSettings
    // would only say that the format is wrong somewhere.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) ||
            line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) continue;
        if (line.indexOf(QLatin1Char('=')) > 0) continue;
        *error = QStringLiteral("%1: this line is no \"key = value\" line")
                     .arg(Where(path, static_cast<int>(i + 1)));
        return false;
    }
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *error = QStringLiteral("%1: not a settings file (INI syntax)").arg(DisplayFileName(path));
        return false;
    }
    for (const QString& key : settings.allKeys()) {
        const QString where = Where(path, LineOf(lines, key));
        // Tested before the unknown keys, so that such a key gets the pointer to the codes file
        // rather than the list of accepted keys.
        if (NamesSecret(key)) {
            *error = QStringLiteral(
                         "%1: key %2: the settings file holds no access codes: put "
                         "them in the codes file (--codes-file, chmod 600)")
                         .arg(where, PrintableText(key));
            return false;
        }
        if (!SettingsFile::Keys().contains(key)) {
            *error = QStringLiteral("%1: key %2: unknown; a settings file takes %3")
                         .arg(where, PrintableText(key),
                              SettingsFile::Keys().join(QStringLiteral(", ")));
            return false;
        }
        const QVariant raw = settings.value(key);
        // An INI value with commas comes back as a list.
        const QString value = raw.typeId() == QMetaType::QStringList
                                  ? raw.toStringList().join(QStringLiteral(", "))
                                  : raw.toString();
        QString why;
        if (SettingsFile::IsFlag(key)) {
            const std::optional<bool> flag = FlagValue(value);
            if (!flag) {
                *error = QStringLiteral("%1: key %2: give true or false").arg(where, key);
                return false;
            }
            // An earlier file's entry goes even when this value is false, since false is stored as
            // no entry at all: true in the system file and false in a later one leave the flag
            // unset.
            entries.erase(std::remove_if(entries.begin(), entries.end(),
                                         [&key](const auto& e) { return e.key == key; }),
                          entries.end());
            if (*flag) entries << SettingsFile::Entry{key, QStringLiteral("true"), where};
            continue;
        }
        if (!CheckValue(key, value, &why)) {
            *error = QStringLiteral("%1: key %2: %3").arg(where, key, why);
            return false;
        }
        // Erase and append, so that a key has at most one entry and its origin names the file that
        // set it last.
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&key](const auto& e) { return e.key == key; }),
                      entries.end());
        entries << SettingsFile::Entry{key, value, where};
    }
    return true;
}

// The value of --config on the command line, if any.
std::optional<QString> ConfigOption(const QStringList& arguments, QString* error) {
    // nullopt means that the option is absent. On a usage error the result is an empty string and
    // *error is set, so the caller has to clear *error beforehand and look at it afterwards.
    std::optional<QString> config;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        QString value;
        if (a == QLatin1String("--config")) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("--config needs a value");
                return QString();
            }
            value = arguments[++i];
        } else if (a.startsWith(QLatin1String("--config="))) {
            value = a.mid(9);
        } else {
            continue;
        }
        if (config) {
            *error = QStringLiteral("--config is given more than once: give it once");
            return QString();
        }
        if (value.isEmpty()) {
            *error = QStringLiteral("--config needs a value");
            return QString();
        }
        config = value;
    }
    return config;
}

// The options the command line gives itself.
QStringList GivenOptions(const QStringList& arguments) {
    // Both spellings give the bare name: --cpu=rx630 and --cpu rx630 each add cpu. Short options
    // are not recorded, which is why Merge looks for -h and -v itself.
    QStringList given;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--")) break;
        if (a.startsWith(QLatin1String("--"))) given << a.mid(2).section(QLatin1Char('='), 0, 0);
    }
    return given;
}

}  // namespace

const QStringList& SettingsFile::Keys() {
    static const QStringList keys = [] {
        QStringList names;
        for (const OptionRow* row : FileRows()) names << row->longName();
        return names;
    }();
    return keys;
}

bool SettingsFile::IsFlag(const QString& key) {
    const OptionRow* row = FileRow(key);
    return row != nullptr && !row->takesValue();
}

QStringList SettingsFile::Files(const QString& configOption) {
    // The order is the precedence, lowest first. Merge relies on the --config file being last: it
    // takes files.back() for the one that has to exist.
    QStringList files{QLatin1String(kSystemFile)};
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG rules ignore a relative folder.
    if (home.isEmpty() || QDir::isRelativePath(home)) {
        const QString user = qEnvironmentVariable("HOME");
        // With neither variable usable, home stays empty and the user's own file is left out.
        home = user.isEmpty() ? QString() : user + QStringLiteral("/.config");
    }
    if (!home.isEmpty()) files << home + QStringLiteral("/nvq-hx08/update.conf");
    if (!configOption.isEmpty()) files << configOption;
    return files;
}

std::optional<QStringList> SettingsFile::Merge(const QStringList& arguments, QList<Entry>* entries,
                                               QString* error) {
    const QStringList given = GivenOptions(arguments);
    // Help, the version and the port list take no settings; a worker of a
    // gang is given its settings by its parent, which read the files.
    for (const char* alone : {"help", "version", "list-ports", "progress-fd"}) {
        // Returns before any file is opened, so a faulty settings file cannot keep --help from
        // working; *entries and *error stay as they were.
        if (given.contains(QLatin1String(alone))) return arguments;
    }
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("-v")))
        return arguments;
    error->clear();
    const std::optional<QString> config = ConfigOption(arguments, error);
    if (!error->isEmpty()) return std::nullopt;

    QList<Entry> found;
    const QStringList files = Files(config.value_or(QString()));
    for (const QString& file : files) {
        // The station's files are there or not; the one --config names must be.
        const bool named = config && file == files.back();
        if (!named && !QFileInfo::exists(file)) continue;
        if (!ReadFile(file, found, error)) return std::nullopt;
    }
    // --history lists records: of the files only where they are.
    const bool history = given.contains(QStringLiteral("history"));
    const bool info = given.contains(QStringLiteral("info"));
    QStringList merged{arguments.value(0)};
    QList<Entry> effective;
    for (const Entry& entry : found) {
        // The command line wins because the file's setting is left out, not because of its
        // position in the list.
        if (given.contains(entry.key)) continue;
        if (history && entry.key != QLatin1String("history-db")) continue;
        // --info writes nothing.
        if (info &&
            (entry.key == QLatin1String("image") || entry.key == QLatin1String("skip-current") ||
             entry.key == QLatin1String("refuse-older")))
            continue;
        merged << QStringLiteral("--") + entry.key;
        // A flag goes in by name alone; its stored "true" would otherwise stand there as a stray
        // argument.
        if (!IsFlag(entry.key)) merged << entry.value;
        effective << entry;
    }
    // With cpu = rx630 in a file, {prog, --jobs, 2} becomes {prog, --cpu, rx630, --jobs, 2}.
    merged << arguments.mid(1);
    if (entries != nullptr) {
        // The command line's own settings join the record with their own origin; their values are
        // not checked here.
        for (qsizetype i = 1; i < arguments.size(); ++i) {
            const QString& a = arguments[i];
            if (a == QLatin1String("--")) break;
            if (!a.startsWith(QLatin1String("--"))) continue;
            const QString key = a.mid(2).section(QLatin1Char('='), 0, 0);
            if (!Keys().contains(key)) continue;
            QString value = QStringLiteral("true");
            if (!IsFlag(key)) {
                // Everything after the first equals sign is the value, so --log-dir=a=b gives a=b.
                // Without an equals sign it is the next argument, or an empty string when there is
                // none.
                value = a.contains(QLatin1Char('=')) ? a.section(QLatin1Char('='), 1)
                                                     : arguments.value(i + 1);
            }
            effective << Entry{key, value, QStringLiteral("command line")};
        }
        *entries = effective;
    }
    return merged;
}

QStringList SettingsFile::ShowLines(const QList<Entry>& entries) {
    QStringList lines;
    for (const OptionRow* row : FileRows()) {
        const QString key = row->longName();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&key](const Entry& e) { return e.key == key; });
        if (entry == entries.end()) {
            // A key without an entry is listed with its default: the row's fileDefault or, where
            // that is null, the run history's default location.
            const QString value = row->fileDefault != nullptr ? QLatin1String(row->fileDefault)
                                                              : RunHistory::DefaultLocationName();
            lines << QStringLiteral("%1 = %2    (default)").arg(key, value);
        } else {
            lines << QStringLiteral("%1 = %2    (%3)")
                         .arg(key, PrintableText(entry->value), entry->origin);
        }
    }
    return lines;
}
