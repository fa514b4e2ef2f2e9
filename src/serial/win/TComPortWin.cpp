#include "serial/win/TComPortWin.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

#include "core/WindowsErrorText.h"
#include "platform/Tick.h"
#include "serial/StandardRates.h"

namespace {

// A frame of at most 262 bytes is on the wire in well under a second even
// at 9600 bit/s; a write that takes longer than this has stalled.
constexpr DWORD kWriteTimeoutMs = 3000;
// A read returns once bytes came and the line has been quiet for
// kReadIntervalMs, else after kReadWaitMs with none: the reader thread looks
// at the line errors between reads. (Wine never ends an overlapped read in
// the "return at the first byte" mode, both MAXDWORD: it waits for the
// cancel.)
constexpr DWORD kReadIntervalMs = 5;
constexpr DWORD kReadWaitMs = 200;
constexpr DWORD kReadChunk = 4096;
constexpr DWORD kIdleReadPauseMs = 10;
// The driver's queues; the longest answer is 262 bytes.
constexpr DWORD kDriverQueue = 4096;
// What the reader thread keeps for the owning thread at most; a receiver
// that stopped taking bytes loses the newest, never the oldest.
constexpr size_t kCollectLimit = 65536;
// How long ClearRxBuffer waits for bytes the driver holds to reach the
// reader thread.
constexpr uint32_t kDrainWaitMs = 50;

// The component's line errors from the communications errors of the driver.
ComErrors LineErrorsOf(DWORD errors) {
    static constexpr struct {
        DWORD windows;
        ComError ours;
    } kMap[] = {{CE_FRAME, kComErrFrame},     {CE_RXPARITY, kComErrParity},
                {CE_OVERRUN, kComErrOverrun}, {CE_BREAK, kComErrBreak},
                {CE_IOE, kComErrIO},          {CE_MODE, kComErrMode},
                {CE_RXOVER, kComErrRxOver},   {CE_TXFULL, kComErrTxFull}};
    ComErrors ours = 0;
    for (const auto& row : kMap) {
        if ((errors & row.windows) != 0) ours |= row.ours;
    }
    return ours;
}

// Parity as the settings number it: 0 none, 1 odd, 2 even, 3 mark, 4 space.
BYTE ParityOf(int32_t parityBits) {
    static constexpr BYTE kParity[] = {NOPARITY, ODDPARITY, EVENPARITY, MARKPARITY, SPACEPARITY};
    return parityBits >= 0 && parityBits <= 4 ? kParity[parityBits] : NOPARITY;
}

// The port's device: \\.\COM7 also for COM1..COM9, so that a name is never
// taken for a file of the current folder.
std::wstring DeviceOf(const ComMapEntry& port) {
    const QString path =
        port.devicePath.isEmpty() ? QStringLiteral("\\\\.\\") + port.name() : port.devicePath;
    return path.toStdWString();
}

}  // namespace

std::unique_ptr<LineBackend> NewPortComponent() { return std::make_unique<TComPortWin>(); }

TComPortWin::TComPortWin(QObject* parent) : QObject(parent) {
    port_.number = 1;
    stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

TComPortWin::~TComPortWin() {
    Close();
    if (stopEvent_ != nullptr) CloseHandle(stopEvent_);
}

void TComPortWin::Configure(const LineSettings& settings) {
    port_ = settings.port;
    baudRate_ = settings.customRate ? settings.bitRate : StandardRateOf(settings.bitRate);
    parityBits_ = settings.parityBits;
    flowCont_ = settings.flowCont;
    // A rate the driver refuses on an open line shows up as missing answers,
    // as with the component; the next open reports it.
    if (IsOpen()) ApplyLineSettings(nullptr);
}

bool TComPortWin::ApplyLineSettings(QString* why) {
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(handle_, &dcb)) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(port_.label(), WindowsErrorText(GetLastError()));
        return false;
    }
    // Windows takes any rate in bit/s; its CBR_ names are the same numbers.
    dcb.BaudRate = static_cast<DWORD>(baudRate_);
    dcb.ByteSize = 8;
    dcb.StopBits = ONESTOPBIT;
    dcb.Parity = ParityOf(parityBits_);
    dcb.fParity = dcb.Parity != NOPARITY;
    dcb.fBinary = TRUE;
    dcb.fNull = FALSE;
    dcb.fErrorChar = FALSE;
    // A line error must not stop reading and writing until it is cleared.
    dcb.fAbortOnError = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    const bool hardware = flowCont_ == 1;
    const bool software = flowCont_ == 2;
    dcb.fOutxCtsFlow = hardware;
    dcb.fRtsControl = hardware ? RTS_CONTROL_HANDSHAKE : RTS_CONTROL_ENABLE;
    dcb.fOutX = software;
    dcb.fInX = software;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.XonLim = static_cast<WORD>(kDriverQueue / 4);
    dcb.XoffLim = static_cast<WORD>(kDriverQueue / 4);
    if (!SetCommState(handle_, &dcb)) {
        if (why) {
            *why = QStringLiteral("%1: the line settings (%2 bit/s) were refused: %3")
                       .arg(port_.label())
                       .arg(baudRate_)
                       .arg(WindowsErrorText(GetLastError()));
        }
        return false;
    }
    return true;
}

bool TComPortWin::Open(QString* why) {
    Close();
    lost_ = false;
    const std::wstring device = DeviceOf(port_);
    handle_ = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OVERLAPPED, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(port_.label(), WindowsErrorText(GetLastError()));
        return false;
    }
    // A write gives up after kWriteTimeoutMs.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = kReadIntervalMs;
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = kReadWaitMs;
    timeouts.WriteTotalTimeoutConstant = kWriteTimeoutMs;
    QString reason;
    if (!ApplyLineSettings(&reason) || !SetCommTimeouts(handle_, &timeouts)) {
        if (reason.isEmpty())
            reason = QStringLiteral("%1: %2").arg(port_.label(), WindowsErrorText(GetLastError()));
        if (why) *why = reason;
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return false;
    }
    SetupComm(handle_, kDriverQueue, kDriverQueue);
    PurgeComm(handle_, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);
    // RTS and DTR up; a line without modem lines (a virtual port) refuses
    // the request, which is no reason not to use it.
    EscapeCommFunction(handle_, SETRTS);
    EscapeCommFunction(handle_, SETDTR);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        collected_.clear();
        deliveryPosted_ = false;
    }
    ResetEvent(stopEvent_);
    reader_ = std::thread([this] { ReadLoop(); });
    return true;
}

void TComPortWin::Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return;
    SetEvent(stopEvent_);
    CancelIoEx(handle_, nullptr);
    if (reader_.joinable()) reader_.join();
    CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    std::lock_guard<std::mutex> lock(mutex_);
    collected_.clear();
}

void TComPortWin::ReadLoop() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        PostLost();
        return;
    }
    std::vector<uint8_t> chunk(kReadChunk);
    const HANDLE waits[2] = {overlapped.hEvent, stopEvent_};
    for (;;) {
        ResetEvent(overlapped.hEvent);
        const uint32_t readStart = MonotonicTickMs();
        DWORD got = 0;
        bool failed = false;
        if (!ReadFile(handle_, chunk.data(), kReadChunk, &got, &overlapped)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                PostLost();
                break;
            }
            if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) {
                // Close: the read in flight is cancelled and waited for.
                CancelIoEx(handle_, &overlapped);
                GetOverlappedResult(handle_, &overlapped, &got, TRUE);
                break;
            }
            if (!GetOverlappedResult(handle_, &overlapped, &got, FALSE)) {
                const DWORD error = GetLastError();
                // A time-out is no error (Windows reports it as a short read,
                // Wine as ERROR_TIMEOUT); bytes read before a failure count.
                failed = error != ERROR_TIMEOUT && error != ERROR_OPERATION_ABORTED;
            }
        }
        if (got > 0) Collect(chunk.data(), got);
        if (failed) {
            PostLost();
            break;
        }
        // A driver that returns empty reads at once would make this loop
        // spin; it pauses instead.
        if (got == 0 && MonotonicTickMs() - readStart < kReadWaitMs / 2 &&
            WaitForSingleObject(stopEvent_, kIdleReadPauseMs) == WAIT_OBJECT_0)
            break;
        DWORD errors = 0;
        if (ClearCommError(handle_, &errors, nullptr) && errors != 0)
            PostLineErrors(LineErrorsOf(errors));
        if (WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0) break;
    }
    CloseHandle(overlapped.hEvent);
}

void TComPortWin::Collect(const uint8_t* data, size_t count) {
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const size_t room = kCollectLimit - std::min(kCollectLimit, collected_.size());
        collected_.insert(collected_.end(), data, data + std::min(room, count));
        if (!deliveryPosted_) {
            deliveryPosted_ = true;
            post = true;
        }
    }
    if (post) QMetaObject::invokeMethod(this, &TComPortWin::DeliverCollected, Qt::QueuedConnection);
}

void TComPortWin::PostLineErrors(ComErrors errors) {
    QMetaObject::invokeMethod(
        this,
        [this, errors] {
            if (receiver_ != nullptr) receiver_->CommX1Error(errors);
        },
        Qt::QueuedConnection);
}

void TComPortWin::PostLost() {
    // The device is gone (unplugged adapter, a driver that failed): the
    // next wait or send reports the write error.
    lost_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (receiver_ != nullptr) receiver_->CommX1Error(kComErrIO);
            emit received();
        },
        Qt::QueuedConnection);
}

size_t TComPortWin::CollectedCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return collected_.size();
}

void TComPortWin::DeliverCollected() {
    size_t count = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Bytes that come after this point post a delivery of their own.
        deliveryPosted_ = false;
        count = collected_.size();
    }
    if (count > 0 && receiver_ != nullptr && IsOpen())
        receiver_->CommX1RxChar(static_cast<qint64>(count));
    emit received();
}

qint64 TComPortWin::Read(uint8_t* data, qint64 max) {
    if (max <= 0) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t count = std::min(collected_.size(), static_cast<size_t>(max));
    std::copy_n(collected_.begin(), count, data);
    collected_.erase(collected_.begin(), collected_.begin() + static_cast<ptrdiff_t>(count));
    return static_cast<qint64>(count);
}

void TComPortWin::TakePending() {
    if (!IsOpen() || lost_) return;
    // Bytes the driver already holds reach the reader thread within a moment;
    // wait for them, so that an answer that came before does not end up in
    // the next exchange.
    const uint32_t start = MonotonicTickMs();
    COMSTAT status{};
    DWORD errors = 0;
    while (ClearCommError(handle_, &errors, &status) && status.cbInQue > 0 &&
           MonotonicTickMs() - start < kDrainWaitMs) {
        SleepMs(1);
    }
    if (const size_t count = CollectedCount(); count > 0 && receiver_ != nullptr)
        receiver_->CommX1RxChar(static_cast<qint64>(count));
}

qint64 TComPortWin::Write(const uint8_t* data, qint64 count) {
    const QString name = port_.label();
    if (lost_)
        throw PortWriteError(
            QStringLiteral("write to %1 failed: the device is gone").arg(name).toStdString());
    if (count <= 0) return 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (overlapped.hEvent == nullptr) {
        throw PortWriteError(QStringLiteral("write to %1 failed: %2")
                                 .arg(name, WindowsErrorText(GetLastError()))
                                 .toStdString());
    }
    DWORD written = 0;
    QString reason;
    if (!WriteFile(handle_, data, static_cast<DWORD>(count), &written, &overlapped)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            reason = WindowsErrorText(GetLastError());
        } else if (WaitForSingleObject(overlapped.hEvent, kWriteTimeoutMs + kReadWaitMs) !=
                   WAIT_OBJECT_0) {
            CancelIoEx(handle_, &overlapped);
            GetOverlappedResult(handle_, &overlapped, &written, TRUE);
            reason = QStringLiteral("the write did not complete");
        } else if (!GetOverlappedResult(handle_, &overlapped, &written, FALSE)) {
            reason = WindowsErrorText(GetLastError());
        }
    }
    CloseHandle(overlapped.hEvent);
    if (reason.isEmpty() && written != static_cast<DWORD>(count))
        reason = QStringLiteral("the write did not complete");
    if (!reason.isEmpty()) {
        // What did not go out must not precede the next frame.
        PurgeComm(handle_, PURGE_TXCLEAR | PURGE_TXABORT);
        throw PortWriteError(
            QStringLiteral("write to %1 failed: %2").arg(name, reason).toStdString());
    }
    return count;
}

void TComPortWin::WaitForEvents(uint32_t ms) {
    QCoreApplication::processEvents();
    if (CollectedCount() > 0) {
        DeliverCollected();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    bool woken = false;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TComPortWin::received, &loop, [&] {
        woken = true;
        loop.quit();
    });
    timer.start(static_cast<int>(ms));
    loop.exec();
    // Once the application is quitting, a nested event loop returns at once:
    // sleep the rest instead of spinning.
    const qint64 elapsed = clock.elapsed();
    if (!woken && !lost_ && elapsed < static_cast<qint64>(ms) && timer.isActive())
        SleepMs(static_cast<uint32_t>(static_cast<qint64>(ms) - elapsed));
}

void TComPortWin::Sleep(uint32_t ms) {
    QCoreApplication::processEvents();
    SleepMs(ms);
}
