#include "serial/TComPort.h"

#include <QThread>

#include "platform/ComMap.h"
#include "serial/PortNames.h"

namespace {
// A frame of at most 262 bytes is on the wire in well under a second even
// at 9600 bit/s; a write that takes longer than this has stalled.
constexpr int kWriteTimeoutMs = 3000;
// A device locked by a program that is just closing it is tried again.
constexpr int kLockRetries = 4;
constexpr unsigned long kLockRetryMs = 50;
}  // namespace

const int TComPort::kStandardRates[15] = {110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                          19200, 38400, 56000, 57600, 115200, 128000, 256000};

TComPort::TComPort(QObject* parent) : QObject(parent) {
    serial_.setDataBits(QSerialPort::Data8);
    serial_.setStopBits(QSerialPort::OneStop);
    serial_.setParity(QSerialPort::NoParity);
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    applyRate();
    connect(&serial_, &QSerialPort::readyRead, this, [this] {
        const qint64 count = serial_.bytesAvailable();
        if (count > 0) emit rxChar(count);
    });
    connect(&serial_, &QSerialPort::errorOccurred, this, &TComPort::onError);
}

TComPort::~TComPort() { close(); }

void TComPort::setPort(const QString& comName) { port_ = comName; }

void TComPort::setBaudRateText(const QString& text) {
    baudRate_ = 9600;
    for (int rate : kStandardRates) {
        if (text == QString::number(rate)) baudRate_ = rate;
    }
    applyRate();
}

void TComPort::setCustomBaudRate(int bps) {
    baudRate_ = bps;
    applyRate();
}

void TComPort::applyRate() { serial_.setBaudRate(baudRate_); }

void TComPort::setParity(int parityBits) {
    static constexpr QSerialPort::Parity kParity[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    serial_.setParity(parityBits >= 0 && parityBits <= 4 ? kParity[parityBits]
                                                         : QSerialPort::NoParity);
}

void TComPort::setFlowControl(int flowCont) {
    serial_.setFlowControl(flowCont == 1   ? QSerialPort::HardwareControl
                           : flowCont == 2 ? QSerialPort::SoftwareControl
                                           : QSerialPort::NoFlowControl);
}

bool TComPort::open(QString* why) {
    close();
    lost_ = false;
    const ComMap map = ComMap::FromSystem();
    int number = 0;
    try {
        number = PortNumberOfName(port_);
    } catch (const PortNameConversionError&) {
        number = 0;
    }
    const ComMapEntry* entry = map.find(number);
    if (entry == nullptr) {
        if (why) *why = QStringLiteral("%1 is not in the COM map").arg(port_);
        return false;
    }
    devicePath_ = entry->devicePath;
    serial_.setPortName(devicePath_);
    applyRate();
    bool opened = serial_.open(QIODevice::ReadWrite);
    // Qt SerialPort releases its lock file only after it has closed the
    // device, so a device that another program has just closed can still be
    // locked for a moment (pseudo-terminals are numbered anew at once).
    for (int attempt = 0;
         !opened && serial_.error() == QSerialPort::PermissionError && attempt < kLockRetries;
         ++attempt) {
        serial_.clearError();
        QThread::msleep(kLockRetryMs);
        opened = serial_.open(QIODevice::ReadWrite);
    }
    if (!opened) {
        if (why)
            *why = QStringLiteral("%1 (%2): %3").arg(port_, devicePath_, serial_.errorString());
        serial_.clearError();
        return false;
    }
    // A custom rate is only accepted once the device is open.
    applyRate();
    return true;
}

void TComPort::close() {
    if (serial_.isOpen()) serial_.close();
    serial_.clearError();
}

void TComPort::setRtsDtr(bool on) {
    if (!serial_.isOpen()) return;
    serial_.setRequestToSend(on);
    serial_.setDataTerminalReady(on);
    // Pseudo-terminals have no modem lines: the request fails with
    // "Inappropriate ioctl for device" and the error stays set until cleared.
    serial_.clearError();
}

qint64 TComPort::write(const uint8_t* data, qint64 count) {
    if (lost_)
        throw PortWriteError(
            QStringLiteral("write to %1 failed: the device is gone").arg(port_).toStdString());
    if (count <= 0) return 0;
    const qint64 queued = serial_.write(reinterpret_cast<const char*>(data), count);
    if (queued != count) {
        throw PortWriteError(QStringLiteral("write to %1 failed: %2")
                                 .arg(port_, serial_.errorString())
                                 .toStdString());
    }
    while (serial_.bytesToWrite() > 0) {
        if (!serial_.waitForBytesWritten(kWriteTimeoutMs)) {
            const QString reason = serial_.error() == QSerialPort::TimeoutError
                                       ? QStringLiteral("the write did not complete")
                                       : serial_.errorString();
            serial_.clearError();
            // What did not go out must not precede the next frame.
            serial_.clear(QSerialPort::Output);
            throw PortWriteError(
                QStringLiteral("write to %1 failed: %2").arg(port_, reason).toStdString());
        }
    }
    if (serial_.error() == QSerialPort::WriteError ||
        serial_.error() == QSerialPort::ResourceError) {
        const QString reason = serial_.errorString();
        serial_.clearError();
        throw PortWriteError(
            QStringLiteral("write to %1 failed: %2").arg(port_, reason).toStdString());
    }
    return count;
}

void TComPort::takePending() {
    if (!serial_.isOpen() || lost_) return;
    // waitForReadyRead(0) polls the descriptor once and emits readyRead when
    // it read something.
    while (serial_.waitForReadyRead(0)) {
    }
    if (serial_.bytesAvailable() > 0) emit rxChar(serial_.bytesAvailable());
}

qint64 TComPort::read(uint8_t* data, qint64 max) {
    return serial_.read(reinterpret_cast<char*>(data), max);
}

void TComPort::onError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
            // A hung-up line or an unplugged adapter: on Linux the read fails
            // with EIO for as long as the descriptor stays open. The device is
            // gone; close the port (after this signal has returned) so that the
            // failing read is not retried forever.
            if (!lost_ && serial_.isOpen()) {
                lost_ = true;
                QMetaObject::invokeMethod(
                    this, [this] { serial_.close(); }, Qt::QueuedConnection);
                emit lineError(kComErrIO);
            }
            break;
        case QSerialPort::WriteError:
            emit lineError(kComErrIO);
            break;
        default:
            // Open and set-up failures are reported by open(); a time-out is
            // not a line error.
            break;
    }
}
