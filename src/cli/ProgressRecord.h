#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

// What a worker of a gang tells its parent on the progress channel
// (--progress-fd): one line per change, "<stage> <percent>\n", for example
// "write 40". The parent reads it from another process, so Parse takes
// nothing on trust: an unknown stage, a percent outside 0..100 or a line
// longer than kMaxLineBytes is no record.
struct ProgressRecord {
    // Where one port's run is, in the order a run passes them.
    enum class Stage {
        Start,        // the worker runs, nothing reported yet
        Search,       // the detection: ROM version at each bit rate, model
        ProgramMode,  // the program-mode command and the reset wait
        Connect,      // the boot program: matching, device, bit rate (書込設定)
        IdCheck,      // ID照合
        Erase,        // イレース
        Write,        // ライト
        Verify,       // ベリファイ: the CRC of the written range
        RomVersion,   // boot exit, reset wait, the new firmware's ROM version
        Identify,     // --info: the inquiries, boot exit, ROM version
    };

    static constexpr int kMaxLineBytes = 64;

    Stage stage = Stage::Start;
    int percent = 0;  // of the stage's pass; 0 for stages without one

    // "program-mode": the word of the record and of the JSON.
    static QString KeyOf(Stage stage);
    // "program mode": the word of the progress lines and the table.
    static QString TextOf(Stage stage);
    static std::optional<Stage> StageOfKey(QByteArrayView key);
    // The stage a step text of the update run stands for ("ライト中..." is
    // Write); nullopt for a text that is none of them.
    static std::optional<Stage> StageOfStep(const QString& label1);
    // Stages after the program-mode command: the R/W may have been changed.
    static bool AfterProgramMode(Stage stage);
    // The FailStage (UpdateRun::Stage) the stage is in: 2 erase, 3 write,
    // 4 verify, 1 ID check, 0 otherwise.
    static int FailStageOf(Stage stage);

    QByteArray Line() const;
    // One line without its '\n'.
    static std::optional<ProgressRecord> Parse(QByteArrayView line);
};
