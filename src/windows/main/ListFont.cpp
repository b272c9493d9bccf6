/*
 * Builds a new font value on each call, with the same size and weight whichever listed family
 * matches.
 */
#include "windows/main/ListFont.h"

#include <QStringList>

QFont resultListFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS UI Gothic"), QStringLiteral("Meiryo UI"),
                      QStringLiteral("Yu Gothic UI"), QStringLiteral("Noto Sans CJK JP"),
                      QStringLiteral("Noto Sans JP"), QStringLiteral("IPAGothic"),
                      QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic")});
    font.setPointSize(9);
    font.setWeight(QFont::Normal);
    // Steers Qt's substitute towards a sans-serif face when no listed family is installed.
    font.setStyleHint(QFont::SansSerif);
    return font;
}
