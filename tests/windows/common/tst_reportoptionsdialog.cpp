/*
 * Drives the real options window through its child widgets, found by object name, and compares
 * what options() returns with the expected ReportOptions. Most tests build the window from the
 * same request, three years and a span of days, so the dates and list positions used below depend
 * on those values. The tests cover the opening state, the room for the dates, the mapping from
 * choices to options, and when the OK button is enabled.
 */
#include "windows/common/ReportOptionsDialog.h"
#include "windows/common/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QtTest>

// Lets a ReportOptions travel through QVariant, which the "expected" test data column needs.
Q_DECLARE_METATYPE(ReportOptions)

// The report's options window as a user fills it in.
class TestReportOptionsDialog : public QObject {
    Q_OBJECT
private:
    // The gap in the years matters: 2016 is missing, so position 1 in the list is 2017. Changing
    // the years or days here shifts the expectations in several tests.
    static ReportOptionsRequest request() {
        ReportOptionsRequest r;
        r.years = {2015, 2017, 2018};
        r.firstDay = QDate(2015, 3, 2);
        r.lastDay = QDate(2018, 11, 30);
        r.initial.year = 2018;
        return r;
    }
    // Aborts the whole run when the widget is missing, since QVERIFY cannot be used in a function
    // that returns a value. Callers can therefore use the result without a null check.
    template <typename T> static T* child(const QDialog& d, const char* name) {
        T* w = d.findChild<T*>(QString::fromLatin1(name));
        if (!w)
            qFatal("no %s", name);
        return w;
    }

private slots:
    // Points Qt's standard locations at its test folders instead of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // It opens on every shown row, the default title, the latest year and the rows' days.
    void opensOnTheShownRows() {
        ReportOptionsDialog d(request());
        QCOMPARE(d.windowTitle(), QStringLiteral("レポート出力"));
        QVERIFY(child<QRadioButton>(d, "shownRadio")->isChecked());
        QVERIFY(!child<QComboBox>(d, "yearBox")->isEnabled());
        QVERIFY(!child<QDateEdit>(d, "fromEdit")->isEnabled());
        QCOMPARE(child<QComboBox>(d, "yearBox")->currentText(), QStringLiteral("2018年"));
        QCOMPARE(child<QComboBox>(d, "yearBox")->count(), 3);
        QCOMPARE(child<QDateEdit>(d, "fromEdit")->date(), QDate(2015, 3, 2));
        QCOMPARE(child<QDateEdit>(d, "toEdit")->date(), QDate(2018, 11, 30));
        // The disabled boxes already show 2018 and the rows' days, yet while the shown rows are
        // chosen the result must equal a default ReportOptions.
        QCOMPARE(d.options(), ReportOptions());
    }

    // Each date box shows its whole date clear of the drop-down button, with the platform's
    // style and font (the Windows style once cut the day off).
    void datesShowWhole() {
        ReportOptionsDialog d(request());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        for (const char* name : {"fromEdit", "toEdit"}) {
            auto* edit = child<QDateEdit>(d, name);
            QStyleOptionComboBox option;
            option.initFrom(edit);
            option.editable = true;
            // The style is asked where it would put a combo box's arrow in a widget of this size
            // and state, which gives the left edge of the drop-down button.
            const QRect arrow =
                edit->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, edit);
            // A style that reports no arrow rectangle leaves the full width for the text.
            const int room = arrow.isValid() ? arrow.left() : edit->width();
            // Four pixels are kept as a margin: a text 80 pixels wide needs at least 84 before the
            // button. The widget's name is the failure message, telling the two boxes apart.
            QVERIFY2(room >= edit->fontMetrics().horizontalAdvance(edit->text()) + 4, name);
        }
    }

    void choicesGiveTheOptions_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("byYear");
        QTest::addColumn<ReportOptions>("expected");
        ReportOptions year;
        // Expected with one plain space, while the row types two leading blanks, a full-width one
        // in the middle and a trailing one.
        year.title = QStringLiteral("2017年分 確定申告");
        year.period = ReportOptions::Period::Year;
        year.year = 2017;
        QTest::newRow("a year") << "yearRadio"
                                << "  2017年分　確定申告 " << false << year;
        // The title is left as ReportOptions has it by default, because this row types an empty
        // one.
        ReportOptions dates;
        dates.period = ReportOptions::Period::Dates;
        dates.from = QDate(2016, 4, 1);
        dates.to = QDate(2017, 3, 31);
        dates.byYear = true;
        QTest::newRow("days, grouped by year, no title") << "datesRadio"
                                                         << "" << true << dates;
    }
    void choicesGiveTheOptions() {
        QFETCH(QString, choice);
        QFETCH(QString, title);
        QFETCH(bool, byYear);
        QFETCH(ReportOptions, expected);
        ReportOptionsDialog d(request());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto* titleEdit = child<QLineEdit>(d, "titleEdit");
        // insert() adds at the cursor, so the text the box opened with has to go first.
        titleEdit->clear();
        titleEdit->insert(title);
        // The choice comes before the values because it is what enables the matching boxes, as the
        // checks below confirm.
        QTest::mouseClick(child<QRadioButton>(d, qPrintable(choice)), Qt::LeftButton);
        if (expected.period == ReportOptions::Period::Year) {
            QVERIFY(child<QComboBox>(d, "yearBox")->isEnabled());
            // Position 1 of 2015, 2017, 2018 is 2017, the year the row expects.
            child<QComboBox>(d, "yearBox")->setCurrentIndex(1);
        } else {
            QVERIFY(child<QDateEdit>(d, "fromEdit")->isEnabled());
            child<QDateEdit>(d, "fromEdit")->setDate(expected.from);
            child<QDateEdit>(d, "toEdit")->setDate(expected.to);
        }
        child<QCheckBox>(d, "byYearCheck")->setChecked(byYear);
        // The title trimmed, its blanks (the full-width one too) made one; none gives the default.
        QCOMPARE(d.options(), expected);
        QTest::mouseClick(child<QPushButton>(d, "okButton"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
    }

    // A range that ends before it begins cannot be confirmed.
    void aBackwardRangeCannotBeConfirmed() {
        ReportOptionsDialog d(request());
        child<QRadioButton>(d, "datesRadio")->setChecked(true);
        auto* ok = child<QPushButton>(d, "okButton");
        QVERIFY(ok->isEnabled());
        // The end is still 2018-11-30, so the range now runs one day backward. Moving the end to
        // 2018-12-01 below makes both days equal, which counts as a valid range of one day.
        child<QDateEdit>(d, "fromEdit")->setDate(QDate(2018, 12, 1));
        QVERIFY(!ok->isEnabled());
        child<QDateEdit>(d, "toEdit")->setDate(QDate(2018, 12, 1));
        QVERIFY(ok->isEnabled());
        child<QRadioButton>(d, "shownRadio")->setChecked(true);
        // Backward again, 2019-01-01 to 2018-12-01, but the dates do not matter while the shown
        // rows are chosen, so OK stays enabled.
        child<QDateEdit>(d, "fromEdit")->setDate(QDate(2019, 1, 1));
        QVERIFY(ok->isEnabled());
    }

    // Without any readable end time there is no year to choose.
    void noYearWithoutTimes() {
        ReportOptionsRequest r;
        // The list of years stays empty while both days are still valid dates, so only the choice
        // by year is expected to be disabled.
        r.firstDay = r.lastDay = QDate(2026, 1, 1);
        ReportOptionsDialog d(r);
        QVERIFY(!child<QRadioButton>(d, "yearRadio")->isEnabled());
        QCOMPARE(d.options().period, ReportOptions::Period::Shown);
    }
};

QTEST_MAIN(TestReportOptionsDialog)
#include "tst_reportoptionsdialog.moc"
