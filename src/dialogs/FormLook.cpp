#include "dialogs/FormLook.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace {

// The faces in the order they are tried; Qt takes the first one installed.
QFont GothicOf(const QStringList& families, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setPixelSize(pixelSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Undoes a minimise that the window manager carried out. The restore is
// queued: the window system reports the new state from inside its own
// handling of the request.
class NoMinimize : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* form = qobject_cast<QWidget*>(watched);
        if (form != nullptr && event->type() == QEvent::WindowStateChange &&
            (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) != 0) {
            QPointer<QWidget> guarded(form);
            QTimer::singleShot(0, form, [guarded] {
                if (guarded != nullptr && guarded->isVisible()) BringToFront(guarded);
            });
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QFont ProportionalGothic(int pixelSize) {
    return GothicOf({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                     QStringLiteral("IPAPGothic"), QStringLiteral("IPAGothic"),
                     QStringLiteral("Noto Sans CJK JP")},
                    pixelSize);
}

QFont FixedGothic(int pixelSize) {
    QFont font = GothicOf({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                           QStringLiteral("IPAGothic"), QStringLiteral("Noto Sans Mono CJK JP")},
                          pixelSize);
    font.setFixedPitch(true);
    return font;
}

void SetFixedClientSize(QWidget* form, int width, int height) {
    form->setFixedSize(width, height);
    form->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
    form->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    form->installEventFilter(new NoMinimize(form));
}

void BringToFront(QWidget* form) {
    form->setWindowState(form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    form->show();
    form->raise();
    form->activateWindow();
}

void SetTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

void CenterOnScreen(QWidget* form) {
    const QWidget* owner = form->parentWidget();
    QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame(QPoint(0, 0), form->size());
    frame.moveCenter(screen->availableGeometry().center());
    form->move(frame.topLeft());
}
