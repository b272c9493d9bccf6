#include "report/ReportPdf.h"

#include "report/PdfTextMap.h"
#include "report/RowsReport.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

namespace ReportPdf {

WorkResult write(const QString& path, ReportSource source, WorkerContext* context,
                 const ReportOptions& options) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WorkResult::error(file.errorString());
    // The writer's file is amended with the text of its glyphs before it goes to the path.
    QTemporaryFile draft;
    if (!draft.open())
        return WorkResult::error(draft.errorString());
    const QString name = source.registerName;
    std::optional<ReportSource> rows = rowsInPeriod(
        std::move(source), options, [context] { return context && context->cancellationPending(); });
    if (!rows) {
        file.cancelWriting();
        return WorkResult::cancelled();
    }
    RowsReport report(std::move(*rows), options);
    PdfTextMap texts;
    bool painted = false;
    {
        // The writer finishes the file when it goes.
        QPdfWriter writer(&draft);
        writer.setResolution(RowsReport::kDotsPerInch);
        writer.setPageLayout(RowsReport::defaultPageLayout());
        writer.setTitle(options.shownTitle() + QLatin1Char(' ') + name);
        writer.setCreator(QStringLiteral("Gavelo"));
        painted = report.paint(writer, {context, 0, kProgressEnd}, &texts);
    }
    if (!painted) {
        file.cancelWriting();
        if (context && context->cancellationPending())
            return WorkResult::cancelled();
        return WorkResult::error(QStringLiteral("PDFを描画できませんでした。"));
    }
    // A file whose map cannot be amended still prints and reads as the writer made it.
    texts.amend(draft);
    if (!draft.seek(0))
        return WorkResult::error(draft.errorString());
    while (!draft.atEnd()) {
        const QByteArray chunk = draft.read(1 << 20);
        if (chunk.isEmpty() || file.write(chunk) != chunk.size()) {
            file.cancelWriting();
            return WorkResult::error(chunk.isEmpty() ? draft.errorString() : file.errorString());
        }
    }
    if (!file.commit())
        return WorkResult::error(file.errorString());
    return WorkResult::done();
}

} // namespace ReportPdf
