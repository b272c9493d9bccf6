#include "windows/common/ProgramLook.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

namespace {

// The colour at the middle of a line edit's panel, away from its frame and its text.
QColor panelColour(QLineEdit& edit) {
    const QImage image = edit.grab().toImage();
    return image.pixelColor(image.width() - 4, image.height() / 2);
}

} // namespace

class TestProgramLook : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The tests run under LANG=C.UTF-8, as a program started on a non-Japanese system (on
        // Windows the system's locale is then English).
        QVERIFY(QLocale::system().language() != QLocale::Japanese);
        ProgramLook::useJapaneseLocale();
        ProgramLook::useProgramStyle();
    }

    void calendarsAreJapanese() {
        const QLocale locale;
        QCOMPARE(locale.standaloneMonthName(1), QStringLiteral("1月"));
        QCOMPARE(locale.standaloneDayName(7, QLocale::NarrowFormat), QStringLiteral("日"));
        QCalendarWidget calendar;
        QCOMPARE(calendar.firstDayOfWeek(), Qt::Sunday);
        calendar.setCurrentPage(2021, 1);
        // The month button of the navigation bar shows the month as the locale names it.
        const QList<QAbstractButton*> buttons = calendar.findChildren<QAbstractButton*>();
        QVERIFY(std::any_of(buttons.begin(), buttons.end(),
                            [](QAbstractButton* b) { return b->text() == QStringLiteral("1月"); }));
        // The day header starts with Sunday, in Japanese.
        const auto* days = calendar.findChild<QTableView*>();
        QVERIFY(days);
        QCOMPARE(days->model()->index(0, 1).data().toString(), QStringLiteral("日"));
    }

    // What the program writes into records and searches comes from fixed patterns.
    void storedFormatsStayAsTheyAre() {
        const QDateTime time(QDate(2015, 3, 8), QTime(22, 30));
        QCOMPARE(time.toString(QStringLiteral("yyyy/MM/dd HH:mm")), QStringLiteral("2015/03/08 22:30"));
        QCOMPARE(QLocale().toString(time.date(), QStringLiteral("yyyy/MM/dd")), QStringLiteral("2015/03/08"));
        QCOMPARE(QString::number(1234567), QStringLiteral("1234567"));
    }

    // A read-only box shows the window's background, an editable one the base colour; the look
    // follows the box when it changes between the two.
    void readOnlyBoxesShowTheWindowColour() {
        QWidget window;
        auto* editable = new QLineEdit(QStringLiteral("x"), &window);
        auto* readOnly = new QLineEdit(QStringLiteral("x"), &window);
        readOnly->setReadOnly(true);
        editable->setGeometry(10, 10, 120, 24);
        readOnly->setGeometry(10, 40, 120, 24);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QPalette palette = window.palette();
        QVERIFY(palette.color(QPalette::Base) != palette.color(QPalette::Window));

        QCOMPARE(panelColour(*editable), palette.color(QPalette::Base));
        QCOMPARE(panelColour(*readOnly), palette.color(QPalette::Window));
        readOnly->setReadOnly(false);
        editable->setReadOnly(true);
        QCOMPARE(panelColour(*readOnly), palette.color(QPalette::Base));
        QCOMPARE(panelColour(*editable), palette.color(QPalette::Window));
    }
};

QTEST_MAIN(TestProgramLook)
#include "tst_programlook.moc"
