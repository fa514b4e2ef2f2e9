#pragma once

#include <QObject>
#include <QString>

#include "bootproto/BootProtocol.h"
#include "core/AccessCodes.h"
#include "core/CpuInfo.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "image/RomImage.h"
#include "image/RomImageFiles.h"
#include "rwproto/RwCommands.h"
#include "serial/SerialLink.h"

// The controller: everything that touches the R/W. It owns the serial line
// with its receive ring, the image buffer, its copy of the settings, the
// detection state and the protocol parts. It is never shown; the main window
// and the headless front end each own one.
class TFlashWrRXCont : public QObject {
    Q_OBJECT
  public:
    // Copies the settings record whole, sets the CPU information, sizes the
    // image buffer and configures the port without opening it.
    TFlashWrRXCont(QObject* owner, LogMemo* memo, const OPTION_DATA& settings,
                   const AccessCodes& codes = AccessCodes::FromEnvironment());
    ~TFlashWrRXCont() override;

    // Stores the two microcontroller settings into the copy of OPTION_DATA
    // and derives DeviceCode, UserAreaStart, UserAreaEnd and CrcAreaEnd.
    void SetCpuInfo(int32_t cpuType, int32_t romSizeIndex);

    // Applies BaudRate (a standard rate), ParityBits and FlowCont of the
    // settings copy to the port component.
    void ApplyLinkSettings();

    void AddLog(const QString& text, int force) { log.AddLog(text, force); }

    // The message boxes of the controller's operations (a port that cannot
    // be opened, firmware data out of range): the window shows a QMessageBox,
    // the headless front end prints the text. Without one nothing is shown.
    void SetMessageBox(std::function<void(const QString&)> box);

    // The image checksum over UserAreaStart..CrcAreaEnd.
    uint16_t CalcImageCrc() const;

    OPTION_DATA Option;  // the controller's copy of the settings
    CpuInfo Cpu;
    Log log;
    SerialLink link;
    RomImage image;
    AccessCodes codes;
    RomImageFiles files;  // the embedded image, HEX/S-record loads, the drop
    RwCommands rw;        // the R/W's own command protocol
    BootProtocol boot;    // the boot program's command set

    int32_t RWReady = 0;
    int32_t ReWriteMode = 0;
    QString RWErrorText;

  private:
    std::function<void(const QString&)> messageBox_;
};
