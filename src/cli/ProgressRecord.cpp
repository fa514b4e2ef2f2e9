#include "cli/ProgressRecord.h"

#include "update/UpdateRun.h"

namespace {

struct StageName {
    ProgressRecord::Stage stage;
    const char* key;
    const char* text;
};

constexpr StageName kStageNames[] = {
    {ProgressRecord::Stage::Start, "start", "starting"},
    {ProgressRecord::Stage::Search, "search", "search"},
    {ProgressRecord::Stage::ProgramMode, "program-mode", "program mode"},
    {ProgressRecord::Stage::Connect, "connect", "connect"},
    {ProgressRecord::Stage::IdCheck, "id-check", "ID check"},
    {ProgressRecord::Stage::Erase, "erase", "erase"},
    {ProgressRecord::Stage::Write, "write", "write"},
    {ProgressRecord::Stage::Verify, "verify", "verify"},
    {ProgressRecord::Stage::RomVersion, "rom-version", "ROM version"},
    {ProgressRecord::Stage::Identify, "identify", "identify"},
};

// The step texts the update run shows while it goes on (the result
// dialog's Label1).
struct StepText {
    const char* label1;
    ProgressRecord::Stage stage;
};

const StepText kStepTexts[] = {
    {"書き込み開始...", ProgressRecord::Stage::ProgramMode},
    {"書込設定中...", ProgressRecord::Stage::Connect},
    {"ID照合中...", ProgressRecord::Stage::IdCheck},
    {"イレース中...", ProgressRecord::Stage::Erase},
    {"ライト中...", ProgressRecord::Stage::Write},
    {"ベリファイ中...", ProgressRecord::Stage::Verify},
};

constexpr int kMaxPercent = 100;

}  // namespace

QString ProgressRecord::KeyOf(Stage stage) {
    for (const StageName& name : kStageNames)
        if (name.stage == stage) return QLatin1String(name.key);
    return QString();
}

QString ProgressRecord::TextOf(Stage stage) {
    for (const StageName& name : kStageNames)
        if (name.stage == stage) return QLatin1String(name.text);
    return QString();
}

std::optional<ProgressRecord::Stage> ProgressRecord::StageOfKey(QByteArrayView key) {
    for (const StageName& name : kStageNames)
        if (key == QByteArrayView(name.key)) return name.stage;
    return std::nullopt;
}

std::optional<ProgressRecord::Stage> ProgressRecord::StageOfStep(const QString& label1) {
    for (const StepText& step : kStepTexts)
        if (label1 == QString::fromUtf8(step.label1)) return step.stage;
    return std::nullopt;
}

bool ProgressRecord::AfterProgramMode(Stage stage) {
    return stage != Stage::Start && stage != Stage::Search;
}

int ProgressRecord::FailStageOf(Stage stage) {
    switch (stage) {
        case Stage::IdCheck:
            return UpdateRun::kStageIdCheck;
        case Stage::Erase:
            return UpdateRun::kStageErase;
        case Stage::Write:
            return UpdateRun::kStageWrite;
        case Stage::Verify:
            return UpdateRun::kStageVerify;
        default:
            return UpdateRun::kStageNone;
    }
}

QByteArray ProgressRecord::Line() const {
    return KeyOf(stage).toLatin1() + ' ' + QByteArray::number(percent) + '\n';
}

std::optional<ProgressRecord> ProgressRecord::Parse(QByteArrayView line) {
    if (line.size() > kMaxLineBytes) return std::nullopt;
    const qsizetype space = line.indexOf(' ');
    if (space <= 0) return std::nullopt;
    const auto stage = StageOfKey(line.first(space));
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
