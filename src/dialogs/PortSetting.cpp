#include "dialogs/PortSetting.h"

#include "dialogs/TPortSetDlg.h"
#include "serial/PortNames.h"

int RunPortSetting(QWidget* owner, const PortSettingHooks& hooks) {
    const QString current = hooks.currentPortName();
    TPortSetDlg dialog(owner);
    dialog.BindPort(current);
    if (dialog.exec() != QDialog::Accepted) return 0;

    const QString chosen = dialog.ChosenPort();
    // An empty box (no port on the PC, or the current one is gone and none was
    // picked) has no number to open.
    if (chosen.isEmpty() || chosen == current) return 0;

    const int portNo = PortNumberOfName(chosen);
    const int ok = hooks.openPort(ComMap::EntryOf(portNo));
    hooks.addLog(QStringLiteral("Open ") + hooks.currentPortName() +
                 (ok != 0 ? QStringLiteral(" : OK") : QStringLiteral(" : NG")));
    if (ok == 0) return 0;
    hooks.storePort(portNo);
    return portNo;
}
