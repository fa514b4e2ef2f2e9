#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/CommandMenu.h"
#include "app/FirmwareReadCommand.h"
#include "app/FormMessage.h"
#include "app/TCGauge.h"
#include "controller/TFlashWrRXCont.h"
#include "core/Log.h"
#include "core/OptionData.h"
#include "core/RunStage.h"

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QToolBar;
class LogMemoEdit;
class RwMaintenanceMenu;
class UpdateSounds;

// The main window. It owns the settings, the two sounds and the controller
// TFlashWrRXCont, which does all the work on the R/W; the window offers the
// commands, shows the progress and the log.
class TRXProgAppForm : public QMainWindow {
    Q_OBJECT
  public:
    // The caption the window carries from its first showing on.
    static constexpr const char* kShowCaption = "ファームウェアアップデート for NVQ-HX08(V1.10)";
    // The caption of its design, shown until then.
    static constexpr const char* kDesignCaption = "ファームウェアアップデート";

    // The start-up detection of the R/W: runs once, when the window is first
    // shown, after the caption is set. It shows the port dialog, searches the
    // R/W (SelectPortAtStartup) and records the verdict (FinishRWDetection)
    // in the controller's RWReady and RWErrorText. When the user cancels the
    // port dialog, or closes the window during the search, the line is asked
    // to stop: the detection then ends at its next wait and must not go on to
    // FinishRWDetection (the window closes once it has returned).
    using StartupDetectionHook = std::function<void(TRXProgAppForm& form)>;
    // The update command (TB_WriteClick of the update run): runs the update
    // when the detection allowed it, else shows why not.
    using UpdateRunHook = std::function<void(TRXProgAppForm& form)>;
    // The service item "ファームウェア読み出し...": reads the R/W's firmware
    // into the file the user chose (FirmwareReadCommand through the window's
    // view) and says how it ended.
    using FirmwareReadHook =
        std::function<FirmwareReadCommand::Outcome(TRXProgAppForm& form, const QString& path)>;

    explicit TRXProgAppForm(QWidget* parent = nullptr);
    ~TRXProgAppForm() override;

    // Empty by default: nothing is searched.
    void setStartupDetection(StartupDetectionHook detection) {
        startupDetection_ = std::move(detection);
    }
    // Empty by default: the update command then does nothing.
    void setUpdateRun(UpdateRunHook run) { updateRun_ = std::move(run); }
    // Empty by default: the read item then does nothing.
    void setFirmwareRead(FirmwareReadHook read) { firmwareRead_ = std::move(read); }

    // The window's log: its own copy of the display flags over SPTMemo.
    void AddLog(const QString& text, int force) { log.AddLog(text, force); }

    // Handlers.
    void FormShow();
    void FormCloseQuery();
    void FileExit1Execute();
    void Open1Click();
    void Clsoe1Click();
    void MnClearClick();
    void TB_WriteClick();
    void HelpAbout1Execute();
    // The maintenance menu "設定" (built hidden).
    void MnSetConfigClick();
    void MnSetCOMPortClick();
    void Rom1Click();
    void Boot1Click();
    void MnInitClick();
    void MngetInitDataClick();
    void mnSetFactInitClick();
    void MnGetPowerClick();
    // The menus "コマンド" and "設定", hidden from the start, for a service
    // engineer (nvq-hx08 --service).
    void ShowServiceMenus();
    // One item of "コマンド": its handler on the controller's boot protocol,
    // writing to the window's log; the status bar shows the caption and how
    // it ended.
    void RunBootCommand(CommandMenuItem item, const QString& caption);
    // "ファームウェア読み出し...": a save dialog for the file, then the read.
    void MnReadFirmwareClick();
    // Files dropped on the window: the first one replaces the firmware image.
    void WMDropFiles(const QStringList& paths);

    // The detection's refusal: RWErrorText in an error box with one Yes button.
    void ShowRWError();
    // Every message box of the window goes through here. While a dialog that
    // stays on top is shown (the search's waiting box, the result dialog),
    // the box opens above it.
    void ShowFormMessage(const FormMessage& message);
    // The box ShowFormMessage shows: its one button in Japanese, wide enough
    // for its caption.
    static std::unique_ptr<QMessageBox> MakeFormMessageBox(const FormMessage& message,
                                                           QWidget* owner);
    // The dialog that stays on top while the search or the update runs, or
    // null.
    void setTopDialog(QWidget* dialog) { topDialog_ = dialog; }

    // Runs work on the controller through its one guard (see
    // TFlashWrRXCont::RunExclusive); false when other work runs or the
    // controller is gone. A close requested meanwhile is carried out once
    // the work has returned.
    bool RunOnController(TFlashWrRXCont::Work work,
                         const std::function<void(TFlashWrRXCont& cont)>& body);

    // The flash step at which the last update run failed (None: none).
    RunStage FailStage = RunStage::None;

    // Settings: in memory only, the defaults at every start.
    OPTION_DATA Option;
    MainSettings Settings;
    Log log;  // log.flags(): fDispDebugInfo, fDispTxInfo, fDispRecInfo

    // RingSound ("Sound_ring5", success) and AlarmSound ("Sound_alarm1",
    // failure), from construction until the window closes.
    UpdateSounds* Sounds = nullptr;

    // The controller, from construction until the window closes.
    TFlashWrRXCont* FlashWrRXCont = nullptr;

    // Controls.
    QToolBar* ToolBar1 = nullptr;
    QAction* TB_Write = nullptr;
    QLabel* STAddr = nullptr;
    QAction* STAddrItem = nullptr;  // STAddr's place in the tool bar (its visibility)
    QLabel* STTitle = nullptr;
    TCGauge* CGauge1 = nullptr;
    LogMemoEdit* SPTMemo = nullptr;
    QStatusBar* StatusBar = nullptr;

    // Main menu.
    QMenu* MnFile = nullptr;
    QAction* FileExit1 = nullptr;
    QMenu* MnCmd = nullptr;
    QAction* MnReadFirmware = nullptr;
    QMenu* MnConfig = nullptr;
    QAction* MnSetConfig = nullptr;
    QAction* MnSetCOMPort = nullptr;
    QMenu* MnOpenClose = nullptr;
    QAction* Open1 = nullptr;
    QAction* Clsoe1 = nullptr;
    QAction* Rom1 = nullptr;
    QAction* Boot1 = nullptr;
    QAction* MnInit = nullptr;
    QAction* MngetInitData = nullptr;
    QAction* mnSetFactInit = nullptr;
    QAction* MnGetPower = nullptr;
    QMenu* MnFarm = nullptr;
    QAction* MnUpdate = nullptr;
    QMenu* MnHelp = nullptr;
    QAction* HelpAbout1 = nullptr;

    // Pop-up menu of the window and of the memo.
    QMenu* PopupMenu1 = nullptr;
    QAction* MnClear = nullptr;
    QAction* MnProgram = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void BuildControls();
    void BuildMainMenu();
    void BuildPopupMenu();
    void ConnectHandlers();
    void CreateController();
    void LoadEmbeddedImage();

    // Runs one item of the maintenance menu on the controller's R/W commands.
    void RunMaintenance(QAction* action, const std::function<int(RwMaintenanceMenu& menu)>& item);
    // A service item's result in the status bar: its caption with " : OK",
    // " : NG", or " : 終了" for an item without a result.
    void ShowItemResult(const QString& caption, int result);

    StartupDetectionHook startupDetection_;
    UpdateRunHook updateRun_;
    FirmwareReadHook firmwareRead_;
    QWidget* topDialog_ = nullptr;
    bool shown_ = false;
    // A close request that came while work ran on the controller and may
    // only be carried out when it has returned.
    bool closePending_ = false;
};
