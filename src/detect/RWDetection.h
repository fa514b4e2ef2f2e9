#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "core/OptionData.h"
#include "detect/DetectionView.h"
#include "platform/ComMap.h"

class TFlashWrRXCont;

// Finding the R/W at start-up: the port dialog, the search over ports and
// bit rates with the ROM version command, and the model check that decides
// whether the update may run (RWReady, RWErrorText).
class RWDetection {
  public:
    // The one model this tool updates: eight characters and a blank.
    static constexpr char SupportedModel[10] = "NVQ-H7Z2 ";

    struct RateStep {
        int32_t rate;
        const char* label;
    };
    // The order in which the two searches try the bit rates.
    static constexpr std::array<RateStep, 5> kScanPortsRates{{{9600, " 9600bps"},
                                                              {19200, " 19.2kbps"},
                                                              {38400, " 38.4kbps"},
                                                              {57600, " 57.6kbps"},
                                                              {115200, " 115.2kbps"}}};
    static constexpr std::array<RateStep, 5> kScanOnePortRates{{{57600, " 57600bps"},
                                                                {38400, " 38.4kbps"},
                                                                {9600, " 9600bps"},
                                                                {19200, " 19.2kbps"},
                                                                {115200, " 115.2kbps"}}};

    static constexpr char kWaitCaption[] = "しばらくお待ちください";
    static constexpr char kWaitMessage[] = "------- Check NVQ-HX08 R/W ----------";

    // windowOption is the main window's OPTION_DATA: it receives the port
    // and bit rate at which the R/W was found.
    RWDetection(TFlashWrRXCont& cont, OPTION_DATA& windowOption, DetectionView& view);

    // The port dialog, then the search. 1 when a search found the R/W; 0
    // otherwise, also in re-write mode and after "キャンセル" (then
    // cancelled() is true and the main window is closing).
    int SelectPortAtStartup(int32_t bpsMode);
    bool cancelled() const { return cancelled_; }

    // Records the verdict; false when no R/W was found.
    bool FinishRWDetection(int found);

    int ScanPortsForRW(const QList<ComMapEntry>& ports);
    int ScanOnePortForRW(const ComMapEntry& port);
    bool CheckModelName(bool logResult);
    void ShowRWError();

    // What the last model check learned. An R/W that did not answer the
    // model inquiry fails the check like another model, but it is no model
    // at all: the front end says which.
    enum class ModelAnswer { NotAsked, Supported, OtherModel, NoAnswer };
    ModelAnswer modelAnswer() const { return modelAnswer_; }

  private:
    int Attempt(const ComMapEntry& port, int32_t rate, const QString& label);
    int Found(bool fromScanPorts);

    TFlashWrRXCont& cont_;
    OPTION_DATA& windowOption_;
    DetectionView& view_;
    bool cancelled_ = false;
    ModelAnswer modelAnswer_ = ModelAnswer::NotAsked;
};
