#include "cli/ProgressRecord.h"

namespace {

constexpr int kMaxPercent = 100;

}  // namespace

QString ProgressRecord::TextOf(RunStage stage) {
    switch (stage) {
        case RunStage::None:
            return QStringLiteral("starting");
        case RunStage::Search:
            return QStringLiteral("search");
        case RunStage::PortOpen:
            return QStringLiteral("port open");
        case RunStage::ProgramMode:
            return QStringLiteral("program mode");
        case RunStage::Connect:
            return QStringLiteral("connect");
        case RunStage::IdCheck:
            return QStringLiteral("ID check");
        case RunStage::Erase:
            return QStringLiteral("erase");
        case RunStage::Write:
            return QStringLiteral("write");
        case RunStage::Verify:
            return QStringLiteral("verify");
        case RunStage::BootExit:
            return QStringLiteral("boot exit");
        case RunStage::RomVersion:
            return QStringLiteral("ROM version");
        case RunStage::Identify:
            return QStringLiteral("identify");
        case RunStage::Read:
            return QStringLiteral("read");
    }
    return QString();
}

QByteArray ProgressRecord::Line() const {
    return KeyOf(stage).toLatin1() + ' ' + QByteArray::number(percent) + '\n';
}

std::optional<ProgressRecord> ProgressRecord::Parse(QByteArrayView line) {
    if (line.size() > kMaxLineBytes) return std::nullopt;
    const qsizetype space = line.indexOf(' ');
    if (space <= 0) return std::nullopt;
    const auto stage = RunStageOfKey(QString::fromLatin1(line.first(space)));
    if (!stage) return std::nullopt;
    const QByteArrayView digits = line.sliced(space + 1);
    if (digits.isEmpty() || digits.size() > 3) return std::nullopt;
    int percent = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        percent = percent * 10 + (c - '0');
    }
    if (percent > kMaxPercent) return std::nullopt;
    ProgressRecord record;
    record.stage = *stage;
    record.percent = percent;
    return record;
}
