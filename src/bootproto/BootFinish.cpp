#include "bootproto/BootFinish.h"

#include <QString>

BootFinish::BootFinish(BootExchange& exchange, ImageCrc imageCrc)
    : exchange_(exchange), imageCrc_(std::move(imageCrc)) {}

int BootFinish::CheckRomCrc() {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kCheckRomCrc);
    SerialLink& link = exchange_.link();
    exchange_.SendCommandByte(command.code);
    if (!exchange_.WaitRxBytes(command.timeout, kCrcAnswerLength)) return 0;
    BootReason reason;
    reason.command = command.code;
    if (link.PeekRxByte(0) != command.awaited) {
        reason.kind = BootReason::Kind::WrongHead;
        reason.got = link.ReadRxByte();
        reason.want = command.awaited;
        exchange_.Record(reason);
        return 0;
    }
    link.ReadRxByte();
    const uint8_t high = link.ReadRxByte();
    const uint8_t low = link.ReadRxByte();
    const uint16_t crc = static_cast<uint16_t>(high << 8 | low);
    Log& log = exchange_.log();
    if (log.debugShown()) {
        log.AddLog(QStringLiteral("CRC Data: 0x") +
                       QString::number(crc, 16).toUpper().rightJustified(4, u'0'),
                   0);
    }
    if (!imageCrc_) return 0;
    const uint16_t imageCrc = imageCrc_();
    if (crc == imageCrc) return 1;
    reason.kind = BootReason::Kind::CrcDiffers;
    reason.got = crc;
    reason.want = imageCrc;
    exchange_.Record(reason);
    return 0;
}

int BootFinish::SendBootExit() {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kBootExit);
    return exchange_.SendBootCommand(command.code, command.awaited);
}
