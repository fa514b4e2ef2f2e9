#include "core/RunStage.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<RunStage, const char*>, 13> kKeys{{
    {RunStage::None, "none"},
    {RunStage::Search, "search"},
    {RunStage::PortOpen, "port-open"},
    {RunStage::ProgramMode, "program-mode"},
    {RunStage::Connect, "connect"},
    {RunStage::IdCheck, "id-check"},
    {RunStage::Erase, "erase"},
    {RunStage::Write, "write"},
    {RunStage::Verify, "verify"},
    {RunStage::BootExit, "boot-exit"},
    {RunStage::RomVersion, "rom-version"},
    {RunStage::Identify, "identify"},
    {RunStage::Read, "read"},
}};

// In the order of their FailStage numbers, from 1.
constexpr RunStage kFlashSteps[] = {RunStage::IdCheck, RunStage::Erase, RunStage::Write,
                                    RunStage::Verify};

}  // namespace

QString KeyOf(RunStage stage) {
    for (const auto& [entry, key] : kKeys)
        if (entry == stage) return QLatin1String(key);
    return QString();
}

std::optional<RunStage> RunStageOfKey(QStringView key) {
    for (const auto& [entry, name] : kKeys)
        if (key == QLatin1String(name)) return entry;
    return std::nullopt;
}

bool IsFlashStep(RunStage stage) { return FailStageNumber(stage) != 0; }

RunStage FlashStepOf(RunStage stage) { return IsFlashStep(stage) ? stage : RunStage::None; }

int FailStageNumber(RunStage stage) {
    for (size_t i = 0; i < std::size(kFlashSteps); ++i)
        if (kFlashSteps[i] == stage) return static_cast<int>(i) + 1;
    return 0;
}

bool AfterProgramMode(RunStage stage) {
    return stage != RunStage::None && stage != RunStage::Search && stage != RunStage::PortOpen;
}

bool AfterVerify(RunStage stage) {
    return stage == RunStage::BootExit || stage == RunStage::RomVersion;
}

bool NeedsRewrite(RunStage failStage) {
    // Once the erase pass has begun, the R/W's firmware may be gone: only
    // re-write mode, which does not look for it, reaches the boot program
    // again. A failed verify follows a write of the whole image.
    return failStage == RunStage::Erase || failStage == RunStage::Write;
}
