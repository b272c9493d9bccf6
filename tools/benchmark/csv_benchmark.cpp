#include "csv_benchmark.h"

#include "exchange/CsvExport.h"
#include "exchange/CsvShiftJisEncoder.h"
#include "paired_rounds.h"
#include "store/DbMNG.h"
#include "synthetic_register.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#if __has_include(<iconv.h>)
#include <iconv.h>
#define GAVELO_HAS_ICONV 1
#endif

namespace {
constexpr int kRounds = 3;
constexpr int kPairedRounds = 5;

double megabytes(const QString& path) {
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

// The peer: the sqlite3 shell writes CSV (quoting only where needed), iconv turns it into CP932.
// Milliseconds, or a negative value when the pipeline could not run.
double runPipeline(const QString& dbPath, const QString& outPath) {
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    // The paths are our own temporary ones; they travel as arguments, not inside the script.
    shell.setArguments(
        {QStringLiteral("-c"),
         QStringLiteral("sqlite3 -csv -header \"$1\" 'select * from GAVELO order by ENDTIME desc' | "
                        "iconv -c -f UTF-8 -t CP932 > \"$2\""),
         QStringLiteral("csv_benchmark"), dbPath, outPath});
    QElapsedTimer timer;
    timer.start();
    shell.start();
    if (!shell.waitForFinished(-1) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "csv pipeline failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// The text of the rows as the export hands it to the encoder: UTF-8 in pieces of about 1 MB,
// each ending with a line. With shortOnly, only the fields of at most 200 bytes (titles, names,
// addresses: mostly Japanese), without the HTML descriptions.
std::vector<QByteArray> utf8Pieces(const std::vector<DBRecord>& rows, int columnCount, bool shortOnly) {
    std::vector<QByteArray> pieces(1);
    for (const DBRecord& row : rows) {
        for (int i = 0; i < columnCount; ++i) {
            const QByteArray field = row.utf8Item(i);
            if (shortOnly && field.size() > 200)
                continue;
            pieces.back() += field;
            pieces.back() += ',';
        }
        pieces.back() += "\r\n";
        if (pieces.back().size() >= (1 << 20))
            pieces.emplace_back();
    }
    return pieces;
}

qsizetype totalSize(const std::vector<QByteArray>& pieces) {
    qsizetype n = 0;
    for (const QByteArray& piece : pieces)
        n += piece.size();
    return n;
}

// Best of a few rounds of encode over all pieces, in MB of UTF-8 per second.
template <typename Encode> double throughput(const std::vector<QByteArray>& pieces, Encode encode) {
    double best = 1e300;
    QByteArray out;
    out.reserve(3 << 20);
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray& piece : pieces) {
            out.resize(0);
            encode(piece, out);
        }
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return double(totalSize(pieces)) / (1024.0 * 1024.0) / best;
}

#ifdef GAVELO_HAS_ICONV
// glibc's iconv from UTF-8 to CP932 over the same pieces; a character it cannot convert becomes
// "?" as in the export.
void iconvEncode(iconv_t cd, const QByteArray& utf8, QByteArray& out) {
    out.resize(utf8.size() * 2);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char* o = out.data();
    size_t outLeft = size_t(out.size());
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) != size_t(-1) || errno != EILSEQ || outLeft == 0)
            break;
        *o++ = '?';
        --outLeft;
        do {
            ++in;
            --inLeft;
        } while (inLeft > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80);
    }
    out.resize(o - out.constData());
}

#endif

void printEncoderFigures(const char* name, const std::vector<QByteArray>& pieces) {
    CsvShiftJisEncoder encoder;
    const double ours =
        throughput(pieces, [&](const QByteArray& utf8, QByteArray& out) { encoder.encode(utf8, out); });
    const auto figure = [&](const char* suffix, double value, const char* unit) {
        printFigure((QByteArray(name) + suffix).constData(), value, unit);
    };
    figure("_input_size", double(totalSize(pieces)) / (1024.0 * 1024.0), "MB");
    figure("_throughput", ours, "MB/s");
#ifdef GAVELO_HAS_ICONV
    const iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::printf("%s_iconv = unavailable\n", name);
        return;
    }
    const double theirs =
        throughput(pieces, [&](const QByteArray& utf8, QByteArray& out) { iconvEncode(cd, utf8, out); });
    iconv_close(cd);
    figure("_iconv_throughput", theirs, "MB/s");
    figure("_speedup", ours / theirs, "x");
#else
    std::printf("%s_iconv = unavailable\n", name);
#endif
}
} // namespace

void runCsvBenchmark(const QString& dbPath, int rowCount) {
    QTemporaryDir dir;
    const QString oursPath = dir.filePath(QStringLiteral("ours.csv"));
    const QString peerPath = dir.filePath(QStringLiteral("peer.csv"));

    {
        DbMNG store;
        store.setDbFilePath(dbPath);
        store.setCommand({QStringLiteral("select * from GAVELO"), {}});
        if (store.searchDB()) {
            // The code page 932 encoder alone beside iconv on the same UTF-8: the whole rows, and
            // the short fields that are mostly Japanese.
            printEncoderFigures("encoder", utf8Pieces(store.getList(), store.getColNum(), false));
            printEncoderFigures("encoder_short_fields", utf8Pieces(store.getList(), store.getColNum(), true));
        }
    }

    // Our search plus export and the pipeline, from the database file to a CP932 file in the
    // same order, in alternating rounds.
    const bool havePeer = !QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty() &&
                          !QStandardPaths::findExecutable(QStringLiteral("iconv")).isEmpty();
    std::vector<double> queries, exports;
    const std::vector<std::vector<double>> times = PairedRounds::alternate(
        kPairedRounds,
        {[&]() -> double {
             QElapsedTimer timer;
             timer.start();
             DbMNG store;
             store.setDbFilePath(dbPath);
             // The search form's command: the rows in file order, put in end-time
             // order in memory.
             store.setCommand({QStringLiteral("SELECT rowid,* FROM GAVELO"),
                               {},
                               RowOrder{QStringLiteral("ENDTIME"), true, RowCompare::Bytes}});
             if (!store.searchDB()) {
                 std::fprintf(stderr, "csv benchmark: query failed\n");
                 return -1;
             }
             const double queried = double(timer.nsecsElapsed()) / 1e6;
             CsvExport csv;
             csv.setRowOrder(store.getOrder());
             if (!csv.write(oursPath, store.getColList(), store.getList(), store.getColNum())) {
                 std::fprintf(stderr, "csv benchmark: export failed: %s\n", qPrintable(csv.errorString()));
                 return -1;
             }
             const double total = double(timer.nsecsElapsed()) / 1e6;
             queries.push_back(queried);
             exports.push_back(total - queried);
             return total;
         },
         [&] { return havePeer ? runPipeline(dbPath, peerPath) : -1.0; }});

    printFigure("csv_rows", rowCount, "rows");
    PairedRounds::printMedianAndLeast("csv_query_time", queries, "ms");
    PairedRounds::printMedianAndLeast("csv_write_time", exports, "ms");
    PairedRounds::printMedianAndLeast("csv_time", times[0], "ms");
    printFigure("csv_file_size", megabytes(oursPath), "MB");
    printFigure("csv_throughput", megabytes(oursPath) / (PairedRounds::median(exports) / 1000.0), "MB/s");
    if (PairedRounds::ratios(times[0], times[1]).empty()) {
        std::printf("csv_pipeline = unavailable\n");
        return;
    }
    PairedRounds::printMedianAndLeast("csv_pipeline_time", times[1], "ms");
    printFigure("csv_pipeline_file_size", megabytes(peerPath), "MB");
    // Our search plus export over the pipeline's query plus conversion. (The export alone has no
    // counterpart in the pipeline, so it is given as a time only.)
    PairedRounds::printMedianAndLeast("csv_ratio", PairedRounds::ratios(times[0], times[1]), "x");
}
