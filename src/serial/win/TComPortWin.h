#pragma once

#include <windows.h>

#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "serial/ComErrors.h"
#include "serial/LineBackend.h"
#include "serial/PortWriteError.h"

// The serial port component on Windows, over the Win32 communications API:
// the port opened with CreateFile on its device (\\.\COM7), rate, parity and
// flow control set through the DCB, reads with COMMTIMEOUTS on a reader
// thread of its own. The reader thread only collects bytes; the receive and
// error events reach the receiver on the thread that owns the port, as the
// component's events did, so the link's ring needs no lock.
class TComPortWin : public QObject, public LineBackend {
    Q_OBJECT
  public:
    explicit TComPortWin(QObject* parent = nullptr);
    ~TComPortWin() override;

    // LineBackend
    void SetReceiver(LineReceiver* receiver) override { receiver_ = receiver; }
    void Configure(const LineSettings& settings) override;
    bool Open(QString* why) override;
    void Close() override;
    bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
    bool Lost() const override { return lost_.load(); }
    int32_t BitRate() const override { return baudRate_; }
    qint64 Write(const uint8_t* data, qint64 count) override;
    qint64 Read(uint8_t* data, qint64 max) override;
    void TakePending() override;
    void WaitForEvents(uint32_t ms) override;
    void Sleep(uint32_t ms) override;

  signals:
    // On the owning thread, after bytes or an error reached the receiver.
    void received();

  private:
    // The DCB of the settings; false with the system's reason.
    bool ApplyLineSettings(QString* why);
    void ReadLoop();
    // Reader thread: keeps the bytes and tells the owning thread once.
    void Collect(const uint8_t* data, size_t count);
    void PostLineErrors(ComErrors errors);
    void PostLost();
    // Owning thread: hands what was collected to the receiver.
    void DeliverCollected();
    size_t CollectedCount();

    LineReceiver* receiver_ = nullptr;
    ComMapEntry port_;
    int32_t baudRate_ = 9600;
    int32_t parityBits_ = 0;
    int32_t flowCont_ = 0;

    HANDLE handle_ = INVALID_HANDLE_VALUE;
    HANDLE stopEvent_ = nullptr;  // ends the reader thread's wait
    std::thread reader_;
    std::atomic<bool> lost_{false};

    std::mutex mutex_;  // guards what follows
    std::vector<uint8_t> collected_;
    bool deliveryPosted_ = false;
};
