#include "settings/TrackingLinks.h"
#include "store/ProgressTable.h"
#include "support/ChildLookup.h"
#include "support/ReadOnlyPath.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingOpener.h"
#include "support/TempDatabase.h"
#include "windows/record/GV010000.h"
#include "windows/record/ProgressGroup.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

// The record window's 進捗 group: each change stored at once and shown again by a new window;
// a record without an auction ID and a register that may not be written change nothing; the
// tracking number opens in the browser only once the setting is on.

namespace {

const QDate kToday(2027, 1, 3);

void fillRegister(const TempDatabase& db) {
    db.createTable();
    db.insertColumns({{0, QStringLiteral("a1")}, {1, QStringLiteral("品物")}, {6, QStringLiteral("1500")}});
}

std::optional<PurchaseProgress> storedProgress(const QString& path, const QString& id) {
    std::optional<PurchaseProgress> p;
    if (!ProgressTable(path, true).read(id, p).isDone())
        qWarning("progress not read");
    return p;
}

void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

} // namespace

class TestProgressGroup : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        TrackingLinks::setEnabled(false);
        TrackingLinks::setEntries({});
    }

    // A step chosen, a due date, a company and a number typed, a note left in its field when
    // the group goes: each stored as it is made, and a new group shows them all.
    void changesAreStoredAtOnce() {
        TempDatabase db;
        fillRegister(db);
        RecordingDialogs dialogs;
        {
            ProgressGroup group;
            group.setToday([] { return kToday; });
            group.bind(db.path(), "a1", false);
            group.show();
            // Without a progress yet there is nothing to date.
            QVERIFY(!child<QWidget>(group, "dueBox")->isEnabled());
            choose(child<QComboBox>(group, "progressStep"), QStringLiteral("入金済"));
            std::optional<PurchaseProgress> p = storedProgress(db.path(), "a1");
            QVERIFY(p);
            QCOMPARE(p->step, ProgressStep::Paid);
            QCOMPARE(p->dateOf(ProgressStep::Paid), kToday);
            QVERIFY(child<QCheckBox>(group, "progressDateBox1")->isChecked());

            // The day of payment corrected, a due date given.
            child<QDateEdit>(group, "progressDate1")->setDate(kToday.addDays(-1));
            child<QCheckBox>(group, "dueBox")->setChecked(true);
            child<QDateEdit>(group, "dueDate")->setDate(QDate(2027, 1, 10));
            QVERIFY(child<QLabel>(group, "overdueNote")->isHidden());
            child<QComboBox>(group, "carrierCombo")->setCurrentText(QStringLiteral("やまびこ便"));
            emit child<QComboBox>(group, "carrierCombo")->lineEdit()->editingFinished();
            auto* tracking = child<QLineEdit>(group, "trackingEdit");
            tracking->setText(QStringLiteral(" 1234-5678 "));
            emit tracking->editingFinished();
            p = storedProgress(db.path(), "a1");
            QCOMPARE(p->dateOf(ProgressStep::Paid), kToday.addDays(-1));
            QCOMPARE(p->dueDate, QDate(2027, 1, 10));
            QCOMPARE(p->carrier, QStringLiteral("やまびこ便"));
            QCOMPARE(p->trackingNumber, QStringLiteral("1234-5678"));
            // Typed, the field never left: stored when the group is hidden.
            child<QPlainTextEdit>(group, "progressMemo")->setPlainText(QStringLiteral("同梱希望"));
            group.hide();
            QCOMPARE(storedProgress(db.path(), "a1")->note, QStringLiteral("同梱希望"));
        }
        {
            // Taken back to 未入金 in a new group: the later day goes, the rest stays.
            ProgressGroup group;
            group.setToday([] { return kToday.addDays(2); });
            group.bind(db.path(), "a1", false);
            QCOMPARE(child<QComboBox>(group, "progressStep")->currentText(), QStringLiteral("入金済"));
            QCOMPARE(child<QLineEdit>(group, "trackingEdit")->text(), QStringLiteral("1234-5678"));
            choose(child<QComboBox>(group, "progressStep"), QStringLiteral("未入金"));
            const std::optional<PurchaseProgress> p = storedProgress(db.path(), "a1");
            QCOMPARE(p->step, ProgressStep::Unpaid);
            QCOMPARE(p->dateOf(ProgressStep::Unpaid), kToday.addDays(2));
            // Unpaid again, and the due day of the 10th not yet past.
            QVERIFY(child<QLabel>(group, "overdueNote")->isHidden());
            group.setToday([] { return QDate(2027, 1, 11); });
            group.bind(db.path(), "a1", false);
            QVERIFY(!child<QLabel>(group, "overdueNote")->isHidden());
            QVERIFY(!p->dateOf(ProgressStep::Paid).isValid());
            QCOMPARE(p->note, QStringLiteral("同梱希望"));
            // No progress at all.
            choose(child<QComboBox>(group, "progressStep"), QStringLiteral("（記録しない）"));
            QVERIFY(!storedProgress(db.path(), "a1"));
        }
        QVERIFY(dialogs.messages.isEmpty());
    }

    // Without an auction ID the group is off and says why; read-only it shows and keeps.
    void offWithoutIdAndReadOnly() {
        TempDatabase db;
        fillRegister(db);
        PurchaseProgress shipped;
        shipped.moveTo(ProgressStep::Shipped, kToday);
        QVERIFY(ProgressTable(db.path()).store({{"a1", shipped}}).isDone());
        RecordingDialogs dialogs;
        ProgressGroup unbound;
        unbound.bind(db.path(), QString(), false);
        QVERIFY(!child<QComboBox>(unbound, "progressStep")->isEnabled());
        QVERIFY(child<QLabel>(unbound, "progressNote")->text().contains(QStringLiteral("オークションID")));

        ReadOnlyPath locked(db.path());
        if (!locked.made())
            QSKIP("no way to make the file read-only here");
        ProgressGroup group;
        group.bind(db.path(), "a1", true);
        group.show();
        QCOMPARE(child<QComboBox>(group, "progressStep")->currentText(), QStringLiteral("発送済"));
        QVERIFY(!child<QComboBox>(group, "progressStep")->isEnabled());
        QVERIFY(!child<QCheckBox>(group, "dueBox")->isEnabled());
        QVERIFY(child<QLabel>(group, "progressNote")->text().startsWith(QStringLiteral("読み取り専用")));
        group.hide();
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The tracking page: off by default; on, the company's address with the number in it.
    void trackingNumberOpensThroughTheSetting_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("opened");
        QTest::newRow("off") << false << QStringLiteral("やまびこ便") << QString();
        QTest::newRow("on") << true << QStringLiteral("やまびこ便")
                            << QStringLiteral("https://track.example.jp/q?no=12%2034%26x");
        QTest::newRow("company without address") << true << QStringLiteral("ほかの便") << QString();
    }
    void trackingNumberOpensThroughTheSetting() {
        QFETCH(bool, enabled);
        QFETCH(QString, company);
        QFETCH(QString, opened);
        TrackingLinks::setEnabled(enabled);
        TrackingLinks::setEntries(
            {{QStringLiteral("やまびこ便"), QStringLiteral("https://track.example.jp/q?no={number}")},
             {QStringLiteral("こだま便"), QStringLiteral("javascript:{number}")}});
        TempDatabase db;
        fillRegister(db);
        PurchaseProgress p;
        p.moveTo(ProgressStep::Shipped, kToday);
        p.carrier = company;
        p.trackingNumber = QStringLiteral("12 34&x");
        QVERIFY(ProgressTable(db.path()).store({{"a1", p}}).isDone());
        RecordingOpener browser;
        ProgressGroup group;
        group.bind(db.path(), "a1", false);
        group.show();
        auto* button = child<QPushButton>(group, "trackButton");
        QCOMPARE(button->isVisible(), enabled);
        QCOMPARE(button->isEnabled(), !opened.isEmpty());
        if (!opened.isEmpty()) {
            button->click();
            QCOMPARE(browser.opened, QList<QUrl>{QUrl(opened)});
        }
        // An address that is not a web page is never handed on.
        QVERIFY(!TrackingLinks::address(QStringLiteral("こだま便"), QStringLiteral("1"),
                                        TrackingLinks::entries()));
    }

    // The record window's 進捗 tab holds the group bound to the record it shows.
    void recordWindowShowsTheRecordsProgress() {
        TempDatabase db;
        fillRegister(db);
        QVERIFY(ProgressTable(db.path()).moveTo({"a1"}, ProgressStep::Received, kToday).isDone());
        RecordingDialogs dialogs;
        GV010000 window(db.path(), "a1");
        QVERIFY(window.hasRecord());
        auto* group = window.findChild<ProgressGroup*>("progressGroup");
        QVERIFY(group);
        QCOMPARE(child<QComboBox>(*group, "progressStep")->currentText(), QStringLiteral("受取済"));
        QVERIFY(child<QComboBox>(*group, "progressStep")->isEnabled());

        GV010000 fresh;
        auto* newGroup = fresh.findChild<ProgressGroup*>("progressGroup");
        QVERIFY(newGroup);
        QVERIFY(!child<QComboBox>(*newGroup, "progressStep")->isEnabled());
    }
};

QTEST_MAIN(TestProgressGroup)
#include "tst_progressgroup.moc"
