#include "report_benchmark.h"

#include "report/ReportPdf.h"
#include "report/RowsReport.h"
#include "store/DbMNG.h"
#include "synthetic_register.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRectF>
#include <QTemporaryDir>

#include <numeric>

namespace {

// Starts the process's peak resident size afresh from what it holds now (Linux).
void resetPeakResident() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Writes the report of the first rows and prints its figures with that suffix: its time, size,
// and the peak resident size while it ran above what the process held before.
void timeReport(const DbMNG& store, qsizetype rows, const char* suffix, unsigned maxRuns = 0) {
    QTemporaryDir dir;
    const QString pdf = QDir(dir.path()).filePath(QStringLiteral("report.pdf"));
    ReportSource source{QStringLiteral("bench.gvb"),
                        QDateTime::currentDateTime(),
                        store.getColList(),
                        store.sharedList(),
                        {}};
    if (rows < qsizetype(store.getList().size())) {
        source.order.resize(size_t(rows));
        std::iota(source.order.begin(), source.order.end(), 0u);
    }
    const double before = residentBytes();
    resetPeakResident();
    QElapsedTimer timer;
    timer.start();
    const WorkResult result = ReportPdf::write(pdf, source, nullptr, {}, maxRuns);
    const double elapsed = double(timer.elapsed());
    if (!result.isDone()) {
        qWarning("report failed: %s", qPrintable(result.message));
        return;
    }
    const QByteArray name = QByteArray("report_pdf_time") + suffix;
    printFigure(name.constData(), elapsed, "ms");
    printFigure((QByteArray("report_pdf_size") + suffix).constData(),
                double(QFileInfo(pdf).size()) / 1024.0 / 1024.0, "MiB");
    printFigure((QByteArray("report_peak_rss_added") + suffix).constData(),
                (peakResidentBytes() - before) / 1024.0 / 1024.0, "MiB");
}

// Lays the rows of every row out as the PDF does, on one thread and on as many as the report
// takes, and prints both times side by side.
void timeLayout(const DbMNG& store) {
    for (const unsigned threads : {1u, 0u}) {
        RowsReport report({QStringLiteral("bench.gvb"),
                           QDateTime::currentDateTime(),
                           store.getColList(),
                           store.sharedList(),
                           {}});
        report.setLayoutThreads(threads);
        QElapsedTimer timer;
        timer.start();
        if (!report.layOut(RowsReport::defaultPageLayout().paintRect(QPageLayout::Inch).size() *
                           RowsReport::kDotsPerInch))
            return;
        printFigure(threads == 1 ? "report_layout_time_one_thread" : "report_layout_time",
                    double(timer.elapsed()), "ms");
    }
}

} // namespace

void runReportBenchmark(const QString& path) {
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand({QStringLiteral("SELECT * FROM GAVELO ORDER BY ENDTIME DESC"), {}});
    if (!store.searchDB()) {
        qWarning("search failed");
        return;
    }
    const qsizetype n = qsizetype(store.getList().size());
    if (n > 10000)
        timeReport(store, 10000, "_10k");
    timeLayout(store);
    // All pages painted on one thread, as before runs were painted side by side, then in runs.
    timeReport(store, n, "_one_run", 1);
    timeReport(store, n, "");
}
