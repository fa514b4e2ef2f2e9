#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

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
//
// Every wait lets the event loop run, so any handler of the window can start
// inside any wait. Work on the R/W therefore goes through one guard,
// RunExclusive: while one piece of work runs, every other is refused.
class TFlashWrRXCont : public QObject {
    Q_OBJECT
  public:
    // What runs on the line. A search only reads; an update and the
    // maintenance commands may change the R/W.
    enum class Work { Detection, Update, Command };

    // Copies the settings record whole, sets the CPU information, sizes the
    // image buffer and configures the port without opening it. The line is
    // the link's own port component unless one is passed in (benchmarks); a
    // line passed in must outlive the controller.
    TFlashWrRXCont(QObject* owner, LogMemo* memo, const OPTION_DATA& settings,
                   const AccessCodes& codes = AccessCodes::FromEnvironment(),
                   LineBackend* line = nullptr);
    ~TFlashWrRXCont() override;

    // Stores the two microcontroller settings into the copy of OPTION_DATA
    // and derives DeviceCode, UserAreaStart, UserAreaEnd and CrcAreaEnd.
    void SetCpuInfo(int32_t cpuType, int32_t romSizeIndex);

    // The port of the line: resolved once when it was chosen (the settings'
    // COM number at construction, then the port dialog, the command line or
    // the port setting) and handed down as it is from there.
    const ComMapEntry& port() const { return link.settings().port; }
    // Opens the port at a standard rate with the framing of the settings
    // copy (ParityBits, FlowCont), ready for the first frame; from then on it
    // is the line's port. 1 / 0.
    int OpenLine(const ComMapEntry& port, int32_t bitRate);

    // Runs work unless other work runs; false when it was refused.
    bool RunExclusive(Work kind, const std::function<void()>& work);
    bool Busy() const { return current_.has_value(); }
    std::optional<Work> CurrentWork() const { return current_; }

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
    std::optional<Work> current_;
};
