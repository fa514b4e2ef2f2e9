#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <cstdint>

#include "serial/ComErrors.h"
#include "serial/LineBackend.h"
#include "serial/PortTuning.h"
#include "serial/PortWriteError.h"

// The serial port component: port, standard and custom bit rate, parity,
// flow control, open/close, RTS/DTR, write, receive and error events. Built
// over Qt SerialPort; it opens the device path of the COM map entry it was
// configured with. Receive and error events arrive on the thread that owns
// it and go to its receiver.
class TComPort : public QObject, public LineBackend {
    Q_OBJECT
  public:
    // 8 data bits, 1 stop bit, no parity, no flow control, port "COM1".
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    // LineBackend
    void SetReceiver(LineReceiver* receiver) override { receiver_ = receiver; }
    void Configure(const LineSettings& settings) override;
    bool Open(QString* why) override;
    void Close() override;
    bool IsOpen() const override { return serial_.isOpen(); }
    bool Lost() const override { return lost_; }
    int32_t BitRate() const override { return baudRate_; }
    qint64 Write(const uint8_t* data, qint64 count) override;
    qint64 Read(uint8_t* data, qint64 max) override;
    void TakePending() override;
    void WaitForEvents(uint32_t ms) override;
    void Sleep(uint32_t ms) override;
    QString Tuning() const override { return tuning_.Describe(); }
    bool FlowControlAlwaysOff() const override { return true; }

    QString port() const { return port_.name(); }
    QString devicePath() const { return port_.devicePath; }

  private:
    enum class OpenOutcome { Opened, Busy, Failed };
    // One attempt: the device opened and locked for this port alone.
    OpenOutcome OpenLocked();
    void applyRate();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort serial_;
    LineReceiver* receiver_ = nullptr;
    ComMapEntry port_;
    int32_t baudRate_ = 9600;
    bool lost_ = false;
    // What the driver took at the last open.
    PortTuning tuning_;
    // Counts the opens, so that the delayed close of a lost device leaves a
    // port alone that was opened again meanwhile.
    uint64_t openCount_ = 0;
    // Counts the receive events, so that a wait knows whether bytes came.
    uint64_t rxEvents_ = 0;
};
