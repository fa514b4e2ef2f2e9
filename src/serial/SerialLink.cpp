#include "serial/SerialLink.h"

#include <QElapsedTimer>
#include <algorithm>

#include "core/Diagnostics.h"
#include "serial/CheckTimeOut.h"

SerialLink::SerialLink(Log& log, QObject* parent)
    : QObject(parent), log_(log), CommX1(NewPortComponent()), line_(*CommX1) {
    line_.SetReceiver(this);
    settings_.port.number = 1;
}

SerialLink::SerialLink(Log& log, LineBackend& line, QObject* parent)
    : QObject(parent), log_(log), line_(line) {
    line_.SetReceiver(this);
    settings_.port.number = 1;
}

SerialLink::~SerialLink() {
    line_.Close();
    line_.SetReceiver(nullptr);
}

void SerialLink::Configure(const LineSettings& settings) {
    settings_ = settings;
    line_.Configure(settings_);
}

int SerialLink::OpenPort(const LineSettings& settings) {
    ClosePort();
    ring_.ClearRxBuffer();
    Configure(settings);
    // Once the work was asked to stop, nothing more is opened or shown.
    if (stopRequested_) return 0;
    QString why;
    if (!line_.Open(&why)) {
        qCDebug(lcSerial).noquote() << settings_.port.label() << "did not open:" << why;
        log_.AddLog(why, 0);
        if (openReport_) openReport_(settings_.port, why);
        if (messageBox_) {
            messageBox_(settings_.port.name() + QStringLiteral("がオープン出来ません!!\n\n") +
                        QStringLiteral("  ポートを及びパラメータ設定を再確認してください。"));
        }
        return 0;
    }
    if (!line_.IsOpen()) return 0;
    ClearRxBuffer();
    return 1;
}

int SerialLink::ReopenAt(int32_t bitRate, bool customRate) {
    return OpenPort(settings_.WithRate(bitRate, customRate));
}

void SerialLink::ClosePort() { line_.Close(); }

void SerialLink::SetBitRate(int32_t standardRate) {
    settings_ = settings_.WithRate(standardRate, false);
    line_.Configure(settings_);
}

void SerialLink::ClearRxBuffer() {
    line_.TakePending();
    ring_.ClearRxBuffer();
}

qint64 SerialLink::SendBytes(const uint8_t* buffer, qint64 count, bool clearFirst,
                             HiddenRange hidden) {
    ThrowIfStoppedBeforeFrame();
    if (clearFirst) ClearRxBuffer();
    // A port the device took away is a write error, not a closed port.
    ThrowIfLost();
    if (!line_.IsOpen()) return 0;
    const qint64 written = line_.Write(buffer, count);
    if (log_.txTraceShown()) {
        log_.AddLog(
            QStringLiteral("TX: ") +
                HexByteList(buffer, static_cast<size_t>(std::max<qint64>(count, 0)), hidden),
            0);
    }
    return written;
}

void SerialLink::CommX1RxChar(qint64 count) {
    // One event, one "RX: " line: the buffer keeps its size between events.
    if (count <= 0 || !line_.IsOpen()) return;
    if (rxEvent_.size() < static_cast<size_t>(count)) rxEvent_.resize(static_cast<size_t>(count));
    const qint64 got = line_.Read(rxEvent_.data(), count);
    if (got > 0) ReceiveBytes(rxEvent_.data(), static_cast<size_t>(got));
}

void SerialLink::ReceiveBytes(const uint8_t* data, size_t count) {
    if (count == 0) return;
    const size_t stored = ring_.Append(data, count);
    if (stored < count)
        qCDebug(lcSerial) << "the receive ring is full:" << count - stored << "bytes dropped";
    if (log_.rxTraceShown()) log_.AddLog(QStringLiteral("RX: ") + HexByteList(data, count), 0);
}

void SerialLink::CommX1Error(ComErrors errors) {
    if (log_.flags().fDispDebugInfo == 0) return;
    log_.AddLog(ComErrorsText(errors), 0);
}

void SerialLink::PollStep(uint32_t ms) {
    ThrowIfStopped();
    line_.WaitForEvents(ms);
}

void SerialLink::Sleep(uint32_t ms) {
    ThrowIfStoppedBeforeFrame();
    // In poll steps with the event loop let run between them, so that a
    // stop requested meanwhile (a signal during a reset wait of up to a
    // minute) ends the sleep within one step instead of after it. The
    // steps are cut to the time left, so that their overshoot does not add
    // up; a line whose sleeps take no time (a fuzzer's) ends when the
    // steps asked for add up to the whole.
    QElapsedTimer clock;
    clock.start();
    uint32_t asked = 0;
    do {
        const auto passed = static_cast<uint32_t>(std::min<qint64>(clock.elapsed(), ms));
        const uint32_t step = std::min(ms - std::max(asked, passed), kPollMs);
        line_.Sleep(step);
        asked += step;
        ThrowIfStoppedBeforeFrame();
    } while (asked < ms && clock.elapsed() < static_cast<qint64>(ms));
}

void SerialLink::ThrowIfLost() const {
    if (line_.Lost()) {
        qCDebug(lcSerial).noquote() << settings_.port.label() << "is gone";
        throw PortWriteError(QStringLiteral("%1: the line was hung up or the device removed")
                                 .arg(settings_.port.label())
                                 .toStdString());
    }
}

void SerialLink::ThrowIfStopped() const {
    if (stopRequested_) throw LineStopped();
}

void SerialLink::ThrowIfStoppedBeforeFrame() const {
    if (stopRequested_ || stopBeforeNextFrame_) throw LineStopped();
}

bool SerialLink::PollWait(uint32_t timeoutMs, const std::function<bool()>& condition) {
    CheckTimeOut(0, timeoutMs);
    for (;;) {
        PollStep(kPollMs);
        // An answer can no longer come from a device that is gone.
        ThrowIfLost();
        if (condition()) return true;
        line_.WaitForEvents(0);
        if (condition()) return true;
        if (CheckTimeOut(1, timeoutMs)) return false;
    }
}
