/*
 * Plays the device end of a pty from a worker thread, which cuts incoming bytes into frames,
 * records each one and sends back the next queued reply. The test thread queues replies and reads
 * the recorded requests, so one mutex guards both lists. A reply has to be queued before its
 * request arrives, because a frame that finds the queue empty gets no answer.
 */
#include "rwproto/ScriptedRw.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

namespace {
constexpr int kLenPos = 3;
constexpr int kFrameOverhead = 7;
}  // namespace

ScriptedRw::ScriptedRw(PtyPair& pty) : pty_(pty), thread_([this] { run(); }) {}

ScriptedRw::~ScriptedRw() {
    stop_ = true;
    thread_.join();
}

void ScriptedRw::answer(const QByteArray& bytes, int delayMs) {
    std::lock_guard lock(mutex_);
    replies_.push_back({bytes, delayMs});
}

QList<QByteArray> ScriptedRw::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool ScriptedRw::waitForRequests(int n, int timeoutMs) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        if (requests().size() >= n) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Counts a request that arrived during the last sleep.
    return requests().size() >= n;
}

// The sum runs from the 0x02 through the 0x03. With status 0 and no body the frame is 02 00 00 00
// 03 05 0D, the seven overhead bytes. The length is one byte, so a body can hold at most 255.
QByteArray ScriptedRw::Answer(char status, const QByteArray& body) {
    QByteArray bytes;
    bytes.append('\x02').append('\0').append(status).append(static_cast<char>(body.size()));
    bytes.append(body).append('\x03');
    unsigned sum = 0;
    for (char c : bytes) sum += static_cast<unsigned char>(c);
    bytes.append(static_cast<char>(sum & 0xFF)).append('\x0D');
    return bytes;
}

void ScriptedRw::run() {
    QByteArray pending;
    while (!stop_) {
        pollfd pfd{pty_.masterFd(), POLLIN, 0};
        if (pfd.fd < 0) return;
        // The 5 ms timeout lets the loop notice stop_ on a silent line.
        if (poll(&pfd, 1, 5) > 0 && (pfd.revents & POLLIN)) {
            char buf[512];
            const ssize_t n = ::read(pfd.fd, buf, sizeof buf);
            if (n <= 0) return;  // hung up
            pending.append(buf, n);
        }
        // One read may hold part of a frame or several. A length byte of 2 makes a frame of 9
        // bytes; a shorter remainder stays in pending.
        while (pending.size() > kLenPos) {
            const int size = static_cast<unsigned char>(pending[kLenPos]) + kFrameOverhead;
            if (pending.size() < size) break;
            Reply reply;
            {
                std::lock_guard lock(mutex_);
                requests_.append(pending.left(size));
                if (!replies_.empty()) {
                    reply = replies_.front();
                    replies_.pop_front();
                }
            }
            pending.remove(0, size);
            // Sleeps with the mutex released, so the test can still queue replies and read
            // requests.
            if (reply.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            if (!reply.bytes.isEmpty() && !stop_ &&
                ::write(pfd.fd, reply.bytes.constData(), static_cast<size_t>(reply.bytes.size())) <
                    0) {
                return;
            }
        }
    }
}
