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
// Every file load starts from an all-0xFF image: the image holds exactly
// what the file defines, and blank flash everywhere else. Outcomes of a
// load in the window:
//  - accepted (see ImageFileCheck.h for the rules): the file's image
//    replaces RomData, RomDataReady = 1, result 1;
//  - refused by its records (a bad record or checksum, a record out of
//    range, after the end or miscounted, a file cut short or without data
//    for the update): RomData is filled with 0xFF and RomDataReady = 0,
//    result 0, so that nothing of the file and nothing of the image before
//    can be written. An out-of-range record also shows the one message box
//    "データが、範囲外です！！";
//  - an unknown extension: result 0, nothing changes;
//  - a file that cannot be read: ImageFileError, nothing changes, nothing
//    is logged.
// After a HEX or S-record load, accepted or not, the image checksum is
// logged as "CRC: XXXX" (debug display only).
//
// The headless front end loads its --image file with CheckAndLoad instead:
// the same record rules, but a refused file leaves the image as it was, and
// the report says why.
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

    // Load a file's lines into RomData as the window does; 1 when the file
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
    // logs "OK: Read ROM Data" or "NG: Read ROM Data" (force 1), then the
    // file and either what will be written (bytes, CRC, version) or why the
    // file was refused (force 1):
    //   NG: Read ROM Data
    //   ファイル：/home/user/fw.hex
    //   理由：12行目：チェックサムが合いません。
    // Returns the OK/NG line, or an empty text when nothing was dropped. An
    // unreadable file leaves as ImageFileError before any line is written.
    QString DropFiles(const QStringList& paths);

  private:
    LoadReport LoadForWindow(const QString& path);
    LoadReport LoadFile(ImageFormat format, const QString& path);
    LoadReport LoadLines(ImageFormat format, std::span<const std::string_view> lines,
                         const QString& path);
    void LogDropResult(const QString& path, const LoadReport& report);
    LoadReport Commit(CheckedImage checked);
    void LogLoadedBytes(uint64_t bytes);
    void LogImageCrc(const CpuInfo& cpu);
    void LogCrc(uint16_t crc);

    RomImage& image_;
    CpuInfoSource cpuInfo_;
    Log& log_;
    MessageBox showMessage_;
};
