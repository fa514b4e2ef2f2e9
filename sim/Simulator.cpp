#include "sim/Simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <map>
#include <system_error>

#include "sim/OldFirmwareImage.h"

namespace nvqsim {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

Simulator::Simulator(SimulatorOptions options) : options_(std::move(options)) {
    options_.validate();
    device_ = std::make_unique<DeviceModel>(options_);
    epoch_ = Clock::now();
}

Clock::time_point Simulator::reachesHost(Clock::time_point ready) const {
    const auto tick = options_.adapterLatency;
    if (tick.count() <= 0 || ready < epoch_) return ready;
    // The adapter sends what it holds when its timer runs out: on the tick
    // after the bytes came in, never on the one they came in at.
    const auto ticks = (ready - epoch_) / tick;
    return epoch_ + (ticks + 1) * tick;
}

Simulator::~Simulator() { stop(); }

void Simulator::start() {
    if (running_) return;
    line_.open();
    if (pipe2(wakePipe_.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    stopRequested_ = false;
    hungUp_ = false;
    running_ = true;
    thread_ = std::thread([this] { serve(); });
}

void Simulator::stop() {
    stopRequested_ = true;
    if (wakePipe_[1] >= 0) {
        const char wake = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &wake, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int& fd : wakePipe_) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
    line_.hangUp();
    running_ = false;
}

std::string Simulator::portsEntry() const {
    return "COM" + std::to_string(options_.comNumber) + "=" + line_.slavePath();
}

void Simulator::serve() {
    // Answers waiting for their time, each with the power cycle it belongs
    // to; equal times keep their order.
    std::multimap<Clock::time_point, std::pair<std::uint64_t, Transmission>> pending;
    Clock::time_point lastOrdered = Clock::now();

    while (!stopRequested_ && !hungUp_) {
        // Until the next answer is due, to the microsecond: a wait rounded up
        // to whole milliseconds would make every paced answer up to 1 ms late.
        timespec timeout{};
        timespec* until = nullptr;
        if (!pending.empty()) {
            const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::max(Clock::duration::zero(), pending.begin()->first - Clock::now()));
            timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
            timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
            until = &timeout;
        }
        pollfd fds[2] = {{line_.masterFd(), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        const int ready = ppoll(fds, 2, until, nullptr);
        if (ready < 0 && errno != EINTR) break;
        if (stopRequested_) break;

        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const std::optional<std::vector<std::uint8_t>> bytes = line_.readWaiting();
            const std::optional<LineSettings> host = line_.hostSettings();
            if (!bytes || !host) break;
            const Clock::time_point now = Clock::now();
            std::vector<Transmission> answers;
            {
                std::lock_guard lock(mutex_);
                answers = device_->receive(*bytes, *host, now);
            }
            for (Transmission& t : answers) {
                Clock::time_point due = now + t.delay;
                if (t.ordered) {
                    due = std::max(due, lastOrdered);
                    lastOrdered = due;
                }
                // A hang-up is no data the adapter could hold.
                if (!t.hangUp) due = reachesHost(due);
                pending.emplace(due, std::make_pair(powerCycles_.load(), std::move(t)));
            }
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // The slave side is held open, so this is not the host closing;
            // keep the loop from spinning on it.
            poll(nullptr, 0, 10);
        }

        while (!pending.empty() && pending.begin()->first <= Clock::now() && !hungUp_) {
            // A device switched off and on has forgotten what it was about
            // to answer.
            if (pending.begin()->second.first == powerCycles_) send(pending.begin()->second.second);
            pending.erase(pending.begin());
        }
    }
}

void Simulator::send(const Transmission& t) {
    if (t.hangUp) {
        {
            std::lock_guard lock(mutex_);
            device_->recordTransmission(t, 0, std::nullopt);
        }
        // Flagged first: whoever sees the line fail must also see the flag.
        hungUp_ = true;
        line_.hangUp();
        return;
    }
    const std::optional<LineSettings> host = line_.hostSettings();
    std::size_t written = 0;
    if (host && host->canTalkTo(t.bitRate)) written = line_.write(t.bytes);
    std::lock_guard lock(mutex_);
    device_->recordTransmission(t, written, host);
}

void Simulator::addFault(const FaultRule& rule) {
    std::lock_guard lock(mutex_);
    device_->faults().add(rule);
}

void Simulator::addFault(std::string_view text) { addFault(FaultRule::parse(text)); }

void Simulator::clearFaults() {
    std::lock_guard lock(mutex_);
    device_->faults().clear();
}

void Simulator::setModelName(std::string_view name) {
    std::lock_guard lock(mutex_);
    device_->firmware().settings().modelName = nineCharacters(name);
}

void Simulator::setIdProtection(bool on) {
    std::lock_guard lock(mutex_);
    device_->bootProgram().settings().idProtection = on;
}

void Simulator::setIdCodes(std::string_view idCode1, std::string_view idCode2) {
    if (!isValidIdCode(idCode1) || !isValidIdCode(idCode2))
        throw std::invalid_argument("an ID code must be 16 printable ASCII characters");
    std::lock_guard lock(mutex_);
    device_->bootProgram().settings().idCode1 = idCode1;
    device_->bootProgram().settings().idCode2 = idCode2;
}

void Simulator::setRwSilent(bool on) {
    std::lock_guard lock(mutex_);
    device_->setRwSilent(on);
}

void Simulator::powerCycle() {
    std::lock_guard lock(mutex_);
    ++powerCycles_;
    device_->powerCycle(Clock::now());
}

DeviceMode Simulator::mode() const {
    std::lock_guard lock(mutex_);
    return device_->mode();
}

std::uint32_t Simulator::listeningRate() const {
    std::lock_guard lock(mutex_);
    return device_->listeningRate();
}

std::uint8_t Simulator::bootStatus() const {
    std::lock_guard lock(mutex_);
    return device_->bootProgram().status();
}

BootProgram::Phase Simulator::bootPhase() const {
    std::lock_guard lock(mutex_);
    return device_->bootProgram().phase();
}

bool Simulator::transmitterOn() const {
    std::lock_guard lock(mutex_);
    return device_->firmware().transmitterOn();
}

std::string Simulator::firmwareVersion() const {
    std::lock_guard lock(mutex_);
    return device_->firmware().settings().version;
}

std::vector<std::uint8_t> Simulator::readFlash(std::uint32_t address, std::uint64_t length) const {
    std::lock_guard lock(mutex_);
    return device_->flash().read(address, length);
}

RwEeprom::Image Simulator::eepromWorking() const {
    std::lock_guard lock(mutex_);
    return device_->eeprom().working();
}

RwEeprom::Image Simulator::eepromFactory() const {
    std::lock_guard lock(mutex_);
    return device_->eeprom().factory();
}

std::vector<TraceEntry> Simulator::trace() const {
    std::lock_guard lock(mutex_);
    return device_->trace().entries();
}

void Simulator::withDevice(const std::function<void(DeviceModel&)>& action) {
    std::lock_guard lock(mutex_);
    action(*device_);
}

}  // namespace nvqsim
