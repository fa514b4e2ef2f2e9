#include "dialogs/ConfigSetting.h"

#include <QCheckBox>
#include <QComboBox>

#include "dialogs/ConfigValues.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TConfigDlg.h"
#include "dialogs/TUpdownNumberEdit.h"

namespace {

int32_t FlagOf(const QCheckBox* box) { return box->isChecked() ? 1 : 0; }

}  // namespace

void FillConfigDialog(TConfigDlg& dialog, const OPTION_DATA& option, const MainSettings& settings,
                      const DisplayFlags& flags) {
    dialog.RGProgSpeed->SetItemIndex(option.BpsMode);
    dialog.CBDispDebugInfo->setChecked(flags.fDispDebugInfo != 0);
    dialog.CBDispTxInfo->setChecked(flags.fDispTxInfo != 0);
    dialog.CBDispRecInfo->setChecked(flags.fDispRecInfo != 0);
    dialog.CBInit->setChecked(settings.fInit != 0);
    dialog.CBInitScanMode->setChecked(settings.fInitScanMode != 0);
    dialog.EdFreq->SetValue(option.freq);
    dialog.EdTeibai1->SetValue(option.teibai1);
    dialog.EdTeibai2->SetValue(option.teibai2);
    dialog.EdSpeed->SetValue(option.BPSspeed);
    dialog.EdResTime->SetValue(settings.ResWaitTime);
    dialog.CBSelCPU->setCurrentIndex(CpuListItemOf(option.fCPUType));
    // An index outside the list shows an empty box.
    dialog.CBRomSize->setCurrentIndex(option.fROMSize);
}

void StoreConfigDialog(const TConfigDlg& dialog, ConfigTargets& targets) {
    OPTION_DATA& option = targets.option;
    option.BpsMode = dialog.RGProgSpeed->ItemIndex();

    targets.flags.fDispDebugInfo = FlagOf(dialog.CBDispDebugInfo);
    targets.flags.fDispTxInfo = FlagOf(dialog.CBDispTxInfo);
    targets.flags.fDispRecInfo = FlagOf(dialog.CBDispRecInfo);
    if (targets.applyDisplayFlags) targets.applyDisplayFlags(targets.flags);

    option.freq = SingleOf(dialog.EdFreq->Value());
    option.teibai1 = RatioOf(dialog.EdTeibai1->Value());
    option.teibai2 = RatioOf(dialog.EdTeibai2->Value());
    option.BPSspeed = TruncatedInt32(dialog.EdSpeed->Value());
    targets.settings.ResWaitTime = TruncatedInt32(dialog.EdResTime->Value());

    targets.settings.fInit = FlagOf(dialog.CBInit);
    targets.settings.fInitScanMode = FlagOf(dialog.CBInitScanMode);

    option.fCPUType = CpuTypeOfListItem(TConfigDlg::ShownItemIndex(dialog.CBSelCPU));
    option.fROMSize = TConfigDlg::ShownItemIndex(dialog.CBRomSize);

    if (targets.applyToController) targets.applyToController(option);
}

bool RunConfigDialog(QWidget* owner, ConfigTargets& targets) {
    TConfigDlg dialog(owner);
    FillConfigDialog(dialog, targets.option, targets.settings, targets.flags);
    if (dialog.exec() != QDialog::Accepted) return false;
    StoreConfigDialog(dialog, targets);
    return true;
}
