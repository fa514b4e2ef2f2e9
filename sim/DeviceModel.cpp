#include "sim/DeviceModel.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "sim/BootCommands.h"
#include "sim/ByteSums.h"
#include "sim/HexText.h"
#include "sim/OldFirmwareImage.h"

namespace nvqsim {

namespace {

// A raw image of 0xFFFC0000..0xFFFFFFFF, or of the whole user area.
std::vector<std::uint8_t> loadImageFile(const std::string& path, std::uint64_t userAreaSize) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the image file " + path);
    const std::uint64_t limit = std::max<std::uint64_t>(kImageSize, userAreaSize);
    std::vector<std::uint8_t> image;
    image.reserve(kImageSize);
    char buffer[65536];
    while (in && image.size() <= limit) {
        in.read(buffer, sizeof buffer);
        image.insert(image.end(), buffer, buffer + in.gcount());
    }
    if (image.size() != kImageSize && image.size() != userAreaSize)
        throw std::runtime_error("the image file " + path + " must hold exactly 262144 bytes (" +
                                 "0xFFFC0000 up) or " + std::to_string(userAreaSize) +
                                 " (the user area)");
    return image;
}

}  // namespace

std::chrono::microseconds wireTime(std::size_t bytes, std::uint32_t bitRate) {
    if (bitRate == 0) return std::chrono::microseconds{0};
    return std::chrono::microseconds{static_cast<long long>(bytes) * kBitsPerCharacter * 1000000LL /
                                     bitRate};
}

DeviceModel::DeviceModel(const SimulatorOptions& options)
    : profile_(DeviceProfile::of(options.flavour, options.romSize)),
      flash_(profile_),
      firmware_(RwFirmware::Settings{nineCharacters(options.modelName),
                                     nineCharacters(options.defaultVersion), options.power,
                                     options.refPower, options.codes.progModeCode},
                eeprom_),
      boot_(profile_, flash_,
            BootProgram::Settings{options.matchCount, options.idProtection, options.codes.idCode1,
                                  options.codes.idCode2, options.codes.idTestCode}),
      rwBitRate_(options.rwBitRate),
      defaultVersion_(nineCharacters(options.defaultVersion)),
      pacing_(options.pacing),
      rwSilent_(options.rwSilent) {
    switch (options.initialFlash) {
        case InitialFlash::OldFirmware:
            loadUserArea(kImageRange.first, makeOldFirmwareImage(options.defaultVersion));
            break;
        case InitialFlash::ImageFile: {
            const std::vector<std::uint8_t> image =
                loadImageFile(options.imagePath, profile_.romArea.size());
            loadUserArea(image.size() == kImageSize ? kImageRange.first : profile_.romArea.first,
                         image);
            break;
        }
        case InitialFlash::Blank:
            break;
    }
    for (const FaultRule& rule : options.faults) faults_.add(rule);
    trace_.writeTo(options.tracePath);
    powerCycle(Clock::now());
}

void DeviceModel::loadUserArea(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // A user area smaller than the image holds its upper part.
    const std::uint32_t first = std::max(address, profile_.userArea.first);
    const std::uint64_t skip = first - address;
    if (skip >= bytes.size()) return;
    flash_.load(first, bytes.subspan(static_cast<std::size_t>(skip)));
}

std::uint32_t DeviceModel::listeningRate() const {
    return mode_ == DeviceMode::RwFirmware ? rwBitRate_ : boot_.listeningRate();
}

std::string DeviceModel::versionFromFlash() const {
    const std::vector<std::uint8_t> user =
        flash_.read(profile_.userArea.first, profile_.userArea.size());
    std::string version = findFirmwareVersion(user);
    return version.empty() ? defaultVersion_ : version;
}

void DeviceModel::powerCycle(Clock::time_point now) {
    // A firmware whose erasure or writing was cut off does not start: the
    // boot program answers from power-on, as with a silent R/W.
    if (rwSilent_ || !flash_.userFirmwareComplete()) {
        startBootProgram(now);
    } else {
        startFirmware(now);
    }
    deafUntil_ = Clock::time_point{};
}

void DeviceModel::startFirmware(Clock::time_point now) {
    mode_ = DeviceMode::RwFirmware;
    firmware_.settings().version = versionFromFlash();
    firmware_.reset();
    rwReader_.clear();
    bootReader_.clear();
    rwReader_.takeDiscarded();
    bootReader_.takeDiscarded();
    if (pacing_) deafUntil_ = now + kFirmwareStartTime;
    trace_.note(Protocol::Rw, rwBitRate_, "R/W firmware started");
}

void DeviceModel::startBootProgram(Clock::time_point now) {
    mode_ = DeviceMode::BootProgram;
    boot_.reset();
    rwReader_.clear();
    bootReader_.clear();
    rwReader_.takeDiscarded();
    bootReader_.takeDiscarded();
    if (pacing_) deafUntil_ = now + kBootProgramStartTime;
    trace_.note(Protocol::Boot, boot_.listeningRate(),
                std::string("boot program started (") + flavourName(profile_.flavour) + ")");
}

void DeviceModel::noteDiscarded(std::size_t count, const char* why) {
    if (count == 0) return;
    trace_.note(mode_ == DeviceMode::RwFirmware ? Protocol::Rw : Protocol::Boot, listeningRate(),
                "discarded " + std::to_string(count) + " byte(s): " + why);
}

std::vector<Transmission> DeviceModel::receive(std::span<const std::uint8_t> bytes,
                                               const LineSettings& host, Clock::time_point now) {
    std::vector<Transmission> out;
    if (bytes.empty()) return out;
    const Protocol program = mode_ == DeviceMode::RwFirmware ? Protocol::Rw : Protocol::Boot;
    if (now < deafUntil_) {
        noteDiscarded(bytes.size(), "the device is restarting");
        return out;
    }
    // Characters sent at another rate or format reach the UART as framing
    // noise; the contents are not traced (they may hold an access code).
    if (!host.canTalkTo(listeningRate())) {
        trace_.note(program, listeningRate(),
                    "dropped " + std::to_string(bytes.size()) + " byte(s) sent at " +
                        host.describe() + ": the device listens at " +
                        std::to_string(listeningRate()) + " 8N");
        return out;
    }

    if (mode_ == DeviceMode::RwFirmware) {
        rwReader_.append(bytes, now);
        while (mode_ == DeviceMode::RwFirmware) {
            std::optional<std::vector<std::uint8_t>> frame = rwReader_.next();
            noteDiscarded(rwReader_.takeDiscarded(), "no frame");
            if (!frame) break;
            handleRwFrame(*frame, out, now);
        }
        return out;
    }

    bootReader_.append(bytes, now);
    while (mode_ == DeviceMode::BootProgram) {
        const std::uint32_t rateBefore = boot_.listeningRate();
        std::optional<std::vector<std::uint8_t>> frame = bootReader_.next(boot_.readsSingleBytes());
        noteDiscarded(bootReader_.takeDiscarded(), "incomplete frame given up");
        if (!frame) break;
        handleBootFrame(*frame, out, now);
        if (mode_ == DeviceMode::BootProgram && boot_.listeningRate() != rateBefore) {
            // Whatever followed in the same burst was sent at the old rate.
            bootReader_.clear();
            noteDiscarded(bootReader_.takeDiscarded(), "sent at the old bit rate");
        }
    }
    return out;
}

std::chrono::microseconds DeviceModel::pacedDelay(std::size_t requestBytes, std::uint32_t rate,
                                                  std::chrono::microseconds processing,
                                                  std::size_t answerBytes) const {
    if (!pacing_) return std::chrono::microseconds{0};
    return wireTime(requestBytes, rate) + processing + wireTime(answerBytes, rate);
}

void DeviceModel::mangle(const std::optional<FaultRule>& fault, Transmission& t, bool hasSum) {
    if (!fault) return;
    switch (fault->kind) {
        case FaultKind::WrongSum:
            if (!hasSum) break;
            // The R/W answer's SUM sits before CR; a boot data answer ends in it.
            if (t.program == Protocol::Rw && t.bytes.size() >= 2) {
                ++t.bytes[t.bytes.size() - 2];
            } else if (!t.bytes.empty()) {
                ++t.bytes.back();
            }
            break;
        case FaultKind::Short:
            t.bytes.resize(t.bytes.size() - std::min<std::size_t>(t.bytes.size(), fault->value));
            break;
        case FaultKind::Extra:
            t.bytes.insert(t.bytes.end(), fault->bytes.begin(), fault->bytes.end());
            break;
        case FaultKind::Late:
            t.delay += std::chrono::milliseconds{fault->value};
            t.ordered = false;
            break;
        case FaultKind::Stray:
            t.bytes.resize(std::min<std::size_t>(t.bytes.size(), 1));
            t.delay += std::chrono::milliseconds{fault->value};
            t.ordered = false;
            break;
        case FaultKind::WrongCrc:
            if (t.bytes.size() == 3) t.bytes[2] ^= 0x01;
            break;
        case FaultKind::WrongHead:
            if (!t.bytes.empty()) t.bytes[0] = static_cast<std::uint8_t>(fault->value);
            break;
        default:
            break;
    }
}

void DeviceModel::corruptReadByte(const FaultRule& fault, Transmission& t,
                                  std::optional<std::uint32_t> readStart) {
    // Only a memory-read answer carries flash data; an error answer stays.
    if (!readStart || t.bytes.size() < boot::kMemoryReadDataOffset + 1) return;
    const std::uint64_t length = t.bytes.size() - boot::kMemoryReadDataOffset - 1;
    const std::uint32_t address = fault.address.value_or(*readStart);
    if (address < *readStart || address - *readStart >= length) return;
    std::uint8_t& byte = t.bytes[boot::kMemoryReadDataOffset + (address - *readStart)];
    // Every bit inverted, so the byte differs whatever the flash holds; the
    // SUM is made to fit, so that only a comparison with the flash sees it.
    byte = static_cast<std::uint8_t>(~byte);
    t.bytes.back() = bootSum(std::span<const std::uint8_t>(t.bytes).first(t.bytes.size() - 1));
    trace_.note(Protocol::Boot, t.bitRate,
                "corrupted the byte read at 0x" + hex8(address) + " (now " + hex2(byte) + ")");
}

void DeviceModel::handleRwFrame(const std::vector<std::uint8_t>& frame,
                                std::vector<Transmission>& out, Clock::time_point now) {
    trace_.frame(TraceDirection::FromHost, Protocol::Rw, rwBitRate_, frame);
    switch (RwFirmware::check(frame)) {
        case RwFirmware::Check::WrongSum:
            trace_.note(Protocol::Rw, rwBitRate_, "ignored: wrong SUM");
            return;
        case RwFirmware::Check::OtherAddress:
            trace_.note(Protocol::Rw, rwBitRate_, "ignored: address " + hex2(frame[1]));
            return;
        case RwFirmware::Check::Good:
            break;
    }
    const char letter = static_cast<char>(frame[2]);
    const std::uint8_t code = frame[3] != 0 ? frame[4] : 0;
    const std::optional<FaultRule> fault = faults_.meet(Protocol::Rw, letter, code);
    if (fault) trace_.note(Protocol::Rw, rwBitRate_, "fault " + fault->describe());
    if (fault && fault->kind == FaultKind::Silence) return;
    if (fault && fault->kind == FaultKind::HangUp) {
        out.push_back({{}, rwBitRate_, Protocol::Rw, {}, true, true});
        return;
    }

    const bool refused = fault && fault->kind == FaultKind::Error;
    RwReply reply = firmware_.handle(frame, !refused);
    if (refused) RwFirmware::replaceStatus(reply.bytes, static_cast<std::uint8_t>(fault->value));
    if (reply.bytes.empty()) return;

    Transmission t{std::move(reply.bytes), rwBitRate_, Protocol::Rw, {}, true, false};
    t.processing = reply.processing;
    t.delay = pacedDelay(frame.size(), rwBitRate_, reply.processing, t.bytes.size());
    mangle(fault, t, true);
    if (!t.bytes.empty()) out.push_back(std::move(t));
    if (reply.enterBootProgram) startBootProgram(now);
}

void DeviceModel::handleBootFrame(const std::vector<std::uint8_t>& frame,
                                  std::vector<Transmission>& out, Clock::time_point now) {
    const std::uint32_t rate = boot_.listeningRate();
    trace_.frame(TraceDirection::FromHost, Protocol::Boot, rate, frame);
    const std::optional<std::uint8_t> key = boot_.commandKey(frame);
    const std::optional<FaultRule> fault =
        key ? faults_.meet(Protocol::Boot, 0, *key) : std::nullopt;
    if (fault) trace_.note(Protocol::Boot, rate, "fault " + fault->describe());
    if (fault && fault->kind == FaultKind::Silence) return;
    if (fault && fault->kind == FaultKind::HangUp) {
        out.push_back({{}, rate, Protocol::Boot, {}, true, true});
        return;
    }

    BootReply reply = fault && fault->kind == FaultKind::Error
                          ? boot_.refuse(frame, static_cast<std::uint8_t>(fault->value))
                          : boot_.handle(frame);
    if (reply.bytes.empty()) return;

    Transmission t{std::move(reply.bytes), rate, Protocol::Boot, {}, true, false};
    t.processing = reply.processing;
    t.delay = pacedDelay(frame.size(), rate, reply.processing, t.bytes.size());
    if (fault && fault->kind == FaultKind::CorruptByte) corruptReadByte(*fault, t, reply.readStart);
    mangle(fault, t, reply.dataAnswer);
    if (!t.bytes.empty()) out.push_back(std::move(t));
    if (reply.exitToFirmware) startFirmware(now);
}

void DeviceModel::recordTransmission(const Transmission& t, std::size_t written,
                                     const std::optional<LineSettings>& host) {
    if (t.hangUp) {
        trace_.note(t.program, t.bitRate, "line hung up");
        return;
    }
    if (!host || !host->canTalkTo(t.bitRate)) {
        trace_.note(t.program, t.bitRate,
                    "answer of " + std::to_string(t.bytes.size()) +
                        " byte(s) lost: the host listens at " +
                        (host ? host->describe() : std::string("nothing")));
        return;
    }
    trace_.frame(TraceDirection::ToHost, t.program, t.bitRate, t.bytes, t.processing);
    if (written < t.bytes.size())
        trace_.note(t.program, t.bitRate,
                    "the host took only " + std::to_string(written) + " byte(s) of the answer");
}

}  // namespace nvqsim
