#pragma once

#include <QFont>

// The report's fonts. Sizes are in the report's own unit (RowsReport::kDotsPerInch), so that the
// layout made off the window's thread holds on any printer or PDF resolution.
namespace ReportFonts {
// A Japanese sans-serif face: the one the Debian package recommends (fonts-ipaexfont-gothic) or
// one that every Windows 10/11 has, whichever the system holds first; then Noto Sans CJK JP and
// the system's fallback. Bold is a face's own bold (IPAex Gothic has none: Noto Sans CJK JP
// Bold, Yu Gothic Bold or Meiryo Bold then); never one the toolkit makes up by drawing twice.
QFont font(double points, bool bold = false);
// The bold of a report font, of the same size.
QFont boldOf(const QFont& regular);
} // namespace ReportFonts
