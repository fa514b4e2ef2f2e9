#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

// An address as the report writes it: 0xFFFC0000.
QString AddressText(uint32_t address);

// Why a firmware file given to the headless front end was refused.
enum class ImageRefusal {
    None,            // accepted
    Unreadable,      // missing, no permission, too large, a read error
    NotRegularFile,  // a directory, a FIFO, a device: refused before it is opened
    Extension,       // neither .HEX nor .MOT (any case)
    BadChecksum,     // a record whose checksum does not agree
    BadRecord,       // a line that is no well-formed record
    OutsideRom,      // a record outside the ROM and not skipped
    AfterEnd,        // a record after the end record
    CountDisagrees,  // an S5/S6 record count that disagrees with the records
    CutShort,        // the file ends before its end record
    NoData,          // no byte placed in the range the update writes
};

// Something in an accepted (or refused) file that the update will not do as
// the file says.
struct ImageWarning {
    enum class Kind {
        Overlap,    // bytes that an earlier record of the file placed already
        TopArea,    // data other than 0xFF in the top 16 KiB, never written
        PastEnd,    // bytes of a record that run past the end of the user area
        Skipped,    // a record outside the ROM, skipped by the 0x000FFF00 rule
        NotLoaded,  // an S1 record with data: a 16-bit address never reaches the ROM
    };
    Kind kind;
    size_t line;       // 1-based line of the record
    uint32_t address;  // the record's address, or the first byte concerned
    QString text;      // English, without the file and line
};

// The outcome of RomImageFiles::CheckAndLoad: whether the file was taken,
// why not, and what the technician's log needs to know about it.
struct LoadReport {
    // Warnings beyond this many are only counted.
    static constexpr size_t kMaxWarnings = 20;

    QString path;
    // The file as messages name it, already printable (the name the user
    // gave, when the file was opened under another one); empty: the path's
    // own name, its control characters escaped.
    QString shownName;
    bool accepted = false;
    ImageRefusal refusal = ImageRefusal::None;
    QString reason;          // English, empty when accepted
    QString japaneseReason;  // the same for the window's log, empty when accepted
    size_t line = 0;         // 1-based line the reason applies to, 0 when none
    std::vector<ImageWarning> warnings;
    size_t warningsLeftOut = 0;
    // Addresses of UserAreaStart..CrcAreaEnd that the file placed a byte at
    // (each counted once, however many records wrote it).
    uint64_t writtenBytes = 0;
    // Of the loaded image, when accepted: CalcImageCrc and the version text
    // after the what-string (empty when there is none).
    uint16_t crc = 0;
    QString version;

    // "fw.hex: line 12: bad checksum", "fw.mot: not a regular file (a FIFO,
    // socket or device)": the file, the line when there is one, the reason.
    // The file name is shown with its control characters escaped, so that a
    // name cannot start a line of its own.
    QString RefusalText() const;
    // The window's reason: "12行目：チェックサムが合いません。", without the file.
    QString JapaneseReasonText() const;
    // "fw.hex: line 40: warning: data at 0xFFFFC000 lies in ...".
    QString WarningText(const ImageWarning& warning) const;
    // The file's name in those messages.
    QString ShownName() const;
};
