#include "bootproto/BootIdCheck.h"

#include <QString>
#include <span>

BootIdCheck::BootIdCheck(BootExchange& exchange, const OPTION_DATA& option,
                         const AccessCodes& codes)
    : exchange_(exchange), option_(option), codes_(codes) {}

int BootIdCheck::EnterProgEraseState(uint8_t& state) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kEnterProgEraseState);
    SerialLink& link = exchange_.link();
    state = 0;
    exchange_.SendCommandByte(command.code);
    if (!exchange_.WaitRxBytes(command.timeout, 1)) {
        failure_ = Failure::NoStateAnswer;
        return 0;
    }
    state = link.ReadRxByte();
    stateAnswer_ = state;
    if (state == kIdCheckRequested || state == AwaitedAnswer(command, option_.fCPUType)) return 1;
    failure_ = Failure::UnexpectedState;
    BootReason reason;
    reason.kind = BootReason::Kind::OtherAnswer;
    reason.command = command.code;
    reason.got = state;
    reason.want = AwaitedAnswer(command, option_.fCPUType);
    exchange_.Record(reason);
    return 0;
}

int BootIdCheck::CheckIdCode(const IdCode& code) {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kCheckIdCode);
    // The frame is the only copy of the code; it wipes itself once sent.
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(code.data()),
                                         code.size());
    exchange_.SendFrame(BootFrame::WithSecret(command, bytes));
    const int accepted =
        exchange_.WaitBootAck(AwaitedAnswer(command, option_.fCPUType), command.timeout);
    if (!accepted) {
        failure_ = exchange_.lastReason().kind == BootReason::Kind::ErrorAnswer
                       ? Failure::CodeRefused
                       : Failure::CodeNotAnswered;
    }
    return accepted;
}

int BootIdCheck::TryIdCode(const IdCode& code, uint8_t state) {
    if (state != kIdCheckRequested) return 1;
    return CheckIdCode(code);
}

int BootIdCheck::TryIdCodes(uint8_t state) {
    if (TryIdCode(codes_.IdCode1, state)) return 1;
    return TryIdCode(codes_.IdCode2, state);
}

int BootIdCheck::RunIdCheck() {
    uint8_t state = 0;
    failure_ = Failure::None;
    stateAnswer_ = 0;
    int result = EnterProgEraseState(state);
    if (result && state == kIdCheckRequested) result = TryIdCodes(state);
    if (!result) exchange_.log().AddLog(QStringLiteral("NG: ID コードチェック"), 0);
    return result;
}
