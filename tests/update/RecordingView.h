#pragma once

#include <QStringList>
#include <vector>

#include "update/UpdateView.h"

// The update run's view for tests: records what the run shows.
class RecordingView : public UpdateView {
  public:
    void SetMainWindowEnabled(bool enabled) override { mainEnabled = enabled; }
    void SetUpdateCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
    void SetTitle(const QString& text) override { titles << text; }
    void SetGauge(int percent) override {
        gauge.push_back(percent);
        maxGauge = std::max(maxGauge, percent);
    }
    void SetAddress(const QString& text) override { lastAddress = text; }
    void OpenResultDialog() override { ++dialogsOpened; }
    void SetResultStep(const QString& label1) override { steps << label1; }
    void SetResultNote(const QString& label2) override { note = label2; }
    void ShowVerdict(const QString& label1, bool ok) override {
        verdict = label1;
        verdictOk = ok;
    }
    void FinishResultDialog() override { ++dialogsFinished; }
    void ShowWriteError(const QString& text, const QString& caption) override {
        writeErrors << text + "|" + caption;
    }
    void PlaySound(Sound sound) override { sounds.push_back(sound); }
    void ProcessEvents() override {}
    void ShowRWError(const QString& text) override { rwErrors << text; }

    bool mainEnabled = true;
    bool commandsEnabled = true;
    QStringList titles;
    std::vector<int> gauge;
    int maxGauge = 0;
    QString lastAddress;
    int dialogsOpened = 0;
    int dialogsFinished = 0;
    QStringList steps;
    QString note;
    QString verdict;
    bool verdictOk = false;
    QStringList writeErrors;
    std::vector<Sound> sounds;
    QStringList rwErrors;
};
