#include "cli/WorkerProgress.h"

#include <algorithm>

void WorkerProgress::SetStage(RunStage stage) {
    if (sent_ && stage == record_.stage) return;
    record_.stage = stage;
    record_.percent = 0;
    Send();
}

void WorkerProgress::SetPercent(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (sent_ && percent == record_.percent) return;
    record_.percent = percent;
    Send();
}

void WorkerProgress::Send() {
    sent_ = true;
    if (fd_ >= 0) WriteLine(record_.Line());
}
