#include "bootproto/BootConnection.h"

#include <QLocale>
#include <QString>
#include <cmath>
#include <span>

namespace {

// The RX231 boot program takes its clock from the ratios alone: the host
// sends frequency 0 and the ratios 2 and 1.
constexpr uint8_t kRX231Ratio1 = 2;
constexpr uint8_t kRX231Ratio2 = 1;
// The first clock mode offered is byte 2 of the clock-mode answer.
constexpr size_t kFirstClockMode = 2;

}  // namespace

BootConnection::BootConnection(BootExchange& exchange, BootInquiries& inquiries,
                               OPTION_DATA& option, const CpuInfo& cpu)
    : exchange_(exchange), inquiries_(inquiries), option_(option), cpu_(cpu) {}

int BootConnection::MatchBitRate() {
    constexpr const BootCommand& zero = BootCommandOf(BootCode::kMatchZero);
    constexpr const BootCommand& confirm = BootCommandOf(BootCode::kMatchConfirm);
    SerialLink& link = exchange_.link();
    link.Sleep(ToMs(kMatchStartDelay));
    for (int attempt = 0; attempt < kMatchAttempts; ++attempt) {
        // The ring is not emptied here: the target's 0x00 may come late.
        link.SendBytes(&zero.code, 1, false);
        link.Sleep(ToMs(kMatchSpacing));
        link.PollStep(0);
        if (link.RxCount() >= 1) break;
    }
    if (link.RxCount() == 0 || link.PeekRxByte(0) != zero.awaited) {
        BootReason reason;
        reason.command = zero.code;
        if (link.RxCount() == 0) {
            reason.kind = BootReason::Kind::NoAnswer;
            reason.timeoutMs = static_cast<uint32_t>(kMatchAttempts) * ToMs(kMatchSpacing);
        } else {
            reason.kind = BootReason::Kind::OtherAnswer;
            reason.got = link.PeekRxByte(0);
            reason.want = zero.awaited;
        }
        exchange_.Record(reason);
        return 0;
    }
    exchange_.SendCommandByte(confirm.code);
    if (!exchange_.WaitRxBytes(confirm.timeout, 1)) return 0;
    const uint8_t answer = link.ReadRxByte();
    if (answer == confirm.awaited) return 1;
    BootReason reason;
    reason.kind = BootReason::Kind::OtherAnswer;
    reason.command = confirm.code;
    reason.got = answer;
    reason.want = confirm.awaited;
    exchange_.Record(reason);
    return 0;
}

int BootConnection::SelectDevice(const std::array<char, 4>& deviceCode) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kSelectDevice);
    std::array<uint8_t, 4> data{};
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(deviceCode[i]);
    exchange_.SendFrame(BootFrame::WithData(command, data));
    return exchange_.WaitBootAck(AwaitedAnswer(command, option_.fCPUType), command.timeout);
}

int BootConnection::SelectClockMode(uint8_t mode) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kSelectClockMode);
    const uint8_t data[] = {mode};
    exchange_.SendFrame(BootFrame::WithData(command, data));
    return exchange_.WaitBootAck(AwaitedAnswer(command, option_.fCPUType), command.timeout);
}

int BootConnection::SelectNewBitRate(uint16_t bitRateDiv100, uint16_t freqTimes100, uint8_t ratio1,
                                     uint8_t ratio2) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kSelectNewBitRate);
    constexpr const BootCommand& confirm = BootCommandOf(BootCode::kConfirmNewBitRate);
    const auto rate = BigEndian16(bitRateDiv100);
    const auto freq = BigEndian16(freqTimes100);
    const uint8_t data[] = {rate[0], rate[1], freq[0], freq[1], kRatioCount, ratio1, ratio2};
    exchange_.SendFrame(BootFrame::WithData(command, data));
    const int accepted =
        exchange_.WaitBootAck(AwaitedAnswer(command, option_.fCPUType), command.timeout);
    exchange_.link().Sleep(ToMs(kNewBitRateSettle));
    if (!accepted) return 0;

    // A port that does not reopen has shown its message; the confirmation
    // then times out.
    exchange_.link().ReopenAt(int{bitRateDiv100} * 100, true);
    return exchange_.SendBootCommand(confirm.code, AwaitedAnswer(confirm, option_.fCPUType));
}

int BootConnection::ConnectBootMode() {
    Log& log = exchange_.log();
    int ok = MatchBitRate();
    if (!ok) log.AddLog(QStringLiteral("NG: ビットレート合わせ込み"), 0);
    if (ok) {
        ok = SelectDevice(cpu_.DeviceCode);
        if (!ok) log.AddLog(QStringLiteral("NG: デバイス選択"), 0);
    }
    if (ok && option_.fCPUType != kCpuRX231) {
        int outLen = 0;
        const std::span<uint8_t> answer(exchange_.BootRespBuf.data(), kMaxDataAnswer);
        ok = inquiries_.InquireClockModes(answer, outLen);
        if (ok) {
            // An answer that offers no clock mode holds only RESP, SIZE and
            // SUM; its SUM byte is no mode to select.
            ok = outLen > static_cast<int>(kFirstClockMode + 1)
                     ? SelectClockMode(answer[kFirstClockMode])
                     : 0;
            if (!ok) log.AddLog(QStringLiteral("NG: クロックモード選択"), 0);
        }
    }
    if (!ok) return 0;

    const uint16_t bitRateDiv100 = BitRateDiv100(option_.BPSspeed);
    int result = 0;
    if (option_.fCPUType == kCpuRX231) {
        option_.teibai1 = kRX231Ratio1;
        option_.teibai2 = kRX231Ratio2;
        result = SelectNewBitRate(bitRateDiv100, 0, kRX231Ratio1, kRX231Ratio2);
    } else {
        result = SelectNewBitRate(bitRateDiv100, FreqTimes100(option_.freq), option_.teibai1,
                                  option_.teibai2);
    }
    LogConnectSettings(bitRateDiv100, option_.teibai1, option_.teibai2);
    if (!result) log.AddLog(QStringLiteral("NG: 新ビットレート選択"), 1);
    return result;
}

uint16_t BootConnection::BitRateDiv100(int32_t bitRate) {
    // The same rule as the frequency: a rate the field cannot carry goes out
    // as 0 (refused by the boot program), never wrapped.
    if (bitRate < 0 || bitRate / 100 > 0xFFFF) return 0;
    return static_cast<uint16_t>(bitRate / 100);
}

uint16_t BootConnection::FreqTimes100(float freq) {
    // Truncated toward zero. The field holds 0 to 655.35 MHz: a setting the
    // field cannot carry (negative, too large, not a number) goes out as 0,
    // which the boot program refuses with its input-frequency error, instead
    // of a wrapped value it might take for a real clock.
    const double scaled = std::trunc(static_cast<double>(freq) * 100.0);
    if (!std::isfinite(scaled) || scaled < 0.0 || scaled > 65535.0) return 0;
    return static_cast<uint16_t>(scaled);
}

void BootConnection::LogConnectSettings(uint16_t bitRateDiv100, uint8_t ratio1, uint8_t ratio2) {
    Log& log = exchange_.log();
    if (!log.debugShown()) return;
    // "#,##0.00": thousands grouped with commas, two decimals.
    const QLocale grouping(QLocale::English, QLocale::UnitedStates);
    log.AddLog(QStringLiteral("SPEED :") + QString::number(uint32_t{bitRateDiv100} * 100u), 0);
    log.AddLog(QStringLiteral("FREQ :") +
                   grouping.toString(static_cast<double>(option_.freq), 'f', 2) +
                   QStringLiteral("MHz"),
               0);
    log.AddLog(QStringLiteral("逓倍比１ :") + QString::number(ratio1), 0);
    log.AddLog(QStringLiteral("逓倍比２ :") + QString::number(ratio2), 0);
}
