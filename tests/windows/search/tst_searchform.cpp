/*
 * Drives the search form through its own widgets and checks the command it composes: a statement
 * with placeholders, the values bound to them and the row order. In the table-driven tests fill
 * puts a FormInput row into the widgets and clickDecide presses the button; the test then reads
 * either getCommand or the message that RecordingDialogs caught. The date picker tests send key
 * and mouse events to a picker that showPicker has enabled and shown. Every test builds its own
 * form, so they share only the test-mode paths and the Japanese locale that initTestCase sets up
 * first.
 */
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "windows/common/ProgramLook.h"
#include "windows/search/GV000200.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

// What a test types into the form; an unset criterion keeps its check box off.
struct FormInput {
    // Rows name these members with designated initializers, which C++20 accepts only in
    // declaration order; a row therefore gives location before endDates, although the statement
    // puts ENDTIME before LOCATION. Unset and empty differ: an unset optional leaves the box off,
    // while an empty string turns it on with nothing entered, which is the case inputChecks needs.
    std::optional<QString> auctionId = {};
    std::optional<QString> title = {};
    std::optional<QString> seller = {};
    std::optional<QString> location = {};
    std::optional<std::pair<QDate, QDate>> endDates = {};
    // Typed into boxes whose criterion stays off.
    QString strayText = {};
};
// Lets addColumn and QFETCH carry a FormInput inside a QVariant. The macro has to stand at global
// scope, so it comes before the unnamed namespace opens.
Q_DECLARE_METATYPE(FormInput)

namespace {

// Puts every check box into the state the row asks for, on or off, so it can also be used on a
// form that an earlier round has filled, as failedDecideDropsEarlierCommand does.
void fill(GV000200& form, const FormInput& in) {
    // QLineEdit::setText does not emit textEdited, the signal for typing by the user, so stray
    // text can sit in an edit whose box is off. The "nothing on" row of compose depends on that:
    // its boxes must still be off when the form is decided.
    auto text = [&](const char* box, const char* edit, const std::optional<QString>& value) {
        child<QCheckBox>(form, box)->setChecked(value.has_value());
        child<QLineEdit>(form, edit)->setText(value ? *value : in.strayText);
    };
    text("auctionIdBox", "auctionIdEdit", in.auctionId);
    text("titleBox", "titleEdit", in.title);
    text("sellerBox", "sellerEdit", in.seller);
    // Stray text goes only into the three line edits. With their criterion off, the pickers and
    // the location combo keep what they already hold.
    child<QCheckBox>(form, "endDateBox")->setChecked(in.endDates.has_value());
    if (in.endDates) {
        child<QDateEdit>(form, "fromDate")->setDate(in.endDates->first);
        child<QDateEdit>(form, "toDate")->setDate(in.endDates->second);
    }
    child<QCheckBox>(form, "locationBox")->setChecked(in.location.has_value());
    if (in.location)
        child<QComboBox>(form, "locationCombo")->setEditText(*in.location);
}

// Turns the end date criterion on, shows the form and sets one of its pickers.
QDateEdit* showPicker(GV000200& form, const char* name, QDate date) {
    // The pickers are disabled while this box is off, as startState checks, and a disabled widget
    // takes no mouse or key input. The box is therefore ticked before a test starts clicking or
    // typing.
    child<QCheckBox>(form, "endDateBox")->setChecked(true);
    form.show();
    auto* picker = child<QDateEdit>(form, name);
    picker->setDate(date);
    return picker;
}

// Sends a mouse press and release to the button, so the form has to be shown first. A test that
// never shows its form calls click() on the button instead.
void clickDecide(GV000200& form) {
    QTest::mouseClick(child<QPushButton>(form, "decideButton"), Qt::LeftButton);
}

// The whole statement when no criterion is on; the expected statements in compose_data append
// their WHERE part to it.
const QString kSelect = QStringLiteral("SELECT rowid,* FROM GAVELO");

} // namespace

class TestSearchForm : public QObject {
    Q_OBJECT
private slots:
    // Test mode moves the standard paths to separate test locations, so a run leaves the user's
    // own files alone.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // As in the program: every command below is composed under the Japanese locale.
        ProgramLook::useJapaneseLocale();
    }

    // Checks a form that was never shown or touched: there is no command until the first decide,
    // and the inputs of the end date and location criteria are disabled because their boxes start
    // off.
    void startState() {
        GV000200 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("検索フォーム"));
        QVERIFY(!form.getCommand());
        QVERIFY(!child<QDateEdit>(form, "fromDate")->isEnabled());
        QVERIFY(!child<QComboBox>(form, "locationCombo")->isEnabled());
        QCOMPARE(child<QDateEdit>(form, "toDate")->date(), QDate::currentDate());
        QCOMPARE(child<QDateEdit>(form, "fromDate")->displayFormat(), QStringLiteral("yyyy/MM/dd"));
        QComboBox* combo = child<QComboBox>(form, "locationCombo");
        QCOMPARE(combo->currentText(), QStringLiteral("選択してください"));
        // With 48 entries the last index is 47, which must be 海外. The two entries checked inside
        // the list catch a missing or moved one: dropping an entry near the top would put 新潟県 at
        // 15 instead of 16.
        QCOMPARE(combo->count(), 48);
        QCOMPARE(combo->itemText(14), QStringLiteral("山梨県"));
        QCOMPARE(combo->itemText(16), QStringLiteral("新潟県"));
        QCOMPARE(combo->itemText(47), QStringLiteral("海外"));
        QCOMPARE(child<QLineEdit>(form, "auctionIdEdit")->maxLength(), 50);
    }

    // A criterion typed without its box ticked is searched by: typing ticks the box.
    void typingTicksItsBox_data() {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("box");
        QTest::newRow("auction ID") << "auctionIdEdit"
                                    << "auctionIdBox";
        QTest::newRow("title") << "titleEdit"
                               << "titleBox";
        QTest::newRow("seller") << "sellerEdit"
                                << "sellerBox";
    }
    // keyClicks counts as typing by the user, unlike the setText in fill, and that is what ticks
    // the box. The value is searched for "ab" rather than compared with it, because the title is
    // bound as "%ab%" and the other two as plain "ab".
    void typingTicksItsBox() {
        QFETCH(QString, edit);
        QFETCH(QString, box);
        GV000200 form;
        QTest::keyClicks(child<QLineEdit>(form, qPrintable(edit)), "ab");
        QVERIFY(child<QCheckBox>(form, qPrintable(box))->isChecked());
        child<QPushButton>(form, "decideButton")->click();
        QVERIFY(form.getCommand());
        QVERIFY(!form.getCommand()->values.isEmpty());
        QVERIFY(form.getCommand()->values.first().contains("ab"));
    }

    // Each row gives the input, the exact statement and the values in the order of its question
    // marks. A criterion that is off adds neither a condition nor a value.
    void compose_data() {
        QTest::addColumn<FormInput>("input");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("values");

        QTest::newRow("nothing on, stray text ignored")
            << FormInput{.strayText = "x"} << kSelect << QStringList{};
        // The seller and the auction ID are compared with "=", so they are bound exactly as
        // entered. The title and the location use LIKE and get a percent sign on both sides: "時計"
        // is bound as "%時計%".
        QTest::newRow("seller only") << FormInput{.seller = "s1"} << kSelect + " WHERE ID = ?"
                                     << QStringList{"s1"};
        // Only an empty text counts as missing. A single space passes the check and is not
        // trimmed, so it is bound as "% %".
        QTest::newRow("blank texts are used unchanged")
            << FormInput{.title = " "} << kSelect + " WHERE TITLE LIKE ?" << QStringList{"% %"};
        QTest::newRow("location left at its first text")
            << FormInput{.location = "選択してください"} << kSelect + " WHERE LOCATION LIKE ?"
            << QStringList{"%選択してください%"};
        // The quotes in the auction ID must reach the value list unchanged and leave the statement
        // with a bare placeholder. The dates turn into seconds without a time zone shift:
        // 2015/03/01 is day 16495 after 1970/01/01, and 16495 * 86400 = 1425168000. The to-date
        // counts to its last second, so ten days later less one second gives 1425168000 + 864000 -
        // 1 = 1426031999.
        QTest::newRow("all five, in criterion order")
            << FormInput{.auctionId = "x1' OR '1'='1",
                         .title = "時計",
                         .seller = "s1",
                         .location = "東京",
                         .endDates = std::pair{QDate(2015, 3, 1), QDate(2015, 3, 10)}}
            << kSelect +
                   " WHERE AUCTIONID = ? AND TITLE LIKE ? AND ID = ? AND record_time_key(ENDTIME) BETWEEN "
                   "CAST(? AS INTEGER) AND CAST(? AS INTEGER) AND LOCATION LIKE ?"
            // The end times as seconds of the user's clock: 2015/03/01 00:00:00 to 2015/03/10 23:59:59.
            << QStringList{"x1' OR '1'='1", "%時計%", "s1", "1425168000", "1426031999", "%東京%"};
    }
    // A successful decide shows no message, hides the form with the result Accepted and leaves the
    // command to be read from the hidden form.
    void compose() {
        QFETCH(FormInput, input);
        QFETCH(QString, statement);
        QFETCH(QStringList, values);
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        fill(form, input);
        clickDecide(form);
        QVERIFY(dialogs.messages.isEmpty());
        QVERIFY(form.isHidden());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(form.getCommand());
        QCOMPARE(form.getCommand()->statement, statement);
        QCOMPARE(form.getCommand()->values, values);
        // The statement has no ORDER BY: the rows are put in order in memory.
        QCOMPARE(form.getCommand()->order, (RowOrder{"ENDTIME", true, RowCompare::Time}));
    }

    void inputChecks_data() {
        QTest::addColumn<FormInput>("input");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Msg::Icon>("icon");
        const QDate day(2015, 3, 10);
        // Two criteria are wrong here but one message is expected, so the checks stop at the first
        // failure, and the auction ID is checked before the seller.
        QTest::newRow("auction ID empty, seller empty too: the first only")
            << FormInput{.auctionId = "", .seller = ""}
            << "オークションIDのチェックボックスがオンになっています。\nオークションIDを入力してください。"
            << Msg::Icon::Question;
        QTest::newRow("title empty")
            << FormInput{.title = ""}
            << "タイトルのチェックボックスがオンになっています。\nタイトルを入力してください。"
            << Msg::Icon::Question;
        QTest::newRow("seller empty")
            << FormInput{.seller = ""}
            << "出品者IDのチェックボックスがオンになっています。\n出品者IDを入力してください。"
            << Msg::Icon::Question;
        // The from-date is 2015/03/11 and the to-date 2015/03/10. This check uses the Warning
        // icon, while the checks for empty input use Question.
        QTest::newRow("from-date a day after the to-date")
            << FormInput{.endDates = std::pair{day.addDays(1), day}} << "日付を正しく指定してください！"
            << Msg::Icon::Warning;
        QTest::newRow("location empty")
            << FormInput{.location = ""}
            << "出品地域のチェックボックスがオンになっています。\n出品地域を選択してください。"
            << Msg::Icon::Question;
    }
    // A failed check must leave the form open for correction and yield no command, so a caller
    // cannot pick up a half-checked one.
    void inputChecks() {
        QFETCH(FormInput, input);
        QFETCH(QString, message);
        QFETCH(Msg::Icon, icon);
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        fill(form, input);
        clickDecide(form);
        QCOMPARE(dialogs.messages.size(), 1);
        // The extra parentheses keep the commas inside the braces from being read as further
        // arguments of the QCOMPARE macro.
        QCOMPARE(dialogs.lastMessage(),
                 (MessageRequest{message, QStringLiteral("入力エラー"), Msg::Buttons::Ok, icon}));
        QVERIFY(form.isVisible());
        QVERIFY(!form.getCommand());
    }

    // A failed check also drops the command of an earlier success.
    void failedDecideDropsEarlierCommand() {
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        clickDecide(form);
        QVERIFY(form.getCommand());
        // The first decide hid the form, so it has to be shown again before the button can be
        // clicked.
        form.show();
        fill(form, FormInput{.title = ""});
        clickDecide(form);
        QVERIFY(!form.getCommand());
    }

    // Return in a line edit decides as the button does; with no box ticked that gives a command
    // without conditions. Escape and the cancel button must each drop the command that the round
    // before them left behind, which is why a successful decide comes before each.
    void keysAndCancel() {
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        QTest::keyClick(child<QLineEdit>(form, "titleEdit"), Qt::Key_Return);
        QVERIFY(form.isHidden());
        QVERIFY(form.getCommand());

        form.show();
        QTest::keyClick(child<QLineEdit>(form, "titleEdit"), Qt::Key_Escape);
        QVERIFY(form.isHidden());
        QCOMPARE(form.result(), int(QDialog::Rejected));
        QVERIFY(!form.getCommand());

        form.show();
        clickDecide(form);
        form.show();
        QTest::mouseClick(child<QPushButton>(form, "cancelButton"), Qt::LeftButton);
        QVERIFY(!form.getCommand());
    }

    // A typed location is used as typed, not completed to the first list item it begins.
    void typedLocationIsTakenAsTyped() {
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        child<QCheckBox>(form, "locationBox")->setChecked(true);
        QLineEdit* edit = child<QComboBox>(form, "locationCombo")->lineEdit();
        edit->setFocus();
        edit->clear();
        // Sends the character as the text of a key event with no key code, since "大" has no key of
        // its own. If the combo completed the entry, the bound value would hold a longer name than
        // "%大%".
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QStringLiteral("大"), Qt::NoModifier);
        clickDecide(form);
        QVERIFY(form.getCommand());
        QCOMPARE(form.getCommand()->values, QStringList{"%大%"});
    }

    // Uses one form object for both showings: deciding only hides it, and the entries live on in
    // its widgets.
    void entriesKeptBetweenShowings() {
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        const FormInput in{.title = "時計",
                           .location = "大阪府",
                           .endDates = std::pair{QDate(2014, 1, 2), QDate(2014, 2, 3)}};
        fill(form, in);
        clickDecide(form);
        form.show();
        QVERIFY(child<QCheckBox>(form, "titleBox")->isChecked());
        QCOMPARE(child<QLineEdit>(form, "titleEdit")->text(), QStringLiteral("時計"));
        QCOMPARE(child<QComboBox>(form, "locationCombo")->currentText(), QStringLiteral("大阪府"));

        // Turning the date criterion off and on keeps the dates and follows with the enabling.
        QCheckBox* dates = child<QCheckBox>(form, "endDateBox");
        dates->setChecked(false);
        QVERIFY(!child<QDateEdit>(form, "fromDate")->isEnabled());
        dates->setChecked(true);
        QVERIFY(child<QDateEdit>(form, "toDate")->isEnabled());
        QCOMPARE(child<QDateEdit>(form, "fromDate")->date(), QDate(2014, 1, 2));
        QCOMPARE(child<QDateEdit>(form, "toDate")->date(), QDate(2014, 2, 3));
    }

    void contextMenuChecksAll() {
        RecordingDialogs dialogs;
        GV000200 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QStringList tips;
        // The signal emitted below does not return while the menu is open, so the code that works
        // the menu is queued beforehand and runs inside the menu's own event loop. A failed
        // QVERIFY here leaves only the lambda; tips then stays empty and the comparison after the
        // emit fails too.
        QTimer::singleShot(0, &form, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* a : menu->actions())
                tips << a->toolTip();
            menu->actions().at(0)->trigger();
            // Triggering an action from code does not close the menu. Without this call the emit
            // below would keep waiting.
            menu->close();
        });
        emit form.customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(tips, (QStringList{"全チェックボックスをチェックします", "全チェックボックスを解除します"}));
        QVERIFY(child<QCheckBox>(form, "locationBox")->isChecked());
        QVERIFY(child<QComboBox>(form, "locationCombo")->isEnabled());
        QVERIFY(child<QDateEdit>(form, "fromDate")->isEnabled());
        // All boxes are now on and the texts are still empty, so the first check, the one for the
        // auction ID, is the one that reports.
        clickDecide(form);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.lastMessage().text.startsWith(QStringLiteral("オークションIDの")));
    }

    void typedDigitsSetTheClickedSection_data();
    void typedDigitsSetTheClickedSection();
    void wholeDateTypedOverTheSelection_data();
    void wholeDateTypedOverTheSelection();
    void dropDownButtonOpensTheCalendar_data();
    void dropDownButtonOpensTheCalendar();
};

void TestSearchForm::typedDigitsSetTheClickedSection_data() {
    // Positions 0 to 3 are the year, 5 and 6 the month, 8 and 9 the day. The rows click on both
    // characters of the month and of the day, because either must select the whole section.
    QTest::addColumn<int>("at"); // the character of "2026/12/20" clicked on
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("year") << 2 << "2015" << QDate(2015, 12, 20);
    QTest::newRow("month, one digit") << 6 << "3" << QDate(2026, 3, 20);
    QTest::newRow("month, two digits") << 5 << "11" << QDate(2026, 11, 20);
    QTest::newRow("day") << 9 << "05" << QDate(2026, 12, 5);
    QTest::newRow("day, one digit") << 8 << "3" << QDate(2026, 12, 3);
}

// Only the clicked section may change: typing "3" on the month of 2026/12/20 gives 2026/03/20. A
// single digit could still be the start of a two-digit number, so the date is read only after the
// focus has moved on.
void TestSearchForm::typedDigitsSetTheClickedSection() {
    QFETCH(int, at);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    GV000200 form;
    QDateEdit* picker = showPicker(form, "toDate", QDate(2026, 12, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* text = picker->findChild<QLineEdit*>();
    QCOMPARE(text->text(), QStringLiteral("2026/12/20"));
    // With the cursor at the start, its rectangle marks where the text begins inside the edit,
    // whatever the margins of the style are. Adding the width of the characters before the target
    // and half of the target's own width puts the click on the middle of that character.
    text->setCursorPosition(0);
    const int textLeft = text->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    const QFontMetrics metrics(text->font());
    const int x = textLeft + metrics.horizontalAdvance(text->text().left(at)) +
                  metrics.horizontalAdvance(text->text().at(at)) / 2;

    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(x, text->height() / 2));
    // Runs whatever the click has queued before the first digit arrives.
    QCoreApplication::processEvents();
    // The keys go to the picker, not to its inner line edit, because the picker is the one that
    // holds the keyboard focus in use.
    QTest::keyClicks(picker, typed);
    // On to the next box, as the user does before "決定".
    child<QLineEdit>(form, "sellerEdit")->setFocus();

    QCOMPARE(picker->date(), date);
}

// A whole date typed over the whole text (Ctrl+A, or a tab into the box) sets every part of it.
void TestSearchForm::wholeDateTypedOverTheSelection_data() {
    QTest::addColumn<bool>("selectAll"); // Ctrl+A, else the focus comes by Tab
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QDate>("date");
    QTest::newRow("Ctrl+A, every digit") << true << "2015/02/01" << QDate(2015, 2, 1);
    // A slash has to end a one-digit month, so "2015/2/1" gives the same date as "2015/02/01".
    QTest::newRow("Ctrl+A, short month and day") << true << "2015/2/1" << QDate(2015, 2, 1);
    QTest::newRow("Tab, every digit") << false << "2014/11/30" << QDate(2014, 11, 30);
}

// Year, month and day all differ from the starting 2026/12/20, so a part that the typing did not
// reach shows up in the final comparison.
void TestSearchForm::wholeDateTypedOverTheSelection() {
    QFETCH(bool, selectAll);
    QFETCH(QString, typed);
    QFETCH(QDate, date);
    GV000200 form;
    QDateEdit* picker = showPicker(form, "fromDate", QDate(2026, 12, 20));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (selectAll) {
        picker->setFocus();
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
    } else {
        // Tab goes to the widget after the check box. The comparison below confirms that this is
        // the from-date picker before any digit is typed; its cast is there because QCOMPARE wants
        // both sides to have the same type.
        child<QCheckBox>(form, "endDateBox")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(picker));
    }
    QTest::keyClicks(picker, typed);
    child<QLineEdit>(form, "sellerEdit")->setFocus();

    QCOMPARE(picker->date(), date);
}

// Wherever the drop-down button is pressed, and however long, it opens the calendar, which is
// Japanese; no value steps.
void TestSearchForm::dropDownButtonOpensTheCalendar_data() {
    QTest::addColumn<int>("fromRight"); // pixels from the picker's right edge
    QTest::addColumn<double>("down");   // the height, as a share of the picker's
    QTest::newRow("middle of the arrow") << 10 << 0.5;
    QTest::newRow("right edge") << 0 << 0.5;
    QTest::newRow("top right corner") << 1 << 0.1;
    QTest::newRow("bottom right corner") << 1 << 0.9;
}

void TestSearchForm::dropDownButtonOpensTheCalendar() {
    QFETCH(int, fromRight);
    QFETCH(double, down);
    GV000200 form;
    QDateEdit* picker = showPicker(form, "fromDate", QDate(2021, 1, 15));
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The last pixel column inside the picker is width - 1, so 0 from the right still hits it. In
    // a picker 120 wide and 30 high, the bottom corner row gives x = 118 and y = 27.
    const QPoint where(picker->width() - 1 - fromRight, int(picker->height() * down));

    // Press and release are sent apart so that the button stays held in between. If that spot were
    // a step arrow, the date would move away from 2021/01/15.
    QTest::mousePress(picker, Qt::LeftButton, {}, where);
    QTest::qWait(800); // long enough for a held step button to repeat
    QTest::mouseRelease(picker, Qt::LeftButton, {}, where);

    QCOMPARE(picker->date(), QDate(2021, 1, 15));
    QCalendarWidget* calendar = picker->calendarWidget();
    QVERIFY(calendar->isVisible());
    QCOMPARE(calendar->firstDayOfWeek(), Qt::Sunday);
    QCOMPARE(calendar->locale().standaloneMonthName(1), QStringLiteral("1月"));
    // The calendar sits in a popup window of its own, which is closed here so that it does not
    // stay open into the next row.
    calendar->window()->close();
}

QTEST_MAIN(TestSearchForm)
#include "tst_searchform.moc"
