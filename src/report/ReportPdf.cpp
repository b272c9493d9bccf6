#include "report/ReportPdf.h"

#include "report/PdfParts.h"
#include "report/PdfTextMap.h"
#include "report/RowsReport.h"
#include "store/ParallelRows.h"

#include <QPdfWriter>
#include <QSaveFile>
#include <QTemporaryFile>

#include <atomic>
#include <memory>

namespace ReportPdf {

namespace {

// Pages are painted in runs side by side, one more for each this many pages, up to that many.
constexpr int kPagesPerPart = 40;
constexpr unsigned kMaxParts = 8;

void setUp(QPdfWriter& writer, const QString& title) {
    writer.setResolution(RowsReport::kDotsPerInch);
    writer.setPageLayout(RowsReport::defaultPageLayout());
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Gavelo"));
}

// The writer's file, mapped where it lies (or read, where it cannot be mapped).
struct Mapped {
    QFile* file = nullptr;
    uchar* data = nullptr;
    QByteArray bytes;

    explicit Mapped(QFile& f) : file(&f) {
        data = f.size() > 0 ? f.map(0, f.size()) : nullptr;
        if (data) {
            bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(f.size()));
        } else if (f.seek(0)) {
            bytes = f.readAll();
        }
    }
    ~Mapped() {
        if (data)
            file->unmap(data);
    }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;
};

} // namespace

WorkResult write(const QString& path, ReportSource source, WorkerContext* context,
                 const ReportOptions& options, unsigned maxRuns) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return WorkResult::error(file.errorString());
    const QString title = options.shownTitle() + QLatin1Char(' ') + source.registerName;
    std::optional<ReportSource> rows = rowsInPeriod(
        std::move(source), options, [context] { return context && context->cancellationPending(); });
    if (!rows) {
        file.cancelWriting();
        return WorkResult::cancelled();
    }
    RowsReport report(std::move(*rows), options);
    const QSizeF area =
        RowsReport::defaultPageLayout().paintRect(QPageLayout::Inch).size() * RowsReport::kDotsPerInch;
    if (!report.layOut(area, {context, 0, kProgressEnd / 2})) {
        file.cancelWriting();
        return WorkResult::cancelled();
    }

    // Runs of pages are painted side by side, each into a file of its own with the text of its
    // glyphs, then joined; the first run's thread reports the progress and asks whether to stop.
    const int pages = report.pageCount();
    const unsigned machine = unsigned(std::max(1, QThread::idealThreadCount()));
    const unsigned most = std::min({machine, kMaxParts, maxRuns > 0 ? maxRuns : kMaxParts});
    const unsigned parts = unsigned(std::clamp(pages / kPagesPerPart, 1, int(most)));
    std::vector<std::unique_ptr<QTemporaryFile>> drafts;
    std::vector<PdfTextMap> texts(parts);
    for (unsigned p = 0; p < parts; ++p) {
        drafts.push_back(std::make_unique<QTemporaryFile>());
        if (!drafts.back()->open()) {
            file.cancelWriting();
            return WorkResult::error(drafts.back()->errorString());
        }
    }
    // The copies are made before any painting starts; each makes its fonts on its own thread.
    std::vector<RowsReport> copies(parts > 1 ? parts - 1 : 0, report);
    std::atomic<bool> stopped = false;
    ParallelRows::onThreads(parts, [&](unsigned p) {
        const int first = int(ParallelRows::boundary(size_t(pages), parts, p));
        const int end = int(ParallelRows::boundary(size_t(pages), parts, p + 1));
        // The writer finishes its file when it goes.
        QPdfWriter writer(drafts[p].get());
        setUp(writer, title);
        bool done = false;
        if (p == 0) {
            done = report.paintPages(writer, first, end, {context, kProgressEnd / 2, kProgressEnd, &stopped},
                                     &texts[p]);
        } else {
            RowsReport& part = copies[p - 1];
            part.renewFonts();
            done = part.paintPages(writer, first, end, {nullptr, 0, 0, &stopped}, &texts[p]);
        }
        if (!done)
            stopped = true;
    });
    if (stopped) {
        file.cancelWriting();
        if (context && context->cancellationPending())
            return WorkResult::cancelled();
        return WorkResult::error(QStringLiteral("PDFを描画できませんでした。"));
    }

    bool joined = false;
    if (parts == 1) {
        // One file: the maps appended to it as an update (a file whose maps cannot be amended
        // still prints and reads as the writer made it), then copied to the path.
        QTemporaryFile& draft = *drafts.front();
        texts.front().amend(draft);
        joined = draft.seek(0);
        while (joined && !draft.atEnd()) {
            const QByteArray chunk = draft.read(1 << 20);
            joined = !chunk.isEmpty() && file.write(chunk) == chunk.size();
        }
    } else {
        std::vector<std::unique_ptr<Mapped>> mapped;
        std::vector<PdfParts::Part> joinedParts;
        for (unsigned p = 0; p < parts; ++p) {
            mapped.push_back(std::make_unique<Mapped>(*drafts[p]));
            joinedParts.push_back({mapped.back()->bytes, texts[p].replacementsFor(mapped.back()->bytes)});
        }
        joined = PdfParts::join(joinedParts, file);
    }
    if (!joined) {
        file.cancelWriting();
        return WorkResult::error(file.errorString());
    }
    if (!file.commit())
        return WorkResult::error(file.errorString());
    return WorkResult::done();
}

} // namespace ReportPdf
