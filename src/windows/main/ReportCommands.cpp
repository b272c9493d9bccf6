/*
 * Takes the rows on show to a PDF file or to a print preview. Both commands first go through
 * choose(), which asks for the period and keeps only its rows, and then hand those rows to an
 * ExchangeTask. The task's work function does the slow laying out and writing in the background;
 * its closing function shows the messages or the preview. The rows are moved from step to step, so
 * a source is used up once it is passed on.
 */
#include "windows/main/ReportCommands.h"

#include "report/ReportPdf.h"
#include "report/RowsReport.h"
#include "store/DBRecord.h"
#include "store/DbMNG.h"
#include "store/RecordTime.h"
#include "windows/common/UserDialogs.h"
#include "windows/main/ExchangeTask.h"

#include <QDir>
#include <QFileInfo>

#ifdef GAVELO_HAS_PRINT_SUPPORT
#include <QPrintPreviewDialog>
#include <QPrinter>
#endif

#include <memory>

namespace {

const QString kErrorCaption = QStringLiteral("エラー");
constexpr int kProgressEnd = ReportPdf::kProgressEnd;

// Progress runs up to kProgressEnd: the first half is told as placing the rows, the rest as
// writing the file.
QString progressText(int value) {
    return value < kProgressEnd / 2 ? QStringLiteral("レポートの行を配置しています…")
                                    : QStringLiteral("レポートを書き出しています…");
}

// False (after telling the user) when there is no row to report.
bool hasRows(QWidget* parent, const ReportSource& source) {
    if (source.rowCount() > 0)
        return true;
    showMessage(parent, QStringLiteral("レポートに出力する行がありません。\n検索してから実行してください。"),
                QString(), Msg::Buttons::Ok, Msg::Icon::Information);
    return false;
}

// Asks for the report's options, offering the years and days of the shown rows' end times.
std::optional<ReportOptions> askOptions(QWidget* parent, const ReportSource& source) {
    // One pass over the rows collects both offers. years is a run of flags in which years[k]
    // stands for firstYear + k. End times in 2023, 2021 and 2024 give [2023], then two flags put
    // in front for 2021, then one added behind for 2024; 2022 stays false and is not offered.
    ReportOptionsRequest request;
    // Negative when the rows have no end time column; the loop is then skipped and the fallbacks
    // below apply.
    const int end = source.column(DbMNG::SQL_ENDTIME);
    std::optional<qint64> first, last;
    std::vector<bool> years;
    int firstYear = 0;
    for (qsizetype i = 0; end >= 0 && i < source.rowCount(); ++i) {
        const std::optional<RecordTime::Wall> t = RecordTime::read(source.row(i).utf8View(end));
        // A row without a readable end time adds nothing to the years or days offered.
        if (!t)
            continue;
        if (years.empty())
            firstYear = t->year;
        // The front has to grow before the size check below: with firstYear still later than the
        // row's year, the difference would be negative and turn into a huge size_t.
        if (t->year < firstYear) {
            years.insert(years.begin(), size_t(firstYear - t->year), false);
            firstYear = t->year;
        }
        if (size_t(t->year - firstYear) >= years.size())
            years.resize(size_t(t->year - firstYear) + 1, false);
        years[size_t(t->year - firstYear)] = true;
        const qint64 key = t->key();
        // The first readable row sets both ends, so a single row gives the same first and last
        // day.
        if (!first || key < *first) {
            first = key;
            request.firstDay = QDate(t->year, t->month, t->day);
        }
        if (!last || key > *last) {
            last = key;
            request.lastDay = QDate(t->year, t->month, t->day);
        }
    }
    // Walking the flags upwards leaves the years in ascending order, which the choice of the
    // initial year relies on.
    for (size_t k = 0; k < years.size(); ++k)
        if (years[k])
            request.years << firstYear + int(k);
    // No day was found, so both become today and the request still carries a valid range.
    if (!request.firstDay.isValid())
        request.firstDay = request.lastDay = QDate::currentDate();
    // The latest year found is proposed, or 0 when there is none.
    request.initial.year = request.years.isEmpty() ? 0 : request.years.last();
    return UserDialogs::instance().reportOptions(parent, request);
}

// The shown rows in the options' period; none (after telling the user) when the period holds
// no row.
std::optional<ReportSource> rowsToReport(QWidget* parent, ReportSource source, const ReportOptions& options) {
    // No result and an empty result are treated alike here, as no cancel check is passed in.
    std::optional<ReportSource> rows = rowsInPeriod(std::move(source), options);
    if (rows && rows->rowCount() > 0)
        return rows;
    showMessage(
        parent,
        QStringLiteral("%1に終了した行はありません。\n期間を選び直してください。").arg(options.periodText()),
        QString(), Msg::Buttons::Ok, Msg::Icon::Information);
    return std::nullopt;
}

// What the user chose to report: the rows of the period and the options.
struct Chosen {
    ReportSource rows;
    ReportOptions options;
};

// Asks for the options once no other work runs and there are rows, and takes the rows of their
// period; none when the user gave up or was told why not.
std::optional<Chosen> choose(QWidget* parent, ExchangeTask& task, ReportSource source) {
    // The busy check comes first, so a refused command asks nothing more. source is only read up
    // to the options and is moved away after them.
    if (task.refuseWhileBusy() || !hasRows(parent, source))
        return std::nullopt;
    const std::optional<ReportOptions> options = askOptions(parent, source);
    if (!options)
        return std::nullopt;
    std::optional<ReportSource> rows = rowsToReport(parent, std::move(source), *options);
    if (!rows)
        return std::nullopt;
    return Chosen{std::move(*rows), *options};
}

} // namespace

namespace ReportCommands {

bool canPrint() {
#ifdef GAVELO_HAS_PRINT_SUPPORT
    return true;
#else
    return false;
#endif
}

// Only the last suffix is dropped: "2024.old.gvb" gives "2024.old_レポート.pdf" in the same folder.
QString proposedPdfPath(const QString& dbFilePath) {
    const QFileInfo db(dbFilePath);
    return db.absoluteDir().filePath(db.completeBaseName() + QStringLiteral("_レポート.pdf"));
}

void exportPdf(QWidget* parent, ExchangeTask& task, const QString& dbFilePath, ReportSource source) {
    // The period is settled before the file dialog, so no file name is asked for when there is
    // nothing to report.
    std::optional<Chosen> chosenRows = choose(parent, task, std::move(source));
    if (!chosenRows)
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("レポートの保存先を指定してください");
    request.filter = QStringLiteral("PDF ファイル (*.pdf)");
    request.initialPath = proposedPdfPath(dbFilePath);
    request.startFolder = QFileInfo(dbFilePath).absolutePath();
    std::optional<QString> chosen = UserDialogs::instance().fileDialog(parent, request);
    if (!chosen || chosen->isEmpty())
        return;
    // Added only when the name has no suffix at all: "report" becomes "report.pdf", but
    // "report.txt" is kept.
    if (QFileInfo(*chosen).suffix().isEmpty())
        *chosen += QStringLiteral(".pdf");
    const QString target = *chosen;
    // The work function's own captures are const, so the rows sit behind a pointer through which
    // they can be moved out. That empties them: the work can run only once per start.
    auto shared = std::make_shared<ReportSource>(std::move(chosenRows->rows));
    task.start(
        QStringLiteral("レポート出力"), kProgressEnd, progressText,
        [shared, target, options = chosenRows->options](WorkerContext& ctx) {
            return ReportPdf::write(target, std::move(*shared), &ctx, options);
        },
        [parent, target](const WorkResult& result) {
            if (result.isCancelled())
                return;
            if (result.isError()) {
                showMessage(parent,
                            QStringLiteral("レポートを出力できませんでした。保存先を確かめてください。\n") +
                                QDir::toNativeSeparators(target) + QLatin1Char('\n') + result.message,
                            kErrorCaption, Msg::Buttons::Ok, Msg::Icon::Error);
                return;
            }
            showMessage(parent,
                        QStringLiteral("レポートを出力しました。\n") + QDir::toNativeSeparators(target),
                        QStringLiteral("レポート出力"), Msg::Buttons::Ok, Msg::Icon::Information);
        });
}

void print(QWidget* parent, ExchangeTask& task, ReportSource source) {
#ifdef GAVELO_HAS_PRINT_SUPPORT
    std::optional<Chosen> chosen = choose(parent, task, std::move(source));
    if (!chosen)
        return;
    // Empty until the work function fills it; the closing function and the preview's painting
    // share the same holder, which keeps the laid-out report alive between them.
    auto report = std::make_shared<std::unique_ptr<RowsReport>>();
    auto shared = std::make_shared<ReportSource>(std::move(chosen->rows));
    task.start(
        QStringLiteral("印刷"), kProgressEnd,
        [](int) { return QStringLiteral("レポートの行を配置しています…"); },
        [shared, report, options = chosen->options](WorkerContext& ctx) {
            // The period was already found to hold rows in choose(), so no result here is taken as
            // a cancel, not as an empty period.
            std::optional<ReportSource> rows =
                rowsInPeriod(std::move(*shared), options, [&ctx] { return ctx.cancellationPending(); });
            if (!rows)
                return WorkResult::cancelled();
            *report = std::make_unique<RowsReport>(std::move(*rows), options);
            // The printable area in inches times the report's own dots per inch, so the layout
            // needs no printer. It uses the same page layout that the printer is given below.
            const QSizeF area = RowsReport::defaultPageLayout().paintRect(QPageLayout::Inch).size() *
                                RowsReport::kDotsPerInch;
            return (*report)->layOut(area, {&ctx, 0, kProgressEnd}) ? WorkResult::done()
                                                                    : WorkResult::cancelled();
        },
        [parent, report](const WorkResult& result) {
            // Past this point the work ended as done, so *report is set and laid out; the lines
            // below use it unchecked.
            if (!result.isDone())
                return;
            // Declared before the preview, which keeps a pointer to it, and so destroyed after it.
            QPrinter printer(QPrinter::HighResolution);
            printer.setPageLayout(RowsReport::defaultPageLayout());
            printer.setDocName((*report)->options().shownTitle());
            QPrintPreviewDialog preview(&printer, parent);
            preview.setObjectName(QStringLiteral("reportPreview"));
            preview.setWindowTitle(QStringLiteral("印刷プレビュー"));
            // Pages laid out for A4 portrait are painted as they are; another paper or
            // orientation chosen in the preview lays the rows out again for it.
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                             [report](QPrinter* target) { (*report)->paint(*target); });
            // Blocks until the preview is closed. Painting is requested from within it, possibly
            // several times, so the report is painted from and not used up.
            preview.exec();
        });
#else
    Q_UNUSED(task);
    Q_UNUSED(source);
    showMessage(
        parent,
        QStringLiteral("このプログラムでは印刷できません。\nレポートをPDFに出力してから印刷してください。"),
        QString(), Msg::Buttons::Ok, Msg::Icon::Information);
#endif
}

} // namespace ReportCommands
