/*
 * Paints the report into a temporary file that QSaveFile keeps apart from the target, and puts it
 * in place only after painting succeeded. RowsReport takes over the source and does the layout and
 * drawing.
 */
#include "report/ReportPdf.h"

#include "report/RowsReport.h"

#include <QPdfWriter>
#include <QSaveFile>

namespace ReportPdf {

WorkResult write(const QString& path, ReportSource source, WorkerContext* context) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WorkResult::error(file.errorString());
    // Copied first, because the move on the next line leaves the source's strings unspecified.
    const QString name = source.registerName;
    RowsReport report(std::move(source));
    bool painted = false;
    {
        // The writer finishes the file when it goes, before the file is committed.
        QPdfWriter writer(&file);
        writer.setResolution(RowsReport::kDotsPerInch);
        writer.setPageLayout(RowsReport::defaultPageLayout());
        writer.setTitle(QStringLiteral("落札記録レポート ") + name);
        writer.setCreator(QStringLiteral("Gavelo"));
        painted = report.paint(writer, {context, 0, kProgressEnd});
    }
    // A false from paint covers both a cancel and a failing device; the context tells them apart.
    if (!painted) {
        file.cancelWriting();
        if (context && context->cancellationPending())
            return WorkResult::cancelled();
        return WorkResult::error(QStringLiteral("PDFを描画できませんでした。"));
    }
    if (!file.commit())
        return WorkResult::error(file.errorString());
    return WorkResult::done();
}

} // namespace ReportPdf
