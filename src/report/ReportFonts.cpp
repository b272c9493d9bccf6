#include "report/ReportFonts.h"

#include "report/RowsReport.h"

#include <cmath>

namespace ReportFonts {

QFont font(double points, bool bold) {
    QFont f;
    // TrueType faces first: with the CFF outlines of Noto Sans CJK the file loses the text of
    // digits after letters ("c3" copies out as "c"), though they print.
    f.setFamilies({QStringLiteral("IPAexGothic"), QStringLiteral("Yu Gothic"), QStringLiteral("Meiryo"),
                   QStringLiteral("MS Gothic"), QStringLiteral("MS UI Gothic"),
                   QStringLiteral("Noto Sans CJK JP")});
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(int(std::lround(points * RowsReport::kDotsPerInch / 72.0)));
    f.setBold(bold);
    // Advances as the face designs them, not rounded to whole units: the measured layout is then
    // the painted one on every resolution.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

} // namespace ReportFonts
