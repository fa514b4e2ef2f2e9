#include "rwproto/RwCommands.h"

#include <algorithm>
#include <cstring>

#include "core/Diagnostics.h"
#include "core/PrintableText.h"
#include "core/SecretMemory.h"
#include "rwproto/ShiftJisText.h"

namespace {

// The program-mode frame: 02 00 4E 0A 9B, the nine code bytes at positions
// 5 to 13, ETX at 14 and SUM at 15. Code and SUM never show in a trace.
constexpr size_t kAccessCodeLength = std::tuple_size_v<decltype(AccessCodes::ProgModeCode)>;
constexpr HiddenRange kProgModeHidden{RwFrame::kParamPos, kAccessCodeLength + 2};

// EEPROM read answer: STX, 0x00, status, LEN, echo of the code, start word,
// word count, then the data.
constexpr uint32_t kEepromEchoBytes = 4;

// A text answer (ROM version, model name): STX 00 status LEN echo, the nine
// characters, ETX SUM CR. LEN counts the echo and the characters.
constexpr size_t kTextAnswerLen = RwCommands::kTextFieldChars + 1;
constexpr size_t kTextAnswerEtxPos = RwFrame::kDataPos + kTextAnswerLen;
constexpr size_t kTextAnswerSumPos = kTextAnswerEtxPos + 1;

}  // namespace

RwCommands::RwCommands(SerialLink& link, Log& log, const AccessCodes& codes)
    : link_(link), log_(log), codes_(codes) {}

void RwCommands::SendFrame(const RwFrame& frame, const char* label, int dumpForce,
                           HiddenRange hidden) {
    if (log_.flags().fDispTxInfo != 0) {
        if (label != nullptr && log_.debugShown()) log_.AddLog(QString::fromUtf8(label), 0);
        if (dumpForce != 0 ? log_.memo() != nullptr : log_.debugShown()) {
            log_.AddLog(HexByteList(frame.data(), frame.size(), hidden), dumpForce);
        }
    }
    link_.SendBytes(frame.data(), static_cast<qint64>(frame.size()), true, hidden);
}

void RwCommands::DropBytes(uint32_t count) {
    for (uint32_t i = 0; i < count && link_.RxCount() > 0; ++i) link_.ReadRxByte();
}

uint8_t RwCommands::ReadStatus(uint32_t count) {
    uint8_t status = 0;
    for (uint32_t i = 0; i < count && link_.RxCount() > 0; ++i) {
        const uint8_t byte = link_.ReadRxByte();
        if (i == kAnswerStatusPos) status = byte;
    }
    return status;
}

void RwCommands::ReadTextField(std::array<char, kTextFieldSize>& field) {
    DropBytes(kTextFieldPos);
    for (size_t i = 0; i < kTextFieldChars; ++i) field[i] = static_cast<char>(link_.ReadRxByte());
    field[kTextFieldChars] = '\0';
}

int RwCommands::WaitRWAck(uint32_t n) {
    // Whatever n, the status byte must be in before it is read.
    const uint32_t awaited = std::max(n, kAnswerStatusPos + 1);
    if (!link_.WaitForCount(kRWAckTimeoutMs, awaited)) return 0;
    return ReadStatus(kAnswerStatusPos + 1) == kAnswerStatusOk ? 1 : 0;
}

bool RwCommands::IsWellFormedTextAnswer() const {
    std::array<uint8_t, kTextAnswerSumPos + 1> head{};
    if (link_.RxCount() < head.size()) return false;
    for (uint32_t i = 0; i < head.size(); ++i) head[i] = link_.PeekRxByte(i);
    return head[0] == RwFrame::kStx && head[RwFrame::kLenPos] == kTextAnswerLen &&
           head[kTextAnswerEtxPos] == RwFrame::kEtx &&
           head[kTextAnswerSumPos] == RwFrame::CalcFrameSum(head);
}

int RwCommands::GetRomVersion(bool logResult) {
    const RwCommandRow& command = RwCommand(RwCommandId::RomVersion);
    const uint8_t data[] = {command.code, 0x00};
    SendFrame(RwFrame(command.letter, data), command.label, command.dumpForce);
    if (!link_.WaitForCount(command.timeoutMs, command.awaited)) {
        qCDebug(lcRwProto) << "ROM version:" << link_.RxCount() << "of" << command.awaited
                           << "bytes in" << command.timeoutMs << "ms";
        log_.AddLog(QStringLiteral("Time Over(10)"), 0);
        return 0;
    }
    // Seventeen bytes from something that is not the R/W's firmware (its boot
    // program after a lost exit command, line noise) are no version.
    if (!IsWellFormedTextAnswer()) {
        DropBytes(command.awaited);
        log_.AddLog(QStringLiteral("ROM version: the answer is not a well-formed R/W answer"), 0);
        return 0;
    }
    ReadTextField(RomVersion);
    // The text comes from the line: shown with its control characters escaped.
    if (logResult)
        log_.AddLog(QStringLiteral("ROM Version : ") + PrintableText(RomVersionText()), 1);
    return 1;
}

int RwCommands::ProbeRomVersion() {
    if (!link_.IsOpen()) return 0;
    try {
        return GetRomVersion(true);
    } catch (...) {
        return 0;
    }
}

int RwCommands::GetModelName(bool logResult) {
    const RwCommandRow& command = RwCommand(RwCommandId::ModelName);
    link_.ClearRxBuffer();
    const uint8_t data[] = {command.code};
    SendFrame(RwFrame(command.letter, data), command.label, command.dumpForce);
    if (!link_.WaitForCount(command.timeoutMs, command.awaited)) {
        qCDebug(lcRwProto) << "model name:" << link_.RxCount() << "of" << command.awaited
                           << "bytes in" << command.timeoutMs << "ms";
        return 0;
    }
    ReadTextField(ModelName);
    if (logResult) log_.AddLog(QStringLiteral("Module : ") + PrintableText(ModelNameText()), 1);
    return 1;
}

int RwCommands::SetProgMode() {
    const RwCommandRow& command = RwCommand(RwCommandId::ProgMode);
    // The boot program listens at its matching rate whatever happens here,
    // also when the port refuses the write.
    struct BootRateOnExit {
        SerialLink& link;
        ~BootRateOnExit() { link.SetBitRate(kMatchingBitRate); }
    } bootRate{link_};

    progModeAnswer_ = ProgModeAnswer::None;
    link_.ClearRxBuffer();
    std::array<uint8_t, 1 + kAccessCodeLength> data{command.code};
    std::memcpy(&data[1], codes_.ProgModeCode.data(), kAccessCodeLength);
    {
        const RwFrame frame(command.letter, data);
        WipeSecret(data.data(), data.size());
        SendFrame(frame, command.label, command.dumpForce, kProgModeHidden);
    }

    if (!link_.WaitForCount(command.timeoutMs, command.awaited)) {
        log_.AddLog(QStringLiteral("Time Over(10)"), 0);
        return 1;
    }
    // Refused only by an answer of the R/W's firmware (STX, address 00,
    // status): six bytes of something else, say from a boot program that
    // heard the frame at the wrong rate, are no refusal of the code.
    const bool rwAnswer =
        link_.PeekRxByte(0) == RwFrame::kStx && link_.PeekRxByte(1) == RwFrame::kAddress;
    const bool carriedOut = ReadStatus(command.awaited) == kAnswerStatusOk;
    progModeAnswer_ = carriedOut ? ProgModeAnswer::Acknowledged
                      : rwAnswer ? ProgModeAnswer::Refused
                                 : ProgModeAnswer::None;
    log_.AddLog(carriedOut ? QStringLiteral("ACK Recieve") : QStringLiteral("Error"), 0);
    return 1;
}

int RwCommands::TxOnOffCmd(int on) {
    const RwCommandRow& command = RwCommand(RwCommandId::TxOnOff);
    const uint8_t data[] = {command.code, static_cast<uint8_t>(on)};
    SendFrame(RwFrame(command.letter, data), command.label, command.dumpForce);
    if (!link_.WaitForCount(command.timeoutMs, command.awaited)) return 0;
    return ReadStatus(kAnswerStatusPos + 1) == kAnswerStatusOk ? 1 : 0;
}

int RwCommands::PassThroughCmd(uint8_t letter, std::span<const uint8_t> data,
                               std::span<uint8_t> answer, uint32_t& expected) {
    constexpr uint32_t kHead = kAnswerStatusPos + 1;
    if (expected < kHead || expected - kHead > answer.size() || data.size() > RwFrame::kMaxData)
        return 0;
    SendFrame(RwFrame(letter, data), kPassThroughLabel, 0);
    if (!link_.WaitForCount(kPassThroughTimeoutMs, expected)) return 0;
    // A refused answer stays in the ring after its head.
    if (ReadStatus(kHead) != kAnswerStatusOk) return 0;
    const uint32_t rest = expected - kHead;
    for (uint32_t i = 0; i < rest; ++i) answer[i] = link_.ReadRxByte();
    expected = rest;
    return 1;
}

int RwCommands::EepromInitCmd(bool scanMode) {
    const RwCommandRow& command = RwCommand(RwCommandId::EepromInit);
    const uint8_t data[] = {command.code, kEepromInitScanMode};
    SendFrame(RwFrame(command.letter, std::span(data, scanMode ? 2 : 1)), command.label,
              command.dumpForce);
    return WaitRWAck(command.awaited);
}

int RwCommands::ReadEepromBlock(uint8_t block, uint8_t startWord, uint8_t count,
                                std::span<uint8_t> out) {
    const RwCommandRow& command = RwCommand(RwCommandId::EepromRead);
    const uint32_t dataBytes = uint32_t{count} * 2;
    if (out.size() < dataBytes) return 0;
    const uint8_t data[] = {command.code, block, startWord, count};
    SendFrame(RwFrame(command.letter, data), BlockLabel(kEepromReadLabels, block),
              command.dumpForce);
    if (WaitRWAck(command.awaited + command.awaitedPerWord * count) == 0) return 0;
    // WaitRWAck waited for the whole answer; the echoes follow its head.
    std::array<uint8_t, kEepromEchoBytes> echo{};
    for (auto& byte : echo) byte = link_.ReadRxByte();
    if (echo[1] != command.code || echo[2] != startWord || echo[3] != count) return 0;
    for (uint32_t i = 0; i < dataBytes; ++i) out[i] = link_.ReadRxByte();
    return 1;
}

int RwCommands::WriteEepromBlock(uint8_t block, uint8_t startWord, uint8_t count,
                                 std::span<const uint8_t> data) {
    const RwCommandRow& command = RwCommand(RwCommandId::EepromWrite);
    const size_t dataBytes = size_t{count} * 2;
    if (count > kMaxWriteWords || data.size() < dataBytes) return 0;
    std::array<uint8_t, RwFrame::kMaxData> request{command.code, block, startWord, count};
    std::memcpy(&request[4], data.data(), dataBytes);
    SendFrame(RwFrame(command.letter, std::span(request.data(), 4 + dataBytes)),
              BlockLabel(kEepromWriteLabels, block), command.dumpForce);
    return WaitRWAck(command.awaited);
}

QString RwCommands::RomVersionText() const {
    return ShiftJisText(RomVersion.data(), kTextFieldChars);
}

QString RwCommands::ModelNameText() const {
    return ShiftJisText(ModelName.data(), kTextFieldChars);
}
