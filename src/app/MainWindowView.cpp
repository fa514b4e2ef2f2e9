#include "app/MainWindowView.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>

#include "app/FirmwareReadCommand.h"
#include "app/TCGauge.h"
#include "app/TRXProgAppForm.h"
#include "app/UpdateSounds.h"
#include "controller/TFlashWrRXCont.h"
#include "detect/RWDetection.h"
#include "dialogs/FormLook.h"
#include "dialogs/PortListBox.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/TAboutBox.h"
#include "dialogs/TConfirm1Dlg.h"
#include "dialogs/TGuage1Dlg.h"
#include "dialogs/TOpenCom1Dlg.h"
#include "serial/PortNames.h"
#include "update/UpdateRun.h"

namespace {
// Label1 of the result dialog: the step texts, then the verdict.
constexpr int kStepPoints = 18;
constexpr int kVerdictPoints = 72;
// Room between the title row and the result dialog below it.
constexpr int kResultDialogGap = 8;

// Under the verdict: the flash step that failed (the verify writes no NG
// line of its own into the log).
QString FailedStepText(RunStage failStage) {
    switch (failStage) {
        case RunStage::IdCheck:
            return QStringLiteral("ID照合で失敗しました");
        case RunStage::Erase:
            return QStringLiteral("イレースで失敗しました");
        case RunStage::Write:
            return QStringLiteral("ライトで失敗しました");
        case RunStage::Verify:
            return QStringLiteral("ベリファイで失敗しました");
        default:
            return QString();
    }
}

// After a good run in re-write mode the update commands are disabled: the
// log says why.
constexpr const char* kReWriteDoneLine =
    "再書込みモードでのアップデートが終了しました。続けてアップデートするには、ソフトを再起動して"
    "ください。";
}  // namespace

MainWindowView::MainWindowView(TRXProgAppForm& form) : form_(form) {}

MainWindowView::~MainWindowView() = default;

void MainWindowView::Install(TRXProgAppForm& form) {
    auto view = std::make_shared<MainWindowView>(form);
    form.setStartupDetection([view](TRXProgAppForm& f) {
        TFlashWrRXCont* cont = f.FlashWrRXCont;
        if (cont == nullptr) return;
        RWDetection detection(*cont, f.Option, *view);
        const int found = detection.SelectPortAtStartup(f.Option.BpsMode);
        // "キャンセル", or a close during the search: the window closes as soon
        // as the detection has returned, and no verdict is needed.
        if (detection.cancelled() || cont->link.StopRequested()) return;
        detection.FinishRWDetection(found);
    });
    form.setFirmwareRead([view](TRXProgAppForm& f, const QString& path) {
        FirmwareReadCommand command(*f.FlashWrRXCont, f.log, f.Settings, *view);
        return command.Run(path);
    });
    form.setUpdateRun([view](TRXProgAppForm& f) {
        if (f.FlashWrRXCont == nullptr) return;
        UpdateRun run(*f.FlashWrRXCont, f.log, f.Option, f.Settings, *view);
        view->run_ = &run;
        run.TB_WriteClick();
        view->run_ = nullptr;
        f.FailStage = run.FailStage;
    });
}

PortDialogChoice MainWindowView::RunPortDialog(const PortDialogSetup& setup) {
    PortDialogChoice choice;
    TFlashWrRXCont* cont = form_.FlashWrRXCont;
    if (cont == nullptr) return choice;
    TOpenCom1Dlg dialog(
        cont->ReWriteMode,
        [] {
            if (TAboutBox* box = TAboutBox::Instance()) box->exec();
        },
        &form_);
    dialog.setWindowTitle(setup.caption);
    dialog.CBAutoCheck->setChecked(false);
    dialog.CB_WrSpeed->clear();
    dialog.CB_WrSpeed->addItems(setup.writeSpeeds);
    dialog.CB_WrSpeed->setCurrentIndex(setup.writeSpeedIndex);
    dialog.LBComPort->clear();
    for (const ComMapEntry& port : setup.ports) dialog.LBComPort->addItem(port.name());
    if (setup.selectedPort >= 0 && setup.selectedPort < setup.ports.size()) {
        dialog.LBComPort->setCurrentRow(setup.selectedPort);
        dialog.STComPort->setText(setup.ports[setup.selectedPort].name());
    }
    dialog.RGComSpeed->SetItemIndex(setup.portSpeedIndex);

    choice.opened = dialog.exec() == QDialog::Accepted;
    // The list's names resolved once into their ports; the search opens
    // these. A name without a port number is left out.
    const ComMap map = ComMap::FromSystem();
    const int currentRow = dialog.LBComPort->currentRow();
    for (int i = 0; i < dialog.LBComPort->count(); ++i) {
        const QString name = dialog.LBComPort->item(i)->text();
        // An entry that reads exactly "0" stands for COM1.
        const auto port = PortEntryOf(name == QLatin1String("0") ? ComPortName(1) : name, map);
        if (!port) continue;
        if (i == currentRow) choice.selectedPort = static_cast<int>(choice.ports.size());
        choice.ports << *port;
    }
    choice.autoCheck = dialog.CBAutoCheck->isChecked();
    choice.portSpeedIndex = dialog.RGComSpeed->ItemIndex();
    return choice;
}

void MainWindowView::CloseMainWindow() { form_.close(); }

void MainWindowView::OpenWaitingDialog(const QString& caption, const QString& message) {
    waiting_ = std::make_unique<TGuage1Dlg>(&form_);
    waiting_->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    waiting_->show();
    waiting_->Button1->hide();
    waiting_->Panel2->hide();
    waiting_->ProgressBar1->hide();
    waiting_->setWindowTitle(caption);
    waiting_->Label1->setText(message);
    form_.StatusBar->showMessage(message);
    QCoreApplication::processEvents();
    waiting_->show();
    waiting_->raise();
    waiting_->activateWindow();
    form_.setTopDialog(waiting_.get());
    QCoreApplication::processEvents();
}

void MainWindowView::SetWaitingMessage(const QString& message) {
    if (waiting_) waiting_->Label1->setText(message);
}

void MainWindowView::CloseWaitingDialog() {
    form_.StatusBar->clearMessage();
    if (!waiting_) return;
    form_.setTopDialog(nullptr);
    waiting_->close();
    waiting_.reset();
}

void MainWindowView::SetUpdateCommandsEnabled(bool enabled) {
    form_.TB_Write->setEnabled(enabled);
    // The menu widget itself is disabled too: a menu disabled only through its
    // action comes back when the window is enabled again after a run.
    form_.MnFarm->setEnabled(enabled);
    form_.MnFarm->menuAction()->setEnabled(enabled);
    // A disabled menu does not disable the shortcuts of its items (Ctrl+U).
    form_.MnUpdate->setEnabled(enabled);
}

void MainWindowView::ShowRWError(const QString& text) {
    form_.ShowFormMessage(
        {QMessageBox::Critical, QStringLiteral("エラー"), text, QMessageBox::Yes});
}

void MainWindowView::ProcessEvents() { QCoreApplication::processEvents(); }

void MainWindowView::SetMainWindowEnabled(bool enabled) { form_.setEnabled(enabled); }

void MainWindowView::SetTitle(const QString& text) { form_.STTitle->setText(text); }

void MainWindowView::SetGauge(int percent) { form_.CGauge1->setValue(percent); }

void MainWindowView::SetAddress(const QString& text) { form_.STAddr->setText(text); }

void MainWindowView::OpenResultDialog() {
    // A window of its own rather than a child of the main window: the main
    // window is disabled for the run, and a disabled parent would disable
    // the dialog with it.
    confirm_ = std::make_unique<TConfirm1Dlg>(nullptr);
    confirm_->OKBtn->setEnabled(false);
    confirm_->Label1->clear();
    confirm_->Label2->clear();
    confirm_->setEnabled(false);
    confirm_->SetLabel1Size(kStepPoints);
    // Below the title and the gauge, which show the progress of the run.
    if (form_.isVisible()) {
        const QPoint titleBottom =
            form_.CGauge1->mapToGlobal(QPoint(0, form_.CGauge1->height() + kResultDialogGap));
        const QRect window = form_.frameGeometry();
        confirm_->move(window.center().x() - confirm_->frameGeometry().width() / 2,
                       titleBottom.y());
    }
    confirm_->show();
    confirm_->raise();
    confirm_->activateWindow();
    form_.setTopDialog(confirm_.get());
}

void MainWindowView::SetResultStep(RunStage, const QString& label1) {
    if (confirm_) confirm_->Label1->setText(label1);
}

void MainWindowView::SetResultNote(const QString& label2) {
    if (!confirm_) return;
    confirm_->Label2->setText(label2);
    confirm_->Label2->adjustSize();  // an auto-size label: as wide as its text
}

void MainWindowView::ShowVerdict(const QString& label1, bool ok) {
    if (!confirm_) return;
    confirm_->SetLabel1Size(kVerdictPoints);
    confirm_->SetLabel1Color(ok ? Qt::blue : Qt::red);
    confirm_->Label1->setText(label1);
    if (!ok && run_ != nullptr) confirm_->SetFailedStep(FailedStepText(run_->FailStage));
    if (ok && form_.FlashWrRXCont != nullptr && form_.FlashWrRXCont->ReWriteMode == 1)
        form_.AddLog(QString::fromUtf8(kReWriteDoneLine), 1);
}

void MainWindowView::FinishResultDialog() {
    if (!confirm_) return;
    // Also when the window manager had it minimised: the verdict waits for
    // "確認" and must be in sight.
    BringToFront(confirm_.get());
    QCoreApplication::processEvents();
    confirm_->setEnabled(true);
    confirm_->OKBtn->setEnabled(true);
    // The verdict stays until the user has read it.
    confirm_->WaitForConfirm();
    form_.setTopDialog(nullptr);
    if (!confirm_) return;
    confirm_->close();
    confirm_.reset();
}

void MainWindowView::ShowWriteError(const QString& text, const QString& caption) {
    form_.ShowFormMessage({QMessageBox::Critical, caption, text, QMessageBox::Ok});
}

void MainWindowView::PlaySound(Sound sound) {
    if (form_.Sounds == nullptr) return;
    if (sound == Sound::Ring) {
        form_.Sounds->PlayRing();
    } else {
        form_.Sounds->PlayAlarm();
    }
}
