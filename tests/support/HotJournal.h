#pragma once

#include "support/KillSelf.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QUrl>
#include <QtTest>

#include <sqlite3.h>

// A register whose last write never finished: a child process (this test program run again)
// changes every row's title to "TORN" in one transaction with a cache of one page, so that
// changed pages reach the file before the commit, and is killed before it commits. The file
// then holds torn pages and the journal beside it the pages as they were committed.
//
// The test's main() runs the child when asked: if (isHotJournalChild()) return
// runHotJournalChild();
namespace HotJournal {
inline const char* const kChildVariable = "GAVELO_HOT_JOURNAL_CHILD";
} // namespace HotJournal

inline bool isHotJournalChild() {
    return qEnvironmentVariableIsSet(HotJournal::kChildVariable);
}

inline int runHotJournalChild() {
    const QByteArray path = qgetenv(HotJournal::kChildVariable);
    sqlite3* c = nullptr;
    if (sqlite3_open(path.constData(), &c) != SQLITE_OK ||
        sqlite3_exec(c,
                     "PRAGMA cache_size=1; BEGIN; update GAVELO set TITLE = 'TORN', "
                     "DESCRIPTION = hex(randomblob(300));",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    killSelf();
}

// Leaves dbPath (a register with rows) with the hot journal of a killed write.
inline void leaveHotJournal(const QString& dbPath) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(HotJournal::kChildVariable), dbPath);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForFinished(60000));
    // Killed, not ended: a signal on POSIX; on Windows a terminated process ends "normally" with
    // the code killSelf() gave it.
#ifdef Q_OS_WIN
    QCOMPARE(child.exitCode(), 9);
#else
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
#endif
    QVERIFY(QFile(dbPath + QStringLiteral("-journal")).size() > 0);
}

// The rows of the file whose title the killed write changed, read as the file is (the journal
// passed over): more than none, or the fixture shows nothing.
inline int tornRowsInTheFile(const QString& dbPath) {
    sqlite3* c = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rows = -1;
    const QByteArray uri = "file:" + QUrl::fromLocalFile(dbPath).path().toUtf8() + "?immutable=1";
    if (sqlite3_open_v2(uri.constData(), &c, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(c, "select count(*) from GAVELO where TITLE = 'TORN'", -1, &stmt, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        rows = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    sqlite3_close(c);
    return rows;
}
