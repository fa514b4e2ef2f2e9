#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <cstdint>
#include <functional>

#include "core/HexByteList.h"
#include "core/OptionData.h"
#include "serial/WireTraceFile.h"

// The settings a line runs with, as a wire trace writes them.
struct WireLineSettings {
    int32_t rate = 0;
    int32_t parityBits = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    int32_t flowCont = 0;    // 1 hardware, 2 XON/XOFF, anything else none

    bool operator==(const WireLineSettings&) const = default;
};

// The wire trace of a run (docs/WIRETRACE.md): every byte both ways with a
// monotonic time stamp, every open, close and change of the line's
// settings, and the line going away. The file is created at the first
// event, so that the front end may still name another file (or none) after
// the line was built, and time runs from then. Each event goes to the file
// as it happens. The first failure (the file cannot be created, a write is
// refused) is reported once and ends the trace: a trace with a hole would
// mislead its replay.
class WireRecorder {
  public:
    // What the trace's head names: the program, its version, the run's
    // settings ("cpu=RX231 rom-size=256K ...").
    struct Header {
        QString program;
        QString version;
        QString settings;
    };
    // Told the first failure, once: the file as given and the reason.
    using FailureReport = std::function<void(const QString& path, const QString& why)>;

    WireRecorder(QString path, Header header, FailureReport report);

    void Open(const QString& device, const WireLineSettings& line);
    // A failed open, as a comment: no event, but a person reading the
    // trace learns why the run did not go on.
    void OpenFailed(const QString& device, const QString& why);
    void Set(const WireLineSettings& line);
    void Close();
    // One write of the host; the bytes in hidden are written "**".
    void Tx(const uint8_t* data, size_t count, HiddenRange hidden = {});
    // Bytes the host read from the line.
    void Rx(const uint8_t* data, size_t count);
    void Lost(const QString& text);

    const QString& path() const { return path_; }
    bool failed() const { return state_ == State::Failed; }

    // "cpu=RX231 rom-size=256K boot-rate=57600 ...": the settings record as
    // the trace's head names it.
    static QString SettingsOf(const OPTION_DATA& option);

  private:
    enum class State { NotStarted, Recording, Failed };

    // "12.345678 " and the event, one line.
    void Event(const QByteArray& text);
    void Comment(const QString& text);
    void Start();
    void Put(const QByteArray& line);
    void Fail(const QString& why);
    static QByteArray SettingsFields(const WireLineSettings& line);
    static QByteArray Bytes(const char* name, const uint8_t* data, size_t count,
                            HiddenRange hidden);

    QString path_;
    Header header_;
    FailureReport report_;
    State state_ = State::NotStarted;
    WireTraceFile file_;
    QElapsedTimer clock_;
};
