// nvq-hx08: the firmware update tool's window. Creates the main window and
// the version dialog and runs the message loop until the window closes.

#include <QApplication>
#include <QIcon>
#include <QMessageBox>
#include <QPixmap>
#include <exception>

#include "app/MainWindowView.h"
#include "app/TRXProgAppForm.h"
#include "dialogs/TAboutBox.h"
#include "resources/Resources.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("nvq-hx08"));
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
