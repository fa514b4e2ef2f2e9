/*
 * Collects the outcome of each worker and derives from it the table, the notes, the exit status
 * and the JSON of a gang. The input is a JSON object per port plus its exit status and last stage,
 * so most decisions here are lookups by key in which a missing key reads as empty, false or zero.
 * RwAnswered decides through InTable which ports get a row with --all, and NoteLines accounts for
 * the others. The reports are not changed here, so the outputs can be asked for in any order once
 * the ports are added.
 */
#include "cli/GangReport.h"

#include <QRegularExpression>
#include <algorithm>

#include "cli/ExitStatus.h"
#include "cli/NativeName.h"
#include "cli/RewriteCommand.h"
#include "core/PrintableText.h"

namespace {

const QString kOk = QStringLiteral("ok");
const QString kNotFound = QStringLiteral("not-found");
const QString kNotOpened = QStringLiteral("port-not-opened");
const QString kNone = QStringLiteral("-");

// The most severe first: what a line controller must hear about before the
// rest.
constexpr int kSeverity[] = {kExitInterrupted, kExitFailed,     kExitImageRefused,
                             kExitUsage,       kExitNotChanged, kExitRecordNotWritten};

// A field of a worker's report as a cell of the table: the worker's texts
// come from the line and the command line.
QString Text(const QJsonObject& object, const char* key) {
    // A missing key and a value that is not a string both come out of toString empty, so either
    // one shows as "-" instead of leaving a hole in the row.
    const QString text = object.value(QLatin1String(key)).toString().trimmed();
    return text.isEmpty() ? kNone : PrintableText(text);
}

// Empty when the report has no result. An empty result equals none of the names compared below, so
// such a port falls through to the default branches.
QString ResultOf(const GangReport::Port& port) {
    return port.report.value(QStringLiteral("result")).toString();
}

QString LabelOf(const GangReport::Port& port) {
    const QJsonObject where = port.report.value(QStringLiteral("port")).toObject();
    const QString com = where.value(QStringLiteral("com")).toString();
    const QString path = where.value(QStringLiteral("path")).toString();
    // Without a COM name the path stands alone, and without a path either, the PORT argument does.
    // With both, the label reads like "COM7 (/dev/ttyUSB0)".
    if (com.isEmpty()) return path.isEmpty() ? DisplayFileName(port.argument) : PrintableText(path);
    return path.isEmpty() ? com
                          : com + QStringLiteral(" (") + PrintableText(path) + QLatin1Char(')');
}

// Some results prove an answer by themselves. Others, such as "interrupted", can come before or
// after the R/W spoke, so there the report must hold a trace of the contact: program mode sent, a
// ROM version or a model. The two results tested first rule an answer out whatever else the report
// holds.
bool RwAnswered(const GangReport::Port& port) {
    const QString result = ResultOf(port);
    if (result == kNotFound || result == kNotOpened) return false;
    const QJsonObject& r = port.report;
    return result == kOk || result == QLatin1String("failed") ||
           result == QLatin1String("unsupported-model") ||
           result == QLatin1String("model-not-answered") ||
           result == QLatin1String("code-refused") ||
           r.value(QStringLiteral("programModeSent")).toBool() ||
           !r.value(QStringLiteral("romVersionBefore")).toString().isEmpty() ||
           !r.value(QStringLiteral("model")).toString().isEmpty();
}

}  // namespace

// The order of kSeverity decides, not the numeric value. For the statuses {0, 3, 1} the loop finds
// no kExitInterrupted, then finds kExitFailed and returns 1, although 3 is the larger number.
int GangReport::MostSevere(const QList<int>& statuses) {
    if (statuses.isEmpty()) return kExitNotChanged;
    if (std::all_of(statuses.begin(), statuses.end(), [](int s) { return s == kExitOk; }))
        return kExitOk;
    for (const int status : kSeverity)
        if (statuses.contains(status)) return status;
    // A status this program never gives (a worker that exited oddly and
    // left a report anyway): failed, the safe reading.
    return kExitFailed;
}

QString GangReport::ResultText(const QString& result) {
    struct Word {
        const char* result;
        const char* text;
    };
    static const Word kWords[] = {
        {"ok", "OK"},
        {"failed", "NG"},
        {"interrupted", "INTERRUPTED"},
        {"not-found", "NOT FOUND"},
        {"port-not-opened", "NOT OPENED"},
        {"unsupported-model", "WRONG MODEL"},
        {"model-not-answered", "NO MODEL"},
        {"code-refused", "CODE REFUSED"},
        {"image-refused", "IMAGE REFUSED"},
        {"usage-error", "USAGE ERROR"},
        {"worker-failed", "WORKER FAILED"},
        {"current", "CURRENT"},
        {"version-refused", "VERSION REFUSED"},
    };
    for (const Word& word : kWords)
        if (result == QLatin1String(word.result)) return QLatin1String(word.text);
    // A result without an entry in the list still shows, in capitals: "some-result" would read
    // "SOME-RESULT".
    return result.toUpper();
}

bool GangReport::InTable(const Port& port) const { return !all_ || RwAnswered(port); }

// This test is narrower than InTable. With --all, a port interrupted before its R/W answered has
// no row in the table, yet its status still counts here. Named ports count whatever their result,
// so a "not-found" among them affects the gang's status.
int GangReport::ExitStatus() const {
    QList<int> statuses;
    for (const Port& port : ports_) {
        const QString result = ResultOf(port);
        // With --all, a port without an R/W is not part of the gang.
        if (all_ && (result == kNotFound || result == kNotOpened)) continue;
        statuses << port.exitStatus;
    }
    return MostSevere(statuses);
}

// The order of the tests matters: the first match wins. needsRewrite comes before the result
// names, so an R/W that needs a re-write gets that advice even if its result also has advice of
// its own further down.
QString GangReport::NextStep(const Port& port) const {
    const QString result = ResultOf(port);
    const QJsonObject& r = port.report;
    if (result == kOk)
        return port.exitStatus == kExitRecordNotWritten ? QStringLiteral("check its log file")
                                                        : kNone;
    if (r.value(QStringLiteral("needsRewrite")).toBool())
        return QStringLiteral("power-cycle, --rewrite");
    if (result == kNotFound || result == kNotOpened)
        return QStringLiteral("check cable, power, port");
    if (result == QLatin1String("unsupported-model")) return QStringLiteral("another model's tool");
    if (result == QLatin1String("model-not-answered")) return QStringLiteral("check cable, power");
    if (result == QLatin1String("code-refused")) return QStringLiteral("set NVQ_PROG_MODE_CODE");
    if (result == QLatin1String("image-refused")) return QStringLiteral("fix the image");
    if (result == QLatin1String("usage-error")) return QStringLiteral("see the message");
    // Once program mode was sent, the advice starts with a power cycle. The stage reached then
    // decides between a mere check, when the verify was already behind, and a new update.
    if (r.value(QStringLiteral("programModeSent")).toBool()) {
        if (AfterVerify(port.reached)) return QStringLiteral("power-cycle, check");
        return QStringLiteral("power-cycle, update again");
    }
    return QStringLiteral("update again");
}

QStringList GangReport::TableLines() const {
    QList<QStringList> rows;
    rows << QStringList{QStringLiteral("PORT"),  QStringLiteral("PATH"),   QStringLiteral("RESULT"),
                        QStringLiteral("STAGE"), QStringLiteral("BEFORE"), QStringLiteral("AFTER"),
                        QStringLiteral("CRC"),   QStringLiteral("TIME"),   QStringLiteral("NEXT")};
    for (const Port& port : ports_) {
        if (!InTable(port)) continue;
        const QJsonObject& r = port.report;
        const QJsonObject where = r.value(QStringLiteral("port")).toObject();
        const QString result = ResultOf(port);
        const bool ok = result == kOk;
        // The CRC the boot program confirmed: the image's, once the verify
        // passed.
        const bool verified = ok || AfterVerify(port.reached);
        // An "info" run loads no image, so its CRC cell stays "-" even when the result is "ok".
        const QString crc = verified && r.value(QStringLiteral("mode")).toString() != "info"
                                ? Text(r.value(QStringLiteral("image")).toObject(), "crc")
                                : kNone;
        const QString com = where.value(QStringLiteral("com")).toString();
        rows << QStringList{
            com.isEmpty() ? DisplayFileName(port.argument) : com,
            Text(where, "path"),
            ResultText(result),
            ok ? QStringLiteral("done") : ProgressRecord::TextOf(port.reached),
            Text(r, "romVersionBefore"),
            Text(r, "romVersionAfter"),
            crc,
            QString::number(r.value(QStringLiteral("durationSeconds")).toDouble(), 'f', 1) +
                QStringLiteral(" s"),
            NextStep(port)};
    }
    // Nothing but the heading: --all found no R/W, the lines below say so.
    if (rows.size() == 1) return {};
    // The heading is one of the rows measured, so a column is never narrower than its title.
    QList<qsizetype> widths(rows.front().size(), 0);
    for (const QStringList& row : rows)
        for (qsizetype i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], row[i].size());
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i + 1 == row.size()) {
                line += row[i];
            } else {
                // Two spaces separate the columns: where the widest cell has 8 characters, each
                // cell is filled up to 10. The last column is not padded, as nothing follows it.
                line += row[i].leftJustified(widths[i] + 2);
            }
        }
        lines << line.trimmed();
    }
    return lines;
}

QString GangReport::RewriteCommand() const {
    QStringList ports;
    for (const Port& port : ports_)
        if (port.report.value(QStringLiteral("needsRewrite")).toBool()) ports << port.argument;
    // The leading :: is needed, because inside this member the plain name finds the member itself
    // and not the free function. The ports are passed as the workers were given them, so the
    // command can be typed again as it stands.
    return ::RewriteCommand(perPortArguments_, ports);
}

// The messages of the ports come first, in port order, then the grouped notes, then the re-write
// command, and the closing count last. A port without a row is sorted into one of the groups or
// gives its message, and does not enter the count.
QStringList GangReport::NoteLines() const {
    QStringList lines;
    int inTable = 0;
    QStringList notOk;
    QStringList notFound;
    QStringList notOpened;
    int needRewrite = 0;
    QStringList notRecorded;
    for (const Port& port : ports_) {
        // Tested before the row check, so a port whose record is incomplete is named whether or
        // not it has a row.
        if (port.exitStatus == kExitRecordNotWritten) notRecorded << LabelOf(port);
        const QString result = ResultOf(port);
        if (!InTable(port)) {
            if (result == kNotFound) {
                notFound << LabelOf(port);
            } else if (result == kNotOpened) {
                notOpened << LabelOf(port);
            } else {
                // Interrupted during the search, or stopped before it.
                lines << port.report.value(QStringLiteral("message")).toString();
            }
            continue;
        }
        ++inTable;
        if (result != kOk) {
            const QString com = port.report.value(QStringLiteral("port"))
                                    .toObject()
                                    .value(QStringLiteral("com"))
                                    .toString();
            // The short name goes into the closing line; the port's full message is a line of its
            // own above it.
            notOk << (com.isEmpty() ? DisplayFileName(port.argument) : com);
            lines << port.report.value(QStringLiteral("message")).toString();
        }
        if (port.report.value(QStringLiteral("needsRewrite")).toBool()) ++needRewrite;
    }
    if (!notFound.isEmpty()) {
        lines << QStringLiteral("No R/W answered on %1 (not counted)")
                     .arg(notFound.join(QStringLiteral(", ")));
    }
    if (!notOpened.isEmpty()) {
        lines << QStringLiteral("Could not be opened, not searched: %1 (not counted)")
                     .arg(notOpened.join(QStringLiteral(", ")));
    }
    if (!notRecorded.isEmpty()) {
        lines << QStringLiteral(
                     "Ended OK, but the record could not be written whole (status "
                     "%1; its lines above say why): %2")
                     .arg(kExitRecordNotWritten)
                     .arg(notRecorded.join(QStringLiteral(", ")));
    }
    if (needRewrite > 0) {
        lines << (needRewrite == 1
                      ? QStringLiteral("Switch this R/W off and on, then update it again in "
                                       "re-write mode:")
                      : QStringLiteral("Switch these %1 R/Ws off and on, then update them again "
                                       "in re-write mode:")
                            .arg(needRewrite))
              << QStringLiteral("  ") + RewriteCommand();
    }
    // The case of no rows must come first: with --all and no row, notOk is empty too, and the next
    // branch would announce that all 0 R/Ws ended OK.
    if (all_ && inTable == 0) {
        lines << QStringLiteral(
                     "No R/W answered on any of the %1 searched; check the cables, the "
                     "power and --list-ports")
                     .arg(ports_.size() == 1 ? QStringLiteral("1 port")
                                             : QStringLiteral("%1 ports").arg(ports_.size()));
    } else if (notOk.isEmpty()) {
        lines << (inTable == 1 ? QStringLiteral("The R/W ended OK.")
                               : QStringLiteral("All %1 R/Ws ended OK.").arg(inTable));
    } else {
        // With 5 rows of which 2 are not OK this reads "3 of 5 R/Ws ended OK", followed by the two
        // names.
        lines << QStringLiteral("%1 of %2 R/Ws ended OK; not OK: %3")
                     .arg(inTable - notOk.size())
                     .arg(inTable)
                     .arg(notOk.join(QStringLiteral(", ")));
    }
    return lines;
}

// Holds each port added, in order, including those that --all leaves out of the table.
QJsonArray GangReport::ToJson() const {
    QJsonArray array;
    for (const Port& port : ports_) array.append(port.report);
    return array;
}
