#include "bootproto/BootFinish.h"

#include <QString>

BootFinish::BootFinish(BootExchange& exchange, ImageCrc imageCrc)
    : exchange_(exchange), imageCrc_(std::move(imageCrc)) {}

int BootFinish::CheckRomCrc() {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kCheckRomCrc);
    SerialLink& link = exchange_.link();
    exchange_.SendCommandByte(command.code);
    if (!exchange_.WaitRxBytes(command.timeout, kCrcAnswerLength)) return 0;
    if (link.ReadRxByte() != command.awaited) return 0;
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
    return crc == imageCrc_() ? 1 : 0;
}

int BootFinish::SendBootExit() {
    constexpr const BootCommand& command = BootCommandOf(BootCode::kBootExit);
    return exchange_.SendBootCommand(command.code, command.awaited);
}
