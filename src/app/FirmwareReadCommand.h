#pragma once

#include <QString>

#include "core/Log.h"
#include "core/OptionData.h"

class TFlashWrRXCont;
class UpdateView;

// The service item "ファームウェア読み出し...": reads the R/W's firmware
// (the whole user area of the chosen CPU and ROM size, through the boot
// program, as the headless front end's --read does) and saves it as the
// file the user named, S-records (.mot) or Intel HEX (.hex). Nothing is
// erased or written. A technician can drop the file on the window later to
// write it back.
class FirmwareReadCommand {
  public:
    struct Outcome {
        bool ok = false;
        // For the user: what happened and what to do next (Japanese).
        QString message;
    };

    FirmwareReadCommand(TFlashWrRXCont& cont, Log& log, const MainSettings& settings,
                        UpdateView& view);

    // Reads and saves into path (its extension names the format). The log
    // gets the run's lines and the file's; the view the gauge and title.
    Outcome Run(const QString& path);

  private:
    TFlashWrRXCont& cont_;
    Log& log_;
    const MainSettings& settings_;
    UpdateView& view_;
};
