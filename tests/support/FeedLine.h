#pragma once

#include <functional>

#include "serial/LineBackend.h"

// A line without a device for fuzzers: every wait step and every sleep
// calls the feed with the time it stands for, and the feed hands bytes to
// the link (SerialLink::ReceiveBytes) as receive events would. Nothing is
// ever open: what is sent goes nowhere.
class FeedLine : public LineBackend {
  public:
    using Feed = std::function<void(uint32_t ms)>;

    explicit FeedLine(Feed feed) : feed_(std::move(feed)) {}

    void SetReceiver(LineReceiver*) override {}
    void Configure(const LineSettings& settings) override { rate_ = settings.bitRate; }
    bool Open(QString* why) override {
        if (why) *why = QStringLiteral("no device behind a fed line");
        return false;
    }
    void Close() override {}
    bool IsOpen() const override { return false; }
    bool Lost() const override { return false; }
    int32_t BitRate() const override { return rate_; }
    qint64 Write(const uint8_t*, qint64) override { return 0; }
    qint64 Read(uint8_t*, qint64) override { return 0; }
    void TakePending() override {}
    void WaitForEvents(uint32_t ms) override { feed_(ms); }
    void Sleep(uint32_t ms) override { feed_(ms); }

  private:
    Feed feed_;
    int32_t rate_ = 9600;
};
