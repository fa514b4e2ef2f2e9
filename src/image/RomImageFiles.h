#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "core/CpuInfo.h"
#include "core/Log.h"
#include "image/ImageFileCheck.h"
#include "image/LoadReport.h"
#include "image/RomImage.h"

// The firmware files of the controller: the embedded image, the Intel HEX
// and S-record loaders and the file drop. It fills the controller's RomData
// and RomDataReady, writes the controller's log and asks the window, through
// a callback, for the message box of an out-of-range record. It knows no
// widgets.
//
// Outcomes of a load:
//  - success: the records are in RomData, RomDataReady = 1, result 1;
//  - a record with a bad checksum or out of range (the latter with the one
//    message box "データが、範囲外です！！"): RomData is filled with 0x00
//    (Intel HEX) or 0xFF (S-records), RomDataReady = 0, result 0;
//  - an S-record file without a single data byte below the top 16 KiB (the
//    range the update writes) fails the same way: loading it must not leave
//    an empty image marked ready, which the update would then erase the R/W
//    with;
//  - an Intel HEX file without a single data byte below the top 16 KiB
//    succeeds, as its records are written over the image without clearing
//    it, but RomDataReady stays as it was: a failed load's all-0x00 image
//    must not become ready by data the update never writes;
//  - an unknown extension: result 0, nothing changes, nothing is logged;
//  - a file that cannot be read: ImageFileError, nothing changes, nothing
//    is logged.
// After a HEX or S-record load, successful or not, the image checksum is
// logged as "CRC: XXXX" (debug display only).
//
// The headless front end loads its --image file with CheckAndLoad instead:
// the same record rules, but a file is taken whole or not at all, and the
// report says why not.
class RomImageFiles {
  public:
    // The user area can move after start-up (configuration dialog), so the
    // addresses are asked for each time a file is placed.
    using CpuInfoSource = std::function<CpuInfo()>;
    // Shows a message box with the given text and returns once it is closed.
    using MessageBox = std::function<void(const QString&)>;

    static constexpr const char* kRangeMessage = "データが、範囲外です！！";
    static constexpr const char* kReadOkLine = "OK: Read ROM Data";
    static constexpr const char* kReadNgLine = "NG: Read ROM Data";

    RomImageFiles(RomImage& image, CpuInfoSource cpuInfo, Log& log, MessageBox showMessage);

    // The image carried by the program ("HexData1"), read from a Qt resource
    // path, copied into RomData at the current position; RomDataReady = 1.
    // No checksum is logged. Throws ImageFileError when it is missing.
    void LoadEmbeddedImage(const QString& resourcePath);

    // Loads a firmware file chosen by its extension (".HEX" or ".MOT" in any
    // case), logs its checksum and returns 1 on success, 0 otherwise.
    // Throws ImageFileError when the file cannot be read.
    int LoadImageFile(const QString& path);
    int LoadHexFile(const QString& path);
    int LoadMotFile(const QString& path);

    // Place the records of a file's lines into RomData; 1 when every record
    // was accepted. See HexRecords.h and MotRecords.h for the layouts.
    int ParseHexLines(std::span<const std::string_view> lines);
    int ParseMotLines(std::span<const std::string_view> lines);

    // The load of the headless front end (see ImageFileCheck.h): the file is
    // loaded into a copy of the image, which replaces RomData, with
    // RomDataReady = 1, only when the report accepts it. A refused file
    // leaves RomData, RomDataReady and the log exactly as they were. It shows
    // no message box; the report carries the reason, the line, the warnings,
    // and when accepted the checksum and version of the new image. An
    // accepted load logs what a good LoadImageFile logs (debug display only):
    // "プログラムデータ読み込み終了[NBytes]" and "CRC: XXXX". Never throws
    // ImageFileError: an unreadable file is a refusal.
    LoadReport CheckAndLoad(const QString& path);
    // The same for a file already read as lines; path names it in the report.
    LoadReport CheckAndLoadLines(ImageFormat format, std::span<const std::string_view> lines,
                                 const QString& path);

    // The drop on the main window: only the first path counts. Loads it and
    // logs "OK: Read ROM Data" or "NG: Read ROM Data" (force 1); returns the
    // line written, or an empty text when nothing was dropped. An unreadable
    // file leaves as ImageFileError before any line is written.
    QString DropFiles(const QStringList& paths);

  private:
    LoadReport Commit(CheckedImage checked);
    void LogLoadedBytes(uint64_t bytes);
    void LogImageCrc(const CpuInfo& cpu);
    void LogCrc(uint16_t crc);

    RomImage& image_;
    CpuInfoSource cpuInfo_;
    Log& log_;
    MessageBox showMessage_;
    // Data bytes the last ParseHexLines placed below the top 16 KiB.
    uint64_t placedInRange_ = 0;
};
