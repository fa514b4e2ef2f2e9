// Arbitrary bytes from the line while each boot-mode wait and routine runs.
// No port: a line backend fed from the input (FeedLine) hands it to the
// receive ring in chunks, one chunk per poll step, and moves a fake
// millisecond tick on, so every time-out passes in microseconds. Sanitizers catch reads and writes
// outside a buffer; the checks below stop the run on broken rules that are
// not memory errors (a length reported beyond its buffer, an access code in
// the log).
//
// Input: byte 0 picks the routine, byte 1 the settings (bit 0: RX231 or
// RX630, bit 1: every display flag on, bits 2..5: chunk size - 1, bits 6..7:
// idle poll steps between chunks), byte 2 a parameter of the routine; the
// rest is what the line delivers.
#include <QCoreApplication>
#include <QString>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "bootproto/BootProtocol.h"
#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "serial/CheckTimeOut.h"
#include "serial/SerialLink.h"
#include "support/FeedLine.h"
#include "support/MemoLines.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

struct Line {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t next = 0;
    size_t chunk = 1;
    int idleSteps = 0;
    int idleLeft = 0;
    uint32_t tick = 0;
};

Line g_line;

struct Harness {
    MemoLines memo;
    Log log{&memo};
    FeedLine line{[this](uint32_t ms) { Step(ms); }};
    SerialLink link{log, line};
    OPTION_DATA option;
    CpuInfo cpu;
    AccessCodes codes = AccessCodes::Demo();
    uint16_t imageCrc = 0x1234;
    BootProtocol boot{link, log, option, cpu, codes, [this] { return imageCrc; }};

    Harness() {
        SetTickSource([] { return g_line.tick; });
    }

    void Step(uint32_t ms) {
        g_line.tick += ms == 0 ? 1 : ms;
        if (g_line.idleLeft > 0) {
            --g_line.idleLeft;
            return;
        }
        g_line.idleLeft = g_line.idleSteps;
        const size_t left = g_line.size - g_line.next;
        const size_t n = left < g_line.chunk ? left : g_line.chunk;
        if (n == 0) return;
        link.ReceiveBytes(g_line.data + g_line.next, n);
        g_line.next += n;
    }
};

Harness* g_harness = nullptr;

// A data answer went into a buffer of this many bytes: success must report a
// length that fits it and is at least RESP, SIZE and SUM.
void CheckAnswer(int ok, int outLen, size_t bufferSize, size_t minimum) {
    if (ok)
        Require(outLen >= static_cast<int>(minimum) && static_cast<size_t>(outLen) <= bufferSize);
}

int DataAnswerInto(size_t size, const std::function<int(std::span<uint8_t>, int&)>& wait) {
    // Exactly as large as asked: the sanitizer sees any byte past its end.
    std::vector<uint8_t> buffer(size);
    int outLen = -1;
    const int ok = wait(buffer, outLen);
    CheckAnswer(ok, outLen, size, kDataAnswerFrame);
    return ok;
}

void Run(Harness& h, uint8_t routine, uint8_t param) {
    using std::chrono::milliseconds;
    BootProtocol& b = h.boot;
    const milliseconds timeout{kBootAnswerTimeout};
    switch (routine % 20) {
        case 0:
            b.exchange.WaitRxBytes(timeout, param);
            break;
        case 1:
            b.exchange.WaitBootAck(param, timeout);
            break;
        case 2:
            DataAnswerInto(kMaxDataAnswer, [&](std::span<uint8_t> buf, int& len) {
                return b.exchange.WaitBootResponse(param, timeout, len, buf);
            });
            break;
        case 3:
            // A caller's buffer smaller than the longest data answer.
            DataAnswerInto(param % 64, [&](std::span<uint8_t> buf, int& len) {
                return b.exchange.WaitBootResponse(0x30, timeout, len, buf);
            });
            break;
        case 4: {
            int outLen = -1;
            const int ok = b.exchange.WaitReadResponse(0x52, kReadMemoryTimeout, outLen);
            CheckAnswer(ok, outLen, BootExchange::kBootRespBufSize, kReadAnswerFrame);
            break;
        }
        case 5: {
            uint8_t status = 0;
            b.exchange.WaitLockStatus(timeout, status);
            break;
        }
        case 6:
            b.exchange.SendBootCommand(0x43, kBootAck);
            break;
        case 7:
            b.connection.MatchBitRate();
            break;
        case 8:
            b.connection.ConnectBootMode();
            break;
        case 9:
            b.idCheck.RunIdCheck();
            break;
        case 10: {
            int outLen = -1;
            const int ok = b.flash.ReadMemory(1, 0xFFFC0000u, outLen, 256u << (param % 4));
            CheckAnswer(ok, outLen, BootExchange::kBootRespBufSize, kReadAnswerFrame);
            break;
        }
        case 11:
            b.finish.CheckRomCrc();
            break;
        case 12: {
            uint8_t status = 0;
            b.flash.ReadLockBit(0xFFFEFFFFu, status);
            break;
        }
        case 13:
            DataAnswerInto(kMaxDataAnswer, [&](std::span<uint8_t> buf, int& len) {
                return b.inquiries.InquireDevices(buf, len);
            });
            break;
        case 14:
            DataAnswerInto(kMaxDataAnswer, [&](std::span<uint8_t> buf, int& len) {
                return b.inquiries.InquireBootStatus(buf, len);
            });
            break;
        case 15:
            DataAnswerInto(kMaxDataAnswer, [&](std::span<uint8_t> buf, int& len) {
                return b.flash.SumUserArea(len, buf);
            });
            break;
        case 16: {
            uint8_t state = 0;
            b.idCheck.EnterProgEraseState(state);
            break;
        }
        case 17:
            b.idCheck.TryIdCodes(kIdCheckRequested);
            break;
        case 18:
            b.connection.SelectNewBitRate(param, param, 4, 2);
            break;
        default:
            // A whole connection as the update run makes it.
            if (b.connection.ConnectBootMode()) b.idCheck.RunIdCheck();
            break;
    }
}

bool LogShowsAnAccessCode(const Harness& h) {
    const QString text = h.memo.joined();
    for (const auto& code : {h.codes.IdCode1, h.codes.IdCode2}) {
        if (text.contains(QString::fromLatin1(code.data(), static_cast<qsizetype>(code.size()))))
            return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // OpenPort after a new bit rate finds no COM port and fails at once.
    qputenv("NVQ_PORTS_ONLY", "1");
    qputenv("NVQ_PORTS", "");
    static QCoreApplication app(*argc, *argv);
    static Harness harness;
    g_harness = &harness;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    Harness& h = *g_harness;
    const uint8_t routine = data[0];
    const uint8_t settings = data[1];
    const uint8_t param = data[2];
    g_line = Line{data + 3,      size - 3, 0,          size_t{1} + ((settings >> 2) & 0x0F),
                  settings >> 6, 0,        g_line.tick};

    h.option = OPTION_DATA{};
    h.option.fCPUType = (settings & 1) ? kCpuRX231 : kCpuRX630;
    h.cpu = CpuInfoFor(h.option.fCPUType, h.option.fROMSize);
    h.log.flags() = (settings & 2) ? DisplayFlags{1, 1, 1} : DisplayFlags{};
    h.memo.clear();
    h.link.ClearRxBuffer();

    Run(h, routine, param);

    Require(h.link.RxCount() <= RxRing::kCapacity);
    Require(!LogShowsAnAccessCode(h));
    return 0;
}
