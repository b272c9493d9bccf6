/*
 * Turns a ReportSource into a PDF file or a print preview, with the slow part run by ExchangeTask.
 * Both commands first give up when the task is busy or there is no row, then move the source into
 * a shared pointer for the work lambda, and leave the outcome to a second lambda that gets the
 * WorkResult. Export writes the file within the work; printing only lays the rows out there and
 * opens the preview in the second lambda. Without GAVELO_HAS_PRINT_SUPPORT, print() shows a
 * message instead.
 */
#include "windows/main/ReportCommands.h"

#include "report/ReportPdf.h"
#include "report/RowsReport.h"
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

// The text changes at exactly half of kProgressEnd. print() brings its own text, as its work has
// no writing stage.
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

} // namespace

namespace ReportCommands {

bool canPrint() {
#ifdef GAVELO_HAS_PRINT_SUPPORT
    return true;
#else
    return false;
#endif
}

// completeBaseName() drops only the last suffix: "2015.old.gvb" gives "2015.old_レポート.pdf".
QString proposedPdfPath(const QString& dbFilePath) {
    const QFileInfo db(dbFilePath);
    return db.absoluteDir().filePath(db.completeBaseName() + QStringLiteral("_レポート.pdf"));
}

void exportPdf(QWidget* parent, ExchangeTask& task, const QString& dbFilePath, ReportSource source) {
    // Tested before the dialog, so that the user is not asked for a file that could not be written
    // then.
    if (task.refuseWhileBusy() || !hasRows(parent, source))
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
    // Only a name with no suffix at all gets one: "a" becomes "a.pdf", while "a.txt" is kept.
    if (QFileInfo(*chosen).suffix().isEmpty())
        *chosen += QStringLiteral(".pdf");
    const QString target = *chosen;
    // Shared, so that the lambda can be copied without copying the source. The work moves the
    // source out, so it is good for one run.
    auto shared = std::make_shared<ReportSource>(std::move(source));
    task.start(
        QStringLiteral("レポート出力"), kProgressEnd, progressText,
        [shared, target](WorkerContext& ctx) { return ReportPdf::write(target, std::move(*shared), &ctx); },
        [parent, target](const WorkResult& result) {
            // A cancelled export ends without a message; an error and a success are both told.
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
    if (task.refuseWhileBusy() || !hasRows(parent, source))
        return;
    // A slot that both lambdas hold: the inner pointer is null until the work builds the report,
    // and the preview paints from it afterwards.
    auto report = std::make_shared<std::unique_ptr<RowsReport>>();
    auto shared = std::make_shared<ReportSource>(std::move(source));
    task.start(
        QStringLiteral("印刷"), kProgressEnd,
        [](int) { return QStringLiteral("レポートの行を配置しています…"); },
        [shared, report](WorkerContext& ctx) {
            *report = std::make_unique<RowsReport>(std::move(*shared));
            // The printable size in inches times the dots per inch gives the area in dots: 7
            // inches at 100 dots would be 700.
            const QSizeF area = RowsReport::defaultPageLayout().paintRect(QPageLayout::Inch).size() *
                                RowsReport::kDotsPerInch;
            return (*report)->layOut(area, {&ctx, 0, kProgressEnd}) ? WorkResult::done()
                                                                    : WorkResult::cancelled();
        },
        [parent, report](const WorkResult& result) {
            // After a cancel or an error the report may be unset or only partly laid out, so the
            // preview must not open.
            if (!result.isDone())
                return;
            QPrinter printer(QPrinter::HighResolution);
            // This has to be the layout the work measured with; otherwise the first paint would
            // lay the rows out again, here on the window's thread.
            printer.setPageLayout(RowsReport::defaultPageLayout());
            printer.setDocName(QStringLiteral("落札記録レポート"));
            QPrintPreviewDialog preview(&printer, parent);
            preview.setObjectName(QStringLiteral("reportPreview"));
            preview.setWindowTitle(QStringLiteral("印刷プレビュー"));
            // Pages laid out for A4 portrait are painted as they are; another paper or
            // orientation chosen in the preview lays the rows out again for it.
            QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                             [report](QPrinter* target) { (*report)->paint(*target); });
            // Returns only when the preview is closed, which is why the printer and the preview
            // can live on the stack.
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
