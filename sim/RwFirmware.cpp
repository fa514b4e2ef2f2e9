#include "sim/RwFirmware.h"

#include <algorithm>

#include "sim/ByteSums.h"
#include "sim/RwFrameReader.h"

namespace nvqsim {

namespace {

constexpr std::uint8_t kAddress = 0x00;
constexpr std::size_t kLenPosition = 3;
constexpr std::size_t kRwDataPosition = 4;
constexpr std::size_t kStatusPosition = 2;
constexpr std::size_t kAddressPosition = 1;
constexpr std::size_t kLetterPosition = 2;  // in the host's frames

enum SubCommand : std::uint8_t {
    kRomVersion = 0x90,
    kModelName = 0x93,
    kProgramMode = 0x9B,
    kTransmitter = 0x9E,
    kPowerValues = 0x84,
    kEepromInit = 0x71,
    kEeprom = 0x83,
};

constexpr std::uint8_t kParameterZero = 0x00;  // the only parameter of 0x90 and 0x84
constexpr std::uint8_t kScanMode = 0x01;

void appendWord(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::vector<std::uint8_t> closeFrame(std::vector<std::uint8_t> frame) {
    frame.push_back(RwFrameReader::kEtx);
    frame.push_back(rwFrameSum(frame));
    frame.push_back(RwFrameReader::kCr);
    return frame;
}

// STX 00 status LEN echo data ETX SUM CR.
RwReply answer(std::uint8_t status, std::uint8_t echo, std::span<const std::uint8_t> data,
               std::chrono::microseconds processing = RwFirmware::kCommandTime) {
    std::vector<std::uint8_t> frame{RwFrameReader::kStx, kAddress, status,
                                    static_cast<std::uint8_t>(data.size() + 1), echo};
    frame.insert(frame.end(), data.begin(), data.end());
    return {closeFrame(std::move(frame)), false, processing};
}

RwReply refusal(std::uint8_t status, std::uint8_t echo) { return answer(status, echo, {}); }

bool isOnly(std::span<const std::uint8_t> params, std::uint8_t value) {
    return params.size() == 1 && params[0] == value;
}

}  // namespace

RwFirmware::RwFirmware(Settings settings, RwEeprom& eeprom)
    : settings_(std::move(settings)), eeprom_(eeprom) {}

RwFirmware::Check RwFirmware::check(std::span<const std::uint8_t> frame) {
    if (frame[kAddressPosition] != kAddress) return Check::OtherAddress;
    const std::size_t etx = frame.size() - 3;
    if (rwFrameSum(frame.first(etx + 1)) != frame[etx + 1]) return Check::WrongSum;
    return Check::Good;
}

void RwFirmware::replaceStatus(std::vector<std::uint8_t>& answer, std::uint8_t status) {
    if (answer.size() < 6) return;
    answer[kStatusPosition] = status;
    const std::size_t etx = answer.size() - 3;
    answer[etx + 1] = rwFrameSum(std::span<const std::uint8_t>(answer).first(etx + 1));
}

RwReply RwFirmware::handle(std::span<const std::uint8_t> frame, bool carryOut) {
    const std::size_t len = frame[kLenPosition];
    if (len == 0) return refusal(kUnknownCommand, 0x00);
    const std::uint8_t letter = frame[kLetterPosition];
    echo_ = frame[kRwDataPosition];
    const std::span<const std::uint8_t> params = frame.subspan(kRwDataPosition + 1, len - 1);

    if (letter == kReadLetter) {
        switch (echo_) {
            case kRomVersion:
                return answerRomVersion(params);
            case kModelName:
                return answerModelName(params);
            case kPowerValues:
                return answerPowerValues(params);
            case kEeprom:
                return answerEepromRead(params);
            default:
                break;
        }
    } else if (letter == kSetLetter) {
        switch (echo_) {
            case kProgramMode:
                return answerProgramMode(params, carryOut);
            case kTransmitter:
                return answerTransmitter(params, carryOut);
            case kEepromInit:
                return answerEepromInit(params, carryOut);
            case kEeprom:
                return answerEepromWrite(params, carryOut);
            default:
                break;
        }
    }
    return refusal(kUnknownCommand, echo_);
}

RwReply RwFirmware::answerRomVersion(std::span<const std::uint8_t> params) {
    if (!isOnly(params, kParameterZero)) return refusal(kBadParameter, echo_);
    const std::string& v = settings_.version;
    return answer(kDone, echo_, {reinterpret_cast<const std::uint8_t*>(v.data()), v.size()});
}

RwReply RwFirmware::answerModelName(std::span<const std::uint8_t> params) {
    if (!params.empty()) return refusal(kBadParameter, echo_);
    const std::string& m = settings_.modelName;
    return answer(kDone, echo_, {reinterpret_cast<const std::uint8_t*>(m.data()), m.size()});
}

RwReply RwFirmware::answerProgramMode(std::span<const std::uint8_t> params, bool carryOut) {
    const std::string& code = settings_.progModeCode;
    const bool accepted =
        params.size() == code.size() && std::equal(params.begin(), params.end(), code.begin());
    // The short acknowledgement: STX 00 status ETX SUM CR.
    RwReply reply;
    reply.bytes = closeFrame({RwFrameReader::kStx, kAddress, accepted ? kDone : kWrongAccessCode});
    reply.enterBootProgram = accepted && carryOut;
    reply.processing = kCommandTime;
    return reply;
}

RwReply RwFirmware::answerTransmitter(std::span<const std::uint8_t> params, bool carryOut) {
    if (params.size() != 1 || params[0] > 1) return refusal(kBadParameter, echo_);
    if (carryOut) transmitterOn_ = params[0] == 1;
    return answer(kDone, echo_, params);
}

RwReply RwFirmware::answerPowerValues(std::span<const std::uint8_t> params) {
    if (!isOnly(params, kParameterZero)) return refusal(kBadParameter, echo_);
    // The firmware measures the power only while the transmitter is on.
    std::vector<std::uint8_t> data{kParameterZero};
    appendWord(data, transmitterOn_ ? settings_.power : 0);
    appendWord(data, transmitterOn_ ? settings_.refPower : 0);
    appendWord(data, 0);  // reserved
    return answer(kDone, echo_, data);
}

RwReply RwFirmware::answerEepromInit(std::span<const std::uint8_t> params, bool carryOut) {
    if (!(params.empty() || isOnly(params, kScanMode))) return refusal(kBadParameter, echo_);
    if (carryOut) eeprom_.initialise(!params.empty());
    return answer(kDone, echo_, {}, kEepromWordWriteTime * RwEeprom::kWords);
}

RwReply RwFirmware::answerEepromRead(std::span<const std::uint8_t> params) {
    if (params.size() != 3) return refusal(kBadParameter, echo_);
    std::vector<std::uint8_t> words;
    if (!eeprom_.read(params[0], params[1], params[2], words)) return refusal(kBadParameter, echo_);
    std::vector<std::uint8_t> data{params[1], params[2]};
    data.insert(data.end(), words.begin(), words.end());
    return answer(kDone, echo_, data);
}

RwReply RwFirmware::answerEepromWrite(std::span<const std::uint8_t> params, bool carryOut) {
    if (params.size() < 3) return refusal(kBadParameter, echo_);
    const int count = params[2];
    const std::span<const std::uint8_t> data = params.subspan(3);
    if (carryOut) {
        if (!eeprom_.write(params[0], params[1], count, data)) return refusal(kBadParameter, echo_);
    } else {
        RwEeprom probe = eeprom_;
        if (!probe.write(params[0], params[1], count, data)) return refusal(kBadParameter, echo_);
    }
    return answer(kDone, echo_, {}, kEepromWordWriteTime * count);
}

}  // namespace nvqsim
