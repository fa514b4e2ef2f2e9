#pragma once

// What the benchmarks run an update with: a log that keeps nothing and a
// view that shows nothing but remembers the verdict.
#include <QString>

#include "core/Log.h"
#include "update/UpdateView.h"

namespace nvqbench {

class NoMemo : public LogMemo {
  public:
    int lineCount() const override { return 0; }
    void clear() override {}
    void appendLine(const QString&) override {}
};

class SilentView : public UpdateView {
  public:
    void SetMainWindowEnabled(bool) override {}
    void SetUpdateCommandsEnabled(bool) override {}
    void SetTitle(const QString&) override {}
    void SetGauge(int) override {}
    void SetAddress(const QString&) override {}
    void OpenResultDialog() override {}
    void SetResultStep(RunStage, const QString&) override {}
    void SetResultNote(const QString&) override {}
    void ShowVerdict(const QString&, bool ok) override { this->ok = ok; }
    void FinishResultDialog() override {}
    void ShowWriteError(const QString&, const QString&) override {}
    void PlaySound(Sound) override {}
    void SetStage(RunStage) override {}
    void ProcessEvents() override {}
    void ShowRWError(const QString&) override {}
    bool ok = false;
};

}  // namespace nvqbench
