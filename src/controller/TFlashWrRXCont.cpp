#include "controller/TFlashWrRXCont.h"

#include "image/ImageCrc.h"
#include "serial/PortNames.h"

TFlashWrRXCont::TFlashWrRXCont(QObject* owner, LogMemo* memo, const OPTION_DATA& settings,
                               const AccessCodes& accessCodes)
    : QObject(owner),
      Option(settings),
      log(memo),
      link(log),
      codes(accessCodes),
      files(
          image, [this] { return Cpu; }, log,
          [this](const QString& text) {
              if (messageBox_) messageBox_(text);
          }),
      rw(link, log, codes),
      boot(link, log, Option, Cpu, codes, [this] { return CalcImageCrc(); }) {
    SetCpuInfo(Option.fCPUType, Option.fROMSize);
    RWReady = 0;
    ReWriteMode = 0;
    RWErrorText.clear();
    image.InitImageBuffer(Cpu.UserAreaEnd - Cpu.UserAreaStart + 1);
    if (Option.Port == 0) Option.Port = 1;
    link.CommX1.setPort(ComPortName(Option.Port));
    ApplyLinkSettings();
}

TFlashWrRXCont::~TFlashWrRXCont() { link.ClosePort(); }

void TFlashWrRXCont::SetCpuInfo(int32_t cpuType, int32_t romSizeIndex) {
    Option.fCPUType = cpuType;
    Option.fROMSize = romSizeIndex;
    Cpu = CpuInfoFor(cpuType, romSizeIndex);
}

void TFlashWrRXCont::ApplyLinkSettings() {
    link.CommX1.setStandardBaudRate(Option.BaudRate);
    link.CommX1.setParity(Option.ParityBits);
    link.CommX1.setFlowControl(Option.FlowCont);
}

void TFlashWrRXCont::SetMessageBox(std::function<void(const QString&)> box) {
    messageBox_ = std::move(box);
    link.setMessageBox([this](const QString& text) {
        if (messageBox_) messageBox_(text);
    });
}

uint16_t TFlashWrRXCont::CalcImageCrc() const { return ::CalcImageCrc(image, Cpu); }
