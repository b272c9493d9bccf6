/*
 * Builds a register of made-up records for the benchmarks and gives them figures on memory and
 * load. The store creates the database by saving one probe record; then SQLite is used directly to
 * empty the table and insert n generated rows in a single transaction. One random generator with a
 * fixed seed passes through all the text helpers, so equal n gives equal rows. The memory figures
 * come from /proc and from glibc's allocator, and printFigure reads the load average anew for each
 * line it prints.
 */
#include "synthetic_register.h"

#include "platform/PageMemory.h"

#include "store/DbMNG.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>
#include <sqlite3.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const char* const kWords[] = {"ヴィンテージ", "腕時計",   "限定", "美品",    "カメラ",     "レンズ",
                              "万年筆",       "着物",     "陶器", "古書",    "フィギュア", "未使用",
                              "送料無料",     "ジャンク", "希少", "木箱付き"};

// bounded() excludes its upper limit, so the index stays inside kWords; the same word may come up
// more than once.
QString words(QRandomGenerator& rng, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QString::fromUtf8(kWords[rng.bounded(int(std::size(kWords)))]);
    return out.join(QLatin1Char(' '));
}

// Between 6 and 15 paragraphs of twelve words each, so descriptions differ in length from row to
// row.
QString description(QRandomGenerator& rng) {
    QString html = QStringLiteral("<html><body><table width=\"100%\" border=\"0\"><tr><td>");
    const int paragraphs = 6 + rng.bounded(10);
    for (int p = 0; p < paragraphs; ++p)
        html += QStringLiteral("<p style=\"font-size:12px;color:#333333\">") + words(rng, 12) +
                QStringLiteral("。状態は写真でご確認ください。 Condition: good, see photos.</p>\n");
    html += QStringLiteral("</td></tr></table></body></html>");
    return html;
}

} // namespace

namespace {
// A size in /proc/self/status ("VmRSS:", "VmHWM:") in bytes, 0 where unknown.
double statusBytes(const QByteArray& key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // The key includes its colon, and what follows it is padding, a number and "kB". "VmRSS:
    // 2048 kB" is trimmed to "2048 kB", split to 2048 and returned as 2097152 bytes.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').first().toDouble() * 1024.0;
    return 0;
}
} // namespace

double residentBytes() {
    return statusBytes("VmRSS:");
}

double peakResidentBytes() {
    return statusBytes("VmHWM:");
}

double heapInUse() {
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd + PageMemory::bytesHeld());
#else
    return 0;
#endif
}

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const double load = f.readLine().split(' ').first().toDouble(&ok);
    // A first field that isn't a number gives the same -1 as a file that can't be opened.
    return ok ? load : -1;
}

void printFigure(const char* name, double value, const char* unit) {
    std::printf("%s = %.6g %s (load %.2f)\n", name, value, unit, loadAverage());
    // Flushed at once so that each figure gets out even when stdout is a pipe or the process ends
    // abruptly later.
    std::fflush(stdout);
}

void buildSyntheticRegister(const QString& path, int n) {
    QFile::remove(path);
    Gavelord probe; // the store makes the table exactly as a first save does
    probe.setAuctionID(QStringLiteral("probe"));
    {
        DbMNG store;
        store.setDbFilePath(path);
        store.setGavelord(probe);
        bool finished = false;
        store.setImportRunWorkerCompleted([&](const WorkResult&) { finished = true; });
        store.Import();
        // Import() reports through the callback, so events are processed until it has run;
        // finished and probe must outlive that wait.
        while (!finished)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    // Removes the probe row but keeps the table. The explicit BEGIN keeps SQLite from committing
    // after every insert, which would be far slower for large n.
    sqlite3_exec(db, "DELETE FROM GAVELO; BEGIN;", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    QStringList marks;
    // One placeholder per column, as the INSERT names no columns: the values below must therefore
    // stand in the table's column order.
    for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = ("INSERT INTO GAVELO VALUES(" + marks.join(',') + ")").toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &stmt, nullptr);
    // Adding, removing or reordering a draw from rng changes all the data that follows it.
    QRandomGenerator rng(20151231);
    for (int i = 0; i < n; ++i) {
        const int price = 500 + rng.bounded(50000);
        // Dates cycle with i and the day stops at 28, so each is valid in any month: i = 13 gives
        // 2011/02/14.
        const QStringList v = {
            QStringLiteral("x%1").arg(1000000000 + i),
            words(rng, 4 + rng.bounded(5)),
            QStringLiteral("seller_%1").arg(rng.bounded(5000)),
            QString::number(price),
            QStringLiteral("216"),
            QString::number(500 + rng.bounded(1500)),
            QString::number(price + 216 + 1000),
            QString::number(price / 2),
            QString::number(price * 2),
            QString::number(rng.bounded(60)),
            QStringLiteral("%1/%2/%3 10:00")
                .arg(2008 + i % 10)
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1/%2/%3 22:30")
                .arg(2008 + i % 10)
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("150-0001"),
            QStringLiteral("東京都渋谷区神宮前1-2-3"),
            QStringLiteral("山田 太郎"),
            QStringLiteral("03-1234-5678"),
            i % 3 ? QString() : QStringLiteral("発送済み\n評価済み"),
            QStringLiteral("東京都"),
            description(rng),
            QStringLiteral("x%1_1.jpg").arg(i),
            QStringLiteral("x%1_2.jpg").arg(i),
            i % 2 ? QString() : QStringLiteral("x%1_3.jpg").arg(i),
        };
        for (int k = 0; k < v.size(); ++k) {
            const QByteArray bytes = v[k].toUtf8();
            // Empty values are stored as NULL, such as the notes of two rows in three. Parameters
            // count from 1, hence k + 1.
            if (bytes.isEmpty())
                sqlite3_bind_null(stmt, k + 1);
            else
                sqlite3_bind_text(stmt, k + 1, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(stmt);
        // A reset keeps the old bindings, but the loop above binds each value again, NULLs
        // included.
        sqlite3_reset(stmt);
    }
    // The statement has to go before the connection, as sqlite3_close refuses while one is
    // outstanding.
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}
