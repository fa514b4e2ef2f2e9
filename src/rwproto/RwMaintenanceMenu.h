#pragma once

#include "core/Log.h"
#include "rwproto/RwCommands.h"
#include "rwproto/RwMaintenance.h"

// What the items of the maintenance menu "設定" do and the result line each
// writes (force 1, into the main window's log). The main window's handlers
// of the same names call these; the menu itself is the window's.
class RwMaintenanceMenu {
  public:
    RwMaintenanceMenu(RwCommands& commands, RwMaintenance& maintenance, Log& windowLog);

    // "Romバージョン取得": "ROM Verision : <version>" on success, nothing otherwise.
    int Rom1Click();
    // "Bootモードへ": always "SetProgMode :  : OK".
    int Boot1Click();
    // "初期化": "TxInitEEPROM : OK" / " : NG".
    int MnInitClick();
    // "工場出荷時設定取得": "EEPROM_FACTALLDATA : OK" and the 124 bytes as a hex
    // byte list, or "EEPROM_FACTALLDATA : NG".
    int MngetInitDataClick();
    // "工場出荷時設定": " : OK" or " : NG" alone.
    int mnSetFactInitClick(bool scanMode);
    // "パワー値の取得": "Set PowerRef : OK" / " : NG".
    int MnGetPowerClick();

  private:
    int Report(const QString& what, int result);

    RwCommands& commands_;
    RwMaintenance& maintenance_;
    Log& log_;
};
