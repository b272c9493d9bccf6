#include "store/RowWriter.h"
#include "store/SqliteHandle.h"
#include "support/TempDatabase.h"

#include <QtTest>

#include <array>

namespace {

using Values = std::array<QByteArrayView, DbMNG::CULUM_MAX_NUM>;

Values rowOf(QByteArrayView auctionID, QByteArrayView title) {
    Values values;
    values[0] = auctionID;
    values[1] = title;
    return values;
}

} // namespace

class TestRowWriter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // A transaction that goes without its commit leaves nothing behind, whichever way it was
    // begun; one committed stays.
    void transactionRollsBackUnlessCommitted_data() {
        QTest::addColumn<bool>("immediate");
        QTest::addColumn<bool>("commit");
        QTest::newRow("deferred, dropped") << false << false;
        QTest::newRow("immediate, dropped") << true << false;
        QTest::newRow("deferred, committed") << false << true;
        QTest::newRow("immediate, committed") << true << true;
    }
    void transactionRollsBackUnlessCommitted() {
        QFETCH(bool, immediate);
        QFETCH(bool, commit);
        TempDatabase db;
        db.createTable();
        {
            SqliteConnection connection(db.path());
            SqliteTransaction transaction(connection, immediate ? SqliteTransaction::Kind::Immediate
                                                                : SqliteTransaction::Kind::Deferred);
            QVERIFY(transaction.begun());
            QCOMPARE(connection.exec("INSERT INTO GAVELO(AUCTIONID) VALUES('a1')"), SQLITE_OK);
            if (commit)
                QVERIFY(transaction.commit());
        }
        QCOMPARE(db.rowCount(), commit ? 1 : 0);
        // The connection is free for the next transaction either way.
        SqliteConnection again(db.path());
        SqliteTransaction next(again, SqliteTransaction::Kind::Immediate);
        QVERIFY(next.begun());
    }

    // The writer holds the write lock from its start: another writer cannot come in between,
    // and what it wrote is seen only once committed.
    void writerHoldsTheLockUntilCommitted() {
        TempDatabase db;
        RowWriter writer(db.path());
        QCOMPARE(writer.openError(), QString());
        QCOMPARE(writer.insert(rowOf("a1", "t")), RowWriter::Outcome::Written);

        SqliteConnection other(db.path());
        SqliteTransaction competing(other, SqliteTransaction::Kind::Immediate);
        QVERIFY(!competing.begun());
        QCOMPARE(other.errorCode(), SQLITE_BUSY);

        QVERIFY(writer.commit());
        QCOMPARE(db.rowCount(), 1);
    }

    // A writer that goes without its commit (a cancel, a failure) leaves the register as it was,
    // the table it made included.
    void writerWithoutCommitLeavesTheRegister() {
        TempDatabase db;
        const QStringList before = db.schema();
        {
            RowWriter writer(db.path());
            QCOMPARE(writer.openError(), QString());
            QCOMPARE(writer.insert(rowOf("a1", "t")), RowWriter::Outcome::Written);
        }
        QCOMPARE(db.schema(), before);
    }

    // A stored auction ID is told apart from a failure; replace writes over the stored row, and an
    // empty value is stored as none.
    void storedAuctionIds() {
        TempDatabase db;
        db.createTable();
        db.insertRow({QStringLiteral("a1"), QStringLiteral("old")});
        RowWriter writer(db.path());
        QCOMPARE(writer.openError(), QString());
        QCOMPARE(writer.isStored("a1"), std::optional<bool>(true));
        QCOMPARE(writer.isStored("a2"), std::optional<bool>(false));
        QCOMPARE(writer.insert(rowOf("a1", "new")), RowWriter::Outcome::AuctionIdTaken);
        QVERIFY(writer.replace(rowOf("a1", "")));
        QVERIFY(writer.commit());
        const auto row = db.row(QStringLiteral("a1"));
        QVERIFY(row);
        QCOMPARE(row->at(1), std::nullopt);
        QCOMPARE(db.rowCount(), 1);
    }

    // Counting stored IDs: a register without the table or without rows holds none.
    void countsStoredAuctionIds() {
        TempDatabase db;
        const std::vector<std::string> ids = {"a1", "a2", "a3"};
        qint64 stored = -1;
        QVERIFY(countStoredAuctionIds(db.path(), ids, stored).isDone());
        QCOMPARE(stored, 0);
        db.createTable();
        QVERIFY(countStoredAuctionIds(db.path(), ids, stored).isDone());
        QCOMPARE(stored, 0);
        db.insertRow({QStringLiteral("a1")});
        db.insertRow({QStringLiteral("a3")});
        db.insertRow({QStringLiteral("b9")});
        QVERIFY(countStoredAuctionIds(db.path(), ids, stored).isDone());
        QCOMPARE(stored, 2);
    }
};

QTEST_GUILESS_MAIN(TestRowWriter)
#include "tst_rowwriter.moc"
