#include "serial/SerialLink.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "platform/Tick.h"
#include "serial/CheckTimeOut.h"
#include "serial/PortNames.h"

SerialLink::SerialLink(Log& log, QObject* parent) : QObject(parent), log_(log) {
    connect(&CommX1, &TComPort::rxChar, this, &SerialLink::CommX1RxChar);
    connect(&CommX1, &TComPort::lineError, this, &SerialLink::CommX1Error);
}

int SerialLink::OpenPort(int portNo) {
    ClosePort();
    ring_.ClearRxBuffer();
    CommX1.setPort(ComPortName(portNo));
    QString why;
    if (!CommX1.open(&why)) {
        log_.AddLog(why, 0);
        if (messageBox_) {
            messageBox_(ComPortName(portNo) + QStringLiteral("がオープン出来ません!!\n\n") +
                        QStringLiteral("  ポートを及びパラメータ設定を再確認してください。"));
        }
        return 0;
    }
    CommX1.setRtsDtr(true);
    return CommX1.isOpen() ? 1 : 0;
}

void SerialLink::ClosePort() { CommX1.close(); }

void SerialLink::ClearRxBuffer() {
    if (!pollHook_) CommX1.takePending();
    ring_.ClearRxBuffer();
}

qint64 SerialLink::SendBytes(const uint8_t* buffer, qint64 count, bool clearFirst,
                             HiddenRange hidden) {
    if (clearFirst) ClearRxBuffer();
    // A port the device took away is a write error, not a closed port.
    ThrowIfLost();
    if (!CommX1.isOpen()) return 0;
    const qint64 written = CommX1.write(buffer, count);
    if (log_.flags().fDispTxInfo != 0 && log_.debugShown()) {
        log_.AddLog(
            QStringLiteral("TX: ") +
                HexByteList(buffer, static_cast<size_t>(std::max<qint64>(count, 0)), hidden),
            0);
    }
    return written;
}

void SerialLink::CommX1RxChar(qint64 count) {
    // One event, one "RX: " line: the buffer keeps its size between events.
    if (count <= 0 || !CommX1.isOpen()) return;
    if (rxEvent_.size() < static_cast<size_t>(count)) rxEvent_.resize(static_cast<size_t>(count));
    const qint64 got = CommX1.read(rxEvent_.data(), count);
    if (got > 0) ReceiveBytes(rxEvent_.data(), static_cast<size_t>(got));
}

void SerialLink::ReceiveBytes(const uint8_t* data, size_t count) {
    if (count == 0) return;
    ring_.Append(data, count);
    if (log_.flags().fDispRecInfo != 0 && log_.debugShown()) {
        log_.AddLog(QStringLiteral("RX: ") + HexByteList(data, count), 0);
    }
    emit bytesReceived();
}

void SerialLink::CommX1Error(ComErrors errors) {
    if (log_.flags().fDispDebugInfo == 0) return;
    log_.AddLog(ComErrorsText(errors), 0);
}

void SerialLink::PollStep(uint32_t ms) {
    if (pollHook_) {
        pollHook_(ms);
        return;
    }
    QCoreApplication::processEvents();
    if (CommX1.bytesAvailable() > 0) return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &SerialLink::bytesReceived, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(ms));
    loop.exec();
}

void SerialLink::Sleep(uint32_t ms) {
    sleptMs_ += ms;
    if (pollHook_) {
        pollHook_(ms);
        return;
    }
    QCoreApplication::processEvents();
    SleepMs(ms);
}

void SerialLink::ThrowIfLost() const {
    if (CommX1.lost()) {
        throw PortWriteError(QStringLiteral("%1: the line was hung up or the device removed")
                                 .arg(CommX1.port())
                                 .toStdString());
    }
}

bool SerialLink::PollWait(uint32_t timeoutMs, const std::function<bool()>& condition) {
    CheckTimeOut(0, timeoutMs);
    for (;;) {
        PollStep(kPollMs);
        // An answer can no longer come from a device that is gone.
        ThrowIfLost();
        if (condition()) return true;
        if (!pollHook_) QCoreApplication::processEvents();
        if (condition()) return true;
        if (CheckTimeOut(1, timeoutMs)) return false;
    }
}
