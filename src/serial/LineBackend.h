#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "serial/ComErrors.h"
#include "serial/LineSettings.h"

// Where a line delivers its events: the receive event (count bytes wait to
// be read) and the line-error event.
class LineReceiver {
  public:
    virtual ~LineReceiver() = default;
    virtual void CommX1RxChar(qint64 count) = 0;
    virtual void CommX1Error(ComErrors errors) = 0;
};

// The operations the link needs of a serial line. The port component of the
// platform (NewPortComponent) is the one for real adapters and
// pseudo-terminals; a fuzzer or a benchmark passes its own to SerialLink.
// Everything runs on the thread that owns the link.
class LineBackend {
  public:
    virtual ~LineBackend() = default;

    virtual void SetReceiver(LineReceiver* receiver) = 0;

    // Takes the settings without opening (the controller's start-up), or
    // applies them to the open line.
    virtual void Configure(const LineSettings& settings) = 0;
    // Opens the configured port and raises RTS and DTR; false with a reason.
    virtual bool Open(QString* why) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // The device went away while open (hung-up line, unplugged adapter).
    virtual bool Lost() const = 0;
    // The rate the line runs at (or will run at once opened).
    virtual int32_t BitRate() const = 0;

    // Writes all bytes and waits until the line has taken them; throws
    // PortWriteError when the device reports an error or the write stalls.
    virtual qint64 Write(const uint8_t* data, qint64 count) = 0;
    // Reads what the receive event announced.
    virtual qint64 Read(uint8_t* data, qint64 max) = 0;
    // Delivers what the driver already holds, without waiting.
    virtual void TakePending() = 0;

    // Lets events run and returns when bytes arrived or ms have passed.
    virtual void WaitForEvents(uint32_t ms) = 0;
    // A prescribed sleep: the whole time passes.
    virtual void Sleep(uint32_t ms) = 0;

    // What the driver took when the line was opened (low latency, flow
    // control), for the debug display; empty when there is nothing to tell.
    virtual QString Tuning() const { return {}; }
    // True when the line never runs with flow control, whatever the
    // settings ask (the Linux backend switches it off: 0x11 and 0x13 are
    // command bytes); the wire trace then writes the flow it really has.
    virtual bool FlowControlAlwaysOff() const { return false; }
};

// The port component of the platform the program was built for: TComPort
// over Qt SerialPort on Linux, the Win32 communications API on Windows.
std::unique_ptr<LineBackend> NewPortComponent();
