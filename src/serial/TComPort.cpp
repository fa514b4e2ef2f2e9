#include "serial/TComPort.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include "platform/Tick.h"
#include "serial/PortLock.h"
#include "serial/StandardRates.h"

namespace {
// A frame of at most 262 bytes is on the wire in well under a second even
// at 9600 bit/s; a write that takes longer than this has stalled.
constexpr int kWriteTimeoutMs = 3000;
// A device locked by a program that is just closing it is tried again.
constexpr int kLockRetries = 4;
constexpr unsigned long kLockRetryMs = 50;
}  // namespace

std::unique_ptr<LineBackend> NewPortComponent() { return std::make_unique<TComPort>(); }

TComPort::TComPort(QObject* parent) : QObject(parent) {
    port_.number = 1;
    serial_.setDataBits(QSerialPort::Data8);
    serial_.setStopBits(QSerialPort::OneStop);
    serial_.setParity(QSerialPort::NoParity);
    serial_.setFlowControl(QSerialPort::NoFlowControl);
    applyRate();
    connect(&serial_, &QSerialPort::readyRead, this, [this] {
        ++rxEvents_;
        const qint64 count = serial_.bytesAvailable();
        if (count > 0 && receiver_ != nullptr) receiver_->CommX1RxChar(count);
    });
    connect(&serial_, &QSerialPort::errorOccurred, this, &TComPort::onError);
}

TComPort::~TComPort() { Close(); }

void TComPort::Configure(const LineSettings& settings) {
    port_ = settings.port;
    baudRate_ = settings.customRate ? settings.bitRate : StandardRateOf(settings.bitRate);
    applyRate();
    static constexpr QSerialPort::Parity kParity[] = {
        QSerialPort::NoParity, QSerialPort::OddParity, QSerialPort::EvenParity,
        QSerialPort::MarkParity, QSerialPort::SpaceParity};
    const int parity = settings.parityBits;
    serial_.setParity(parity >= 0 && parity <= 4 ? kParity[parity] : QSerialPort::NoParity);
    // Never flow control, whatever the settings ask: 0x11 and 0x13 are
    // bytes of the protocols (see PortTuning).
    serial_.setFlowControl(QSerialPort::NoFlowControl);
}

void TComPort::applyRate() { serial_.setBaudRate(baudRate_); }

bool TComPort::Open(QString* why) {
    Close();
    lost_ = false;
    ++openCount_;
    if (port_.devicePath.isEmpty()) {
        if (why) *why = QStringLiteral("%1 is not in the COM map").arg(port_.name());
        return false;
    }
    serial_.setPortName(port_.devicePath);
    applyRate();
    // Qt SerialPort releases its lock file only after it has closed the
    // device, so a device that another program has just closed can still be
    // locked for a moment (pseudo-terminals are numbered anew at once).
    OpenOutcome outcome = OpenLocked();
    for (int attempt = 0; outcome == OpenOutcome::Busy && attempt < kLockRetries; ++attempt) {
        QThread::msleep(kLockRetryMs);
        outcome = OpenLocked();
    }
    if (outcome != OpenOutcome::Opened) {
        if (why) {
            *why = outcome == OpenOutcome::Busy
                       ? QStringLiteral("%1: %2").arg(port_.label(),
                                                      PortLock::BusyText(port_.devicePath))
                       : QStringLiteral("%1: %2").arg(port_.label(), serial_.errorString());
        }
        serial_.clearError();
        return false;
    }
    // Before the rate: the tuning writes the line's settings back as it
    // read them, and a custom rate is Qt's to set.
    tuning_ = PortTuning::Apply(static_cast<int>(serial_.handle()));
    // A custom rate is only accepted once the device is open.
    applyRate();
    serial_.setRequestToSend(true);
    serial_.setDataTerminalReady(true);
    // Pseudo-terminals have no modem lines: the request fails with
    // "Inappropriate ioctl for device" and the error stays set until cleared.
    serial_.clearError();
    return true;
}

TComPort::OpenOutcome TComPort::OpenLocked() {
    serial_.clearError();
    if (!serial_.open(QIODevice::ReadWrite)) {
        // Qt reports its lock file held by another program as a permission
        // error; a device this user may open is then busy.
        const bool busy =
            serial_.error() == QSerialPort::PermissionError &&
            ::access(QFile::encodeName(port_.devicePath).constData(), R_OK | W_OK) == 0;
        return busy ? OpenOutcome::Busy : OpenOutcome::Failed;
    }
    // The same device opened by another path holds the device lock.
    if (!PortLock::LockDevice(static_cast<int>(serial_.handle()))) {
        serial_.close();
        serial_.clearError();
        return OpenOutcome::Busy;
    }
    return OpenOutcome::Opened;
}

void TComPort::Close() {
    if (serial_.isOpen()) serial_.close();
    serial_.clearError();
}

qint64 TComPort::Write(const uint8_t* data, qint64 count) {
    const QString name = port_.label();
    if (lost_)
        throw PortWriteError(
            QStringLiteral("write to %1 failed: the device is gone").arg(name).toStdString());
    if (count <= 0) return 0;
    const qint64 queued = serial_.write(reinterpret_cast<const char*>(data), count);
    if (queued != count) {
        throw PortWriteError(QStringLiteral("write to %1 failed: %2")
                                 .arg(name, serial_.errorString())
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
                QStringLiteral("write to %1 failed: %2").arg(name, reason).toStdString());
        }
    }
    if (serial_.error() == QSerialPort::WriteError ||
        serial_.error() == QSerialPort::ResourceError) {
        const QString reason = serial_.errorString();
        serial_.clearError();
        throw PortWriteError(
            QStringLiteral("write to %1 failed: %2").arg(name, reason).toStdString());
    }
    return count;
}

void TComPort::TakePending() {
    if (!serial_.isOpen() || lost_) return;
    // waitForReadyRead(0) polls the descriptor once and emits readyRead when
    // it read something.
    while (serial_.waitForReadyRead(0)) {
    }
    if (serial_.bytesAvailable() > 0 && receiver_ != nullptr)
        receiver_->CommX1RxChar(serial_.bytesAvailable());
}

qint64 TComPort::Read(uint8_t* data, qint64 max) {
    return serial_.read(reinterpret_cast<char*>(data), max);
}

void TComPort::WaitForEvents(uint32_t ms) {
    // Counted from before the first round: bytes that it delivers (the
    // receive event takes them from the port at once) end the wait as well,
    // instead of a whole step waited for more.
    const uint64_t before = rxEvents_;
    QCoreApplication::processEvents();
    // Even a step of 0 ms runs the loop once more: a notifier that the first
    // round made ready (a device that answered meanwhile) is served now.
    if (rxEvents_ != before || serial_.bytesAvailable() > 0) return;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(&serial_, &QSerialPort::readyRead, &loop, &QEventLoop::quit);
    connect(&serial_, &QSerialPort::errorOccurred, &loop, &QEventLoop::quit);
    timer.start(static_cast<int>(ms));
    loop.exec();
    // Once the application is quitting, a nested event loop returns at once:
    // sleep the rest instead of spinning.
    const qint64 elapsed = clock.elapsed();
    if (rxEvents_ == before && !lost_ && elapsed < static_cast<qint64>(ms) && timer.isActive())
        SleepMs(static_cast<uint32_t>(static_cast<qint64>(ms) - elapsed));
}

void TComPort::Sleep(uint32_t ms) {
    QCoreApplication::processEvents();
    SleepMs(ms);
}

void TComPort::onError(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
            // A hung-up line or an unplugged adapter: on Linux the read fails
            // with EIO for as long as the descriptor stays open. The device is
            // gone; close the port (after this signal has returned) so that the
            // failing read is not retried forever. A port opened again before
            // then is a new line and stays open.
            if (!lost_ && serial_.isOpen()) {
                lost_ = true;
                const uint64_t lostOpen = openCount_;
                QMetaObject::invokeMethod(
                    this,
                    [this, lostOpen] {
                        if (openCount_ == lostOpen) serial_.close();
                    },
                    Qt::QueuedConnection);
                if (receiver_ != nullptr) receiver_->CommX1Error(kComErrIO);
            }
            break;
        case QSerialPort::WriteError:
            if (receiver_ != nullptr) receiver_->CommX1Error(kComErrIO);
            break;
        default:
            // Open and set-up failures are reported by Open(); a time-out is
            // not a line error.
            break;
    }
}
