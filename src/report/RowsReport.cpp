#include "report/RowsReport.h"

#include "platform/BackgroundWorker.h"
#include "report/PaperMonthlyChart.h"
#include "report/PdfTextMap.h"
#include "report/ReportFonts.h"
#include "store/AmountColumn.h"
#include "store/DBRecord.h"
#include "store/DbMNG.h"
#include "store/ParallelRows.h"
#include "store/RecordTime.h"
#include "summary/Totals.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {

// An inch is 25.4 mm, so mm(25.4) is 1200 dots and the cell padding of 0.8 mm about 38.
constexpr double mm(double millimetres) {
    return millimetres * RowsReport::kDotsPerInch / 25.4;
}

constexpr double kCellPad = mm(0.8);
constexpr double kRowPad = mm(0.5);
// The space before an amount column's figures besides its padding.
constexpr double kAmountGap = mm(2.5);
constexpr double kChartHeight = mm(95);
// Rows are measured in runs of this many between a look at the cancel button.
constexpr size_t kRowsPerCheck = 256;
// Rows are measured on one thread more for each this many, up to that many threads.
constexpr size_t kRowsPerMeasuringThread = 2000;
constexpr unsigned kMaxMeasuringThreads = 8;
constexpr double kBodyPoints = 7.5;

const QString kSumsCaption = QStringLiteral("合計");

// The report's columns: the record table's name, the caption, whether it holds an amount.
struct ColumnSpec {
    // Held by reference, so the name strings must live as long as the static table in
    // placeColumns.
    const QString& name;
    const char* caption;
    bool amount;
};

// A cell holds at most this many lines; a text that needs more ends its last line with "…".
constexpr qsizetype kMostCellLines = 8;
// Of a longer text only the start is laid out: more than kMostCellLines lines of the narrowest
// column, however small the characters.
constexpr qsizetype kMostCellChars = 2000;
// Combining marks kept on one character: a longer stack is no text anyone typed.
constexpr int kMostMarks = 4;
const QString kEllipsis = QStringLiteral("…");

bool isMark(QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining || k == QChar::Mark_Enclosing;
}

// The start of a text that a cell can show: at most kMostCellChars, a surrogate pair kept
// whole, runs of combining marks cut to kMostMarks; true in cut when something was left out.
QString cellStart(const QString& text, bool& cut) {
    QString out;
    out.reserve(std::min(text.size(), kMostCellChars));
    int marks = 0;
    cut = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (out.size() >= kMostCellChars && !(c.isLowSurrogate() && i > 0)) {
            cut = true;
            break;
        }
        marks = isMark(c) ? marks + 1 : 0;
        if (marks > kMostMarks) {
            cut = true;
            continue;
        }
        out += c;
    }
    return out;
}

// A cell's text laid out in lines that fit the width: broken between words where it can,
// anywhere in a word too long for a line, so that nothing is cut off. The same layout measures a
// row and paints it.
void layOutCell(QTextLayout& layout, double width) {
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
        line.setLineWidth(width);
    layout.endLayout();
}

// Lays out in layout (made with the cell's font) the text a cell shows: at most kMostCellLines
// lines of the start of the text (cellStart), the last ending with "…" when something was left
// out. A text of the usual kind is laid out once. unusual (if given) is set for a text cut short
// or holding combining marks, whose drawing may reach past its box.
void layOutShown(QTextLayout& layout, const QString& whole, double width, bool* unusual = nullptr) {
    bool cut = false;
    QString text = cellStart(whole, cut);
    if (unusual)
        *unusual = cut || std::any_of(text.begin(), text.end(), isMark);
    layout.setText(text);
    layOutCell(layout, width);
    if (layout.lineCount() > kMostCellLines) {
        const QTextLine last = layout.lineAt(int(kMostCellLines) - 1);
        text.truncate(last.textStart() + last.textLength());
        cut = true;
    }
    // Room for the mark on the last line: characters go from the end until it fits there.
    while (cut) {
        layout.setText(text.trimmed() + kEllipsis);
        layOutCell(layout, width);
        if (layout.lineCount() <= kMostCellLines || text.isEmpty())
            break;
        text.chop(text.size() > 1 && text.at(text.size() - 1).isLowSurrogate() ? 2 : 1);
    }
}

qsizetype cellLines(const QString& text, const QFont& font, double width) {
    QTextLayout layout(QString(), font);
    layOutShown(layout, text, width);
    return std::max(1, layout.lineCount());
}

// An amount of a cell: as the settlement sum reads it, or plain digits beyond its range (an
// eleven-digit price is still a price on paper).
std::optional<qint64> reportAmount(QByteArrayView text) {
    if (const std::optional<qint64> v = readAmountText(text))
        return v;
    const bool negative = !text.isEmpty() && text.front() == '-';
    const QByteArrayView digits = negative ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 18)
        return std::nullopt;
    qint64 value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

// A text on one line: line breaks and tabs in a stored value become blanks.
QString oneLine(QString text) {
    for (QChar& c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    return text;
}

} // namespace

// With a range of 0 to 500, 256 rows of 1024 report 125. A total of zero reports nothing, which
// also avoids dividing by it.
void ReportProgress::report(qsizetype done, qsizetype total) const {
    if (context && total > 0)
        context->reportProgress(from + int(double(to - from) * double(done) / double(total)));
}

bool ReportProgress::cancelled() const {
    return (stopped && *stopped) || (context && context->cancellationPending());
}

RowsReport::RowsReport(ReportSource source, ReportOptions options)
    : source_(std::move(source)), options_(std::move(options)) {
    const qsizetype count = source_.rowCount();
    if (!source_.rows)
        return;
    if (options_.byYear)
        groupByYear();
    // The monthly figures of exactly the reported rows.
    if (source_.order.empty() || source_.order.size() == source_.rows->size()) {
        summary_ = SpendingSummary::of(source_.columnNames, *source_.rows);
    } else {
        std::vector<DBRecord> shown;
        shown.reserve(size_t(count));
        for (qsizetype i = 0; i < count; ++i)
            shown.push_back(source_.row(i));
        summary_ = SpendingSummary::of(source_.columnNames, shown);
    }

    // The period runs from the earliest end time to the latest, read as times in whatever form
    // they are stored.
    const int end = source_.column(DbMNG::SQL_ENDTIME);
    std::optional<RecordTime::Wall> first, last;
    for (qsizetype i = 0; end >= 0 && i < count; ++i) {
        const std::optional<RecordTime::Wall> t = RecordTime::read(source_.row(i).utf8View(end));
        if (!t)
            continue;
        if (!first || t->key() < first->key())
            first = t;
        if (!last || t->key() > last->key())
            last = t;
    }
    if (first) {
        firstEnd_ = first->programForm();
        lastEnd_ = last->programForm();
    }
    // The monthly table lists the months with purchases only; the chart keeps every month of
    // the span so that its bars stand where their months are.
    for (const SpendingSummary::Bucket& m : summary_.months)
        if (m.count > 0)
            tableMonths_.push_back(m);
}

void RowsReport::groupByYear() {
    // The rows in the order shown, year by year (the oldest first), rows whose end time names no
    // time last.
    const int end = source_.column(DbMNG::SQL_ENDTIME);
    const qsizetype count = source_.rowCount();
    constexpr int kNoYear = std::numeric_limits<int>::max();
    struct Entry {
        int year;
        quint32 row;
    };
    std::vector<Entry> entries(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const std::optional<RecordTime::Wall> t =
            end >= 0 ? RecordTime::read(source_.row(i).utf8View(end)) : std::nullopt;
        entries[size_t(i)] = {t ? t->year : kNoYear,
                              source_.order.empty() ? quint32(i) : source_.order[size_t(i)]};
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.year < b.year; });
    Permutation order(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        order[i] = entries[i].row;
        if (groups_.empty() || groups_.back().year != entries[i].year) {
            YearGroup g;
            g.year = entries[i].year;
            g.label = g.year == kNoYear ? QStringLiteral("日時なし") : QStringLiteral("%1年").arg(g.year);
            g.first = qsizetype(i);
            groups_.push_back(g);
        }
        groups_.back().end = qsizetype(i) + 1;
    }
    source_.order = std::move(order);
}

QPageLayout RowsReport::defaultPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(12, 12, 12, 12),
                       QPageLayout::Millimeter);
}

void RowsReport::placeColumns() {
    static const ColumnSpec specs[] = {
        {DbMNG::SQL_ENDTIME, "終了日時", false}, {DbMNG::SQL_AUCTIONID, "オークションID", false},
        {DbMNG::SQL_TITLE, "タイトル", false},   {DbMNG::SQL_ID, "出品者ID", false},
        {DbMNG::SQL_PRICE, "落札価格", true},    {DbMNG::SQL_ORG_TAX, "手数料", true},
        {DbMNG::SQL_ORG_SEND, "送料", true},     {DbMNG::SQL_ORG_TOTALPRICE, "総計", true},
    };
    const QFontMetricsF fm(body_);
    const QFontMetricsF bold(bold_);
    columns_.clear();
    sums_.assign(std::size(specs), 0);
    unreadable_ = 0;
    const qsizetype count = source_.rowCount();
    for (size_t k = 0; k < std::size(specs); ++k) {
        Column c;
        c.source = source_.column(specs[k].name);
        c.caption = QString::fromUtf8(specs[k].caption);
        c.amount = specs[k].amount;
        c.time = k == 0;
        columns_.push_back(c);
        if (!c.amount || c.source < 0)
            continue;
    }
    // The sums of the amount columns, of all rows and of each year, and the widest value.
    std::vector<qint64> widest(columns_.size(), 0);
    for (YearGroup& g : groups_) {
        g.sums.assign(columns_.size(), 0);
        g.unreadable = 0;
    }
    size_t group = 0;
    for (qsizetype i = 0; i < count; ++i) {
        while (group < groups_.size() && i >= groups_[group].end)
            ++group;
        const DBRecord& row = source_.row(i);
        for (size_t k = 0; k < columns_.size(); ++k) {
            const Column& c = columns_[k];
            if (!c.amount || c.source < 0)
                continue;
            const QByteArrayView text = row.utf8View(c.source);
            const std::optional<qint64> v = reportAmount(text);
            if (!v) {
                if (!text.isEmpty()) {
                    ++unreadable_;
                    if (group < groups_.size())
                        ++groups_[group].unreadable;
                }
                continue;
            }
            sums_[k] += *v;
            if (group < groups_.size())
                groups_[group].sums[k] += *v;
            widest[k] = std::max(widest[k], *v < 0 ? -*v * 10 : *v);
        }
    }

    // Fixed widths for what has a known shape; an amount column as wide as its sum needs; the
    // title takes the rest.
    const auto widthFor = [&](const QString& sample, const QString& caption) {
        return std::max(fm.horizontalAdvance(sample), bold.horizontalAdvance(caption)) + 2 * kCellPad;
    };
    double used = 0;
    for (size_t k = 0; k < columns_.size(); ++k) {
        Column& c = columns_[k];
        if (k == 0)
            c.width = widthFor(QStringLiteral("0000/00/00 00:00"), c.caption);
        else if (k == 1)
            c.width = widthFor(QStringLiteral("x0000000000"), c.caption);
        else if (k == 3)
            c.width = widthFor(QStringLiteral("abcdefghijklmn"), c.caption);
        else if (c.amount)
            // Wide enough for the largest value and the sum, with a gap of its own between
            // neighbouring right-aligned figures.
            c.width = std::max({widthFor(QStringLiteral("9,999,999"), c.caption),
                                fm.horizontalAdvance(Totals::groupedDigits(widest[k])) + 2 * kCellPad,
                                bold.horizontalAdvance(Totals::groupedDigits(sums_[k])) + 2 * kCellPad}) +
                      kAmountGap;
        used += c.width;
    }
    columns_[2].width = std::max(area_.width() - used, area_.width() * 0.2);
    double left = 0;
    for (Column& c : columns_) {
        c.left = left;
        left += c.width;
    }
}

QString RowsReport::cellText(const DBRecord& row, const Column& column) const {
    if (column.source < 0)
        return {};
    if (column.amount) {
        const QByteArrayView text = row.utf8View(column.source);
        if (const std::optional<qint64> v = reportAmount(text))
            return Totals::groupedDigits(*v);
        return oneLine(QString::fromUtf8(text));
    }
    // Times in one form, whatever form each was stored in.
    if (column.time) {
        if (const std::optional<RecordTime::Wall> t = RecordTime::read(row.utf8View(column.source)))
            return t->programForm();
    }
    return oneLine(row.getItem(column.source));
}

qsizetype RowsReport::rowLines(const DBRecord& row, const QFont& font) const {
    qsizetype lines = 1;
    for (const Column& c : columns_)
        lines = std::max(lines, cellLines(cellText(row, c), font, c.width - 2 * kCellPad));
    return lines;
}

bool RowsReport::measureRows(std::vector<quint16>& lines, const ReportProgress& progress) const {
    // Rows are measured apart from each other: in shares on several threads, each with a font of
    // its own. The first share's thread is the caller's, which reports the progress and asks
    // whether to stop; the others stop when it says so.
    const size_t count = size_t(source_.rowCount());
    lines.assign(count, 1);
    const unsigned machine = unsigned(std::max(1, QThread::idealThreadCount()));
    const unsigned parts = layoutThreads_ > 0
                               ? layoutThreads_
                               : unsigned(std::clamp<size_t>(count / kRowsPerMeasuringThread, 1,
                                                             std::min(machine, kMaxMeasuringThreads)));
    std::atomic<bool> stop = false;
    std::atomic<size_t> measured = 0;
    ParallelRows::onThreads(parts, [&](unsigned p) {
        const QFont font = ReportFonts::font(kBodyPoints);
        const size_t first = ParallelRows::boundary(count, parts, p);
        const size_t last = ParallelRows::boundary(count, parts, p + 1);
        for (size_t i = first; i < last; ++i) {
            if ((i - first) % kRowsPerCheck == 0) {
                if (p == 0) {
                    if (progress.cancelled())
                        stop = true;
                    progress.report(qsizetype(measured.load()), qsizetype(count));
                }
                if (stop)
                    return;
                if (i > first)
                    measured += kRowsPerCheck;
            }
            lines[i] = quint16(std::min<qsizetype>(rowLines(source_.row(qsizetype(i)), font), 0xffff));
        }
    });
    return !stop;
}

double RowsReport::headerBlockHeight() const {
    // The title, the lines under it (one more naming a chosen period) and a blank line.
    const int lines = options_.periodText().isEmpty() ? 4 : 5;
    return QFontMetricsF(title_).lineSpacing() * 1.6 + QFontMetricsF(body_).lineSpacing() * (lines + 1);
}

// Also the height of a row in the monthly table and of the line of sums.
double RowsReport::tableHeaderHeight() const {
    return QFontMetricsF(bold_).lineSpacing() + 2 * kRowPad;
}

// The second line is for the note on unreadable amounts, the millimetre for the gap above the rule
// in paintSums. It relies on unreadable_ from placeColumns.
double RowsReport::sumsHeight() const {
    return (QFontMetricsF(bold_).lineSpacing() + 2 * kRowPad) * (unreadable_ > 0 ? 2 : 1) + mm(1);
}

bool RowsReport::layOut(QSizeF area, const ReportProgress& progress) {
    area_ = area;
    renewFonts();
    placeColumns();
    pages_.clear();

    const double lineHeight = QFontMetricsF(body_).lineSpacing();
    // The last lines of each page hold its number.
    const double bottom = area_.height() - lineHeight * 2;
    const qsizetype count = source_.rowCount();
    std::vector<quint16> lines;
    if (!measureRows(lines, progress))
        return false;
    Page page;
    double y = headerBlockHeight() + tableHeaderHeight();
    size_t group = 0;
    for (qsizetype i = 0; i < count; ++i) {
        while (group < groups_.size() && i >= groups_[group].end)
            ++group;
        double h = double(lines[size_t(i)]) * lineHeight + 2 * kRowPad;
        // A year's total stays on the page of its last row.
        if (group < groups_.size() && i + 1 == groups_[group].end)
            h += yearTotalHeight(groups_[group]);
        if (y + h > bottom && page.endRow > page.firstRow) {
            pages_.push_back(page);
            page = Page{i, i};
            page.firstGroup = group;
            y = tableHeaderHeight();
        }
        y += h;
        page.endRow = i + 1;
    }
    if (y + sumsHeight() > bottom) {
        pages_.push_back(page);
        page = Page{count, count};
        page.firstGroup = groups_.size();
    }
    page.sums = true;
    pages_.push_back(page);

    // The figures start a page of their own, the chart above the tables: each year's, when the
    // rows are grouped by year, then each month's with purchases.
    figures_.clear();
    // The years' figures are those of their total lines.
    const size_t totalColumn = columns_.size() - 1;
    if (!groups_.empty() && groups_.front().year != std::numeric_limits<int>::max()) {
        figures_.push_back({QStringLiteral("年"), 0, 0, true});
        for (const YearGroup& g : groups_)
            if (g.year != std::numeric_limits<int>::max())
                figures_.push_back({g.label, g.end - g.first, g.sums[totalColumn], false});
    }
    if (!tableMonths_.empty()) {
        figures_.push_back({QStringLiteral("月"), 0, 0, true});
        for (const SpendingSummary::Bucket& b : tableMonths_)
            figures_.push_back({b.label, b.count, b.total, false});
    }
    const double figureRow = tableHeaderHeight();
    Page figures{count, count};
    figures.firstGroup = groups_.size();
    figures.chart = true;
    y = kChartHeight + mm(6);
    const qsizetype figureCount = qsizetype(figures_.size());
    for (qsizetype m = 0; m < figureCount; ++m) {
        // A table's caption line comes with a gap before it and never ends a page.
        const double h = figures_[size_t(m)].caption ? figureRow + (m > 0 ? figureRow : 0) : figureRow;
        const double next = figures_[size_t(m)].caption && m + 1 < figureCount ? figureRow : 0;
        if (y + h + next > bottom && figures.endMonth > figures.firstMonth) {
            pages_.push_back(figures);
            figures = Page{count, count, false, false, m, m};
            figures.firstGroup = groups_.size();
            y = 0;
        }
        y += h;
        figures.endMonth = m + 1;
    }
    pages_.push_back(figures);
    progress.report(count, count);
    return true;
}

double RowsReport::yearTotalHeight(const YearGroup& group) const {
    return (QFontMetricsF(bold_).lineSpacing() + 2 * kRowPad) * (group.unreadable > 0 ? 2 : 1);
}

bool RowsReport::paint(QPagedPaintDevice& device, const ReportProgress& progress, PdfTextMap* texts) {
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Inch).size() * kDotsPerInch;
    const bool sameArea =
        std::abs(area.width() - area_.width()) < 1 && std::abs(area.height() - area_.height()) < 1;
    if (pages_.empty() || !sameArea) {
        if (!layOut(area, {progress.context, progress.from, (progress.from + progress.to) / 2}))
            return false;
    }
    return paintPages(device, 0, pageCount(), progress, texts);
}

void RowsReport::renewFonts() {
    body_ = ReportFonts::font(kBodyPoints);
    bold_ = ReportFonts::font(kBodyPoints, true);
    title_ = ReportFonts::font(14, true);
}

bool RowsReport::paintPages(QPagedPaintDevice& device, int first, int end, const ReportProgress& progress,
                            PdfTextMap* texts) {
    texts_ = texts;
    const struct Forget {
        PdfTextMap*& texts;
        ~Forget() { texts = nullptr; }
    } forget{texts_};
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    painter.scale(device.logicalDpiX() / double(kDotsPerInch), device.logicalDpiY() / double(kDotsPerInch));
    for (int i = first; i < end; ++i) {
        if (progress.cancelled()) {
            painter.end();
            return false;
        }
        if (i > first && !device.newPage()) {
            painter.end();
            return false;
        }
        paintPage(painter, i);
        progress.report(i + 1 - first, end - first);
    }
    return painter.end();
}

void RowsReport::paintPage(QPainter& painter, int index) const {
    const Page& page = pages_[size_t(index)];
    const QFontMetricsF fm(body_);
    painter.setPen(Qt::black);
    painter.setFont(body_);
    PdfTextMap::draw(
        painter, texts_, QRectF(0, area_.height() - fm.lineSpacing() * 1.2, area_.width(), fm.lineSpacing()),
        Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("%1 / %2").arg(index + 1).arg(pageCount()));

    double y = 0;
    if (page.chart || page.endMonth > page.firstMonth) {
        if (page.chart) {
            if (summary_.months.empty()) {
                painter.setFont(bold_);
                PdfTextMap::draw(painter, texts_, QPointF(0, fm.ascent()),
                                 QStringLiteral("終了日時の読める行がないため、月別の集計はありません。"));
                return;
            }
            paintMonthlyChart(painter, QRectF(0, 0, area_.width(), kChartHeight), summary_.months, body_,
                              texts_);
            y = kChartHeight + mm(6);
        }
        // The tables of years and months: the period, count, total.
        const double w = mm(28);
        const auto cells = [&](const QStringList& texts, double top, const QFont& font) {
            const QFontMetricsF m(font);
            painter.setFont(font);
            for (int k = 0; k < texts.size(); ++k) {
                const double x = k == 0 ? kCellPad : w * (k + 1) - kCellPad - m.horizontalAdvance(texts[k]);
                PdfTextMap::draw(painter, texts_, QPointF(x, top + kRowPad + m.ascent()), texts[k]);
            }
        };
        const double rowH = tableHeaderHeight();
        for (qsizetype m = page.firstMonth; m < page.endMonth; ++m) {
            const Figure& f = figures_[size_t(m)];
            if (f.caption) {
                if (m > 0 && m > page.firstMonth)
                    y += rowH;
                cells({f.label, QStringLiteral("件数"), QStringLiteral("合計")}, y, bold_);
                y += rowH;
                painter.drawLine(QPointF(0, y), QPointF(w * 3, y));
                continue;
            }
            cells({f.label, Totals::groupedDigits(f.count), Totals::yen(f.total)}, y, body_);
            y += rowH;
        }
        return;
    }

    if (index == 0)
        y = paintHeaderBlock(painter);
    y = paintTableHeader(painter, y);
    QPen rule(QColor(0xbb, 0xbb, 0xbb));
    rule.setWidthF(mm(0.1));
    size_t group = page.firstGroup;
    for (qsizetype i = page.firstRow; i < page.endRow; ++i) {
        y = paintRow(painter, i, y);
        painter.setPen(rule);
        painter.drawLine(QPointF(0, y), QPointF(area_.width(), y));
        painter.setPen(Qt::black);
        while (group < groups_.size() && i >= groups_[group].end)
            ++group;
        if (group < groups_.size() && i + 1 == groups_[group].end)
            y = paintYearTotal(painter, groups_[group], y);
    }
    if (page.sums)
        paintSums(painter, y);
}

double RowsReport::paintHeaderBlock(QPainter& painter) const {
    const QFontMetricsF titleMetrics(title_);
    const QFontMetricsF fm(body_);
    painter.setFont(title_);
    PdfTextMap::draw(painter, texts_, QPointF(0, titleMetrics.ascent()), options_.shownTitle());
    double y = titleMetrics.lineSpacing() * 1.6;
    const QString period =
        firstEnd_.isEmpty() ? QStringLiteral("—") : firstEnd_ + QStringLiteral(" ～ ") + lastEnd_;
    QStringList lines = {
        QStringLiteral("DB: ") + source_.registerName,
        QStringLiteral("期間（終了日時）: ") + period,
        QStringLiteral("件数: %1件").arg(Totals::groupedDigits(source_.rowCount())),
        QStringLiteral("作成日: ") + source_.madeAt.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
    };
    if (const QString chosen = options_.periodText(); !chosen.isEmpty())
        lines.insert(1, QStringLiteral("対象: ") + chosen);
    painter.setFont(body_);
    for (const QString& line : lines) {
        PdfTextMap::draw(painter, texts_, QPointF(0, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
    return y + fm.lineSpacing();
}

qsizetype RowsReport::paintCells(QPainter& painter, const QStringList& texts, double y,
                                 const QFont& font) const {
    const QFontMetricsF fm(font);
    painter.setFont(font);
    qsizetype lineCount = 1;
    for (size_t k = 0; k < columns_.size() && qsizetype(k) < texts.size(); ++k) {
        const Column& c = columns_[k];
        const QString& text = texts[qsizetype(k)];
        if (text.isEmpty())
            continue;
        bool unusual = false;
        const double width = c.width - 2 * kCellPad;
        // Shaped once, drawn from the layout's own glyphs.
        QTextLayout layout(QString(), font);
        layOutShown(layout, text, width, &unusual);
        // Whatever a font draws of such a text (marks stacked high), it stays in its own cell.
        if (unusual) {
            painter.save();
            painter.setClipRect(
                QRectF(c.left, y, c.width,
                       double(std::max(1, layout.lineCount())) * fm.lineSpacing() + 2 * kRowPad));
        }
        lineCount = std::max(lineCount, paintLayout(painter, layout, c, y, fm));
        if (unusual)
            painter.restore();
    }
    return lineCount;
}

qsizetype RowsReport::paintLayout(QPainter& painter, const QTextLayout& layout, const Column& c, double y,
                                  const QFontMetricsF& fm) const {
    double baseline = y + kRowPad + fm.ascent();
    for (int n = 0; n < layout.lineCount(); ++n) {
        const QTextLine line = layout.lineAt(n);
        const double x = c.amount ? c.left + c.width - kCellPad - line.naturalTextWidth() : c.left + kCellPad;
        if (texts_)
            texts_->add(layout, line);
        line.draw(&painter, QPointF(x - line.x(), baseline - line.ascent() - line.y()));
        baseline += fm.lineSpacing();
    }
    return std::max(1, layout.lineCount());
}

double RowsReport::paintTableHeader(QPainter& painter, double y) const {
    QStringList captions;
    for (const Column& c : columns_)
        captions << c.caption;
    paintCells(painter, captions, y, bold_);
    y += tableHeaderHeight();
    paintRule(painter, y);
    return y;
}

void RowsReport::paintRule(QPainter& painter, double y) const {
    QPen line(Qt::black);
    line.setWidthF(mm(0.2));
    painter.setPen(line);
    painter.drawLine(QPointF(0, y), QPointF(area_.width(), y));
    painter.setPen(Qt::black);
}

QStringList RowsReport::sumTexts(const std::vector<qint64>& sums) const {
    QStringList texts;
    for (size_t k = 0; k < columns_.size(); ++k)
        texts << (columns_[k].amount && columns_[k].source >= 0 ? Totals::groupedDigits(sums[k]) : QString());
    return texts;
}

void RowsReport::paintUnreadableNote(QPainter& painter, qsizetype unreadable, double y) const {
    const QFontMetricsF fm(body_);
    painter.setFont(body_);
    PdfTextMap::draw(painter, texts_, QPointF(kCellPad, y + kRowPad + fm.ascent()),
                     QStringLiteral("金額として読めない値 %1件は合計に含めていません。")
                         .arg(Totals::groupedDigits(unreadable)));
}

double RowsReport::paintRow(QPainter& painter, qsizetype index, double y) const {
    const QFontMetricsF fm(body_);
    const DBRecord& row = source_.row(index);
    QStringList texts;
    for (const Column& c : columns_)
        texts << cellText(row, c);
    const qsizetype lines = paintCells(painter, texts, y, body_);
    return y + double(lines) * fm.lineSpacing() + 2 * kRowPad;
}

void RowsReport::paintSums(QPainter& painter, double y) const {
    y += mm(1);
    paintRule(painter, y);
    QStringList texts = sumTexts(sums_);
    texts[0] = kSumsCaption;
    paintCells(painter, texts, y, bold_);
    if (unreadable_ > 0)
        paintUnreadableNote(painter, unreadable_, y + tableHeaderHeight());
}

double RowsReport::paintYearTotal(QPainter& painter, const YearGroup& group, double y) const {
    QStringList texts = sumTexts(group.sums);
    texts[0] = group.label + QStringLiteral(" 計");
    texts[1] = QStringLiteral("%1件").arg(Totals::groupedDigits(group.end - group.first));
    paintCells(painter, texts, y, bold_);
    y += tableHeaderHeight();
    if (group.unreadable > 0) {
        paintUnreadableNote(painter, group.unreadable, y);
        y += tableHeaderHeight();
    }
    paintRule(painter, y);
    return y;
}
