#include "bootproto/BootAnswerText.h"

#include <algorithm>
#include <string_view>

#include "bootproto/BootCommandTable.h"

namespace {

// Positions count from RESP = 0; the first data byte is byte 2.
constexpr size_t kFirstData = kDataAnswerHead;
constexpr size_t kSizeByte = 1;
// A device record: C, then the device code (4 ASCII bytes) and the product
// name (C - 4 ASCII bytes).
constexpr size_t kDeviceCodeLength = 4;
// An area: start address (4), end address (4).
constexpr size_t kAreaLength = 8;
// A clock's operating range: minimum (2), maximum (2).
constexpr size_t kFrequencyLength = 4;
// The data area inquiry answers 0x21 when a data area exists.
constexpr uint8_t kDataAreaPresent = 0x21;
// The lock-bit status: bit 6 set means unlocked.
constexpr uint8_t kUnlockedBit = 0x40;
// The separator under an area's number.
constexpr char kAreaSeparator[] = "--------------------------";
const QString kMissing = QStringLiteral("????");

// The data of a received answer, bounded by outLen, the buffer and SIZE.
class AnswerData {
  public:
    AnswerData(std::span<const uint8_t> answer, int outLen) {
        const size_t length =
            outLen <= 0 ? 0 : std::min(static_cast<size_t>(outLen), answer.size());
        bytes_ = answer.first(length);
        end_ = kFirstData;
        // Without its SUM the answer holds no data at all.
        if (length >= kDataAnswerFrame) {
            end_ = std::min(length - 1, kFirstData + size_t{bytes_[kSizeByte]});
        }
    }

    // Whether the data hold count bytes from pos.
    bool Has(size_t pos, size_t count) const {
        return pos >= kFirstData && pos <= end_ && count <= end_ - pos;
    }
    uint8_t U8(size_t pos) const { return bytes_[pos]; }
    uint16_t U16(size_t pos) const {
        return static_cast<uint16_t>((uint16_t{bytes_[pos]} << 8) | bytes_[pos + 1]);
    }
    uint32_t U32(size_t pos) const {
        return (uint32_t{bytes_[pos]} << 24) | (uint32_t{bytes_[pos + 1]} << 16) |
               (uint32_t{bytes_[pos + 2]} << 8) | uint32_t{bytes_[pos + 3]};
    }
    // ASCII bytes as characters; any other byte as \xNN, so that no control
    // character from the line reaches the log.
    QString Chars(size_t pos, size_t count) const {
        QString text;
        for (size_t i = pos; i < pos + count; ++i) {
            const uint8_t byte = bytes_[i];
            if (byte >= 0x20 && byte <= 0x7E) {
                text += QLatin1Char(static_cast<char>(byte));
            } else {
                text += QStringLiteral("\\x") +
                        QString::number(byte, 16).toUpper().rightJustified(2, u'0');
            }
        }
        return text;
    }

  private:
    std::span<const uint8_t> bytes_;
    size_t end_;
};

class LineList {
  public:
    void Add(const QString& text) { lines_.push_back({text, 0}); }
    void Add(const QString& label, const QString& value) { Add(label + value); }
    void Number(const QString& label, const AnswerData& data, size_t pos) {
        Add(label, data.Has(pos, 1) ? QString::number(data.U8(pos)) : kMissing);
    }
    // Closes a list whose count promised more than the answer holds.
    void EndsBefore(const char* entry, unsigned index, unsigned count) {
        Add(QStringLiteral("????: the answer ends before %1 %2 of %3")
                .arg(QLatin1String(entry))
                .arg(index)
                .arg(count));
    }
    BootLogLines Take() { return std::move(lines_); }

  private:
    BootLogLines lines_;
};

void DecodeDevices(const AnswerData& data, LineList& out) {
    out.Number(QStringLiteral("デバイス数: "), data, kFirstData);
    if (!data.Has(kFirstData, 1)) return;
    const unsigned count = data.U8(kFirstData);
    size_t pos = kFirstData + 1;
    for (unsigned i = 1; i <= count; ++i) {
        if (!data.Has(pos, 1) || !data.Has(pos + 1, data.U8(pos))) {
            out.EndsBefore("device", i, count);
            return;
        }
        // C counts the code and the name; a record shorter than a device
        // code gives what it holds as the code and no name.
        const size_t length = data.U8(pos);
        const size_t codeLength = std::min(length, kDeviceCodeLength);
        out.Add(QStringLiteral("文字数: ") + QString::number(length));
        out.Add(QStringLiteral("デバイスコード: "), data.Chars(pos + 1, codeLength));
        out.Add(QStringLiteral("品名: "), data.Chars(pos + 1 + codeLength, length - codeLength));
        pos += 1 + length;
    }
}

void DecodeClockModes(const AnswerData& data, LineList& out) {
    // Only the first mode offered is shown.
    out.Number(QStringLiteral("クロックモード: "), data, kFirstData);
}

void DecodeMultRatios(const AnswerData& data, LineList& out) {
    out.Number(QStringLiteral("クロック数: "), data, kFirstData);
    if (!data.Has(kFirstData, 1)) return;
    const unsigned count = data.U8(kFirstData);
    size_t pos = kFirstData + 1;
    for (unsigned i = 1; i <= count; ++i) {
        if (!data.Has(pos, 1) || !data.Has(pos + 1, data.U8(pos))) {
            out.EndsBefore("clock type", i, count);
            return;
        }
        const size_t ratios = data.U8(pos);
        out.Add(QStringLiteral("逓倍比種類: ") + QString::number(ratios));
        for (size_t r = 0; r < ratios; ++r) {
            out.Add(QStringLiteral("逓倍比: ") + QString::number(data.U8(pos + 1 + r)));
        }
        pos += 1 + ratios;
    }
}

void DecodeFrequencies(const AnswerData& data, LineList& out) {
    out.Number(QStringLiteral("クロック数: "), data, kFirstData);
    if (!data.Has(kFirstData, 1)) return;
    const unsigned count = data.U8(kFirstData);
    size_t pos = kFirstData + 1;
    for (unsigned i = 1; i <= count; ++i, pos += kFrequencyLength) {
        if (!data.Has(pos, kFrequencyLength)) {
            out.EndsBefore("clock", i, count);
            return;
        }
        out.Add(QStringLiteral("最小周波数: ") + FrequencyText(data.U16(pos)) +
                QStringLiteral("MHz"));
        out.Add(QStringLiteral("最大周波数: ") + FrequencyText(data.U16(pos + 2)) +
                QStringLiteral("MHz"));
    }
}

void DecodeAreas(const AnswerData& data, LineList& out) {
    out.Number(QStringLiteral("領域数: "), data, kFirstData);
    if (!data.Has(kFirstData, 1)) return;
    const unsigned count = data.U8(kFirstData);
    size_t pos = kFirstData + 1;
    for (unsigned i = 1; i <= count; ++i, pos += kAreaLength) {
        if (!data.Has(pos, kAreaLength)) {
            out.EndsBefore("area", i, count);
            return;
        }
        out.Add(QString::number(i) + QLatin1String(kAreaSeparator));
        out.Add(QStringLiteral("領域先頭アドレス: 0x"), Hex8(data.U32(pos)));
        out.Add(QStringLiteral("領域最終アドレス: 0x"), Hex8(data.U32(pos + 4)));
    }
}

void DecodeProgSize(const AnswerData& data, LineList& out) {
    out.Add(QStringLiteral("書き込みサイズ: "),
            data.Has(kFirstData, 2) ? QString::number(data.U16(kFirstData)) : kMissing);
}

void DecodeDataAreaExists(const AnswerData& data, LineList& out) {
    if (!data.Has(kFirstData, 1)) {
        out.Add(kMissing);
    } else if (data.U8(kFirstData) == kDataAreaPresent) {
        out.Add(QStringLiteral("データ領域あり"));
    } else {
        out.Add(QStringLiteral("データ領域なし"));
    }
}

void DecodeDataArea(const AnswerData& data, LineList& out) {
    out.Number(QStringLiteral("領域数: "), data, kFirstData);
    if (!data.Has(kFirstData, 1) || data.U8(kFirstData) == 0) return;
    // Only the first area is shown.
    const size_t pos = kFirstData + 1;
    if (!data.Has(pos, kAreaLength)) {
        out.EndsBefore("area", 1, data.U8(kFirstData));
        return;
    }
    out.Add(QStringLiteral("データ領域先頭アドレス: 0x"), Hex8(data.U32(pos)));
    out.Add(QStringLiteral("データ領域最終アドレス: 0x"), Hex8(data.U32(pos + 4)));
}

void DecodeBootStatus(const AnswerData& data, LineList& out) {
    out.Add(QStringLiteral("ステータス: "),
            data.Has(kFirstData, 1) ? BootStatusText(data.U8(kFirstData)) : kMissing);
    out.Add(QStringLiteral("エラー: "),
            data.Has(kFirstData + 1, 1) ? BootErrorText(data.U8(kFirstData + 1)) : kMissing);
}

struct InquiryRow {
    BootInquiryItem item;
    uint8_t code;
    // What follows "OK: " and "NG: " (some subjects end in a blank).
    std::string_view subject;
    void (*decode)(const AnswerData&, LineList&);
};

// clang-format off
constexpr InquiryRow kInquiryRows[] = {
    {BootInquiryItem::kSupportDevice,  BootCode::kInquireDevices,         "サポートデバイス問い合わせ ",                   DecodeDevices},
    {BootInquiryItem::kClockInfo,      BootCode::kInquireClockModes,      "クロックモード問い合わせ ",                     DecodeClockModes},
    {BootInquiryItem::kTeibaiInfo,     BootCode::kInquireMultRatios,      "逓倍比問い合わせ",                              DecodeMultRatios},
    {BootInquiryItem::kGetClockInfo,   BootCode::kInquireFrequencies,     "動作周波数問い合わせ",                          DecodeFrequencies},
    {BootInquiryItem::kBootAreaInfo,   BootCode::kInquireUserBootArea,    "ユーザブート領域情報問い合わせ",                DecodeAreas},
    {BootInquiryItem::kUserAreaInfo,   BootCode::kInquireUserArea,        "ユーザ領域情報問い合わせ ユーザ領域の個数",     DecodeAreas},
    {BootInquiryItem::kEraseBlockInfo, BootCode::kInquireUserArea,        "消去ブロック情報問い合わせ",                    DecodeAreas},
    {BootInquiryItem::kWriteSizeinfo,  BootCode::kInquireProgSize,        "// 書き込みサイズ問い合わせ",                   DecodeProgSize},
    {BootInquiryItem::kDataAreaChk,    BootCode::kInquireDataAreaExists,  "データ領域有無問い合わせ",                      DecodeDataAreaExists},
    {BootInquiryItem::kDataAreaInfo,   BootCode::kInquireDataArea,        "データ領域情報問い合わせ",                      DecodeDataArea},
    {BootInquiryItem::kBootProgInfo,   BootCode::kInquireBootStatus,      "ブートプログラムステータス問い合わせ",          DecodeBootStatus},
};
// clang-format on

const InquiryRow& RowOf(BootInquiryItem item) {
    for (const InquiryRow& row : kInquiryRows) {
        if (row.item == item) return row;
    }
    return kInquiryRows[0];  // not reached: every item has its row
}

QString Subject(const InquiryRow& row) {
    return QString::fromUtf8(row.subject.data(), static_cast<qsizetype>(row.subject.size()));
}

struct CodeText {
    uint8_t code;
    const char* text;
};

// clang-format off
constexpr CodeText kStatusTexts[] = {
    {0x11, "デバイス選択待ち"},
    {0x12, "クロックモード選択待ち"},
    {0x13, "ビットレート選択待ち"},
    {0x1F, "書き込み消去ホストコマンド待ち状態への遷移待ち（ビットレート選択完了）"},
    {0x31, "ユーザ領域の消去中/ユーザブート領域の消去中"},
    {0x3F, "書き込み消去ホストコマンド待ち"},
    {0x4F, "書き込みデータ受信待ち"},
    {0x5F, "消去ブロック指定待ち"},
};

constexpr CodeText kErrorTexts[] = {
    {0x00, "エラーなし"},
    {0x11, "サムチェックエラー"},
    {0x21, "デバイスコード不一致エラー"},
    {0x22, "クロックモード不一致エラー"},
    {0x24, "ビットレート選択不可エラー"},
    {0x25, "入力周波数エラー"},
    {0x26, "逓倍比エラー"},
    {0x27, "動作周波数エラー"},
    {0x29, "ブロック番号エラー"},
    {0x2A, "アドレスエラー"},
    {0x2B, "データ長エラー"},
    {0x51, "消去エラー"},
    {0x52, "未消去エラー"},
    {0x53, "書き込みエラー"},
    {0x54, "選択処理エラー"},
    {0x80, "コマンドエラー"},
    {0xFF, "ビットレート合わせ込み確認エラー"},
};
// clang-format on

template <size_t N>
QString TextOf(const CodeText (&table)[N], uint8_t code) {
    for (const CodeText& row : table) {
        if (row.code == code) return QString::fromUtf8(row.text);
    }
    return kMissing;
}

}  // namespace

uint8_t BootInquiryCode(BootInquiryItem item) { return RowOf(item).code; }

BootLogLines DecodeInquiryAnswer(BootInquiryItem item, std::span<const uint8_t> answer,
                                 int outLen) {
    const InquiryRow& row = RowOf(item);
    LineList out;
    out.Add(QStringLiteral("OK: ") + Subject(row));
    row.decode(AnswerData(answer, outLen), out);
    return out.Take();
}

BootLogLine InquiryNgLine(BootInquiryItem item) {
    return {QStringLiteral("NG: ") + Subject(RowOf(item)), 1};
}

QString BootStatusText(uint8_t status) { return TextOf(kStatusTexts, status); }
QString BootErrorText(uint8_t error) { return TextOf(kErrorTexts, error); }

BootLogLine SumCheckLine(std::span<const uint8_t> answer, int outLen) {
    const AnswerData data(answer, outLen);
    if (!data.Has(kFirstData, 4)) return {QStringLiteral("サムチェック: ") + kMissing, 0};
    return {QStringLiteral("サムチェック: 0x") + Hex8(data.U32(kFirstData)), 0};
}

BootLogLines LockBitStatusLines(uint8_t status) {
    return {{QStringLiteral("ステータス: ") + QString::number(status), 0},
            {(status & kUnlockedBit) != 0 ? QStringLiteral("アンロック状態")
                                          : QStringLiteral("ロック状態"),
             0}};
}

QString Hex8(uint32_t value) {
    return QString::number(value, 16).toUpper().rightJustified(8, u'0');
}

QString FrequencyText(uint16_t hundredthsMHz) {
    // "###.00": no digit before the point below 1 MHz.
    const unsigned whole = hundredthsMHz / 100u;
    const unsigned hundredths = hundredthsMHz % 100u;
    return (whole == 0 ? QString() : QString::number(whole)) + QLatin1Char('.') +
           QString::number(hundredths).rightJustified(2, u'0');
}
