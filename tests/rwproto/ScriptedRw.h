#pragma once

#include <QByteArray>
#include <QList>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "support/PtyPair.h"

// A stand-in R/W on the master side of a pty, for answers the simulator does
// not give (a 16-byte ROM version, a wrong echo, a NUL in a text field). It
// collects each frame the host sends (by its LEN), records it, and answers
// with the next scripted reply, optionally late. Runs on its own thread,
// since the host blocks in its wait.
class ScriptedRw {
  public:
    struct Reply {
        QByteArray bytes;  // empty: no answer
        int delayMs = 0;
    };

    explicit ScriptedRw(PtyPair& pty);
    ~ScriptedRw();
    ScriptedRw(const ScriptedRw&) = delete;
    ScriptedRw& operator=(const ScriptedRw&) = delete;

    // Queues the answer to the next frame that has none yet. A frame that
    // finds the queue empty gets no answer.
    void answer(const QByteArray& bytes, int delayMs = 0);

    // The frames received so far, in order.
    QList<QByteArray> requests() const;
    // Waits (without touching the host's event loop) until n frames are in.
    bool waitForRequests(int n, int timeoutMs) const;

    // An R/W answer: STX, 0x00, status, LEN, body (echo and data), ETX, SUM, CR.
    static QByteArray Answer(char status, const QByteArray& body);

  private:
    void run();

    PtyPair& pty_;
    mutable std::mutex mutex_;
    std::deque<Reply> replies_;
    QList<QByteArray> requests_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
