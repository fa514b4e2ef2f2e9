#pragma once

#include <QStringList>
#include <map>
#include <vector>

#include "update/UpdateView.h"

// The update run's view for tests: records what the run shows.
class RecordingView : public UpdateView {
  public:
    void SetMainWindowEnabled(bool enabled) override {
        mainEnabled = enabled;
        mainEnabledChanges.push_back(enabled);
    }
    void SetUpdateCommandsEnabled(bool enabled) override { commandsEnabled = enabled; }
    void SetTitle(const QString& text) override {
        titles << text;
        title = text;
    }
    void SetGauge(int percent) override {
        gauge.push_back(percent);
        maxGauge = std::max(maxGauge, percent);
        gaugeByTitle[title] = std::max(gaugeByTitle[title], percent);
    }
    void SetAddress(const QString& text) override {
        lastAddress = text;
        if (!text.isEmpty()) addresses << text;
    }
    void OpenResultDialog() override { ++dialogsOpened; }
    void SetResultStep(RunStage stage, const QString& label1) override {
        steps << label1;
        stepStages.push_back(stage);
        if (mainEnabled) ++stepsWhileEnabled;
    }
    void SetResultNote(const QString& label2) override {
        note = label2;
        notes << label2;
    }
    void ShowVerdict(const QString& label1, bool ok) override {
        verdict = label1;
        verdictOk = ok;
    }
    void FinishResultDialog() override { ++dialogsFinished; }
    void ShowWriteError(const QString& text, const QString& caption) override {
        writeErrors << text + "|" + caption;
    }
    void PlaySound(Sound sound) override { sounds.push_back(sound); }
    void SetStage(RunStage stage) override { stages.push_back(stage); }
    void ProcessEvents() override {}
    void ShowRWError(const QString& text) override { rwErrors << text; }

    bool mainEnabled = true;
    std::vector<bool> mainEnabledChanges;
    bool commandsEnabled = true;
    QStringList titles;
    QString title;
    std::vector<int> gauge;
    int maxGauge = 0;
    // The highest gauge value shown under each title (the erase and write passes).
    std::map<QString, int> gaugeByTitle;
    QString lastAddress;
    QStringList addresses;  // every address shown, in order
    int stepsWhileEnabled = 0;
    QStringList notes;
    int dialogsOpened = 0;
    int dialogsFinished = 0;
    QStringList steps;
    std::vector<RunStage> stepStages;  // the stage beside each step text
    std::vector<RunStage> stages;      // every stage the run entered, in order
    QString note;
    QString verdict;
    bool verdictOk = false;
    QStringList writeErrors;
    std::vector<Sound> sounds;
    QStringList rwErrors;
};
