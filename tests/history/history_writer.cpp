// One station's runs, for the tests of several writers at once: appends
// COUNT records to the history at LOCATION, each through a store of its
// own as each run of the front end would open it, labelled with TAG and
// its number. Exit status 0 when every record was written; otherwise the
// store's message on stderr and status 1.
#include <QCoreApplication>
#include <QJsonObject>
#include <cstdio>

#include "history/HistoryLocation.h"
#include "history/HistoryStore.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool number = false;
    const int count = args.size() == 4 ? args[3].toInt(&number) : 0;
    if (!number || count < 1) {
        std::fprintf(stderr, "usage: history_writer LOCATION TAG COUNT\n");
        return 2;
    }
    HistoryLocation location;
    const HistoryOutcome parsed = HistoryLocation::Parse(args[1], location);
    if (!parsed.ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(parsed.message));
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        HistoryRecord record;
        record.start = QDateTime::currentDateTimeUtc();
        record.end = record.start.addMSecs(35000);
        record.station = args[2];
        record.comName = QStringLiteral("COM%1").arg(33 + i % 4);
        record.result = i % 3 == 0 ? RunResult::Failed : RunResult::Ok;
        record.stage = record.result == RunResult::Ok ? RunStage::None : RunStage::Write;
        record.exitStatus = record.result == RunResult::Ok ? 0 : 1;
        record.settings =
            QJsonObject{{QStringLiteral("writer"), args[2]}, {QStringLiteral("n"), i}};
        HistoryStore store(location);
        const HistoryOutcome written = store.Append(record);
        if (!written.ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(written.message));
            return 1;
        }
    }
    return 0;
}
