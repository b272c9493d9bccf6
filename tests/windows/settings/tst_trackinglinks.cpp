/*
 * Drives the settings window through its child widgets and checks the outcome in the stored state
 * that TrackingLinks reads and writes. A data table feeds typed lines to one test, which compares
 * the OK button with the expected verdict and, for accepted lines, clicks it and reads the entries
 * back. The stored state outlives each window, so it is reset before every test.
 */
#include "settings/TrackingLinks.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "windows/settings/GV000400.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// The tracking pages in the settings window: off until turned on, one address per company with
// "{number}" in it, a line that gives no web address holding the OK button back.

class TestTrackingLinks : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Qt Test also runs this before each data row, so entries saved by an accepted row cannot
    // reach the next one.
    void init() {
        TrackingLinks::setEnabled(false);
        TrackingLinks::setEntries({});
    }

    void offByDefault() {
        QVERIFY(!TrackingLinks::enabled());
        QVERIFY(TrackingLinks::entries().isEmpty());
        RecordingDialogs dialogs;
        GV000400 w;
        QVERIFY(!child<QCheckBox>(w, "trackingEnabledBox")->isChecked());
        QVERIFY(!child<QPlainTextEdit>(w, "trackingAddressesEdit")->isEnabled());
    }

    void linesAreCheckedAndSaved_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("accepted");
        // Covers a blank line, outer spaces and "=" with or without spaces round it. The first
        // address has a second "=" in "?no={number}", which must stay part of the address.
        QTest::newRow("two companies") << "やまびこ便 = https://a.example.jp/t?no={number}\n\n"
                                          " こだま便=http://b.example.jp/{number}/ "
                                       << true;
        QTest::newRow("no number in the address") << "やまびこ便 = https://a.example.jp/t" << false;
        QTest::newRow("not a web page") << "やまびこ便 = file:///etc/{number}" << false;
        QTest::newRow("no company") << "https://a.example.jp/{number}" << false;
    }
    void linesAreCheckedAndSaved() {
        QFETCH(QString, lines);
        QFETCH(bool, accepted);
        RecordingDialogs dialogs;
        GV000400 w;
        child<QCheckBox>(w, "trackingEnabledBox")->setChecked(true);
        child<QPlainTextEdit>(w, "trackingAddressesEdit")->setPlainText(lines);
        QPushButton* ok = child<QDialogButtonBox>(w, "buttons")->button(QDialogButtonBox::Ok);
        QCOMPARE(ok->isEnabled(), accepted);
        if (!accepted)
            return;
        ok->click();
        QVERIFY(TrackingLinks::enabled());
        // These entries match the one accepted row; another accepted row would need its own.
        const QList<TrackingLinks::Entry> expected{
            {QStringLiteral("やまびこ便"), QStringLiteral("https://a.example.jp/t?no={number}")},
            {QStringLiteral("こだま便"), QStringLiteral("http://b.example.jp/{number}/")}};
        QCOMPARE(TrackingLinks::entries(), expected);
        // The number is percent-encoded: in "A 1/2" the space becomes %20 and the slash %2F, so it
        // stays a single path segment.
        QCOMPARE(TrackingLinks::address(QStringLiteral("こだま便"), QStringLiteral("A 1/2"), expected),
                 std::optional<QUrl>(QUrl(QStringLiteral("http://b.example.jp/A%201%2F2/"))));
        // Shown again as saved.
        GV000400 again;
        QCOMPARE(child<QPlainTextEdit>(again, "trackingAddressesEdit")->toPlainText(),
                 TrackingLinks::format(expected));
    }
};

QTEST_MAIN(TestTrackingLinks)
#include "tst_trackinglinks.moc"
