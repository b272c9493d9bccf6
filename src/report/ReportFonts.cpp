#include "report/ReportFonts.h"

#include "report/RowsReport.h"

#include <QFontDatabase>

#include <cmath>

namespace {

// The Japanese faces the report is written in, the first the system has first. Other faces of
// the system (IPA Gothic, VL Gothic, ...) are the toolkit's fallback after them.
const QStringList& families() {
    static const QStringList list = {QStringLiteral("IPAexGothic"),  QStringLiteral("Yu Gothic"),
                                     QStringLiteral("Meiryo"),       QStringLiteral("MS Gothic"),
                                     QStringLiteral("MS UI Gothic"), QStringLiteral("Noto Sans CJK JP"),
                                     QStringLiteral("IPAGothic"),    QStringLiteral("VL Gothic")};
    return list;
}

bool hasBold(const QString& family) {
    return QFontDatabase::styles(family).contains(QStringLiteral("Bold"), Qt::CaseInsensitive) ||
           QFontDatabase::weight(family, QStringLiteral("Bold")) >= QFont::DemiBold;
}

// The faces for bold text: those of the list with a bold face of their own. A bold the toolkit
// makes up draws every glyph twice, and some readers copy such text out twice.
QStringList boldFamilies() {
    QStringList bold;
    for (const QString& f : families())
        if (QFontDatabase::hasFamily(f) && hasBold(f))
            bold << f;
    return bold;
}

} // namespace

namespace ReportFonts {

QFont font(double points, bool bold) {
    QFont f;
    // Bold texts in the first face with a bold of its own; without any, in the regular face.
    static const QStringList withBold = boldFamilies();
    const bool realBold = bold && !withBold.isEmpty();
    f.setFamilies(realBold ? withBold : families());
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(std::lround(points * RowsReport::kDotsPerInch / 72.0)));
    f.setBold(realBold);
    // Advances as the face designs them, not rounded to whole units: the measured layout is then
    // the painted one on every resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont boldOf(const QFont& regular) {
    QFont f = font(1, true);
    f.setPixelSize(regular.pixelSize());
    return f;
}

} // namespace ReportFonts
