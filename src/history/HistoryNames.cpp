#include "history/HistoryNames.h"

#include <array>
#include <utility>

namespace {

template <typename Enum, size_t N>
using NameTable = std::array<std::pair<Enum, const char*>, N>;

constexpr NameTable<RunMode, 3> kModes{{
    {RunMode::Update, "update"},
    {RunMode::Info, "info"},
    {RunMode::Read, "read"},
}};

constexpr NameTable<RunResult, 13> kResults{{
    {RunResult::Ok, "ok"},
    {RunResult::Failed, "failed"},
    {RunResult::NotFound, "not-found"},
    {RunResult::PortNotOpened, "port-not-opened"},
    {RunResult::UnsupportedModel, "unsupported-model"},
    {RunResult::ImageRefused, "image-refused"},
    {RunResult::Interrupted, "interrupted"},
    {RunResult::UsageError, "usage-error"},
    {RunResult::WorkerFailed, "worker-failed"},
    {RunResult::ModelNotAnswered, "model-not-answered"},
    {RunResult::CodeRefused, "code-refused"},
    {RunResult::Current, "current"},
    {RunResult::VersionRefused, "version-refused"},
}};

// The stages the history stores: a run's FailStage.
constexpr RunStage kStoredStages[] = {RunStage::None, RunStage::IdCheck, RunStage::Erase,
                                      RunStage::Write, RunStage::Verify};

constexpr NameTable<ImageSource, 2> kImageSources{{
    {ImageSource::Carried, "carried"},
    {ImageSource::File, "file"},
}};

template <typename Enum, size_t N>
QString Find(const NameTable<Enum, N>& table, Enum value) {
    for (const auto& [entry, name] : table) {
        if (entry == value) return QString::fromLatin1(name);
    }
    return QString();
}

template <typename Enum, size_t N>
std::optional<Enum> Find(const NameTable<Enum, N>& table, QStringView name) {
    for (const auto& [entry, text] : table) {
        if (name == QLatin1String(text)) return entry;
    }
    return std::nullopt;
}

template <typename Enum, size_t N>
QStringList AllNames(const NameTable<Enum, N>& table) {
    QStringList names;
    for (const auto& entry : table) names << QString::fromLatin1(entry.second);
    return names;
}

}  // namespace

QString NameOf(RunMode mode) { return Find(kModes, mode); }
QString NameOf(RunResult result) { return Find(kResults, result); }
QString NameOf(RunStage stage) { return KeyOf(FlashStepOf(stage)); }
QString NameOf(ImageSource source) { return Find(kImageSources, source); }

std::optional<RunMode> RunModeNamed(QStringView name) { return Find(kModes, name); }
std::optional<RunResult> RunResultNamed(QStringView name) { return Find(kResults, name); }
std::optional<RunStage> RunStageNamed(QStringView name) {
    const std::optional<RunStage> stage = RunStageOfKey(name);
    if (!stage || FlashStepOf(*stage) != *stage) return std::nullopt;
    return stage;
}
std::optional<ImageSource> ImageSourceNamed(QStringView name) { return Find(kImageSources, name); }

QStringList RunModeNames() { return AllNames(kModes); }
QStringList RunResultNames() { return AllNames(kResults); }
QStringList RunStageNames() {
    QStringList names;
    for (const RunStage stage : kStoredStages) names << KeyOf(stage);
    return names;
}
QStringList ImageSourceNames() { return AllNames(kImageSources); }
