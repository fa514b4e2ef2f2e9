#include "image/RefusalReason.h"

#include "image/ByteUnits.h"

namespace {

constexpr int kTypeDigits = 2;

RefusalReason Reason(ImageRefusal refusal, const QString& english, const QString& japanese) {
    return RefusalReason{refusal, english, japanese};
}

QString RangeText(uint32_t first, uint32_t last) {
    return AddressText(first) + QStringLiteral("..") + AddressText(last);
}

QString ByteText(uint8_t byte) {
    return QStringLiteral("0x") +
           QStringLiteral("%1").arg(byte, kTypeDigits, kHexBase, QLatin1Char('0')).toUpper();
}

// The name of a record type: "type 04" (Intel HEX), "S3" (S-records).
QString TypeName(ImageFormat format, uint32_t type) {
    if (format == ImageFormat::SRecords) return QStringLiteral("S%1").arg(type);
    return QStringLiteral("%1").arg(type, kTypeDigits, kHexBase, QLatin1Char('0')).toUpper();
}

RefusalReason DefectReason(const RecordDefect& defect, ImageFormat format) {
    using Kind = RecordDefect::Kind;
    const bool hex = format == ImageFormat::IntelHex;
    switch (defect.kind) {
        case Kind::BlankLine:
            return Reason(ImageRefusal::BadRecord,
                          QStringLiteral("a blank line where an Intel HEX record must stand"),
                          QStringLiteral("空行です（Intel HEX のレコードがありません）。"));
        case Kind::NoStartCode:
            if (hex) {
                return Reason(
                    ImageRefusal::BadRecord,
                    QStringLiteral("not an Intel HEX record (it does not start with ':')"),
                    QStringLiteral("Intel HEX のレコードではありません（':' "
                                   "で始まっていません）。"));
            }
            return Reason(
                ImageRefusal::BadRecord,
                QStringLiteral("not an S-record (it does not start with 'S' and a type digit)"),
                QStringLiteral("S レコードではありません（'S' と種別の数字で始まっていません）。"));
        case Kind::NotHexDigit: {
            const char c = static_cast<char>(defect.character);
            if (c >= kFirstPrintable && c <= kLastPrintable) {
                return Reason(ImageRefusal::BadRecord,
                              QStringLiteral("'%1' at column %2 is not a hexadecimal digit")
                                  .arg(QLatin1Char(c))
                                  .arg(defect.column),
                              QStringLiteral("%1桁目の '%2' は16進数字ではありません。")
                                  .arg(defect.column)
                                  .arg(QLatin1Char(c)));
            }
            return Reason(ImageRefusal::BadRecord,
                          QStringLiteral("the byte %1 at column %2 is not a hexadecimal digit")
                              .arg(ByteText(defect.character))
                              .arg(defect.column),
                          QStringLiteral("%1桁目のバイト %2 は16進数字ではありません。")
                              .arg(defect.column)
                              .arg(ByteText(defect.character)));
        }
        case Kind::OddDigits:
            return Reason(ImageRefusal::BadRecord,
                          QStringLiteral("an odd number of hexadecimal digits (%1): a digit is "
                                         "missing or extra")
                              .arg(defect.holds),
                          QStringLiteral("16進数字の数が奇数です（%1桁）。数字が欠けているか、"
                                         "余分です。")
                              .arg(defect.holds));
        case Kind::TooShort:
            return Reason(ImageRefusal::BadRecord,
                          QStringLiteral("too short for a record: the line holds %1 bytes, a "
                                         "record has at least %2")
                              .arg(defect.holds)
                              .arg(defect.expected),
                          QStringLiteral("レコードとしては短すぎます（%1バイト、最低%2バイト"
                                         "必要です）。")
                              .arg(defect.holds)
                              .arg(defect.expected));
        case Kind::LengthDisagrees:
            return Reason(
                ImageRefusal::BadRecord,
                QStringLiteral("the record's length field says %1 bytes, the line holds %2")
                    .arg(defect.said)
                    .arg(defect.holds),
                QStringLiteral("レコードの長さ欄は%1バイトですが、行には%2バイトあります。")
                    .arg(defect.said)
                    .arg(defect.holds));
        case Kind::TypeLength: {
            const QString type = TypeName(format, defect.type);
            if (hex) {
                return Reason(ImageRefusal::BadRecord,
                              QStringLiteral("a record of type %1 holds %2 bytes, this one's "
                                             "length field says %3")
                                  .arg(type)
                                  .arg(defect.expected)
                                  .arg(defect.said),
                              QStringLiteral("種別 %1 のレコードは%2バイトですが、長さ欄は%3"
                                             "バイトです。")
                                  .arg(type)
                                  .arg(defect.expected)
                                  .arg(defect.said));
            }
            const QString least = defect.atLeast ? QStringLiteral("at least ") : QString();
            const QString leastJapanese = defect.atLeast ? QStringLiteral("以上") : QString();
            return Reason(ImageRefusal::BadRecord,
                          QStringLiteral("an %1 record has a length of %2%3, this one's length "
                                         "field says %4")
                              .arg(type, least)
                              .arg(defect.expected)
                              .arg(defect.said),
                          QStringLiteral("%1 レコードの長さは%2%3ですが、長さ欄は%4です。")
                              .arg(type)
                              .arg(defect.expected)
                              .arg(leastJapanese)
                              .arg(defect.said));
        }
        case Kind::None:
            break;
    }
    return Reason(ImageRefusal::BadRecord, QStringLiteral("not a well-formed record"),
                  QStringLiteral("レコードの形式が正しくありません。"));
}

}  // namespace

RefusalReason RecordRefusal(const ParseOutcome& outcome, ImageFormat format, const CpuInfo& cpu) {
    switch (outcome.fault) {
        case RecordFault::BadChecksum:
            return Reason(ImageRefusal::BadChecksum, QStringLiteral("bad checksum"),
                          QStringLiteral("チェックサムが合いません。"));
        case RecordFault::OutOfRange: {
            const QString address = AddressText(outcome.faultAddress);
            const QString range = RangeText(cpu.UserAreaStart, cpu.UserAreaEnd);
            return Reason(
                ImageRefusal::OutsideRom,
                QStringLiteral("outside the ROM: address %1 is not in %2").arg(address, range),
                QStringLiteral("アドレス %1 は ROM（%2）の外です。").arg(address, range));
        }
        case RecordFault::AfterEnd:
            if (outcome.endIsCount) {
                return Reason(
                    ImageRefusal::AfterEnd,
                    QStringLiteral("data after the record count of line %1").arg(outcome.endLine),
                    QStringLiteral("%1行目のレコード数の後にデータがあります。")
                        .arg(outcome.endLine));
            }
            return Reason(
                ImageRefusal::AfterEnd,
                QStringLiteral("data after the end record of line %1").arg(outcome.endLine),
                QStringLiteral("%1行目の終了レコードの後にデータがあります。")
                    .arg(outcome.endLine));
        case RecordFault::CountDisagrees:
            return Reason(ImageRefusal::CountDisagrees,
                          QStringLiteral("the S%1 record counts %2 data records, the file holds %3 "
                                         "before it")
                              .arg(outcome.countType)
                              .arg(outcome.counted)
                              .arg(outcome.records),
                          QStringLiteral("S%1 レコードのデータレコード数は%2ですが、その前の"
                                         "データレコードは%3個です。")
                              .arg(outcome.countType)
                              .arg(outcome.counted)
                              .arg(outcome.records));
        case RecordFault::CutShort:
            return Reason(ImageRefusal::CutShort,
                          QStringLiteral("the file ends before its end record (cut short?)"),
                          QStringLiteral("終了レコードの前でファイルが終わっています（途中で"
                                         "切れていませんか？）。"));
        case RecordFault::BadRecord:
        case RecordFault::None:
            break;
    }
    return DefectReason(outcome.defect, format);
}

RefusalReason FileRefusal(const ImageFileError& error) {
    switch (error.kind()) {
        case ImageFileError::Kind::Directory:
            return Reason(ImageRefusal::NotRegularFile,
                          QStringLiteral("not a regular file (a directory)"),
                          error.japaneseReason());
        case ImageFileError::Kind::NotRegularFile:
            return Reason(ImageRefusal::NotRegularFile,
                          QStringLiteral("not a regular file (a FIFO, socket or device)"),
                          error.japaneseReason());
        default:
            return Reason(ImageRefusal::Unreadable, QStringLiteral("unreadable: ") + error.reason(),
                          error.japaneseReason());
    }
}

RefusalReason ExtensionRefusal() {
    return Reason(ImageRefusal::Extension, QStringLiteral("the extension is neither .HEX nor .MOT"),
                  QStringLiteral("拡張子が .HEX でも .MOT でもありません。"));
}

RefusalReason NoDataRefusal(const CpuInfo& cpu) {
    const QString range = RangeText(cpu.UserAreaStart, cpu.CrcAreaEnd);
    return Reason(ImageRefusal::NoData,
                  QStringLiteral("places no byte in %1, the range the update writes").arg(range),
                  QStringLiteral("更新で書き込む範囲（%1）にデータがありません。").arg(range));
}
