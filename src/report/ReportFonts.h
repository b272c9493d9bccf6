#pragma once

#include <QFont>

// The report's fonts. Sizes are in the report's own unit (RowsReport::kDotsPerInch), so that the
// layout made off the window's thread holds on any printer or PDF resolution.
namespace ReportFonts {
// A Japanese sans-serif face: the one the Debian package recommends (fonts-ipaexfont-gothic) or
// one that every Windows 10/11 has, whichever the system holds first; then Noto Sans CJK JP and
// the system's fallback.
QFont font(double points, bool bold = false);
} // namespace ReportFonts
