/*
 * Checks how stored time texts are read into a Wall, the date and clock parts, and how a Wall
 * turns back into text and into a sortable number. The reading test runs once for each row of its
 * data table: the text goes in as UTF-8 and must give the expected Wall, or an empty optional
 * where it names no time. The key test takes its expected numbers from Qt's own date arithmetic,
 * so they do not rest on the code under test.
 */
#include "store/RecordTime.h"
#include "support/UsersClock.h"

#include <QtTest>

using RecordTime::Wall;

Q_DECLARE_METATYPE(std::optional<Wall>)

// The forms a start or end time is found stored in, read as the time on the user's clock (a time
// with an offset as that moment shows there, whatever the zone the tests run in).
class TestRecordTime : public QObject {
    Q_OBJECT
private slots:
    void readsTheStoredForms_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Wall>>("expected");
        const auto at = [](int y, int mo, int d, int h, int mi, int s = 0) {
            return std::optional(Wall{y, mo, d, h, mi, s});
        };
        QTest::newRow("the program's") << "2024/03/14 21:00" << at(2024, 3, 14, 21, 0);
        QTest::newRow("one-digit parts") << "2024/9/7 9:05" << at(2024, 9, 7, 9, 5);
        QTest::newRow("with seconds") << "2024/9/17 9:00:30" << at(2024, 9, 17, 9, 0, 30);
        QTest::newRow("blanks around") << " 2024/09/17 09:00 " << at(2024, 9, 17, 9, 0);
        QTest::newRow("a day alone") << "2024/02/29" << at(2024, 2, 29, 0, 0);
        // The moment 2024-03-14 12:00 UTC and 2025-01-01 01:30 UTC, on the user's clock.
        const auto usersClock = [](const char* iso) {
            const QDateTime t = onUsersClock(QString::fromLatin1(iso));
            return std::optional(Wall{t.date().year(), t.date().month(), t.date().day(), t.time().hour(),
                                      t.time().minute(), t.time().second()});
        };
        // 21:00 at +09:00 is 12:00 UTC, so the rows with either offset name one moment and share
        // this value.
        const std::optional<Wall> march = usersClock("2024-03-14T12:00:00Z");
        QTest::newRow("ISO with Japan's offset") << "2024-03-14T21:00:00+09:00" << march;
        QTest::newRow("ISO in UTC") << "2024-03-14T12:00:00Z" << march;
        // 20:30 at five hours behind UTC is 01:30 UTC of the next day, so the day, month and year
        // must all carry over.
        QTest::newRow("ISO across midnight")
            << "2024-12-31T20:30:00-05:00" << usersClock("2025-01-01T01:30:00Z");
        QTest::newRow("ISO offset without colon") << "2024-03-14T12:00+0000" << march;
        QTest::newRow("ISO with fraction") << "2024-03-14T21:00:00.250+09:00" << march;
        // Without an offset there is nothing to convert: the digits are the clock time as they
        // stand.
        QTest::newRow("ISO without offset") << "2024-03-14T21:00" << at(2024, 3, 14, 21, 0);
        QTest::newRow("empty") << "" << std::optional<Wall>();
        QTest::newRow("no time") << "いつか" << std::optional<Wall>();
        QTest::newRow("month 13") << "2024/13/01 10:00" << std::optional<Wall>();
        QTest::newRow("30 February") << "2024/02/30 10:00" << std::optional<Wall>();
        QTest::newRow("29 February of 2023") << "2023/02/29 10:00" << std::optional<Wall>();
        // Hours end at 23; 24:00 is refused, not read as midnight of the next day.
        QTest::newRow("hour 24") << "2024/02/01 24:00" << std::optional<Wall>();
        QTest::newRow("one-digit minute") << "2024/02/01 10:5" << std::optional<Wall>();
        QTest::newRow("mixed separators") << "2024/02-01 10:00" << std::optional<Wall>();
        QTest::newRow("US order") << "05/14/2023 12:00 AM" << std::optional<Wall>();
        QTest::newRow("trailing text") << "2024/02/01 10:00 頃" << std::optional<Wall>();
        QTest::newRow("two-digit year") << "24/02/01 10:00" << std::optional<Wall>();
    }
    void readsTheStoredForms() {
        QFETCH(QString, text);
        QFETCH(std::optional<Wall>, expected);
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(RecordTime::read(utf8), expected);
        // Only text that programForm() would write back unchanged counts as the program's form:
        // "2024/9/7 9:05" is read, but comes back as "2024/09/07 09:05", so it does not count.
        if (expected)
            QCOMPARE(RecordTime::isProgramForm(utf8), expected->programForm() == text);
        else
            QVERIFY(!RecordTime::isProgramForm(utf8));
    }

    // The key orders times as the calendar does, across months, years and leap days.
    void keysFollowTheCalendar() {
        const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
        for (const QDateTime& t : {QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC),
                                   QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59), Qt::UTC),
                                   QDateTime(QDate(1899, 12, 31), QTime(12, 0), Qt::UTC),
                                   QDateTime(QDate(2100, 3, 1), QTime(0, 0, 1), Qt::UTC)}) {
            const Wall w{t.date().year(), t.date().month(),  t.date().day(),
                         t.time().hour(), t.time().minute(), t.time().second()};
            // The key is the seconds since the start of 1970 with no zone applied: 0 for the first
            // date, negative for the one in 1899.
            QCOMPARE(w.key(), epoch.secsTo(t));
        }
        // The form pads each part with zeros and drops the seconds, here 7. The round brackets
        // keep the commas from splitting the macro's arguments.
        QCOMPARE(Wall({2024, 3, 4, 5, 6, 7}).programForm(), QStringLiteral("2024/03/04 05:06"));
    }
};

QTEST_GUILESS_MAIN(TestRecordTime)
#include "tst_recordtime.moc"
