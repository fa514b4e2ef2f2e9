#pragma once

#include <QObject>
#include <QSerialPort>
#include <QString>
#include <chrono>
#include <stdexcept>

#include "serial/ComErrors.h"

// The port reported an error while the bytes were written (unplugged
// adapter, hung-up line, a write that does not complete).
class PortWriteError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The serial port component: port name, standard and custom bit rate,
// parity, flow control, open/close, RTS/DTR, write, receive and error events.
// Built over Qt SerialPort; the COM name is turned into a device through the
// COM map. Receive and error events arrive on the thread that owns it.
class TComPort : public QObject {
    Q_OBJECT
  public:
    // 8 data bits, 1 stop bit, no parity, no flow control, port "COM1".
    explicit TComPort(QObject* parent = nullptr);
    ~TComPort() override;

    void setPort(const QString& comName);
    QString port() const { return port_; }

    // Standard rates, selected by their decimal text; a text that matches
    // none of them selects 9600.
    static const int kStandardRates[15];
    void setBaudRateText(const QString& text);
    void setStandardBaudRate(int bps) { setBaudRateText(QString::number(bps)); }
    // Any rate in bit/s (the boot-mode link after the new-bit-rate command).
    void setCustomBaudRate(int bps);
    int baudRate() const { return baudRate_; }

    void setParity(int parityBits);     // 0 none, 1 odd, 2 even, 3 mark, 4 space
    void setFlowControl(int flowCont);  // 1 hardware, 2 XON/XOFF, other none

    // Opens the device the COM map gives for the port name; on failure
    // returns false with a reason in *why.
    bool open(QString* why);
    void close();
    bool isOpen() const { return serial_.isOpen(); }
    QString devicePath() const { return devicePath_; }

    // Raising RTS/DTR on a line without modem lines (a pseudo-terminal) is
    // not an error.
    void setRtsDtr(bool on);

    // Writes all bytes and waits until the port has taken them; throws
    // PortWriteError when the device reports an error or the write stalls.
    qint64 write(const uint8_t* data, qint64 count);

    // The device went away while open (unplugged adapter, hung-up line):
    // the port reported a resource error. Cleared by the next open().
    bool lost() const { return lost_; }

    qint64 bytesAvailable() const { return serial_.bytesAvailable(); }
    // Reads what the driver already holds without waiting; the receive
    // event (rxChar) fires for it before this returns.
    void takePending();
    qint64 read(uint8_t* data, qint64 max);

  signals:
    void rxChar(qint64 count);
    void lineError(ComErrors errors);

  private:
    void applyRate();
    void onError(QSerialPort::SerialPortError error);

    QSerialPort serial_;
    QString port_ = QStringLiteral("COM1");
    QString devicePath_;
    int baudRate_ = 9600;
    bool lost_ = false;
};
