#include "rwproto/RwMaintenanceMenu.h"

#include "core/HexByteList.h"
#include "rwproto/EepromLayout.h"

RwMaintenanceMenu::RwMaintenanceMenu(RwCommands& commands, RwMaintenance& maintenance,
                                     Log& windowLog)
    : commands_(commands), maintenance_(maintenance), log_(windowLog) {}

int RwMaintenanceMenu::Report(const QString& what, int result) {
    log_.AddLog(what + (result != 0 ? QStringLiteral(" : OK") : QStringLiteral(" : NG")), 1);
    return result;
}

int RwMaintenanceMenu::Rom1Click() {
    const int result = commands_.GetRomVersion(false);
    if (result != 0) log_.AddLog(QStringLiteral("ROM Verision : ") + commands_.RomVersionText(), 1);
    return result;
}

int RwMaintenanceMenu::Boot1Click() {
    return Report(QStringLiteral("SetProgMode : "), commands_.SetProgMode());
}

int RwMaintenanceMenu::MnInitClick() {
    return Report(QStringLiteral("TxInitEEPROM"), commands_.EepromInitCmd(false));
}

int RwMaintenanceMenu::MngetInitDataClick() {
    EepromImage factoryData{};
    const int result =
        commands_.ReadEepromBlock(kFactoryDataBlock, kEepromFirstWord, kEepromWords, factoryData);
    Report(QStringLiteral("EEPROM_FACTALLDATA"), result);
    if (result != 0) log_.AddLog(HexByteList(factoryData.data(), factoryData.size()), 1);
    return result;
}

int RwMaintenanceMenu::mnSetFactInitClick(bool scanMode) {
    return Report(QString(), maintenance_.SetFactoryInit(scanMode));
}

int RwMaintenanceMenu::MnGetPowerClick() {
    return Report(QStringLiteral("Set PowerRef"), maintenance_.SetPowerRef());
}
