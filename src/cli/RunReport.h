#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "cli/ExitStatus.h"
#include "cli/VersionCheck.h"
#include "core/RunStage.h"

// What a run of the headless front end did, for the production log: the
// one JSON object of --json and the English summary line on stderr.
struct RunReport {
    // The outcome, as the JSON's "result" names it.
    enum class Result {
        Ok,                // updated (or identified) and the firmware answered
        Failed,            // failed after the program-mode command
        NotFound,          // no R/W answered
        PortNotOpened,     // the port could not be opened
        UnsupportedModel,  // the R/W reports another model
        ModelNotAnswered,  // the R/W answered its ROM version, not the model inquiry
        CodeRefused,       // the R/W refused the program-mode access code, stayed unchanged
        ImageRefused,      // the --image file was refused
        Interrupted,       // SIGINT, SIGTERM, SIGHUP
        UsageError,        // a setting found unusable after the command line was read
        // A worker of a gang that ended without its report (it crashed, was
        // killed, or could not be started): the parent writes this one.
        WorkerFailed,
        // --skip-current: the R/W runs the image's version already; nothing
        // was erased or written (status 0).
        Current,
        // --refuse-older: the image is older than the R/W's firmware, or a
        // version could not be read; the R/W was not changed (status 3).
        VersionRefused,
    };

    QString mode = QStringLiteral("update");  // "update", "info" or "read"
    Result result = Result::Failed;
    int exitStatus = kExitFailed;

    QString comName;  // "COM7"
    QString devicePath;

    // Where the run ended: the flash step it failed in (FailStage: None,
    // IdCheck, Erase, Write, Verify; the JSON's "stage" by its key and
    // "failStage" by its number), the step the log names, and whether the
    // program-mode command went out.
    RunStage failStage = RunStage::None;
    QString step;
    bool programModeSent = false;
    bool needsRewrite = false;

    // The image: "file" (with its path) or "carried".
    QString imageSource = QStringLiteral("carried");
    QString imagePath;
    std::optional<uint16_t> imageCrc;
    QString imageVersion;

    // The R/W's version against the image's, when both were compared.
    std::optional<VersionCheck::Outcome> versionCheck;
    QString romVersionBefore;  // empty when not asked (re-write mode)
    QString romVersionAfter;   // empty when the new firmware did not answer
    QString model;
    // The R/W's fingerprint (FactoryDataFingerprint), read while its firmware
    // answered; empty when it was not.
    QString factoryFingerprint;

    QDateTime start;
    QDateTime end;

    // Inquiries of --info: answered of asked.
    int inquiriesAsked = 0;
    int inquiriesAnswered = 0;

    // --read: the file saved and its bytes; --backup: the file of the flash
    // as it was; --verify-read: whether the read-back agreed, and the first
    // difference (address, the device's byte, the image's byte).
    QString readFile;
    uint32_t readBytes = 0;
    QString backupFile;
    std::optional<bool> readBackAgreed;
    uint32_t readBackAddress = 0;
    uint8_t readBackDevice = 0;
    uint8_t readBackImage = 0;
    QJsonObject settings;  // the effective settings of the run
    QString detail;        // the English reason or advice of the summary line

    static QString ResultName(Result result);
    // "COM7 (/dev/ttyUSB0)", or what is known of it.
    QString PortLabel() const;
    double DurationSeconds() const;

    QJsonObject ToJson() const;
    // "OK: COM7 (/dev/ttyUSB0) updated to V02.01.00 in 35.2 s", or the failure
    // and what to do.
    QString SummaryLine() const;
};
