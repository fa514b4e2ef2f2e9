#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// Where a run is: the one type the update run, the identify and read runs,
// their views, a gang worker's progress records, the JSON, the history and
// the table use. Labels ("ライト中...", "write") are only ever shown; they
// are made from the stage, never read back into one.
//
// In the order an update passes them; Identify and Read are stages of the
// other runs that enter the boot program.
enum class RunStage : uint8_t {
    None,         // nothing under way yet; as a failed step: no flash step failed
    Search,       // the detection: the ROM version at each bit rate, the model
    PortOpen,     // the port opened at the R/W's rate for the program-mode command
    ProgramMode,  // the program-mode command and the reset wait
    Connect,      // the boot program: matching, device, clock mode, bit rate (書込設定)
    IdCheck,      // the programming/erasure state and the ID codes (ID照合)
    Erase,        // イレース
    Write,        // ライト
    Verify,       // ベリファイ: the boot program's CRC of the written range
    BootExit,     // the boot exit and the reset wait after it
    RomVersion,   // the R/W's firmware asked for its ROM version again
    Identify,     // the boot program's inquiries (--info)
    Read,         // the flash read back through the boot program
};

// The name of a stage in the JSON, the history and a worker's progress
// records: "none", "search", "program-mode", "id-check", "write", ...
QString KeyOf(RunStage stage);
// The stage a key names; empty for a key this program does not know.
std::optional<RunStage> RunStageOfKey(QStringView key);

// The four flash steps whose failure the update's advice tells apart
// (FailStage): the ID check, the erase, the write, the verify.
bool IsFlashStep(RunStage stage);
// The flash step a stage is, or None: what FailStage holds for a run that
// ended in it.
RunStage FlashStepOf(RunStage stage);
// FailStage as the JSON's "failStage" number has always counted it: 0 none,
// 1 ID check, 2 erase, 3 write, 4 verify.
int FailStageNumber(RunStage stage);

// From here on the R/W may have left its firmware: the program-mode command
// may have gone out.
bool AfterProgramMode(RunStage stage);
// The stages an update enters only after its verify passed: the flash holds
// the image, whatever happens from there.
bool AfterVerify(RunStage stage);
// After a failure in this flash step the R/W's firmware may be gone: the next
// run must be in re-write mode.
bool NeedsRewrite(RunStage failStage);
