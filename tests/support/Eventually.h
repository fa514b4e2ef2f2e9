#pragma once

#include <QElapsedTimer>
#include <QTest>
#include <functional>

// Waits, letting the event loop run, until the condition holds; false when
// timeoutMs pass first.
inline bool Eventually(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) return false;
        QTest::qWait(10);
    }
    return true;
}
