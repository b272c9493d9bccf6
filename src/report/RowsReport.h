#pragma once

#include "report/ReportOptions.h"
#include "report/ReportSource.h"
#include "summary/SpendingSummary.h"

#include <QFont>
#include <QPageLayout>
#include <QSizeF>

#include <atomic>
#include <vector>

class PdfTextMap;
class QFontMetricsF;
class QPagedPaintDevice;
class QTextLayout;
class QPainter;
class WorkerContext;

// Progress reports of a long step, mapped onto a part [from, to] of the caller's range.
struct ReportProgress {
    WorkerContext* context = nullptr;
    int from = 0;
    int to = 1000;
    // Set when work beside this one was stopped: this one stops too.
    const std::atomic<bool>* stopped = nullptr;

    void report(qsizetype done, qsizetype total) const;
    bool cancelled() const;
};

// The report of a search's shown rows: a first page naming the register, the period and the
// date made; one line per row (end time, auction ID, title, seller, the three amounts and their
// total; long texts wrapped, never cut off); the sums of the amount columns; then the monthly
// totals with their chart on pages of their own. Every page carries "n / N".
//
// layOut measures every row and breaks the pages (off the window's thread: no widget is
// touched); paint draws them onto a PDF writer or a printer. All lengths are in dots of
// kDotsPerInch, whatever the device's resolution.
class RowsReport {
public:
    static constexpr int kDotsPerInch = 1200;

    explicit RowsReport(ReportSource source, ReportOptions options = {});

    // A4 portrait with the report's margins: what a new PDF or print job is set to.
    static QPageLayout defaultPageLayout();

    // Lays the rows out for a page area of that size (dots); false when cancelled.
    bool layOut(QSizeF area, const ReportProgress& progress = {});
    // Paints every page onto the device, laying the rows out again first when its page area is
    // not the one laid out for. False when cancelled or when the device cannot be painted on.
    // Every text drawn goes into the map when one is given, in the order drawn.
    bool paint(QPagedPaintDevice& device, const ReportProgress& progress = {}, PdfTextMap* texts = nullptr);
    // Paints pages [first, end) of the layout made onto the device, the first on its first
    // page. A copy of the report paints on another thread once its fonts are made there anew.
    bool paintPages(QPagedPaintDevice& device, int first, int end, const ReportProgress& progress,
                    PdfTextMap* texts);
    void renewFonts();

    int pageCount() const { return int(pages_.size()); }
    // How many threads measure the rows; 0 (the default) lets the row count decide.
    void setLayoutThreads(unsigned threads) { layoutThreads_ = threads; }
    const ReportSource& source() const { return source_; }
    const SpendingSummary& summary() const { return summary_; }
    const ReportOptions& options() const { return options_; }

private:
    struct Column {
        int source = -1; // the column of the rows, -1 when the result has none
        QString caption;
        bool amount = false;
        bool time = false;
        double left = 0;
        double width = 0;
    };
    // What one page holds: rows [firstRow, endRow) of the report, the sums after them, and
    // lines [firstMonth, endMonth) of the tables of years and months (with the chart on the
    // first of those pages).
    struct Page {
        qsizetype firstRow = 0;
        qsizetype endRow = 0;
        bool sums = false;
        bool chart = false;
        qsizetype firstMonth = 0;
        qsizetype endMonth = 0;
        // The year group of the page's first row.
        size_t firstGroup = 0;
    };
    // A line of the tables of years and months: a table's caption or a period's figures.
    struct Figure {
        QString label;
        qsizetype count = 0;
        qint64 total = 0;
        bool caption = false;
    };

    // The rows of one year of their end time, when the report groups them by year: positions
    // [first, end) of the report, the sums of the amount columns in column order.
    struct YearGroup {
        int year = 0;
        QString label;
        qsizetype first = 0;
        qsizetype end = 0;
        std::vector<qint64> sums;
        qsizetype unreadable = 0;
    };

    void groupByYear();
    void placeColumns();
    QString cellText(const DBRecord& row, const Column& column) const;
    // The lines the row's cells take at most, in that font.
    qsizetype rowLines(const DBRecord& row, const QFont& font) const;
    // The lines of every row, measured on several threads; false when cancelled.
    bool measureRows(std::vector<quint16>& lines, const ReportProgress& progress) const;
    double headerBlockHeight() const;
    double tableHeaderHeight() const;
    double sumsHeight() const;
    double yearTotalHeight(const YearGroup& group) const;

    void paintPage(QPainter& painter, int index) const;
    double paintHeaderBlock(QPainter& painter) const;
    double paintTableHeader(QPainter& painter, double y) const;
    // A thin line across the table at y.
    void paintRule(QPainter& painter, double y) const;
    // The cells of a line of sums: each amount column's sum, the other cells empty.
    QStringList sumTexts(const std::vector<qint64>& sums) const;
    // The note under a line of sums that so many values were left out of them, in the line at y.
    void paintUnreadableNote(QPainter& painter, qsizetype unreadable, double y) const;
    double paintRow(QPainter& painter, qsizetype index, double y) const;
    // Draws a cell's laid out lines from y down; the lines drawn.
    qsizetype paintLayout(QPainter& painter, const QTextLayout& layout, const Column& column, double y,
                          const QFontMetricsF& fm) const;
    void paintSums(QPainter& painter, double y) const;
    // A year's count and sums under its last row; returns the y below them.
    double paintYearTotal(QPainter& painter, const YearGroup& group, double y) const;
    // Draws one line of the table from y down; the most lines a cell took.
    qsizetype paintCells(QPainter& painter, const QStringList& texts, double y, const QFont& font) const;

    ReportSource source_;
    ReportOptions options_;
    SpendingSummary summary_;
    // The months of the monthly table: those with purchases.
    std::vector<SpendingSummary::Bucket> tableMonths_;
    std::vector<YearGroup> groups_;
    std::vector<Figure> figures_;
    // The sums of the amount columns, in column order; unreadable values counted apart.
    std::vector<qint64> sums_;
    qsizetype unreadable_ = 0;
    QString firstEnd_;
    QString lastEnd_;

    QSizeF area_;
    QFont body_;
    QFont bold_;
    QFont title_;
    std::vector<Column> columns_;
    std::vector<Page> pages_;
    unsigned layoutThreads_ = 0;
    // Where the texts of the painting under way go (PDF only).
    PdfTextMap* texts_ = nullptr;
};
