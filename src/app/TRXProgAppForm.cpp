#include "app/TRXProgAppForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSpacerItem>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/CommandMenu.h"
#include "app/FormFonts.h"
#include "app/LogMemoEdit.h"
#include "app/TCGauge.h"
#include "app/UpdateSounds.h"
#include "bootproto/BootCommandMenu.h"
#include "core/MatchingBitRate.h"
#include "dialogs/ConfigSetting.h"
#include "dialogs/FormLook.h"
#include "dialogs/PortSetting.h"
#include "dialogs/TAboutBox.h"
#include "image/ImageFileError.h"
#include "image/RomImageFiles.h"
#include "platform/Tick.h"
#include "resources/Resources.h"
#include "rwproto/RwMaintenance.h"
#include "rwproto/RwMaintenanceMenu.h"
#include "update/BootSession.h"

namespace {

// The window's client area (menu bar excluded), pixels.
constexpr int kClientWidth = 499;
constexpr int kClientHeight = 307;
constexpr int kUiPixels = 12;  // "ＭＳ Ｐゴシック" of the form, its menus and pop-up
constexpr int kTitlePoints = 24;
constexpr int kMemoPixels = 13;
constexpr int kGaugeWidth = 160;
constexpr int kGaugeMaximum = 100;

constexpr const char* kUpdateHint = "ファームアップデート";
constexpr const char* kErrorCaption = "エラー";
constexpr const char* kYesCaption = "はい";
// Why a close is refused, in the status bar.
constexpr const char* kCloseRefusedUpdate =
    "書き込み中は終了できません。結果が表示されるまでお待ちください";
constexpr const char* kCloseRefusedCommand =
    "コマンドの実行中は終了できません。終わるまでお待ちください";
// A service item's result in the status bar ("Romバージョン取得 : OK").
constexpr const char* kItemOk = " : OK";
constexpr const char* kItemNg = " : NG";
constexpr const char* kItemDone = " : 終了";
// The service item that reads the R/W's firmware into a file, and its save
// dialog.
constexpr const char* kReadFirmwareCaption = "ファームウェア読み出し...";
constexpr const char* kReadFirmwareItem = "ファームウェア読み出し";
constexpr const char* kSaveDialogCaption = "ファームウェアの保存";
constexpr const char* kMotFilter = "Sレコード (*.mot)";
constexpr const char* kHexFilter = "インテルHEX (*.hex)";
constexpr const char* kDefaultFileName = "NVQ-HX08.mot";
// Room for the window manager's buttons and icon beside a box's caption.
constexpr int kCaptionDecoration = 120;

QString U(const char* text) { return QString::fromUtf8(text); }

// A disabled window greys its texts; the title shows the step of the run
// and must stay readable while the window is disabled.
void KeepColoursWhenDisabled(QWidget* widget) {
    QPalette palette = widget->palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto colorRole = static_cast<QPalette::ColorRole>(role);
        palette.setColor(QPalette::Disabled, colorRole, palette.color(QPalette::Active, colorRole));
    }
    widget->setPalette(palette);
}

}  // namespace

TRXProgAppForm::TRXProgAppForm(QWidget* parent) : QMainWindow(parent), log(nullptr) {
    BuildControls();
    BuildMainMenu();
    BuildPopupMenu();
    ConnectHandlers();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());

    MnCmd->menuAction()->setVisible(false);
    MnConfig->menuAction()->setVisible(false);
    STAddrItem->setVisible(false);
    CGauge1->setValue(0);

    Option = OPTION_DATA{};
    Settings = MainSettings{};
    log.flags() = DisplayFlags{};

    Sounds = new UpdateSounds(this);

    CreateController();
    LoadEmbeddedImage();
    RequestTimerResolution();
}

TRXProgAppForm::~TRXProgAppForm() {
    // The controller writes into SPTMemo: it goes before the widgets do.
    delete FlashWrRXCont;
    FlashWrRXCont = nullptr;
}

void TRXProgAppForm::BuildControls() {
    setWindowTitle(U(kDesignCaption));
    setFont(ProportionalGothic(kUiPixels));
    setAcceptDrops(true);

    ToolBar1 = addToolBar(QStringLiteral("ToolBar1"));
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    TB_Write = ToolBar1->addAction(style()->standardIcon(QStyle::SP_ArrowUp), U("アップデート"));
    TB_Write->setObjectName(QStringLiteral("TB_Write"));
    TB_Write->setToolTip(U(kUpdateHint));
    TB_Write->setStatusTip(U(kUpdateHint));
    auto* spacer = new QWidget(ToolBar1);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar1->addWidget(spacer);
    STAddr = new QLabel(ToolBar1);
    STAddr->setObjectName(QStringLiteral("STAddr"));
    STAddrItem = ToolBar1->addWidget(STAddr);

    auto* client = new QWidget(this);
    auto* column = new QVBoxLayout(client);
    auto* titleRow = new QHBoxLayout;
    STTitle = new QLabel(client);
    STTitle->setObjectName(QStringLiteral("STTitle"));
    STTitle->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    STTitle->setFont(JapaneseSerifPoints(kTitlePoints));
    STTitle->setAlignment(Qt::AlignCenter);
    STTitle->setMinimumHeight(QFontMetrics(STTitle->font()).height() + 2 * STTitle->frameWidth());
    KeepColoursWhenDisabled(STTitle);
    CGauge1 = new TCGauge(client);
    CGauge1->setObjectName(QStringLiteral("CGauge1"));
    CGauge1->setRange(0, kGaugeMaximum);
    CGauge1->setFixedWidth(kGaugeWidth);
    titleRow->addWidget(STTitle, 1);
    titleRow->addWidget(CGauge1);
    column->addLayout(titleRow);

    SPTMemo = new LogMemoEdit(client);
    SPTMemo->setObjectName(QStringLiteral("SPTMemo"));
    SPTMemo->setFont(JapaneseSerifPixels(kMemoPixels));
    QPalette memoColours = SPTMemo->palette();
    memoColours.setColor(QPalette::Base, memoColours.color(QPalette::Window));
    SPTMemo->setPalette(memoColours);
    column->addWidget(SPTMemo, 1);
    setCentralWidget(client);
    log.setMemo(SPTMemo);

    StatusBar = statusBar();
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
}

void TRXProgAppForm::BuildMainMenu() {
    QMenuBar* bar = menuBar();
    bar->setFont(font());

    MnFile = bar->addMenu(U("ファイル(&F)"));
    FileExit1 = MnFile->addAction(U("終了(&X)"));

    MnCmd = bar->addMenu(U("コマンド"));
    BuildCommandMenu(MnCmd, [this](CommandMenuItem item, const QString& caption) {
        RunBootCommand(item, caption);
    });
    MnCmd->addSeparator();
    MnReadFirmware = MnCmd->addAction(U(kReadFirmwareCaption));

    MnConfig = bar->addMenu(U("設定"));
    MnSetConfig = MnConfig->addAction(U("環境設定..."));
    MnSetCOMPort = MnConfig->addAction(U("COMポートの設定..."));
    MnOpenClose = MnConfig->addMenu(QStringLiteral("Open/Close"));
    Open1 = MnOpenClose->addAction(QStringLiteral("Open"));
    Clsoe1 = MnOpenClose->addAction(QStringLiteral("Clsoe"));
    Rom1 = MnConfig->addAction(U("Romバージョン取得"));
    Boot1 = MnConfig->addAction(U("Bootモードへ"));
    MnInit = MnConfig->addAction(U("初期化"));
    MngetInitData = MnConfig->addAction(U("工場出荷時設定取得"));
    mnSetFactInit = MnConfig->addAction(U("工場出荷時設定"));
    MnGetPower = MnConfig->addAction(U("パワー値の取得"));

    MnFarm = bar->addMenu(U("ファーム(&E)"));
    MnUpdate = MnFarm->addAction(U("アップデート"));
    MnUpdate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    MnUpdate->setStatusTip(U(kUpdateHint));

    MnHelp = bar->addMenu(U("ヘルプ(&H)"));
    HelpAbout1 = MnHelp->addAction(U("バージョン情報(&A)..."));

    const std::pair<QObject*, const char*> names[] = {
        {MnFile, "MnFile"},
        {FileExit1, "FileExit1"},
        {MnCmd, "MnCmd"},
        {MnReadFirmware, "MnReadFirmware"},
        {MnConfig, "MnConfig"},
        {MnSetConfig, "MnSetConfig"},
        {MnSetCOMPort, "MnSetCOMPort"},
        {MnOpenClose, "MnOpenClose"},
        {Open1, "Open1"},
        {Clsoe1, "Clsoe1"},
        {Rom1, "Rom1"},
        {Boot1, "Boot1"},
        {MnInit, "MnInit"},
        {MngetInitData, "MngetInitData"},
        {mnSetFactInit, "mnSetFactInit"},
        {MnGetPower, "MnGetPower"},
        {MnFarm, "MnFarm"},
        {MnUpdate, "MnUpdate"},
        {MnHelp, "MnHelp"},
        {HelpAbout1, "HelpAbout1"},
    };
    for (const auto& [object, name] : names) object->setObjectName(QString::fromLatin1(name));
    // Menus are windows of their own and do not take the window's font.
    for (QMenu* menu : bar->findChildren<QMenu*>()) menu->setFont(font());
}

void TRXProgAppForm::BuildPopupMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setFont(font());
    MnClear = PopupMenu1->addAction(U("クリア"));
    MnClear->setObjectName(QStringLiteral("MnClear"));
    MnClear->setShortcut(QKeySequence(Qt::Key_F4));
    MnProgram = PopupMenu1->addAction(U("書込"));
    MnProgram->setObjectName(QStringLiteral("MnProgram"));
    MnProgram->setShortcut(QKeySequence(Qt::Key_F9));
    MnProgram->setStatusTip(U(kUpdateHint));
    // The shortcuts work wherever the focus is in the window, not only while
    // the pop-up is open.
    addAction(MnClear);
    addAction(MnProgram);

    for (QWidget* area : {static_cast<QWidget*>(this), static_cast<QWidget*>(SPTMemo)}) {
        area->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(area, &QWidget::customContextMenuRequested, this,
                [this, area](const QPoint& at) { PopupMenu1->popup(area->mapToGlobal(at)); });
    }
}

void TRXProgAppForm::ConnectHandlers() {
    connect(FileExit1, &QAction::triggered, this, &TRXProgAppForm::FileExit1Execute);
    connect(Open1, &QAction::triggered, this, &TRXProgAppForm::Open1Click);
    connect(Clsoe1, &QAction::triggered, this, &TRXProgAppForm::Clsoe1Click);
    connect(MnClear, &QAction::triggered, this, &TRXProgAppForm::MnClearClick);
    for (QAction* update : {TB_Write, MnUpdate, MnProgram}) {
        connect(update, &QAction::triggered, this, &TRXProgAppForm::TB_WriteClick);
    }
    connect(HelpAbout1, &QAction::triggered, this, &TRXProgAppForm::HelpAbout1Execute);
    connect(MnReadFirmware, &QAction::triggered, this, &TRXProgAppForm::MnReadFirmwareClick);
    connect(MnSetConfig, &QAction::triggered, this, &TRXProgAppForm::MnSetConfigClick);
    connect(MnSetCOMPort, &QAction::triggered, this, &TRXProgAppForm::MnSetCOMPortClick);
    connect(Rom1, &QAction::triggered, this, &TRXProgAppForm::Rom1Click);
    connect(Boot1, &QAction::triggered, this, &TRXProgAppForm::Boot1Click);
    connect(MnInit, &QAction::triggered, this, &TRXProgAppForm::MnInitClick);
    connect(MngetInitData, &QAction::triggered, this, &TRXProgAppForm::MngetInitDataClick);
    connect(mnSetFactInit, &QAction::triggered, this, &TRXProgAppForm::mnSetFactInitClick);
    connect(MnGetPower, &QAction::triggered, this, &TRXProgAppForm::MnGetPowerClick);
}

void TRXProgAppForm::CreateController() {
    FlashWrRXCont = new TFlashWrRXCont(this, SPTMemo, Option);
    FlashWrRXCont->log.flags() = log.flags();
    // The port's open failure and the range message of a firmware file:
    // both stop what the user asked for.
    FlashWrRXCont->SetMessageBox([this](const QString& text) {
        ShowFormMessage({QMessageBox::Warning, U(kDesignCaption), text, QMessageBox::Ok});
    });
}

void TRXProgAppForm::LoadEmbeddedImage() {
    FlashWrRXCont->image.Seek(0);
    FlashWrRXCont->image.LoadEmbedded(LoadResource(kHexData1));
}

void TRXProgAppForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    // FormShow runs once the window is on the screen, as the detection's
    // dialogs open over it.
    QMetaObject::invokeMethod(this, &TRXProgAppForm::FormShow, Qt::QueuedConnection);
}

void TRXProgAppForm::FormShow() {
    if (FlashWrRXCont == nullptr) return;  // closed before it was ever shown
    QCoreApplication::processEvents();
    raise();
    activateWindow();
    setWindowTitle(U(kShowCaption));
    if (startupDetection_) {
        RunOnController(TFlashWrRXCont::Work::Detection,
                        [this](TFlashWrRXCont&) { startupDetection_(*this); });
    }
}

void TRXProgAppForm::closeEvent(QCloseEvent* event) {
    if (FlashWrRXCont != nullptr && FlashWrRXCont->Busy()) {
        // The search only reads: it is asked to stop at its next wait and the
        // window closes once it has returned. An update or a maintenance
        // command may be changing the R/W: cutting it off would leave it
        // half-written, so the close is refused and the run ends with its
        // own verdict.
        switch (FlashWrRXCont->CurrentWork().value_or(TFlashWrRXCont::Work::Command)) {
            case TFlashWrRXCont::Work::Detection:
                FlashWrRXCont->link.RequestStop();
                closePending_ = true;
                break;
            case TFlashWrRXCont::Work::Update:
                StatusBar->showMessage(U(kCloseRefusedUpdate));
                break;
            default:
                StatusBar->showMessage(U(kCloseRefusedCommand));
                break;
        }
        event->ignore();
        return;
    }
    FormCloseQuery();
    event->accept();
}

void TRXProgAppForm::FormCloseQuery() {
    // Nothing runs on the controller here: closeEvent waits for its work.
    delete FlashWrRXCont;
    FlashWrRXCont = nullptr;
    delete Sounds;
    Sounds = nullptr;
}

bool TRXProgAppForm::RunOnController(TFlashWrRXCont::Work work,
                                     const std::function<void(TFlashWrRXCont& cont)>& body) {
    TFlashWrRXCont* cont = FlashWrRXCont;
    if (cont == nullptr) return false;
    const bool ran = cont->RunExclusive(work, [&] { body(*cont); });
    if (ran && closePending_) {
        closePending_ = false;
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    }
    return ran;
}

void TRXProgAppForm::FileExit1Execute() { close(); }

void TRXProgAppForm::Open1Click() {
    RunOnController(TFlashWrRXCont::Work::Command, [this](TFlashWrRXCont& cont) {
        // "Open" talks to the boot program's first speed.
        const int ok = cont.OpenLine(cont.port(), kMatchingBitRate);
        AddLog(QStringLiteral("Open ") + cont.link.PortName() +
                   (ok ? QStringLiteral(" : OK") : QStringLiteral(" : NG")),
               1);
    });
}

void TRXProgAppForm::Clsoe1Click() {
    RunOnController(TFlashWrRXCont::Work::Command, [this](TFlashWrRXCont& cont) {
        cont.link.ClosePort();
        AddLog(QStringLiteral("Clse COM Port"), 1);
    });
}

void TRXProgAppForm::MnClearClick() { SPTMemo->clear(); }

void TRXProgAppForm::TB_WriteClick() {
    // The result of a run stays on screen until "確認", and after a failure
    // the window is enabled again meanwhile: the guard refuses a second run
    // ("書込", F9) inside the first.
    if (!updateRun_) return;
    RunOnController(TFlashWrRXCont::Work::Update, [this](TFlashWrRXCont&) { updateRun_(*this); });
}

void TRXProgAppForm::ShowRWError() {
    if (FlashWrRXCont == nullptr) return;
    ShowFormMessage(
        {QMessageBox::Critical, U(kErrorCaption), FlashWrRXCont->RWErrorText, QMessageBox::Yes});
}

void TRXProgAppForm::HelpAbout1Execute() {
    if (TAboutBox* box = TAboutBox::Instance()) box->exec();
}

void TRXProgAppForm::ShowFormMessage(const FormMessage& message) {
    // A box owned by a dialog that stays on top opens above it. While the
    // window is disabled (an update run) a box it owned would be disabled
    // with it: such a box stands on its own, above the result dialog.
    QWidget* owner = topDialog_ != nullptr ? topDialog_ : (isEnabled() ? this : nullptr);
    const std::unique_ptr<QMessageBox> box = MakeFormMessageBox(message, owner);
    if (topDialog_ != nullptr || !isEnabled()) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->exec();
}

std::unique_ptr<QMessageBox> TRXProgAppForm::MakeFormMessageBox(const FormMessage& message,
                                                                QWidget* owner) {
    auto box = std::make_unique<QMessageBox>(message.icon, message.caption, message.text,
                                             message.button, owner);
    // The system's own dialogs answer in Japanese.
    if (QAbstractButton* yes = box->button(QMessageBox::Yes)) yes->setText(U(kYesCaption));
    // A short text makes a narrow box, whose caption the window manager cuts
    // ("ファーム… デート"): the box is made as wide as its caption needs.
    const int captionWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar"))
                                 .horizontalAdvance(message.caption) +
                             kCaptionDecoration;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return box;
}

void TRXProgAppForm::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* data = event->mimeData();
    if (data->hasUrls() && !data->urls().isEmpty() && data->urls().first().isLocalFile()) {
        event->acceptProposedAction();
    }
}

void TRXProgAppForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths.append(url.toLocalFile());
    }
    event->acceptProposedAction();
    WMDropFiles(paths);
}

void TRXProgAppForm::WMDropFiles(const QStringList& paths) {
    raise();
    activateWindow();
    if (paths.isEmpty()) return;
    // A file dropped during a run must not change the image being written.
    RunOnController(TFlashWrRXCont::Work::Command, [&](TFlashWrRXCont& cont) {
        try {
            cont.files.DropFiles(paths);
        } catch (const ImageFileError& error) {
            ShowFormMessage(
                {QMessageBox::Critical, U(kErrorCaption), error.text(), QMessageBox::Ok});
        }
    });
}

// The configuration dialog edits the window's settings; a confirmed dialog
// hands the display flags and then the whole record to the controller.
void TRXProgAppForm::MnSetConfigClick() {
    // Settings must not change under a run that uses them.
    RunOnController(TFlashWrRXCont::Work::Command, [this](TFlashWrRXCont& cont) {
        ConfigTargets targets{Option, Settings, log.flags(),
                              [&cont](const DisplayFlags& flags) { cont.log.flags() = flags; },
                              [&cont](const OPTION_DATA& option) {
                                  cont.Option = option;
                                  cont.SetCpuInfo(option.fCPUType, option.fROMSize);
                              }};
        RunConfigDialog(this, targets);
    });
}

void TRXProgAppForm::MnSetCOMPortClick() {
    RunOnController(TFlashWrRXCont::Work::Command, [this](TFlashWrRXCont& cont) {
        PortSettingHooks hooks;
        hooks.currentPortName = [&cont] { return cont.link.PortName(); };
        // The port was resolved when it was chosen; the line keeps its rate.
        hooks.openPort = [&cont](const ComMapEntry& port) {
            return cont.link.OpenPort(cont.link.settings().WithPort(port));
        };
        hooks.addLog = [this](const QString& text) { AddLog(text, 0); };
        hooks.storePort = [this, &cont](int portNo) {
            Option.Port = portNo;
            cont.Option = Option;
        };
        RunPortSetting(this, hooks);
    });
}

void TRXProgAppForm::ShowServiceMenus() {
    MnCmd->menuAction()->setVisible(true);
    MnConfig->menuAction()->setVisible(true);
}

void TRXProgAppForm::ShowItemResult(const QString& caption, int result) {
    const char* outcome = result == kCommandNoResult ? kItemDone : (result ? kItemOk : kItemNg);
    StatusBar->showMessage(caption + U(outcome));
}

void TRXProgAppForm::RunBootCommand(CommandMenuItem item, const QString& caption) {
    if (item == nullptr) return;
    RunOnController(TFlashWrRXCont::Work::Command, [this, item, &caption](TFlashWrRXCont& cont) {
        // The menu's matching enters the boot program as every run does.
        BootSession session(cont, cont.port(), Option.BaudRate,
                            static_cast<uint32_t>(std::max(Settings.ResWaitTime, 0)));
        BootCommandMenu menu(cont.boot, log, Option, cont.codes,
                             [&session] { return session.OpenForMatching(); });
        try {
            // Most results are debug lines: the status bar shows that the
            // item ran and how it ended.
            ShowItemResult(caption, item(menu));
        } catch (const std::exception& error) {
            StatusBar->showMessage(caption + U(kItemNg));
            // The line went away: the handler has written its NG line.
            ShowFormMessage({QMessageBox::Critical, U(kErrorCaption),
                             QString::fromLocal8Bit(error.what()), QMessageBox::Ok});
        }
    });
}

void TRXProgAppForm::MnReadFirmwareClick() {
    if (!firmwareRead_ || FlashWrRXCont == nullptr || FlashWrRXCont->Busy()) return;
    QFileDialog dialog(this, U(kSaveDialogCaption));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({U(kMotFilter), U(kHexFilter)});
    dialog.setDefaultSuffix(QStringLiteral("mot"));
    // A name typed without extension takes the one of the chosen type.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == U(kHexFilter) ? QStringLiteral("hex")
                                                        : QStringLiteral("mot"));
    });
    dialog.selectFile(U(kDefaultFileName));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString path = dialog.selectedFiles().front();

    const QString caption = U(kReadFirmwareItem);
    FirmwareReadCommand::Outcome outcome;
    const bool ran = RunOnController(TFlashWrRXCont::Work::Command, [&](TFlashWrRXCont&) {
        outcome = firmwareRead_(*this, path);
    });
    if (!ran) return;
    ShowItemResult(caption, outcome.ok ? 1 : 0);
    ShowFormMessage({outcome.ok ? QMessageBox::Information : QMessageBox::Critical,
                     outcome.ok ? caption : U(kErrorCaption), outcome.message, QMessageBox::Ok});
}

void TRXProgAppForm::RunMaintenance(QAction* action,
                                    const std::function<int(RwMaintenanceMenu& menu)>& item) {
    const QString caption = action->text();
    RunOnController(TFlashWrRXCont::Work::Command, [this, &item, &caption](TFlashWrRXCont& cont) {
        RwMaintenance maintenance(cont.rw, log);
        RwMaintenanceMenu menu(cont.rw, maintenance, log);
        try {
            ShowItemResult(caption, item(menu));
        } catch (const std::exception& error) {
            StatusBar->showMessage(caption + U(kItemNg));
            ShowFormMessage({QMessageBox::Critical, U(kErrorCaption),
                             QString::fromLocal8Bit(error.what()), QMessageBox::Ok});
        }
    });
}

void TRXProgAppForm::Rom1Click() {
    RunMaintenance(Rom1, [](RwMaintenanceMenu& menu) { return menu.Rom1Click(); });
}

void TRXProgAppForm::Boot1Click() {
    RunMaintenance(Boot1, [](RwMaintenanceMenu& menu) { return menu.Boot1Click(); });
}

void TRXProgAppForm::MnInitClick() {
    RunMaintenance(MnInit, [](RwMaintenanceMenu& menu) { return menu.MnInitClick(); });
}

void TRXProgAppForm::MngetInitDataClick() {
    RunMaintenance(MngetInitData,
                   [](RwMaintenanceMenu& menu) { return menu.MngetInitDataClick(); });
}

void TRXProgAppForm::mnSetFactInitClick() {
    RunMaintenance(mnSetFactInit, [this](RwMaintenanceMenu& menu) {
        return menu.mnSetFactInitClick(Settings.fInitScanMode != 0);
    });
}

void TRXProgAppForm::MnGetPowerClick() {
    RunMaintenance(MnGetPower, [](RwMaintenanceMenu& menu) { return menu.MnGetPowerClick(); });
}
