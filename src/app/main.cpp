// nvq-hx08: the firmware update tool's window. Creates the main window and
// the version dialog and runs the message loop until the window closes.

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QList>
#include <QMessageBox>
#include <QPixmap>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "app/MainWindowView.h"
#include "app/QtTranslations.h"
#include "app/TRXProgAppForm.h"
#include "dialogs/TAboutBox.h"
#include "platform/ComMap.h"
#include "resources/Resources.h"

namespace {

// The status of a program that could not start (see the manual page).
constexpr int kCannotStart = 1;

// While the application object connects to the window system, Qt's own
// warnings are held back: without a display Qt ends the program from inside
// the constructor (a fatal message, then abort) after lines about plug-ins
// that tell a technician nothing. The fatal message is replaced by one line
// that says what is missing and what to use instead.
QtMessageHandler gPreviousHandler = nullptr;
QList<QPair<QtMsgType, QString>>* gHeldBack = nullptr;

void HoldBackWhileConnecting(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg) {
        std::fputs(
            "nvq-hx08: no display: the window needs an X11 or Wayland session (DISPLAY or "
            "WAYLAND_DISPLAY); without a display use the headless front end nvq-hx08-update\n",
            stderr);
        std::fflush(stderr);
        std::_Exit(kCannotStart);
    }
    if (gHeldBack != nullptr) gHeldBack->append({type, message});
}

}  // namespace

int main(int argc, char** argv) {
    // The command line is read before the window system is reached, so that
    // --help and --version work without a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Updates the firmware of an NVQ-HX08 R/W over a serial port, in a window.\n"
                       "At start it asks for the port and searches the R/W; the update button\n"
                       "(Ctrl+U, F9) runs the update. For scripts and production lines use\n"
                       "nvq-hx08-update; to rehearse without hardware, nvq-sim."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this text."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Show the program's version."));
    const QCommandLineOption service(
        QStringLiteral("service"),
        QStringLiteral("Show the service menus \"コマンド\" (every boot-mode command by hand) "
                       "and \"設定\" (configuration, port, R/W maintenance commands)."));
    parser.addOptions({help, version, service});
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "nvq-hx08: %s\n", parser.errorText().toLocal8Bit().constData());
        return 2;
    }
    if (parser.isSet(help)) {
        // Without an application object the parser cannot know the program's name.
        const QString text = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                                       QStringLiteral("nvq-hx08"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::printf("nvq-hx08 %s\n", GetProductVersion().toLocal8Bit().constData());
        return 0;
    }

    QList<QPair<QtMsgType, QString>> heldBack;
    gHeldBack = &heldBack;
    gPreviousHandler = qInstallMessageHandler(HoldBackWhileConnecting);
    QApplication app(argc, argv);
    qInstallMessageHandler(gPreviousHandler);
    gHeldBack = nullptr;
    for (const auto& [type, message] : heldBack) {
        if (gPreviousHandler != nullptr) gPreviousHandler(type, QMessageLogContext(), message);
    }
    QApplication::setApplicationName(QStringLiteral("nvq-hx08"));
    LoadQtTranslations(app);
    // An NVQ_PORTS entry that cannot be read would leave its port out of the
    // port dialog without a word.
    const QString portsError = ComMap::NvqPortsError(qEnvironmentVariable("NVQ_PORTS"));
    if (!portsError.isEmpty()) {
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QStringLiteral("NVQ_PORTS: ") + portsError);
        return kCannotStart;
    }
    QApplication::setApplicationVersion(GetProductVersion());
    // The desktop entry nvq-hx08.desktop names the icon; the installed theme
    // icon is taken when there is one, else the program's own picture.
    QGuiApplication::setDesktopFileName(QStringLiteral("nvq-hx08"));
    try {
        QPixmap picture;
        picture.loadFromData(LoadResource(kProgramIcon));
        QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("nvq-hx08"), QIcon(picture)));
        TRXProgAppForm RXProgAppForm;
        MainWindowView::Install(RXProgAppForm);
        if (parser.isSet(service)) RXProgAppForm.ShowServiceMenus();
        TAboutBox AboutBox;
        RXProgAppForm.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        // A malformed access code in the environment, or a broken build
        // without its resources: nothing can run.
        QMessageBox::critical(nullptr, QApplication::applicationName(),
                              QString::fromLocal8Bit(error.what()));
        return 1;
    }
}
