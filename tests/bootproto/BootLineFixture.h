#pragma once

// The boot-mode routines over a real kernel tty: the code under test opens
// the slave side of a pseudo-terminal as COM7, the test plays the device on
// the master side.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <QByteArray>
#include <QTimer>
#include <memory>
#include <vector>

#include "bootproto/BootProtocol.h"
#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "serial/SerialLink.h"
#include "support/MemoLines.h"
#include "support/PtyLine.h"
#include "support/PtyPair.h"

// "50 FF B4" → the three bytes.
inline QByteArray Hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

class BootLineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pty = std::make_unique<PtyPair>();
        ASSERT_EQ(link.OpenPort(PtyLine(pty->slavePath(), 19200, kComNumber)), 1);
        QObject::connect(&responder_, &QTimer::timeout, [this] { Respond(); });
    }

    void UseCpu(int32_t cpuType) {
        option.fCPUType = cpuType;
        cpu = CpuInfoFor(cpuType, option.fROMSize);
    }

    void ShowEverything() { log.flags() = {1, 1, 1}; }

    // The device's script: once the host has sent afterBytes bytes in all,
    // the answer goes out. The script runs while the host waits.
    struct Step {
        int afterBytes;
        QByteArray answer;
    };
    void Script(std::vector<Step> steps) {
        steps_ = std::move(steps);
        responder_.start(2);
    }
    // Answers once the request is in (afterBytes = the request's length).
    void AnswerAfter(int afterBytes, const QByteArray& answer) { Script({{afterBytes, answer}}); }
    // Everything the host sent so far.
    QByteArray Sent() {
        Collect();
        return sent_;
    }

    MemoLines memo;
    Log log{&memo};
    SerialLink link{log};
    OPTION_DATA option;
    CpuInfo cpu = CpuInfoFor(option.fCPUType, option.fROMSize);
    AccessCodes codes = AccessCodes::Demo();
    uint16_t imageCrc = 0;
    BootProtocol boot{link, log, option, cpu, codes, [this] { return imageCrc; }};
    std::unique_ptr<PtyPair> pty;

  private:
    void Collect() {
        for (;;) {
            pollfd pfd{pty->masterFd(), POLLIN, 0};
            if (poll(&pfd, 1, 0) <= 0 || !(pfd.revents & POLLIN)) return;
            char buf[512];
            const ssize_t n = ::read(pty->masterFd(), buf, sizeof buf);
            if (n <= 0) return;
            sent_.append(buf, n);
        }
    }
    void Respond() {
        Collect();
        while (!steps_.empty() && sent_.size() >= steps_.front().afterBytes) {
            pty->write(steps_.front().answer);
            steps_.erase(steps_.begin());
        }
    }

    QByteArray sent_;
    std::vector<Step> steps_;
    QTimer responder_;
};
