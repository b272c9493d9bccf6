#include "report/ReportPdf.h"
#include "report/RowsReport.h"
#include "store/DbMNG.h"
#include "support/PdfText.h"
#include "support/TempDatabase.h"
#include "support/UnderWine.h"

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <atomic>

Q_DECLARE_METATYPE(ReportOptions)

namespace {

// A register searched through the store: rows of (auction ID, title, seller, price, fee,
// shipping, total, end time).
struct Register {
    TempDatabase db;
    DbMNG store;
    explicit Register(const QList<QStringList>& rows) {
        db.createTable();
        for (const QStringList& r : rows)
            db.insertColumns(
                {{0, r[0]}, {1, r[1]}, {2, r[2]}, {3, r[3]}, {4, r[4]}, {5, r[5]}, {6, r[6]}, {11, r[7]}});
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO ORDER BY AUCTIONID"), {}});
        if (!store.searchDB())
            qFatal("search failed");
    }
    ReportSource source(Permutation order = {}) const {
        return {QStringLiteral("2015年.gvb"), QDateTime(QDate(2026, 12, 20), QTime(9, 30)),
                store.getColList(), store.sharedList(), std::move(order)};
    }
};

QList<QStringList> numberedRows(int n) {
    QList<QStringList> rows;
    for (int i = 0; i < n; ++i)
        rows << QStringList{QStringLiteral("x%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("商品その%1").arg(i),
                            QStringLiteral("seller%1").arg(i % 7),
                            QString::number(1000 + i),
                            QStringLiteral("100"),
                            QStringLiteral("500"),
                            QString::number(1600 + i),
                            QStringLiteral("2015/%1/10 21:00").arg(i % 12 + 1, 2, 10, QLatin1Char('0'))};
    return rows;
}

QString toolOutput(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("%s failed", qPrintable(tool));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Stops the work once the report has gone past a given progress value.
class CancelAfter : public WorkerContext {
public:
    explicit CancelAfter(int value) : limit_(value) {}
    void reportProgress(int value) override {
        if (value >= limit_)
            cancelled_ = true;
        last_ = value;
    }
    bool cancellationPending() const override { return cancelled_; }
    int last() const { return last_; }

private:
    int limit_;
    std::atomic<bool> cancelled_ = false;
    int last_ = -1;
};

} // namespace

class TestRowsReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        if (!runsUnderWine() && QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QFAIL("pdftotext is missing (poppler-utils, scripts/packages.sh)");
    }

    // The first page names the register, the period and the date made; every row follows in the
    // order shown with its amounts grouped, then the sums and the monthly table.
    void listsTheShownRowsInTheirOrder() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        const Register r({{"b1", "腕時計", "tokyo_shop", "12000", "315", "800", "13115", "2015/03/02 21:00"},
                          {"a2", "万年筆", "osaka", "1500000", "", "1200", "1501200", "2015/01/15 22:10"},
                          {"c3", "古書", "nagoya", "(500)", "0", "0", "-500", "2015/05/30 08:05"}});
        // Shown: c3, a2, b1 (the search read a2, b1, c3).
        const QString path = r.db.folder() + QStringLiteral("/report.pdf");
        QVERIFY(ReportPdf::write(path, r.source({2, 0, 1})).isDone());
        const QString text = pdfText(path, {QStringLiteral("-layout")});

        for (const char* expected : {"落札記録レポート", "2015年.gvb", "2026/12/20 09:30", "3件"})
            QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
        // The face draws the wave dash and the full-width tilde alike; either may come back.
        QVERIFY(
            text.contains(QRegularExpression(QStringLiteral("2015/01/15 22:10 [～〜~] 2015/05/30 08:05"))));
        const qsizetype c3 = text.indexOf(QStringLiteral("c3")), a2 = text.indexOf(QStringLiteral("a2")),
                        b1 = text.indexOf(QStringLiteral("b1"));
        QVERIFY(c3 >= 0 && c3 < a2 && a2 < b1);
        // One line per row: the end time, ID, title, seller, amounts grouped, right-aligned.
        QVERIFY(text.contains(QRegularExpression(
            QStringLiteral("2015/01/15 22:10\\s+a2\\s+万年筆\\s+osaka\\s+1,500,000\\s+1,200\\s+1,501,200"))));
        QVERIFY(
            text.contains(QRegularExpression(QStringLiteral("古書\\s+nagoya\\s+-500\\s+0\\s+0\\s+-500"))));
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("合計\\s+1,511,500\\s+315\\s+2,000\\s+1,513,815"))));
        // The monthly table: the months with purchases only.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2015/01\\s+1\\s+1,501,200円"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2015/03\\s+1\\s+13,115円"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2015/05\\s+1\\s+-500円"))));
        for (const char* empty : {"2015/02\\s+0", "2015/04\\s+0"})
            QVERIFY2(!text.contains(QRegularExpression(QString::fromUtf8(empty))), empty);
        QVERIFY(text.contains(QString::fromUtf8(MonthlyChartTitle())));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b1 ?/ ?2\\b"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("\\b2 ?/ ?2\\b"))));
    }

    // End times stored in other forms are read as times: the period runs from the earliest to
    // the latest time, each row shows its time in one form and counts in its month.
    void readsEndTimesAsTimes() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        const Register r({{"m1", "時計", "s", "1000", "", "", "1000", "2024-03-14T21:00:00+09:00"},
                          {"m2", "万年筆", "s", "2000", "", "", "2000", "2024/02/13 21:00"},
                          {"m3", "古書", "s", "3000", "", "", "3000", "2024/9/17 9:00"},
                          {"m4", "硯", "s", "4000", "", "", "4000", "2024-03-01T00:30:00Z"}});
        const QString path = r.db.folder() + QStringLiteral("/times.pdf");
        QVERIFY(ReportPdf::write(path, r.source()).isDone());
        const QString text = pdfText(path, {QStringLiteral("-layout")});
        QVERIFY2(text.contains(QStringLiteral("2024/02/13 21:00 ~ 2024/09/17 09:00")), qPrintable(text));
        for (const char* row : {"2024/03/14 21:00\\s+m1", "2024/02/13 21:00\\s+m2", "2024/09/17 09:00\\s+m3",
                                "2024/03/01 09:30\\s+m4"})
            QVERIFY2(text.contains(QRegularExpression(QString::fromUtf8(row))), row);
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2024/03\\s+2\\s+5,000円"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2024/09\\s+1\\s+3,000円"))));
    }

    // Grouped by year: each year's rows in the order shown, then the year's count and sums;
    // rows without a readable end time last; the table of years before the months'.
    void groupsTheRowsByYear() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        const Register r({{"y1", "時計", "s", "1000", "100", "10", "1110", "2024/05/01 10:00"},
                          {"y2", "硯", "s", "2000", "200", "20", "2220", "2023/07/01 10:00"},
                          {"y3", "筆", "s", "12345678901", "300", "30", "12345679231", "2024/01/01 10:00"},
                          {"y4", "墨", "s", "4000", "不明", "40", "4040", "いつか"},
                          {"y5", "紙", "s", "5000", "500", "50", "5550", "2023-12-31T20:00:00Z"}});
        ReportOptions options;
        options.title = QStringLiteral("2023・2024年 確定申告用");
        options.byYear = true;
        const QString path = r.db.folder() + QStringLiteral("/years.pdf");
        QVERIFY(ReportPdf::write(path, r.source(), nullptr, options).isDone());
        const QString text = pdfText(path, {QStringLiteral("-layout")});
        QVERIFY(text.contains(QStringLiteral("2023・2024年 確定申告用")));
        QVERIFY(!text.contains(QStringLiteral("落札記録レポート")));
        // y5 ended at 05:00 on 2024/01/01 in Tokyo.
        const QStringList order = {"y2", "2023年 計", "y1", "y3", "y5", "2024年 計", "y4", "日時なし 計"};
        qsizetype at = -1;
        for (const QString& item : order) {
            const qsizetype next = text.indexOf(item, at + 1);
            QVERIFY2(next > at, qPrintable(item + QStringLiteral(" in\n") + text));
            at = next;
        }
        QVERIFY2(text.contains(
                     QRegularExpression(QStringLiteral("2023年 計\\s+1件\\s+2,000\\s+200\\s+20\\s+2,220"))),
                 qPrintable(text));
        // An eleven-digit price is an amount: grouped, summed, not unreadable.
        QVERIFY(text.contains(QStringLiteral("12,345,678,901")));
        QVERIFY(text.contains(QRegularExpression(
            QStringLiteral("2024年 計\\s+3件\\s+12,345,684,901\\s+900\\s+90\\s+12,345,685,891"))));
        QVERIFY(text.contains(
            QRegularExpression(QStringLiteral("日時なし 計\\s+1件\\s+4,000\\s+0\\s+40\\s+4,040"))));
        QVERIFY(text.contains(QStringLiteral("金額として読めない値 1件は合計に含めていません。")));
        // The table of years, then the months with purchases.
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2023年\\s+1\\s+2,220円"))));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("2024年\\s+3\\s+12,345,685,891円"))));
        QVERIFY(text.indexOf(QRegularExpression(QStringLiteral("2024年\\s+3\\s"))) <
                text.indexOf(QRegularExpression(QStringLiteral("2023/07\\s+1\\s"))));
    }

    // The period takes the shown rows that ended in it, in the order shown, and the first page
    // names it.
    void periodTakesItsRows_data() {
        QTest::addColumn<ReportOptions>("options");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("named");
        ReportOptions year;
        year.period = ReportOptions::Period::Year;
        year.year = 2024;
        QTest::newRow("a year") << year << QStringList{"p3", "p1", "p4"} << QStringLiteral("対象: 2024年");
        ReportOptions dates;
        dates.period = ReportOptions::Period::Dates;
        dates.from = QDate(2023, 12, 31);
        dates.to = QDate(2024, 1, 31);
        QTest::newRow("from and to, both days included")
            << dates << QStringList{"p3", "p2", "p4"} << QStringLiteral("対象: 2023/12/31 ~ 2024/01/31");
        QTest::newRow("the shown rows")
            << ReportOptions() << QStringList{"p3", "p2", "p1", "p5", "p4"} << QString();
    }
    void periodTakesItsRows() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        QFETCH(ReportOptions, options);
        QFETCH(QStringList, ids);
        QFETCH(QString, named);
        const Register r({{"p1", "a", "s", "1", "", "", "1", "2024/06/01 10:00"},
                          {"p2", "b", "s", "2", "", "", "2", "2023/12/31 23:59"},
                          {"p3", "c", "s", "3", "", "", "3", "2024-01-01T00:00:00+09:00"},
                          {"p4", "d", "s", "4", "", "", "4", "2024/1/31 23:59"},
                          {"p5", "e", "s", "5", "", "", "5", "いつか"}});
        const QString path = r.db.folder() + QStringLiteral("/period.pdf");
        // Shown: p3, p2, p1, p5, p4.
        QVERIFY(ReportPdf::write(path, r.source({2, 1, 0, 4, 3}), nullptr, options).isDone());
        const QString text = pdfText(path, {QStringLiteral("-layout")});
        const QStringList found = [&] {
            QStringList out;
            for (auto m = QRegularExpression(QStringLiteral("\\bp\\d\\b")).globalMatch(text); m.hasNext();)
                out << m.next().captured();
            return out;
        }();
        QCOMPARE(found, ids);
        if (!named.isEmpty())
            QVERIFY2(text.contains(named), qPrintable(text));
        else
            QVERIFY(!text.contains(QStringLiteral("対象:")));
    }

    // A report of many rows: each row once, the pages numbered "n / N" to the true page count,
    // the monthly figures on the last pages only.
    void numbersEveryPage_data() {
        QTest::addColumn<int>("rows");
        QTest::newRow("one run of pages") << 300;
        // Pages painted in runs side by side and joined into one file.
        QTest::newRow("runs side by side") << 4000;
    }
    void numbersEveryPage() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        QFETCH(int, rows);
        const Register r(numberedRows(rows));
        const QString path = r.db.folder() + QStringLiteral("/many.pdf");
        QVERIFY(ReportPdf::write(path, r.source()).isDone());
        if (!QStandardPaths::findExecutable(QStringLiteral("qpdf")).isEmpty())
            toolOutput(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
        const QString info = toolOutput(QStringLiteral("pdfinfo"), {path});
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
        QVERIFY(pages.hasMatch());
        const int n = pages.captured(1).toInt();
        QVERIFY(n >= rows / 80);
        QVERIFY(info.contains(QStringLiteral("A4")) || info.contains(QStringLiteral("595.276 x 841.89")));
        QVERIFY(info.contains(QStringLiteral("落札記録レポート 2015年.gvb")));

        // Every row once, in order, and every page numbered in order.
        const QString text =
            toolOutput(QStringLiteral("pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
        QStringList ids;
        QList<int> numbers;
        for (auto m = QRegularExpression(QStringLiteral("\\bx(\\d{4})\\b|(?:^|\\n)(\\d+) ?/ ?(\\d+)\\n"))
                          .globalMatch(text);
             m.hasNext();) {
            const QRegularExpressionMatch match = m.next();
            if (match.capturedLength(1) > 0) {
                ids << match.captured(1);
            } else if (match.captured(3).toInt() == n && match.captured(2).size() < 4) {
                numbers << match.captured(2).toInt(); // not a month ("2015/12")
            }
        }
        QCOMPARE(ids.size(), rows);
        for (int i = 0; i < rows; ++i)
            QCOMPARE(ids[i].toInt(), i);
        QCOMPARE(numbers.size(), n);
        for (int page = 1; page <= n; ++page)
            QCOMPARE(numbers[page - 1], page);
        // The titles copy out as drawn in every run.
        QCOMPARE(text.count(QStringLiteral("商品その")), rows);
        QVERIFY(!text.contains(QRegularExpression(QStringLiteral("[\\x{2E80}-\\x{2FDF}]"))));
        // The chart's page is the first after the rows.
        const QString lastPage = pdfText(
            path, {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"), QString::number(n)});
        QVERIFY(lastPage.contains(QStringLiteral("2015/12")));
        QVERIFY(!lastPage.contains(QStringLiteral("x%1").arg(rows - 1, 4, 10, QLatin1Char('0'))));
    }

    // A long title is wrapped within its column, every character kept; the Japanese face is
    // embedded; nothing is drawn in the page's right margin.
    void wrapsLongTextsWithinThePage() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        const QString title =
            QStringLiteral("限定モデル").repeated(12) + QStringLiteral("ABCDEFGHIJ").repeated(8);
        const Register r({{"long1", title, "averyveryverylongsellername", "3000", "100", "200", "3300",
                           "2016/02/01 12:00"}});
        const QString path = r.db.folder() + QStringLiteral("/long.pdf");
        QVERIFY(ReportPdf::write(path, r.source()).isDone());

        QString text = pdfText(path, {QStringLiteral("-raw")});
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY(text.contains(title));
        QVERIFY(text.contains(QStringLiteral("averyveryverylongsellername")));

        const QString fonts = toolOutput(QStringLiteral("pdffonts"), {path});
        const QStringList faces =
            fonts.split(QLatin1Char('\n')).mid(2).filter(QRegularExpression(QStringLiteral("\\S")));
        QVERIFY(!faces.isEmpty());
        for (const QString& face : faces)
            QVERIFY2(face.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+yes\\b"))),
                     qPrintable(face));

        // The first page as a picture at 50 dpi: A4 portrait, and ink only within the margins.
        const QString prefix = r.db.folder() + QStringLiteral("/page");
        toolOutput(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"), QStringLiteral("1"),
                    QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), path, prefix});
        const QImage page(prefix + QStringLiteral("-1.png"));
        QVERIFY(!page.isNull());
        QVERIFY(qAbs(double(page.height()) / page.width() - 297.0 / 210.0) < 0.01);
        const int margin = int(12 / 25.4 * 50) - 2;
        int inkInside = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const bool dark = qGray(page.pixel(x, y)) < 160;
                if (x >= page.width() - margin)
                    QVERIFY2(!dark, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
                else if (dark)
                    ++inkInside;
            }
        QVERIFY(inkInside > 1000);
    }

    // A title no line break or word gap helps with takes a few lines of its column, cut short
    // with "…"; the row's other cells stand beside it as ever, and one page holds the row.
    void endlessTitlesStayInTheirCell_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shownStart"); // what the cell shows first
        QTest::newRow("a million letters")
            << QString(1000000, QLatin1Char('x')) << QStringLiteral("xxxxxxxx");
        QTest::newRow("a million kanji")
            << QStringLiteral("漢").repeated(1000000) << QStringLiteral("漢漢漢漢");
        QTest::newRow("5,000 combining marks on one letter")
            << QStringLiteral("e") + QString(5000, QChar(0x0301)) + QStringLiteral("nd")
            << QStringLiteral("\u00E9"); // the letter with its first mark, as NFKC composes them
    }
    void endlessTitlesStayInTheirCell() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        QFETCH(QString, title);
        QFETCH(QString, shownStart);
        const Register r({{"long1", title, "seller9", "3000", "100", "200", "3300", "2016/02/01 12:00"},
                          {"next2", "次の行", "seller8", "1000", "0", "0", "1000", "2016/02/02 12:00"}});
        RowsReport report(r.source());
        QVERIFY(report.layOut(RowsReport::defaultPageLayout().paintRect(QPageLayout::Inch).size() *
                              RowsReport::kDotsPerInch));
        QCOMPARE(report.pageCount(), 2); // the rows and sums, then the monthly chart
        const QString path = r.db.folder() + QStringLiteral("/long.pdf");
        QVERIFY(ReportPdf::write(path, r.source()).isDone());
        const QString text = pdfText(path, {QStringLiteral("-layout")});
        // The cell starts on the row's line, the others beside it.
        QVERIFY2(text.contains(
                     QRegularExpression(QStringLiteral("long1\\s+%1[^\\n]*\\s+seller9\\s+3,000\\s+100\\s+200"
                                                       "\\s+3,300")
                                            .arg(QRegularExpression::escape(shownStart)))),
                 qPrintable(text.left(3000)));
        QVERIFY(text.contains(QRegularExpression(QStringLiteral("next2\\s+次の行\\s+seller8\\s+1,000"))));
        QVERIFY(text.contains(QStringLiteral("..."))); // "…" as NFKC has it
        // Only the start of the title is there.
        QVERIFY2(text.size() < 20000, qPrintable(QString::number(text.size())));
    }

    // A cancelled report leaves no file, and leaves a file already at the path as it was.
    void cancelLeavesThePathAsItWas_data() {
        QTest::addColumn<bool>("existing");
        QTest::addColumn<int>("rows");
        QTest::newRow("no file yet") << false << 400;
        QTest::newRow("an older report") << true << 400;
        QTest::newRow("pages painted side by side") << true << 4000;
    }
    void cancelLeavesThePathAsItWas() {
        QFETCH(bool, existing);
        QFETCH(int, rows);
        const Register r(numberedRows(rows));
        const QString path = r.db.folder() + QStringLiteral("/cancelled.pdf");
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("older report");
        }
        CancelAfter context(ReportPdf::kProgressEnd / 2 + 50);
        QVERIFY(ReportPdf::write(path, r.source(), &context).isCancelled());
        QVERIFY(context.last() < ReportPdf::kProgressEnd);
        QCOMPARE(QFileInfo::exists(path), existing);
        if (existing) {
            QFile old(path);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QCOMPARE(old.readAll(), QByteArray("older report"));
        }
        QCOMPARE(QDir(r.db.folder()).entryList({QStringLiteral("*.pdf*")}, QDir::Files).size(),
                 existing ? 1 : 0);
    }

    void unwritablePathIsAnError() {
        const Register r(numberedRows(2));
        const WorkResult result =
            ReportPdf::write(r.db.folder() + QStringLiteral("/missing/folder/report.pdf"), r.source());
        QVERIFY(result.isError());
        QVERIFY(!result.message.isEmpty());
    }

    // The report of some of the rows (a narrowed list) sums and counts those rows only.
    void reportsOnlyTheShownRows() {
        const Register r(numberedRows(24));
        RowsReport report(r.source({0, 12}));
        QCOMPARE(report.summary().rows, 2);
        QCOMPARE(report.summary().total, 1600 + 1612);
        QCOMPARE(report.summary().months.size(), size_t(1));
        QVERIFY(report.layOut(RowsReport::defaultPageLayout().paintRect(QPageLayout::Inch).size() *
                              RowsReport::kDotsPerInch));
        // The rows' page, then the monthly page.
        QCOMPARE(report.pageCount(), 2);
    }

private:
    static const char* MonthlyChartTitle() { return "月別の支出"; }
};

QTEST_MAIN(TestRowsReport)
#include "tst_rowsreport.moc"
