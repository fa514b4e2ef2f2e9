#pragma once

#include <QString>
#include <cstdint>
#include <span>
#include <vector>

// How the boot program's answers read in the log: the inquiries' OK, detail
// and NG lines, the checksum line and the lock-bit status lines. Pure
// functions: answer bytes in, log lines out; no port, no widgets.
//
// A decoder reads only the answer it is given: the first outLen bytes of the
// buffer (never more than the buffer holds). Its data are the bytes after
// RESP and SIZE and before the SUM, as far as both outLen and SIZE reach, so
// neither the SUM nor bytes behind it are ever read as data. Whatever a
// count or a value promises beyond that is not read:
// - a single value the answer lacks prints "????" in place of the value
//   (the same mark as a status or error code outside the tables);
// - entries of a list (devices, clock types, clocks, areas) are printed
//   while the answer holds them whole; at the first one it lacks, one line
//   "????: the answer ends before device 2 of 3" (device / clock type /
//   clock / area) closes the list;
// - bytes beyond what the counts use are ignored.

// One line for AddLog: force 1 is always shown, force 0 only while the
// debug display (fDispDebugInfo) is on.
struct BootLogLine {
    QString text;
    int force = 0;
    bool operator==(const BootLogLine&) const = default;
};
using BootLogLines = std::vector<BootLogLine>;

// The inquiry items of the command menu, each decoded its own way. The user
// area and erase block items both send the user area inquiry 0x25.
enum class BootInquiryItem : uint8_t {
    kSupportDevice,   // 0x20 "サポートデバイス"
    kClockInfo,       // 0x21 "クロックモード問い合わせ"
    kTeibaiInfo,      // 0x22 "逓倍比問い合わせ"
    kGetClockInfo,    // 0x23 "動作周波数問い合わせ"
    kBootAreaInfo,    // 0x24 "ブートモード領域情報問い合わせ"
    kUserAreaInfo,    // 0x25 "ユーザ領域情報問い合わせ"
    kEraseBlockInfo,  // 0x25 "消去ブロック情報問い合わせ"
    kWriteSizeinfo,   // 0x27 "書き込みサイズ問い合わせ"
    kDataAreaChk,     // 0x2A "データ領域有無問い合わせ"
    kDataAreaInfo,    // 0x2B "データ領域情報問い合わせ"
    kBootProgInfo,    // 0x4F "ブートプログラムステータス問い合わせ"
};

// Every item, in the order of the menu.
inline constexpr BootInquiryItem kBootInquiryItems[] = {
    BootInquiryItem::kSupportDevice,  BootInquiryItem::kClockInfo,
    BootInquiryItem::kTeibaiInfo,     BootInquiryItem::kGetClockInfo,
    BootInquiryItem::kBootAreaInfo,   BootInquiryItem::kUserAreaInfo,
    BootInquiryItem::kEraseBlockInfo, BootInquiryItem::kWriteSizeinfo,
    BootInquiryItem::kDataAreaChk,    BootInquiryItem::kDataAreaInfo,
    BootInquiryItem::kBootProgInfo,
};

// The inquiry code the item sends.
uint8_t BootInquiryCode(BootInquiryItem item);

// A received answer: the OK line, then the detail lines, all with force 0.
// outLen below 0 counts as 0; beyond the buffer, as the buffer's size.
BootLogLines DecodeInquiryAnswer(BootInquiryItem item, std::span<const uint8_t> answer, int outLen);

// A failed inquiry writes only this, with force 1.
BootLogLine InquiryNgLine(BootInquiryItem item);

// The texts of the boot program status and of an error code; "????" for a
// code outside their tables.
QString BootStatusText(uint8_t status);
QString BootErrorText(uint8_t error);

// "サムチェック: 0x" and the 32-bit checksum of a sum check answer (5A, 5B,
// 71) as eight upper-case hex digits, force 0.
BootLogLine SumCheckLine(std::span<const uint8_t> answer, int outLen);

// "ステータス: " and the lock-bit status in decimal, then "アンロック状態"
// when bit 6 is set, else "ロック状態"; force 0.
BootLogLines LockBitStatusLines(uint8_t status);

// Eight upper-case hex digits: 0xFFFC0000 gives "FFFC0000".
QString Hex8(uint32_t value);
// A frequency in units of 0.01 MHz as "###.00": 1200 gives "12.00", 50
// gives ".50", 0 gives ".00".
QString FrequencyText(uint16_t hundredthsMHz);
