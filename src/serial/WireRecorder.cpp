/*
 * Turns what happens on the serial line into the text lines of a wire trace. The event methods
 * format their text and pass it to Event, which starts the trace on first use and adds the time
 * stamp; Comment does the same without a stamp. Both end in Put, which writes to the file and
 * hands a refusal to Fail. The state moves from NotStarted to Recording or Failed, and Failed is
 * final: later calls write nothing.
 */
#include "serial/WireRecorder.h"

#include <QDateTime>
#include <QStringList>
#include <cinttypes>
#include <cstdio>

#include "core/CpuInfo.h"
#include "core/PrintableText.h"

namespace {

// The format this writer writes; nvq-sim --replay refuses any other.
constexpr char kFormatVersion[] = "1";
constexpr char kMaskedByte[] = "**";
constexpr int64_t kNanosPerMicro = 1000;
constexpr int64_t kMicrosPerSecond = 1000000;

// As the settings record numbers them (ParityBits, FlowCont).
constexpr const char* kParities[] = {"none", "odd", "even", "mark", "space"};
constexpr const char* kFlows[] = {"none", "hardware", "software"};

// A number outside 0 to 4 is written as "none", so the index never leaves the table.
const char* ParityName(int32_t parityBits) {
    return parityBits >= 0 && parityBits < 5 ? kParities[parityBits] : kParities[0];
}

const char* FlowName(int32_t flowCont) {
    return flowCont == 1 || flowCont == 2 ? kFlows[flowCont] : kFlows[0];
}

const char* CpuName(int32_t cpuType) {
    switch (cpuType) {
        case kCpuRX630:
            return "RX630";
        case kCpuRX63T:
            return "RX63T";
        default:
            return "RX231";
    }
}

}  // namespace

WireRecorder::WireRecorder(QString path, Header header, FailureReport report)
    : path_(std::move(path)), header_(std::move(header)), report_(std::move(report)) {}

// A ROM size index outside the list is written as the bare number, so the head still shows what
// the record held.
QString WireRecorder::SettingsOf(const OPTION_DATA& option) {
    const QStringList sizes = RomSizeList();
    const QString romSize = option.fROMSize >= 0 && option.fROMSize < sizes.size()
                                ? sizes[option.fROMSize]
                                : QString::number(option.fROMSize);
    // Each arg call fills the lowest place markers still open, so the order of the calls must
    // match the text: the first pair takes %1 and %2, BPSspeed %3, and the last pair %8 and %9.
    return QStringLiteral(
               "cpu=%1 rom-size=%2 boot-rate=%3 freq=%4 ratio1=%5 ratio2=%6 rw-rate=%7 "
               "parity=%8 flow=%9")
        .arg(QLatin1String(CpuName(option.fCPUType)), romSize)
        .arg(option.BPSspeed)
        .arg(static_cast<double>(option.freq), 0, 'f', 2)
        .arg(option.teibai1)
        .arg(option.teibai2)
        .arg(option.BaudRate)
        .arg(QLatin1String(ParityName(option.ParityBits)),
             QLatin1String(FlowName(option.FlowCont)));
}

QByteArray WireRecorder::SettingsFields(const WireLineSettings& line) {
    return "rate=" + QByteArray::number(line.rate) + " parity=" + ParityName(line.parityBits) +
           " flow=" + FlowName(line.flowCont);
}

// Writes the name, then a blank and two characters per byte: "rx" with 0x06 and 0x5A gives "rx 06
// 5A". A hidden byte also takes two characters, so the number and position of the bytes stay
// readable. The hidden range counts from the first byte of this write.
QByteArray WireRecorder::Bytes(const char* name, const uint8_t* data, size_t count,
                               HiddenRange hidden) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    QByteArray text(name);
    text.reserve(text.size() + static_cast<qsizetype>(count * 3));
    for (size_t i = 0; i < count; ++i) {
        text += ' ';
        if (hidden.contains(i)) {
            text += kMaskedByte;
            continue;
        }
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    return text;
}

void WireRecorder::Open(const QString& device, const WireLineSettings& line) {
    // A blank in a device path would split the field; the reader joins the
    // fields before the settings again.
    Event("open " + PrintableText(device).toUtf8() + ' ' + SettingsFields(line));
}

void WireRecorder::OpenFailed(const QString& device, const QString& why) {
    Comment(QStringLiteral("open %1 failed: %2").arg(PrintableText(device), PrintableText(why)));
}

void WireRecorder::Set(const WireLineSettings& line) { Event("set " + SettingsFields(line)); }

void WireRecorder::Close() { Event("close"); }

void WireRecorder::Tx(const uint8_t* data, size_t count, HiddenRange hidden) {
    // A write of nothing is no event (the format wants bytes on a tx line).
    if (count == 0 || state_ == State::Failed) return;
    Event(Bytes("tx", data, count, hidden));
}

void WireRecorder::Rx(const uint8_t* data, size_t count) {
    // Event would drop the line after a failure anyway; testing here saves formatting the bytes.
    if (count == 0 || state_ == State::Failed) return;
    Event(Bytes("rx", data, count, {}));
}

void WireRecorder::Lost(const QString& text) { Event("lost " + PrintableText(text).toUtf8()); }

void WireRecorder::Event(const QByteArray& text) {
    // Start can fail, which is why the state is tested again after it.
    if (state_ == State::NotStarted) Start();
    if (state_ != State::Recording) return;
    // 12345678901 ns become 12345678 microseconds, written as "12.345678 "; the six padded digits
    // keep 5 microseconds from reading as ".5".
    const int64_t micros = clock_.nsecsElapsed() / kNanosPerMicro;
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%" PRId64 ".%06" PRId64 " ", micros / kMicrosPerSecond,
                  micros % kMicrosPerSecond);
    // The line goes out in one write with its newline, so that a failed write can be cut back to
    // the last whole line.
    Put(stamp + text + '\n');
}

void WireRecorder::Comment(const QString& text) {
    if (state_ == State::NotStarted) Start();
    if (state_ == State::Recording) Put("# " + text.toUtf8() + '\n');
}

void WireRecorder::Start() {
    QString why;
    if (!file_.Create(path_, &why)) {
        Fail(why);
        return;
    }
    // Must come before the head is written: Put drops lines in any other state, and Comment would
    // call Start again.
    state_ = State::Recording;
    clock_.start();
    // Has to be the first line, since a later run replaces an existing file only if it begins with
    // this prefix.
    Put(kWireTraceMagicPrefix + QByteArray(kFormatVersion) + '\n');
    Comment(QStringLiteral("program %1 %2").arg(header_.program, header_.version));
    Comment(QStringLiteral("settings ") + header_.settings);
    // Wall-clock time in UTC, to the second; the event stamps count from about this moment.
    Comment(QStringLiteral("started ") + QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
}

void WireRecorder::Put(const QByteArray& line) {
    if (state_ != State::Recording) return;
    QString why;
    if (!file_.Write(line, &why)) Fail(why);
}

void WireRecorder::Fail(const QString& why) {
    if (state_ == State::Failed) return;
    // Set before the report, so that a callback which calls the recorder again neither writes nor
    // reports a second time.
    state_ = State::Failed;
    file_.Close();
    if (report_) report_(path_, why);
}
