#include "serial/SerialLink.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "core/Diagnostics.h"
#include "core/PrintableText.h"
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
    ClosePort();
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
        if (wire_) wire_->OpenFailed(settings_.port.devicePath, why);
        log_.AddLog(why, 0);
        if (openReport_) openReport_(settings_.port, why);
        if (messageBox_) {
            messageBox_(settings_.port.name() + QStringLiteral("がオープン出来ません!!\n\n") +
                        QStringLiteral("  ポートを及びパラメータ設定を再確認してください。"));
        }
        return 0;
    }
    if (!line_.IsOpen()) return 0;
    if (wire_) {
        wire_->Open(settings_.port.devicePath, WireSettings());
        wireOpen_ = true;
        wireLost_ = false;
    }
    // What the driver took, once per port and outcome: the update reopens
    // the port at every change of rate, and the driver answers the same.
    const QString tuning = settings_.port.label() + QStringLiteral(": ") + line_.Tuning();
    if (log_.debugShown() && !line_.Tuning().isEmpty() && tuning != tuningShown_) {
        log_.AddLog(tuning, 0);
        tuningShown_ = tuning;
    }
    ClearRxBuffer();
    return 1;
}

int SerialLink::ReopenAt(int32_t bitRate, bool customRate) {
    return OpenPort(settings_.WithRate(bitRate, customRate));
}

void SerialLink::ClosePort() {
    line_.Close();
    // Also when the line closed itself after the device went.
    if (wire_ && wireOpen_) wire_->Close();
    wireOpen_ = false;
}

void SerialLink::SetBitRate(int32_t standardRate) {
    settings_ = settings_.WithRate(standardRate, false);
    line_.Configure(settings_);
    if (wire_ && wireOpen_ && line_.IsOpen()) wire_->Set(WireSettings());
}

void SerialLink::RecordWireTrace(const QString& path, const QString& settings) {
    const QString program = QCoreApplication::applicationName();
    wire_ = std::make_unique<WireRecorder>(
        path, WireRecorder::Header{program, QStringLiteral(NVQ_PRODUCT_VERSION), settings},
        [this](const QString& file, const QString& why) { ReportWireTraceFailure(file, why); });
    wireOpen_ = false;
    wireLost_ = false;
}

void SerialLink::ReportWireTraceFailure(const QString& path, const QString& why) {
    const QString file = PrintableText(path);
    const QString program = QCoreApplication::applicationName();
    std::fprintf(stderr, "%s: wire trace %s: %s; nothing more is recorded, the work goes on\n",
                 program.toLocal8Bit().constData(), file.toLocal8Bit().constData(),
                 why.toLocal8Bit().constData());
    std::fflush(stderr);
    log_.AddLog(
        QStringLiteral("ワイヤトレース %1 に記録できません (%2)。記録を止め、処理は続けます。")
            .arg(file, why),
        1);
}

WireLineSettings SerialLink::WireSettings() const {
    // The trace says what the line does, not what the settings asked.
    return WireLineSettings{line_.BitRate(), settings_.parityBits,
                            line_.FlowControlAlwaysOff() ? 0 : settings_.flowCont};
}

void SerialLink::RecordLost(const QString& why) {
    if (!wire_ || !wireOpen_ || wireLost_) return;
    wire_->Lost(why);
    wireLost_ = true;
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
    if (wire_) wire_->Tx(buffer, static_cast<size_t>(std::max<qint64>(count, 0)), hidden);
    qint64 written = 0;
    try {
        written = line_.Write(buffer, count);
    } catch (const PortWriteError& error) {
        RecordLost(QString::fromStdString(error.what()));
        throw;
    }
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
    if (wire_) wire_->Rx(data, count);
    const size_t stored = ring_.Append(data, count);
    if (stored < count)
        qCDebug(lcSerial) << "the receive ring is full:" << count - stored << "bytes dropped";
    if (log_.rxTraceShown()) log_.AddLog(QStringLiteral("RX: ") + HexByteList(data, count), 0);
}

void SerialLink::CommX1Error(ComErrors errors) {
    if (line_.Lost()) RecordLost(QStringLiteral("the line was hung up or the device removed"));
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
    // The port reads while it waits for a write to go out: an answer that
    // came meanwhile is complete before the first step. A stop and a lost
    // line come first, as in every step.
    ThrowIfStopped();
    ThrowIfLost();
    if (condition()) return true;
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
