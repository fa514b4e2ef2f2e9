#include "sim/BootProgram.h"

#include <algorithm>
#include <cmath>

#include "sim/AccessCodes.h"
#include "sim/BootCommands.h"
#include "sim/ByteSums.h"
#include "sim/Crc16X25.h"

namespace nvqsim {

using namespace boot;

namespace {

constexpr std::size_t kSizePosition = 1;
constexpr std::size_t kBootDataPosition = 2;

// Field positions of the frames that carry more than one field.
namespace newbitrate {
constexpr std::size_t kRate = 2;       // bit rate ÷ 100, 2 bytes
constexpr std::size_t kFrequency = 4;  // input frequency × 100, 2 bytes
constexpr std::size_t kRatioCount = 6;
constexpr std::size_t kRatios = 7;
}  // namespace newbitrate
namespace programming {
constexpr std::size_t kAddress = 1;  // 4 bytes
constexpr std::size_t kData = 5;
}  // namespace programming
namespace memoryread {
constexpr std::size_t kArea = 2;
constexpr std::size_t kAddress = 3;  // 4 bytes
constexpr std::size_t kLength = 7;   // 4 bytes
}  // namespace memoryread
namespace lockbit {
constexpr std::size_t kArea = 2;
constexpr std::size_t kAddress = 3;  // bits 23..16, 15..8, 7..0
}  // namespace lockbit
constexpr std::size_t kDeviceCodeLength = 4;
constexpr std::size_t kAddressLength = 4;
// Divisors of a serial interface's bit-rate generator: 16 or 32 clocks per
// bit (double-speed selection), times 1, 4, 16 or 64 (clock prescaler).
constexpr std::array<unsigned, 8> kBitRateDivisors{16, 32, 64, 128, 256, 512, 1024, 2048};
constexpr unsigned kMaxBitRateRegister = 256;
constexpr double kHzPerFrequencyUnit = 10000.0;  // frequencies travel in 0.01 MHz
constexpr std::uint32_t kBitRateUnit = 100;      // the new bit rate travels as bit/s ÷ 100
constexpr std::uint32_t kLockBitAddressBase = 0xFF000000u;

std::uint32_t bigEndian32(std::span<const std::uint8_t> b) {
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
}

std::uint16_t bigEndian16(std::span<const std::uint8_t> b) {
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift));
}

void put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

void putRange(std::vector<std::uint8_t>& out, const AddressRange& r) {
    put32(out, r.first);
    put32(out, r.last);
}

bool sumIsRight(std::span<const std::uint8_t> frame) {
    return bootSum(frame.first(frame.size() - 1)) == frame.back();
}

std::uint8_t errorAnswerCode(std::uint8_t command) {
    return command == kMemoryRead ? kMemoryReadError
                                  : static_cast<std::uint8_t>(command + kErrorOffset);
}

// The inquiries, answered in the inquiry/selection state from the end of the
// bit-rate matching on: an RX boot program takes them before the device
// selection as well as after it (open RX programmers ask 0x2A, 0x25 and 0x2B
// before they select the device).
bool isInquiry(std::uint8_t code) {
    switch (code) {
        case kSupportedDevices:
        case kClockModes:
        case kMultRatios:
        case kFrequencies:
        case kUserBootArea:
        case kUserArea:
        case kProgSize:
        case kDataAreaExists:
        case kDataArea:
            return true;
        default:
            return false;
    }
}

}  // namespace

BootProgram::BootProgram(const DeviceProfile& profile, FlashMemory& flash, Settings settings)
    : profile_(profile), flash_(flash), settings_(std::move(settings)) {
    reset();
}

void BootProgram::reset() {
    phase_ = Phase::Matching;
    status_ = kAwaitDevice;
    lastError_ = kNoError;
    zerosSeen_ = 0;
    listeningRate_ = kMatchingBitRate;
    programArea_ = FlashArea::User;
    flash_.setLockProtection(true);
}

bool BootProgram::readsSingleBytes() const {
    return phase_ == Phase::Matching || phase_ == Phase::AwaitMatchConfirm ||
           phase_ == Phase::ConfirmNewRate;
}

std::uint8_t BootProgram::status() const {
    switch (phase_) {
        case Phase::ConfirmNewRate:
            return kAwaitBitRate;
        case Phase::AwaitIdCode:
            return kAwaitProgEraseTransition;
        default:
            return status_;
    }
}

std::optional<std::uint8_t> BootProgram::commandKey(std::span<const std::uint8_t> frame) const {
    const std::uint8_t first = frame[0];
    switch (phase_) {
        case Phase::Matching:
            if (first == kMatchByte && zerosSeen_ + 1 >= settings_.matchCount) return first;
            return std::nullopt;
        case Phase::ConfirmNewRate:
            if (first == kAck) return first;
            return std::nullopt;
        default:
            return first;
    }
}

BootReply BootProgram::handle(std::span<const std::uint8_t> frame) {
    if (readsSingleBytes()) return handleMatchingByte(frame[0]);
    return handleCommand(frame);
}

BootReply BootProgram::refuse(std::span<const std::uint8_t> frame, std::uint8_t err) {
    if (readsSingleBytes()) {
        if (phase_ != Phase::ConfirmNewRate) {
            phase_ = Phase::Matching;
            zerosSeen_ = 0;
        }
        return ack(kMatchNg);
    }
    return error(frame[0], err);
}

BootReply BootProgram::handleMatchingByte(std::uint8_t byte) {
    switch (phase_) {
        case Phase::Matching:
            // A byte other than 0x00 cannot be measured; it is ignored.
            if (byte != kMatchByte) return {};
            if (++zerosSeen_ < settings_.matchCount) return {};
            zerosSeen_ = 0;
            phase_ = Phase::AwaitMatchConfirm;
            return ack(kMatchByte);
        case Phase::AwaitMatchConfirm:
            if (byte == kMatchConfirm) {
                phase_ = Phase::Commands;
                status_ = kAwaitDevice;
                return ack(kMatchOk);
            }
            // A surplus 0x00 sent before the host saw the answer is answered
            // again; anything else spoils the matching.
            if (byte == kMatchByte) return ack(kMatchByte);
            phase_ = Phase::Matching;
            return ack(kMatchNg);
        case Phase::ConfirmNewRate:
            if (byte != kAck) return {};
            phase_ = Phase::Commands;
            status_ = kAwaitProgEraseTransition;
            return ack(kAck);
        default:
            return {};
    }
}

bool BootProgram::allowedNow(std::uint8_t code) const {
    if (phase_ == Phase::AwaitIdCode) return code == kIdCodeCheck || code == kBootStatus;
    const bool inquiryState = status_ == kAwaitDevice || status_ == kAwaitClockMode ||
                              status_ == kAwaitBitRate || status_ == kAwaitProgEraseTransition;
    const bool commandState = status_ == kAwaitProgEraseCommand;
    switch (code) {
        case kBootStatus:
            return true;
        case kDeviceSelect:
            return status_ == kAwaitDevice;
        case kClockModeSelect:
            return profile_.clockModeStep ? status_ == kAwaitClockMode : status_ == kAwaitBitRate;
        case kNewBitRate:
            return status_ == kAwaitBitRate;
        case kProgEraseTransition:
            return status_ == kAwaitProgEraseTransition;
        case kProgram:
            return status_ == kAwaitProgramData;
        case kEraseBlock:
            return status_ == kAwaitEraseBlock;
        case kEraseBlockAt:
            return status_ == kAwaitEraseBlock && profile_.erasesByAddress;
        case kSelectUserBootProg:
        case kSumUserBootArea:
        case kBlankCheckUserBoot:
            return commandState && profile_.userBootArea.has_value();
        case kReadLockBit:
        case kProgramLockBit:
        case kEnableLockBits:
        case kDisableLockBits:
            return commandState && profile_.hasLockBits;
        case kSelectUserProg:
        case kSelectErase:
        case kSumUserArea:
        case kSumDataArea:
        case kBlankCheckUser:
        case kMemoryRead:
        case kCrc:
        case kExit:
            return commandState;
        default:
            return isInquiry(code) && inquiryState;
    }
}

BootReply BootProgram::handleCommand(std::span<const std::uint8_t> frame) {
    const std::uint8_t code = frame[0];
    const CommandInfo* info = findFramedCommand(code);
    if (info != nullptr && !sumIsRight(frame)) return error(code, kSumError);
    if (!allowedNow(code)) return error(code, kCommandError);
    if (info != nullptr && info->form == Form::Sized && frame[kSizePosition] != info->size)
        return error(code, kDataLengthError);

    if (isInquiry(code)) return inquiry(code);
    switch (code) {
        case kBootStatus: {
            const std::uint8_t data[] = {status(), lastError_};
            return dataAnswer(code, data);  // reports the error, so it does not clear it
        }
        case kDeviceSelect:
            return selectDevice(frame);
        case kClockModeSelect:
            return selectClockMode(frame);
        case kNewBitRate:
            return selectNewBitRate(frame);
        case kProgEraseTransition:
            return enterProgEraseState();
        case kIdCodeCheck:
            return checkIdCode(frame);
        case kSelectUserBootProg:
            programArea_ = FlashArea::UserBoot;
            status_ = kAwaitProgramData;
            return ack();
        case kSelectUserProg:
            programArea_ = FlashArea::User;
            status_ = kAwaitProgramData;
            return ack();
        case kProgram:
            return program(frame);
        case kSelectErase:
            status_ = kAwaitEraseBlock;
            return ack();
        case kEraseBlock:
            return eraseBlock(frame);
        case kEraseBlockAt:
            return eraseBlockAt(frame);
        case kMemoryRead:
            return readMemory(frame);
        case kSumUserBootArea:
            return sumCheck(code, FlashArea::UserBoot);
        case kSumUserArea:
            return sumCheck(code, FlashArea::User);
        case kSumDataArea:
            return sumCheck(code, FlashArea::Data);
        case kBlankCheckUserBoot:
            return blankCheck(code, FlashArea::UserBoot);
        case kBlankCheckUser:
            return blankCheck(code, FlashArea::User);
        case kReadLockBit:
        case kProgramLockBit:
            return lockBit(frame);
        case kEnableLockBits:
            flash_.setLockProtection(true);
            return ack();
        case kDisableLockBits:
            flash_.setLockProtection(false);
            return ack();
        case kCrc:
            return crc();
        case kExit: {
            BootReply reply = ack(kExit);
            reply.exitToFirmware = true;
            return reply;
        }
        default:
            return error(code, kCommandError);
    }
}

BootReply BootProgram::ack(std::uint8_t value, std::chrono::microseconds time) {
    lastError_ = kNoError;
    return {{value}, false, false, time};
}

BootReply BootProgram::error(std::uint8_t code, std::uint8_t err) {
    lastError_ = err;
    return {{errorAnswerCode(code), err}, false, false, kCommandTime};
}

BootReply BootProgram::dataAnswer(std::uint8_t code, std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(code + kAnswerOffset),
                                    static_cast<std::uint8_t>(data.size())};
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(bootSum(bytes));
    if (code != kBootStatus) lastError_ = kNoError;
    return {std::move(bytes), true, false, kCommandTime};
}

BootReply BootProgram::inquiry(std::uint8_t code) {
    std::vector<std::uint8_t> d;
    switch (code) {
        case kSupportedDevices:
            d.push_back(1);
            d.push_back(static_cast<std::uint8_t>(profile_.deviceCode.size() +
                                                  profile_.productName.size()));
            d.insert(d.end(), profile_.deviceCode.begin(), profile_.deviceCode.end());
            d.insert(d.end(), profile_.productName.begin(), profile_.productName.end());
            break;
        case kClockModes:
            d = profile_.clockModes;
            break;
        case kMultRatios:
            d.push_back(static_cast<std::uint8_t>(profile_.ratios.size()));
            for (const auto& list : profile_.ratios) {
                d.push_back(static_cast<std::uint8_t>(list.size()));
                d.insert(d.end(), list.begin(), list.end());
            }
            break;
        case kFrequencies:
            d.push_back(static_cast<std::uint8_t>(profile_.operatingFrequencies.size()));
            for (const FrequencyRange& f : profile_.operatingFrequencies) {
                put16(d, f.min);
                put16(d, f.max);
            }
            break;
        case kUserBootArea:
            d.push_back(profile_.userBootArea ? 1 : 0);
            if (profile_.userBootArea) putRange(d, *profile_.userBootArea);
            break;
        case kUserArea:
            d.push_back(1);
            putRange(d, profile_.userArea);
            break;
        case kProgSize:
            put16(d, profile_.programmingSize);
            break;
        case kDataAreaExists:
            d.push_back(kDataAreaPresent);
            break;
        case kDataArea:
            d.push_back(1);
            putRange(d, profile_.dataArea);
            break;
        default:
            return error(code, kCommandError);
    }
    return dataAnswer(code, d);
}

BootReply BootProgram::selectDevice(std::span<const std::uint8_t> frame) {
    const auto sent = frame.subspan(kBootDataPosition, kDeviceCodeLength);
    if (!std::equal(sent.begin(), sent.end(), profile_.deviceCode.begin(),
                    profile_.deviceCode.end()))
        return error(kDeviceSelect, kDeviceCodeError);
    status_ = profile_.clockModeStep ? kAwaitClockMode : kAwaitBitRate;
    return ack(profile_.deviceSelectAck);
}

BootReply BootProgram::selectClockMode(std::span<const std::uint8_t> frame) {
    const std::uint8_t mode = frame[kBootDataPosition];
    if (std::find(profile_.clockModes.begin(), profile_.clockModes.end(), mode) ==
        profile_.clockModes.end())
        return error(kClockModeSelect, kClockModeError);
    status_ = kAwaitBitRate;
    return ack();
}

bool BootProgram::bitRateAchievable(double peripheralClockHz, std::uint32_t bitRate) {
    if (bitRate == 0 || peripheralClockHz <= 0) return false;
    for (const unsigned divisor : kBitRateDivisors) {
        const double exact = peripheralClockHz / (static_cast<double>(divisor) * bitRate);
        const double counts = std::round(exact);
        if (counts < 1 || counts > kMaxBitRateRegister) continue;
        const double actual = peripheralClockHz / (divisor * counts);
        if (std::fabs(actual / bitRate - 1.0) <= kBitRateErrorLimit) return true;
    }
    return false;
}

BootReply BootProgram::selectNewBitRate(std::span<const std::uint8_t> frame) {
    const std::uint32_t bitRate =
        std::uint32_t{bigEndian16(frame.subspan(newbitrate::kRate, 2))} * kBitRateUnit;
    const std::uint16_t inputFrequency = bigEndian16(frame.subspan(newbitrate::kFrequency, 2));
    const std::size_t ratioCount = frame[newbitrate::kRatioCount];
    const std::span<const std::uint8_t> ratios =
        frame.subspan(newbitrate::kRatios, frame.size() - 1 - newbitrate::kRatios);

    if (profile_.usesInputFrequency && (inputFrequency < profile_.inputFrequency.min ||
                                        inputFrequency > profile_.inputFrequency.max))
        return error(kNewBitRate, kInputFrequencyError);
    if (ratioCount != profile_.ratios.size() || ratioCount != ratios.size())
        return error(kNewBitRate, kRatioError);
    for (std::size_t i = 0; i < ratioCount; ++i) {
        const auto& allowed = profile_.ratios[i];
        if (std::find(allowed.begin(), allowed.end(), ratios[i]) == allowed.end())
            return error(kNewBitRate, kRatioError);
    }
    double peripheralClockHz = profile_.fixedPeripheralClockHz;
    if (profile_.usesInputFrequency) {
        for (std::size_t i = 0; i < ratioCount; ++i) {
            const std::uint32_t clock = std::uint32_t{inputFrequency} * ratios[i];
            const FrequencyRange& range = profile_.operatingFrequencies[i];
            if (clock < range.min || clock > range.max)
                return error(kNewBitRate, kOperatingFrequencyError);
        }
        // The serial interface runs on the peripheral clock, clock type 2.
        peripheralClockHz = inputFrequency * kHzPerFrequencyUnit * ratios[ratioCount - 1];
    }
    if (!bitRateAchievable(peripheralClockHz, bitRate)) return error(kNewBitRate, kBitRateError);

    // The acknowledgement still goes out at the old rate; from then on the
    // boot program listens at the new one for the host's 0x06.
    phase_ = Phase::ConfirmNewRate;
    listeningRate_ = bitRate;
    return ack();
}

BootReply BootProgram::enterProgEraseState() {
    if (settings_.idProtection) {
        phase_ = Phase::AwaitIdCode;
        return ack(kIdProtected);
    }
    status_ = kAwaitProgEraseCommand;
    return ack(profile_.progEraseAck);
}

BootReply BootProgram::checkIdCode(std::span<const std::uint8_t> frame) {
    const auto sent = frame.subspan(kBootDataPosition, kIdCodeLength);
    const auto matches = [&sent](const std::string& code) {
        // Byte by byte: a code byte above 0x7F (the test code may have one)
        // must not compare as a negative char.
        return std::equal(sent.begin(), sent.end(), code.begin(), code.end(),
                          [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
    };
    if (!matches(settings_.idCode1) && !matches(settings_.idCode2) &&
        !matches(settings_.idTestCode))
        return error(kIdCodeCheck, kIdCodeMismatch);
    phase_ = Phase::Commands;
    status_ = kAwaitProgEraseCommand;
    return ack(profile_.progEraseAck);
}

BootReply BootProgram::program(std::span<const std::uint8_t> frame) {
    const std::uint32_t address = bigEndian32(frame.subspan(programming::kAddress, kAddressLength));
    if (address == kEndAddress) {
        if (programArea_ == FlashArea::User) flash_.closeUserProgramming();
        status_ = kAwaitProgEraseCommand;
        return ack();
    }
    if (address % kProgramUnit != 0) return error(kProgram, kAddressError);
    switch (
        flash_.program(programArea_, address, frame.subspan(programming::kData, kProgramUnit))) {
        case FlashMemory::Outcome::Done:
            return ack(kAck, profile_.programTime);
        case FlashMemory::Outcome::AddressError:
            return error(kProgram, kAddressError);
        case FlashMemory::Outcome::NotErased:
            return error(kProgram, kNotErasedError);
        case FlashMemory::Outcome::Locked:
            return error(kProgram, kProgramError);
    }
    return error(kProgram, kProgramError);
}

BootReply BootProgram::erase(std::uint8_t code, const FlashBlock& block) {
    if (flash_.erase(block) != FlashMemory::Outcome::Done) return error(code, kEraseError);
    return ack(kAck, profile_.eraseTimePerKiB * (block.size / 1024));
}

BootReply BootProgram::eraseBlock(std::span<const std::uint8_t> frame) {
    const std::uint8_t number = frame[kBootDataPosition];
    if (number == kEndBlock) {
        status_ = kAwaitProgEraseCommand;
        return ack();
    }
    const FlashBlock* block = profile_.blockByNumber(number);
    if (block == nullptr) return error(kEraseBlock, kBlockNumberError);
    return erase(kEraseBlock, *block);
}

BootReply BootProgram::eraseBlockAt(std::span<const std::uint8_t> frame) {
    const std::uint32_t address = bigEndian32(frame.subspan(kBootDataPosition, kAddressLength));
    if (address == kEndAddress) {
        status_ = kAwaitProgEraseCommand;
        return ack();
    }
    const FlashBlock* block = profile_.blockAt(address);
    if (block == nullptr || block->start != address) return error(kEraseBlockAt, kAddressError);
    return erase(kEraseBlockAt, *block);
}

BootReply BootProgram::readMemory(std::span<const std::uint8_t> frame) {
    const std::uint8_t area = frame[memoryread::kArea];
    const std::uint32_t address = bigEndian32(frame.subspan(memoryread::kAddress, kAddressLength));
    const std::uint32_t length = bigEndian32(frame.subspan(memoryread::kLength, kAddressLength));
    if (length == 0) return error(kMemoryRead, kDataLengthError);
    // The start address must lie in the area selected (0x2A, as for an
    // unknown area byte); a length that runs past the area's end is a size
    // error (0x2B), as the RX boot programs answer it.
    const std::optional<FlashArea> found = flash_.areaOf(address, 1);
    const bool areaMatches =
        found && (area == kUserBootAreaSelector
                      ? *found == FlashArea::UserBoot
                      : area == kUserAreaSelector && *found != FlashArea::UserBoot);
    if (!areaMatches) return error(kMemoryRead, kAddressError);
    if (flash_.areaOf(address, length) != found) return error(kMemoryRead, kDataLengthError);

    // The answer carries exactly the length asked: SIZE + 6 bytes.
    std::vector<std::uint8_t> bytes{kMemoryReadAnswer};
    put32(bytes, length);
    const std::vector<std::uint8_t> data = flash_.read(address, length);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.push_back(bootSum(bytes));
    lastError_ = kNoError;
    BootReply reply{std::move(bytes), true, false, kCommandTime};
    reply.readStart = address;
    return reply;
}

BootReply BootProgram::sumCheck(std::uint8_t code, FlashArea area) {
    std::vector<std::uint8_t> d;
    put32(d, flash_.byteTotal(area));
    return dataAnswer(code, d);
}

BootReply BootProgram::blankCheck(std::uint8_t code, FlashArea area) {
    if (!flash_.isBlank(area)) return error(code, kNotErasedError);
    return ack();
}

BootReply BootProgram::lockBit(std::span<const std::uint8_t> frame) {
    const std::uint8_t code = frame[0];
    if (frame[lockbit::kArea] != kUserAreaSelector) return error(code, kAddressError);
    const auto a = frame.subspan(lockbit::kAddress, 3);
    const std::uint32_t address =
        kLockBitAddressBase | (std::uint32_t{a[0]} << 16) | (std::uint32_t{a[1]} << 8) | a[2];
    const FlashBlock* block = profile_.blockAt(address);
    if (block == nullptr) return error(code, kAddressError);
    if (code == kReadLockBit) return ack(flash_.locked(*block) ? kLocked : kUnlocked);
    flash_.lock(*block);
    return ack(kAck, profile_.programTime);
}

BootReply BootProgram::crc() {
    const std::vector<std::uint8_t> range =
        flash_.read(profile_.crcRange.first, profile_.crcRange.size());
    const std::uint16_t value = crc16X25(range);
    lastError_ = kNoError;
    return {{kCrc, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)},
            false,
            false,
            kCrcTime};
}

}  // namespace nvqsim
