#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <cstdint>
#include <optional>

#include "history/HistoryNames.h"

// One run of the tool on one R/W, as the station's history keeps it: when,
// where, which R/W (its model, ROM versions and the fingerprint of its
// factory data), which image, how it ended, and the settings it ran with.
// It holds no access code: the settings map is refused by the store when a
// key names one (HistoryStore::Append).
struct HistoryRecord {
    // Given by the store when the record is written; 0 before.
    int64_t id = 0;

    RunMode mode = RunMode::Update;

    // UTC, milliseconds. start is required; end is invalid when unknown.
    QDateTime start;
    QDateTime end;

    // The host name of the station (ThisStation()).
    QString station;
    // "COM33" and "/dev/ttyUSB0"; empty when unknown.
    QString comName;
    QString devicePath;

    // What the R/W reported; empty when it did not answer.
    QString model;
    QString romVersionBefore;
    QString romVersionAfter;
    // FactoryDataFingerprint of block 254: 64 hex digits, empty when not read.
    QString factoryFingerprint;

    ImageSource imageSource = ImageSource::None;
    QString imagePath;     // the file, with ImageSource::File
    QString imageVersion;  // the version after the what-string
    std::optional<uint16_t> imageCrc;

    RunResult result = RunResult::Failed;
    RunStage stage = RunStage::None;
    // The step the log names ("ライト", "SetProgMode"); shown, never parsed.
    QString step;
    int exitStatus = 1;
    bool needsRewrite = false;

    // The effective settings of the run ("cpu", "bootRate", ...), stored as
    // JSON text.
    QJsonObject settings;
    // The tool that wrote the record ("1.1.0.0").
    QString toolVersion;

    // end - start in milliseconds; empty without an end.
    std::optional<int64_t> DurationMs() const;

    // The record as the front end lists it (--history --json): the run's
    // JSON field names, times in UTC ISO 8601, the CRC as four hex digits.
    QJsonObject ToJson() const;

    // The image CRC as the JSON writes it ("65CD"), empty when unknown.
    QString ImageCrcText() const;

    // This machine's host name.
    static QString ThisStation();

    bool operator==(const HistoryRecord&) const = default;
};
