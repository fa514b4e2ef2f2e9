#include "app/FormFonts.h"

#include <QStringList>

namespace {

QFont SerifFont() {
    QFont font;
    font.setFamilies({QStringLiteral("ＭＳ 明朝"), QStringLiteral("MS Mincho"),
                      QStringLiteral("IPAMincho"), QStringLiteral("IPAPMincho"),
                      QStringLiteral("Noto Serif CJK JP")});
    font.setStyleHint(QFont::Serif);
    return font;
}

}  // namespace

QFont JapaneseSerifPoints(int pointSize) {
    QFont font = SerifFont();
    font.setPointSize(pointSize);
    return font;
}

QFont JapaneseSerifPixels(int pixelSize) {
    QFont font = SerifFont();
    font.setPixelSize(pixelSize);
    return font;
}
