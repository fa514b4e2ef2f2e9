#include "sim/TraceReplayer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace nvqsim {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

TraceReplayer::TraceReplayer(const WireTrace& trace, bool fast, int comNumber)
    : replay_(trace, fast, Clock::now()), comNumber_(comNumber) {}

TraceReplayer::~TraceReplayer() { stop(); }

void TraceReplayer::start() {
    line_.open();
    if (pipe2(wakePipe_.data(), O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::system_error(errno, std::generic_category(), "pipe2");
    stopRequested_ = false;
    thread_ = std::thread([this] { serve(); });
}

void TraceReplayer::stop() {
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
}

std::string TraceReplayer::portsEntry() const {
    return "COM" + std::to_string(comNumber_) + "=" + line_.slavePath();
}

TraceReplayer::State TraceReplayer::state() const {
    std::lock_guard lock(mutex_);
    if (lineLost_) return State::LineLost;
    if (replay_.diverged()) return State::Diverged;
    return replay_.complete() ? State::Complete : State::Playing;
}

std::string TraceReplayer::report() const {
    std::lock_guard lock(mutex_);
    if (replay_.divergence()) return replay_.divergence()->describe();
    return replay_.remainder();
}

std::string TraceReplayer::describeTrace() const {
    std::lock_guard lock(mutex_);
    const std::size_t answers = replay_.answerCount();
    return std::to_string(replay_.hostByteCount()) + " host bytes in " +
           std::to_string(replay_.writeCount()) + " tx, " + std::to_string(answers) +
           (answers == 1 ? " answer" : " answers");
}

bool TraceReplayer::traceHasParity() const {
    std::lock_guard lock(mutex_);
    return replay_.traceHasParity();
}

int TraceReplayer::eventsAfterLoss() const {
    std::lock_guard lock(mutex_);
    return replay_.eventsAfterLoss();
}

void TraceReplayer::serve() {
    while (!stopRequested_) {
        int timeoutMs = -1;
        {
            std::lock_guard lock(mutex_);
            if (replay_.diverged()) return;  // answers nothing more
            if (const auto due = replay_.nextDue()) {
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*due - Clock::now());
                timeoutMs = static_cast<int>(std::max<long long>(0, wait.count()));
            }
        }
        pollfd fds[2] = {{line_.masterFd(), POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        const int ready = poll(fds, 2, timeoutMs);
        if (ready < 0 && errno != EINTR) return;
        if (stopRequested_) return;

        if (ready > 0 && (fds[0].revents & POLLIN)) {
            const std::optional<std::vector<std::uint8_t>> bytes = line_.readWaiting();
            const std::optional<LineSettings> host = line_.hostSettings();
            if (!bytes || !host) return;
            std::lock_guard lock(mutex_);
            if (!replay_.hostBytes(*bytes, *host, Clock::now())) return;
        } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
            // The slave side is held open, so this is not the host closing;
            // keep the loop from spinning on it.
            poll(nullptr, 0, 10);
        }

        std::vector<TraceReplay::Output> due;
        {
            std::lock_guard lock(mutex_);
            due = replay_.takeDue(Clock::now());
        }
        for (const TraceReplay::Output& out : due) {
            if (out.hangUp) {
                // Flagged first: whoever sees the line fail must also see the flag.
                lineLost_ = true;
                line_.hangUp();
                return;
            }
            line_.write(out.bytes);
        }
    }
}

}  // namespace nvqsim
