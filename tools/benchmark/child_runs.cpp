#include "child_runs.h"

#include "import_benchmark.h"

#include "exchange/RegisterBackup.h"
#include "store/DbMNG.h"
#include "store/PartedSearch.h"
#include "store/RowArena.h"
#include "store/SearchQuery.h"
#include "synthetic_register.h"

#ifdef GAVELO_HAS_MAIN_WINDOW
#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"
#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#endif

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

double ms(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

int searchChild(const QString& path) {
    // Taken before the store exists, so the difference printed later includes the store itself as
    // well as its rows.
    const double heapBefore = heapInUse();
    DbMNG store;
    store.setDbFilePath(path);
    store.setCommand(wholeTableSearch());
    int reports = 0;
    bool finished = false;
    // Both callbacks are set before the import starts, so neither an early report nor the
    // completion can be missed.
    store.setImportProgressChanged2([&](int) { ++reports; });
    store.setImportRunWorkerCompleted2([&](const WorkResult&) { finished = true; });
    QElapsedTimer timer;
    timer.start();
    // The loop below sleeps until events arrive instead of spinning, and looks at the flag again
    // after each batch.
    store.Import2();
    while (!finished)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    printFigure("search_time", ms(timer), "ms");
    printFigure("search_rows", double(store.getList().size()), "rows");
    printFigure("search_heap", heapInUse() - heapBefore, "bytes");
    printFigure("search_rss", residentBytes(), "bytes");
    printFigure("progress_reports", reports, "count");
    // An empty result counts as failure, so a search that found nothing cannot pass for a very
    // fast one.
    return store.getList().empty() ? 1 : 0;
}

// How the bare loops read the file: with plain reads (as the store does), or through a memory
// map of the whole file as far as the library maps it.
enum class FileRead { Pread, Map };

// Steps through every row of the table without ORDER BY (or of its rowids from..to), handing
// each row's 22 texts to the visitor.
template <typename Visit>
bool scanTexts(const QString& path, const Visit& visit, FileRead read = FileRead::Pread,
               std::optional<std::pair<sqlite3_int64, sqlite3_int64>> rowIds = std::nullopt) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    sqlite3_exec(db, read == FileRead::Map ? "PRAGMA mmap_size=1099511627776" : "PRAGMA mmap_size=0", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       rowIds ? "SELECT * FROM GAVELO WHERE rowid BETWEEN ? AND ?" : "SELECT * FROM GAVELO",
                       -1, &stmt, nullptr);
    if (rowIds) {
        sqlite3_bind_int64(stmt, 1, rowIds->first);
        sqlite3_bind_int64(stmt, 2, rowIds->second);
    }
    const int columns = sqlite3_column_count(stmt);
    std::vector<const char*> texts(size_t(columns), nullptr);
    std::vector<int> lengths(size_t(columns), 0);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i) {
            texts[size_t(i)] = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            lengths[size_t(i)] = sqlite3_column_bytes(stmt, i);
        }
        visit(columns, texts.data(), lengths.data());
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return true;
}

// The least a result that keeps its rows can do: each row's texts copied into a block of its
// own; then the store's own sort of the end times.
int floorChild(const QString& path) {
    QElapsedTimer timer;
    timer.start();
    std::vector<DBRecord> rows;
    if (!scanTexts(path, [&](int columns, const char* const* texts, const int* lengths) {
            rows.push_back(DBRecord::fromUtf8(columns, texts, lengths));
        }))
        return 1;
    printFigure("scan_time", ms(timer), "ms");
    // Restarted so that the sort is timed without the scan.
    timer.restart();
    // Same column, direction flag and comparison as wholeTableSearch, which keeps this time
    // comparable with the store's. No order returned means exit code 1.
    const std::optional<Permutation> order = orderRows(rows, kEndTimeColumn, RowCompare::Bytes, true);
    printFigure("sort_time", ms(timer), "ms");
    return order ? 0 : 1;
}

// Every column of every row decoded by the library and looked at, nothing kept: what reading
// the file costs by itself, with plain reads or through the map.
int decodeChild(const QString& path, FileRead read) {
    QElapsedTimer timer;
    timer.start();
    size_t bytes = 0;
    if (!scanTexts(
            path,
            [&](int columns, const char* const* texts, const int* lengths) {
                for (int i = 0; i < columns; ++i)
                    bytes += texts[i] ? size_t(lengths[i]) : 0;
            },
            read))
        return 1;
    printFigure("decode_time", ms(timer), "ms");
    printFigure("decode_bytes", double(bytes), "bytes");
    return 0;
}

// The same loop on `threads` threads, each over a rowid range of the table on a read-only
// connection of its own, with plain reads: the limit of a search that reads in parts. Keeping,
// each thread also copies every row's texts into fresh memory of its own, in the blocks the
// store keeps a result's rows in: the limit of a search that must keep what it read.
int parallelDecodeChild(const QString& path, unsigned threads, bool keep) {
    QElapsedTimer timer;
    timer.start();
    sqlite3_int64 first = 0, last = -1;
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "SELECT min(rowid), max(rowid) FROM GAVELO", -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL) {
            first = sqlite3_column_int64(stmt, 0);
            last = sqlite3_column_int64(stmt, 1);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    std::atomic<size_t> bytes{0};
    std::atomic<bool> failed{false};
    std::vector<std::unique_ptr<QThread>> running;
    std::vector<std::unique_ptr<RowArena>> arenas(threads);
    const sqlite3_int64 span = last - first + 1;
    for (unsigned t = 0; t < threads; ++t) {
        const sqlite3_int64 from = first + span * t / threads, to = first + span * (t + 1) / threads - 1;
        running.emplace_back(QThread::create([&, t, from, to] {
            size_t mine = 0;
            if (keep)
                arenas[t] = std::make_unique<RowArena>();
            if (!scanTexts(
                    path,
                    [&](int columns, const char* const* texts, const int* lengths) {
                        size_t row = 0;
                        for (int i = 0; i < columns; ++i)
                            row += texts[i] ? size_t(lengths[i]) : 0;
                        mine += row;
                        if (!keep)
                            return;
                        char* to = arenas[t]->allocate(row);
                        for (int i = 0; i < columns; ++i)
                            if (texts[i]) {
                                std::memcpy(to, texts[i], size_t(lengths[i]));
                                to += lengths[i];
                            }
                    },
                    FileRead::Pread, std::pair{from, to}))
                failed = true;
            bytes += mine;
        }));
        running.back()->start();
    }
    for (const auto& thread : running)
        thread->wait();
    if (failed)
        return 1;
    printFigure("parallel_decode_time", ms(timer), "ms");
    printFigure("parallel_decode_bytes", double(bytes), "bytes");
    printFigure("parallel_decode_threads", threads, "threads");
    return 0;
}

#ifdef GAVELO_HAS_MAIN_WINDOW
// Tells the parent (on its own line, at once) when the window has painted for the first time.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // After this paint is done, not before.
            QTimer::singleShot(0, [] { std::printf("window_painted = 1 flag\n"), std::fflush(stdout); });
        }
        return QObject::eventFilter(watched, event);
    }
    bool seen = false;
};

int windowChild(const QString& path) {
    // The first search is the listing of the whole register that opening it starts: from the
    // window's start with the register until the list has been rebuilt and drawn.
    QElapsedTimer timer;
    timer.start();
    GV000000 window({path});
    QTableView* list = window.resultList();
    bool listed = false;
    QObject::connect(&window, &GV000000::searchFinished, &window, [&] {
        list->grab();
        printFigure("first_search_shown_time", ms(timer), "ms");
        printFigure("first_search_shown_rows", list->model()->rowCount(), "rows");
        listed = true;
    });
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.show();
    while (!paint.seen || !listed)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    return 0;
}
#endif

} // namespace

const Command& wholeTableSearch() {
    // Exactly the search form's command without criteria.
    static const Command command = SearchQuery().command();
    return command;
}

int runBenchmarkChild(const QStringList& args) {
    if (args.size() < 2)
        return 2;
    const QString& kind = args[0];
    const QString& path = args[1];
    if (kind == QLatin1String("search"))
        return searchChild(path);
    if (kind == QLatin1String("floor"))
        return floorChild(path);
    if (kind == QLatin1String("decode"))
        return decodeChild(path, FileRead::Pread);
    if (kind == QLatin1String("decode-map"))
        return decodeChild(path, FileRead::Map);
    if (kind == QLatin1String("parallel-decode") && args.size() == 3)
        return parallelDecodeChild(path, unsigned(std::max(1, args[2].toInt())), false);
    if (kind == QLatin1String("parallel-keep") && args.size() == 3)
        return parallelDecodeChild(path, unsigned(std::max(1, args[2].toInt())), true);
    if (kind == QLatin1String("import") && args.size() == 3)
        return runImportChild(path, args[2]);
    if (kind == QLatin1String("backup") && args.size() == 3) {
        QElapsedTimer timer;
        timer.start();
        const WorkResult r = RegisterBackup::write(path, args[2], nullptr);
        if (!r.isDone()) {
            std::fprintf(stderr, "backup failed: %s\n", qPrintable(r.message));
            return 1;
        }
        printFigure("child_backup_time", ms(timer), "ms");
        return 0;
    }
    if (kind == QLatin1String("export") && args.size() == 3)
        return writeRegisterCsv(path, args[2]) ? 0 : 1;
    if (kind == QLatin1String("build") && args.size() == 3) {
        buildSyntheticRegister(path, args[2].toInt());
        return 0;
    }
#ifdef GAVELO_HAS_MAIN_WINDOW
    if (kind == QLatin1String("window"))
        return windowChild(path);
#endif
    return 2;
}
