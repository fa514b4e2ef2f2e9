/*
 * Wires the R/W controller's log, serial link, image, file loader and protocol parts together,
 * partly through callbacks that read the controller's state at the time of the call. Construction
 * leaves the line configured but closed; OpenLine opens it and the destructor closes it.
 * RunExclusive holds the one work slot that keeps operations from overlapping.
 */
#include "controller/TFlashWrRXCont.h"

#include "image/ImageCrc.h"
#include "platform/ComMap.h"

TFlashWrRXCont::TFlashWrRXCont(QObject* owner, LogMemo* memo, const OPTION_DATA& settings,
                               const AccessCodes& accessCodes, LineBackend* line)
    : QObject(owner),
      Option(settings),
      log(memo),
      link(line != nullptr ? SerialLink(log, *line) : SerialLink(log)),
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
    // Both bounds are inclusive, hence the + 1: ROM size index 15 starts at 0xFFF40000 and gives
    // 0xC0000 bytes. SetCpuInfo has to run first, since it fills Cpu.
    image.InitImageBuffer(Cpu.UserAreaEnd - Cpu.UserAreaStart + 1);
    if (Option.Port == 0) Option.Port = 1;
    // The settings' COM number resolved once: the map's entry, else one
    // without a device, which then fails to open with its reason.
    link.Configure(LineSettings::Standard(ComMap::EntryOf(Option.Port), Option.BaudRate, Option));
}

TFlashWrRXCont::~TFlashWrRXCont() { link.ClosePort(); }

void TFlashWrRXCont::SetCpuInfo(int32_t cpuType, int32_t romSizeIndex) {
    Option.fCPUType = cpuType;
    Option.fROMSize = romSizeIndex;
    Cpu = CpuInfoFor(cpuType, romSizeIndex);
}

int TFlashWrRXCont::OpenLine(const ComMapEntry& port, int32_t bitRate) {
    return link.OpenPort(LineSettings::Standard(port, bitRate, Option));
}

bool TFlashWrRXCont::RunExclusive(Work kind, const std::function<void()>& work) {
    if (current_) return false;
    struct Running {
        std::optional<Work>& current;
        Running(std::optional<Work>& c, Work k) : current(c) { current = k; }
        // Freeing the slot in a destructor also covers work that throws; otherwise every later
        // call would be refused.
        ~Running() { current.reset(); }
    } running(current_, kind);
    work();
    return true;
}

void TFlashWrRXCont::SetMessageBox(std::function<void(const QString&)> box) {
    messageBox_ = std::move(box);
    // The forwarder tests messageBox_ at each call, so an empty box stays silent instead of
    // throwing.
    link.setMessageBox([this](const QString& text) {
        if (messageBox_) messageBox_(text);
    });
}

uint16_t TFlashWrRXCont::CalcImageCrc() const { return ::CalcImageCrc(image, Cpu); }
