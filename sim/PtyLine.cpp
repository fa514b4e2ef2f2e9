#include "sim/PtyLine.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace nvqsim {

namespace {

constexpr std::size_t kReadChunk = 4096;

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyLine::~PtyLine() { hangUp(); }

void PtyLine::open() {
    hangUp();
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throwErrno("openpty");
    slavePath_ = name;

    // Until the host sets its own mode the line must not echo or translate:
    // an echo would come back to the device as if the host had sent it.
    termios raw{};
    if (tcgetattr(slave_, &raw) != 0) throwErrno("tcgetattr");
    cfmakeraw(&raw);
    if (tcsetattr(slave_, TCSANOW, &raw) != 0) throwErrno("tcsetattr");

    const int flags = fcntl(master_, F_GETFL);
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) throwErrno("fcntl");
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

std::optional<std::vector<std::uint8_t>> PtyLine::readWaiting() {
    if (master_ < 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(kReadChunk);
    const ssize_t n = ::read(master_, bytes.data(), bytes.size());
    if (n > 0) {
        bytes.resize(static_cast<std::size_t>(n));
        return bytes;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return std::vector<std::uint8_t>{};
    return std::nullopt;
}

std::optional<LineSettings> PtyLine::hostSettings() const {
    if (slave_ < 0) return std::nullopt;
    return LineSettings::read(slave_);
}

std::size_t PtyLine::write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (master_ >= 0 && done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) break;
        pollfd pfd{master_, POLLOUT, 0};
        if (poll(&pfd, 1, static_cast<int>(kWriteStallTimeout.count())) <= 0) break;
    }
    return done;
}

void PtyLine::hangUp() {
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
    master_ = -1;
    slave_ = -1;
}

}  // namespace nvqsim
