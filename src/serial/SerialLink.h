#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <vector>

#include "core/HexByteList.h"
#include "core/Log.h"
#include "serial/RxRing.h"
#include "serial/TComPort.h"

// Shows the message box of a port that cannot be opened. The window and the
// headless front end each supply their own; the default writes nothing.
using PortMessageBox = std::function<void(const QString& text)>;

// The controller's one serial line: the port component CommX1, the receive
// ring and the polling wait. The protocols talk to the line only through
// this class. It knows nothing about frames: it moves bytes.
class SerialLink : public QObject {
    Q_OBJECT
  public:
    // Every protocol wait polls in steps of this length.
    static constexpr uint32_t kPollMs = 10;

    explicit SerialLink(Log& log, QObject* parent = nullptr);

    TComPort CommX1;

    void setMessageBox(PortMessageBox box) { messageBox_ = std::move(box); }

    // Closes the port if open, empties the ring, opens COM<portNo> with the
    // settings the component holds and raises RTS and DTR. 1 open / 0 not.
    int OpenPort(int portNo);
    void ClosePort();

    // Optionally empties the ring, writes the bytes (when the port is open)
    // and writes the send trace. Throws PortWriteError from the port.
    qint64 SendBytes(const uint8_t* buffer, qint64 count, bool clearFirst, HiddenRange hidden = {});

    uint32_t RxCount() const { return ring_.RxCount(); }
    uint8_t ReadRxByte() { return ring_.ReadRxByte(); }
    // The unread byte at offset i (i < RxCount()) without consuming it.
    uint8_t PeekRxByte(uint32_t i) const { return ring_.Peek(i); }
    // Drops every unread byte, also those the port has received but not yet
    // delivered: a late answer byte must not land in the next answer.
    void ClearRxBuffer();
    RxRing& ring() { return ring_; }

    // The receive event: moves the waiting bytes into the ring, receive trace.
    void CommX1RxChar(qint64 count);
    // The error event: the line-error report.
    void CommX1Error(ComErrors errors);

    // Stores bytes as the receive event does (after reading them from the
    // port): ring, receive trace.
    void ReceiveBytes(const uint8_t* data, size_t count);

    // The polling wait: starts the one time-out clock, then lets the message
    // queue run and waits at most kPollMs (returning early when bytes
    // arrive), tests the condition, and gives up when timeoutMs have passed.
    // The condition is tested before the clock. True when it held. Throws
    // PortWriteError when the device goes away while waiting (hung-up line,
    // unplugged adapter): the exchange cannot end well.
    bool PollWait(uint32_t timeoutMs, const std::function<bool()>& condition);
    bool WaitForCount(uint32_t timeoutMs, uint32_t count) {
        return PollWait(timeoutMs, [this, count] { return RxCount() >= count; });
    }

    // One poll step without a clock: let the message queue run and wait at
    // most ms, returning early when bytes arrive.
    void PollStep(uint32_t ms);
    // A prescribed sleep: the message queue runs, then the whole time passes.
    void Sleep(uint32_t ms);
    // The prescribed sleeps so far, ms (the part of a run no device can speed up).
    uint64_t SleptMs() const { return sleptMs_; }

    // Replaces what a poll step does (the fuzzer feeds bytes from here).
    void setPollHook(std::function<void(uint32_t ms)> hook) { pollHook_ = std::move(hook); }

  signals:
    void bytesReceived();

  private:
    void ThrowIfLost() const;

    Log& log_;
    RxRing ring_;
    PortMessageBox messageBox_;
    std::function<void(uint32_t)> pollHook_;
    uint64_t sleptMs_ = 0;
    std::vector<uint8_t> rxEvent_;  // the bytes of one receive event
};
