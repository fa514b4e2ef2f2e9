#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/HexByteList.h"
#include "core/Log.h"
#include "serial/LineBackend.h"
#include "serial/LineSettings.h"
#include "serial/PortWriteError.h"
#include "serial/RxRing.h"
#include "serial/WireRecorder.h"

// Shows the message box of a port that cannot be opened. The window and the
// headless front end each supply their own; the default writes nothing.
using PortMessageBox = std::function<void(const QString& text)>;

// Tells why a port did not open, in the system's words (English), for the
// headless front end's stderr line; the box text stays the system's own.
using PortOpenReport = std::function<void(const ComMapEntry& port, const QString& reason)>;

// The work on the line was asked to stop: a wait or a sleep was cut short
// (the window closes during the start-up search, a signal in the headless
// front end before the R/W was switched to program mode), or a frame was
// not sent because the work was asked to stop before the next frame (a
// signal once the R/W may be changing). Nothing was sent after the request.
class LineStopped : public std::runtime_error {
  public:
    LineStopped() : std::runtime_error("stopped on request") {}
};

// Milliseconds of a time-out as the waits take them; a negative duration is
// no time at all.
inline uint32_t ToMs(std::chrono::milliseconds duration) {
    return duration.count() <= 0 ? 0u : static_cast<uint32_t>(duration.count());
}

// The controller's one serial line: the port component CommX1 (or a line
// backend passed in), the receive ring and the polling wait. The protocols
// talk to the line only through this class, and only this folder touches the
// port component. It knows nothing about frames: it moves bytes.
class SerialLink : public QObject, private LineReceiver {
    Q_OBJECT
  public:
    // Every protocol wait polls in steps of this length.
    static constexpr uint32_t kPollMs = 10;

    // Over its own port component CommX1.
    explicit SerialLink(Log& log, QObject* parent = nullptr);
    // Over a line the caller owns (fuzzers, benchmarks); it must outlive the link.
    SerialLink(Log& log, LineBackend& line, QObject* parent = nullptr);
    ~SerialLink() override;

    void setMessageBox(PortMessageBox box) { messageBox_ = std::move(box); }
    void setOpenReport(PortOpenReport report) { openReport_ = std::move(report); }

    // Takes the settings without opening the port (the controller's start-up).
    void Configure(const LineSettings& settings);
    const LineSettings& settings() const { return settings_; }

    // Closes the port if open, empties the ring, opens the port with the
    // settings and raises RTS and DTR, then drops whatever arrived meanwhile:
    // the line is ready for the first frame. 1 open / 0 not (after the
    // message box of a port that cannot be opened).
    int OpenPort(const LineSettings& settings);
    // The same port and framing at another rate.
    int ReopenAt(int32_t bitRate, bool customRate);
    void ClosePort();
    // A standard rate for the line as it is, open or not (the R/W's program
    // mode leaves the port at the boot program's first rate).
    void SetBitRate(int32_t standardRate);

    bool IsOpen() const { return line_.IsOpen(); }
    // "COM7" and the rate the line runs at.
    QString PortName() const { return settings_.port.name(); }
    int32_t BitRate() const { return line_.BitRate(); }

    // Optionally empties the ring, writes the bytes (when the port is open)
    // and writes the send trace. Throws PortWriteError from the port, and
    // LineStopped, before anything is written, once any stop was requested.
    qint64 SendBytes(const uint8_t* buffer, qint64 count, bool clearFirst, HiddenRange hidden = {});

    uint32_t RxCount() const { return ring_.RxCount(); }
    uint8_t ReadRxByte() { return ring_.ReadRxByte(); }
    // The unread byte at offset i (i < RxCount()) without consuming it.
    uint8_t PeekRxByte(uint32_t i) const { return ring_.Peek(i); }
    // Bytes that found the ring full and were dropped.
    uint64_t DroppedBytes() const { return ring_.droppedBytes(); }
    // Drops every unread byte, also those the port has received but not yet
    // delivered: a late answer byte must not land in the next answer.
    void ClearRxBuffer();

    // Stores bytes as the receive event does (after reading them from the
    // line): ring, receive trace.
    void ReceiveBytes(const uint8_t* data, size_t count);

    // The polling wait: starts the one time-out clock, then lets the message
    // queue run and waits at most kPollMs (returning early when bytes
    // arrive), tests the condition, and gives up when timeoutMs have passed.
    // The condition is tested before the clock. True when it held. Throws
    // PortWriteError when the device goes away while waiting (hung-up line,
    // unplugged adapter): the exchange cannot end well. Throws LineStopped
    // once a stop was requested.
    bool PollWait(uint32_t timeoutMs, const std::function<bool()>& condition);
    bool WaitForCount(uint32_t timeoutMs, uint32_t count) {
        return PollWait(timeoutMs, [this, count] { return RxCount() >= count; });
    }

    // One poll step without a clock: let the message queue run and wait at
    // most ms, returning early when bytes arrive.
    void PollStep(uint32_t ms);
    // A prescribed sleep: the whole time passes, in steps of kPollMs with the
    // message queue run between them. Throws LineStopped, before, during or
    // after it, once any stop was requested: a sleep only ever comes between
    // frames, and the next frame is not to be sent.
    void Sleep(uint32_t ms);

    // Records everything on the line into a wire trace at path from the
    // next event on (docs/WIRETRACE.md); settings is the head's line of the
    // run's settings (WireRecorder::SettingsOf). Replaces a trace given
    // before. The file is created at the first event; the first failure is
    // reported once, on stderr and in the log, and the work goes on without
    // the trace.
    void RecordWireTrace(const QString& path, const QString& settings);
    // The trace's file, empty when none is recorded.
    QString WireTracePath() const { return wire_ ? wire_->path() : QString(); }

    // Two ways to ask the work on this line to stop. Both hold until ClearStop.
    //
    // RequestStop: at once. The next wait or sleep throws LineStopped (an
    // answer on its way is abandoned), nothing more is opened or sent. For
    // work that only reads (the search for the R/W).
    void RequestStop() { stopRequested_ = true; }
    // RequestStopBeforeNextFrame: without cutting an exchange. The wait in
    // progress runs to its end, so an answer on its way is taken whole; the
    // next frame is not sent: SendBytes throws LineStopped before writing,
    // and so does the next prescribed sleep (a sleep only ever comes between
    // frames). For work that may be changing the R/W (an update): what has
    // been sent is answered, nothing more goes out.
    void RequestStopBeforeNextFrame() { stopBeforeNextFrame_ = true; }
    void ClearStop() {
        stopRequested_ = false;
        stopBeforeNextFrame_ = false;
    }
    // True once either kind was requested.
    bool StopRequested() const { return stopRequested_ || stopBeforeNextFrame_; }

  private:
    // LineReceiver: the receive event moves the waiting bytes into the ring;
    // the error event is the line-error report.
    void CommX1RxChar(qint64 count) override;
    void CommX1Error(ComErrors errors) override;

    void ThrowIfLost() const;
    // The line's settings as the trace writes them.
    WireLineSettings WireSettings() const;
    void RecordLost(const QString& why);
    void ReportWireTraceFailure(const QString& path, const QString& why);
    // The stop at once (waits, sleeps).
    void ThrowIfStopped() const;
    // Either stop (frames, sleeps).
    void ThrowIfStoppedBeforeFrame() const;

    Log& log_;
    std::unique_ptr<LineBackend> CommX1;  // the port component, unless a line was passed in
    LineBackend& line_;
    LineSettings settings_;
    RxRing ring_;
    PortMessageBox messageBox_;
    PortOpenReport openReport_;
    bool stopRequested_ = false;
    bool stopBeforeNextFrame_ = false;
    std::vector<uint8_t> rxEvent_;  // the bytes of one receive event
    std::unique_ptr<WireRecorder> wire_;
    bool wireOpen_ = false;  // the trace has the line open
    bool wireLost_ = false;  // and has said that it went
    QString tuningShown_;    // the driver's set-up as the debug display last showed it
};
