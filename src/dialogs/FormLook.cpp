#include "dialogs/FormLook.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QStringList>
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

void SetFixedClientSize(QWidget* form, int width, int height) { form->setFixedSize(width, height); }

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
