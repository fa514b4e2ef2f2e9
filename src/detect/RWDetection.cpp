#include "detect/RWDetection.h"

#include <cstring>
#include <exception>

#include "controller/TFlashWrRXCont.h"
#include "core/Diagnostics.h"

namespace {

const QString kPortDialogCaption = QStringLiteral("シリアルポートのオープン");
const QStringList kWriteSpeeds = {"9600bps", "19.2kbps", "38.4kbps", "57.6kbps", "115.2kbps"};
const QString kReWriteLine =
    QStringLiteral("再書き込みモードで、ファームのアップデートを実行します。");
const QString kUnsupportedModel =
    QStringLiteral("対応外のR/Wモジュールです。お使いのRW対応のツールをお使いください。");
const QString kNotFound = QStringLiteral("R/Wモジュールが見つかりませんでした。");
const QString kCheckConnection = QStringLiteral("R/Wの接続を確認してください。");

// The hidden port speed group: its items and the rates they stand for.
constexpr int32_t kPortSpeeds[] = {9600, 19200, 38400, 57600, 115200};
constexpr int kDefaultPortSpeedIndex = 1;  // 19200

int PortSpeedIndexOf(int32_t rate) {
    if (rate == 19200) return kDefaultPortSpeedIndex;
    for (int i = 0; i < 5; ++i) {
        if (kPortSpeeds[i] == rate) return i;
    }
    return kDefaultPortSpeedIndex;
}

int32_t RateOfPortSpeedIndex(int index) {
    return index >= 0 && index < 4 ? kPortSpeeds[index] : 115200;
}

// Clears the status bar and closes the waiting dialog however the search ends.
class WaitingDialog {
  public:
    explicit WaitingDialog(DetectionView& view) : view_(view) {
        view_.OpenWaitingDialog(QString::fromUtf8(RWDetection::kWaitCaption),
                                QString::fromUtf8(RWDetection::kWaitMessage));
    }
    ~WaitingDialog() { view_.CloseWaitingDialog(); }

  private:
    DetectionView& view_;
};

}  // namespace

RWDetection::RWDetection(TFlashWrRXCont& cont, OPTION_DATA& windowOption, DetectionView& view)
    : cont_(cont), windowOption_(windowOption), view_(view) {}

int RWDetection::SelectPortAtStartup(int32_t bpsMode) {
    PortDialogSetup setup;
    setup.caption = kPortDialogCaption;
    setup.writeSpeeds = kWriteSpeeds;
    setup.writeSpeedIndex = bpsMode;
    setup.ports = ComMap::FromSystem().entries();
    if (!setup.ports.isEmpty()) {
        // A plain substring test: COM1 also matches COM10.
        const QString wanted = QStringLiteral("COM") + QString::number(cont_.Option.Port);
        setup.selectedPort = 0;
        for (int i = 0; i < setup.ports.size(); ++i) {
            if (setup.ports[i].name().contains(wanted)) {
                setup.selectedPort = i;
                break;
            }
        }
    }
    setup.portSpeedIndex = PortSpeedIndexOf(cont_.Option.BaudRate);

    const PortDialogChoice choice = view_.RunPortDialog(setup);
    if (!choice.opened) {
        cancelled_ = true;
        view_.CloseMainWindow();
        return 0;
    }

    if (cont_.ReWriteMode == 1) {
        cont_.AddLog(kReWriteLine, 1);
        const int selected = choice.selectedPort >= 0 ? choice.selectedPort : 0;
        // No R/W frame is sent: after a failed update its firmware may not
        // answer. Without a port there is nothing to open.
        if (selected < choice.ports.size()) {
            const ComMapEntry& port = choice.ports[selected];
            cont_.Option.Port = port.number;
            cont_.Option.BaudRate = RateOfPortSpeedIndex(choice.portSpeedIndex);
            cont_.OpenLine(port, cont_.Option.BaudRate);
        }
        return 0;
    }

    // Every attempt opens the port with the framing of the settings
    // (ParityBits, FlowCont) and the attempt's rate.
    if (choice.autoCheck) return ScanPortsForRW(choice.ports);
    // "Open" with an empty list finds nothing.
    if (choice.selectedPort < 0 || choice.selectedPort >= choice.ports.size()) return 0;
    return ScanOnePortForRW(choice.ports[choice.selectedPort]);
}

int RWDetection::Attempt(const ComMapEntry& port, int32_t rate, const QString& label) {
    cont_.Option.BaudRate = rate;
    view_.SetWaitingMessage(label);
    if (!cont_.OpenLine(port, rate)) return 0;
    const int answered = cont_.rw.ProbeRomVersion();
    qCDebug(lcDetect).noquote() << port.label() << rate
                                << "bit/s:" << (answered ? "the R/W answered" : "no answer");
    return answered;
}

int RWDetection::ScanPortsForRW(const QList<ComMapEntry>& ports) {
    WaitingDialog waiting(view_);
    try {
        for (const ComMapEntry& port : ports) {
            view_.ProcessEvents();
            const QString base = QStringLiteral("Check PORT:") + QString::number(port.number);
            cont_.AddLog(base, 0);
            for (const RateStep& step : kScanPortsRates) {
                if (Attempt(port, step.rate, base + QLatin1String(step.label))) return Found(true);
            }
        }
    } catch (const std::exception&) {
        // A stop request or a line that failed ends the search.
    }
    return 0;
}

int RWDetection::ScanOnePortForRW(const ComMapEntry& port) {
    WaitingDialog waiting(view_);
    view_.ProcessEvents();
    try {
        const QString base = QStringLiteral("Check PORT:") + QString::number(port.number);
        cont_.AddLog(base, 0);
        for (const RateStep& step : kScanOnePortRates) {
            view_.ProcessEvents();
            if (Attempt(port, step.rate, base + QLatin1String(step.label))) return Found(false);
        }
    } catch (const std::exception&) {
    }
    return 0;
}

int RWDetection::Found(bool fromScanPorts) {
    cont_.Option.Port = cont_.link.settings().port.number;
    cont_.Option.BaudRate = cont_.link.BitRate();
    windowOption_ = cont_.Option;
    cont_.AddLog(fromScanPorts ? QStringLiteral("Find R/W") : QStringLiteral("Find R/W "), 1);
    cont_.AddLog(QStringLiteral("PORT   : ") + QString::number(cont_.Option.Port), 1);
    cont_.AddLog(QStringLiteral("Speed  : ") + QString::number(cont_.Option.BaudRate), 1);
    return 1;
}

bool RWDetection::CheckModelName(bool logResult) {
    // An R/W that does not answer, also one whose line has gone, counts as
    // an unsupported model.
    modelAnswer_ = ModelAnswer::NoAnswer;
    try {
        if (!cont_.rw.GetModelName(logResult)) return false;
    } catch (const std::exception&) {
        return false;
    }
    const size_t length = strnlen(cont_.rw.ModelName.data(), cont_.rw.ModelName.size());
    const bool supported = std::memcmp(cont_.rw.ModelName.data(), SupportedModel,
                                       std::min(length, sizeof SupportedModel - 1)) == 0;
    modelAnswer_ = supported ? ModelAnswer::Supported : ModelAnswer::OtherModel;
    return supported;
}

void RWDetection::ShowRWError() { view_.ShowRWError(cont_.RWErrorText); }

bool RWDetection::FinishRWDetection(int found) {
    bool result = true;
    if (cont_.ReWriteMode == 1) {
        cont_.RWReady = 1;
        cont_.RWErrorText.clear();
    } else if (found == 1) {
        if (CheckModelName(true)) {
            cont_.RWReady = 1;
        } else {
            cont_.RWErrorText = kUnsupportedModel;
            cont_.RWReady = 0;
            ShowRWError();
        }
    } else {
        cont_.RWReady = 0;
        view_.SetUpdateCommandsEnabled(false);
        cont_.RWErrorText = kNotFound;
        cont_.AddLog(cont_.RWErrorText, 1);
        cont_.AddLog(kCheckConnection, 1);
        result = false;
    }
    cont_.AddLog(QString(), 0);
    return result;
}
