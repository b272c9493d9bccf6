/*
 * Shows a real message box through QtUserDialogs, presses Enter in it and compares the returned
 * answer with the one each data row expects. Since message() returns only once the box has been
 * answered, the key press is queued on a timer beforehand and runs inside the box's own event
 * loop. The caption of the default button is noted on the way and checked after the box has
 * closed.
 */
#include "windows/common/QtUserDialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

// Lets the test's data columns store these types and QFETCH read them back.
Q_DECLARE_METATYPE(Msg::Buttons)
Q_DECLARE_METATYPE(Msg::Answer)
Q_DECLARE_METATYPE(std::optional<Msg::Answer>)

// The toolkit's message box as the seam shows it: which button Enter presses.
class TestUserDialogs : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<Msg::Buttons>("buttons");
        QTest::addColumn<std::optional<Msg::Answer>>("defaultAnswer");
        QTest::addColumn<QStringList>("buttonTexts");
        QTest::addColumn<Msg::Answer>("answer");
        QTest::addColumn<QString>("defaultText");
        // An empty optional leaves the default to the toolkit, and an empty last column skips the
        // caption check.
        QTest::newRow("yes/no, the toolkit's choice") << Msg::Buttons::YesNo << std::optional<Msg::Answer>()
                                                      << QStringList{} << Msg::Answer::Yes << QString();
        QTest::newRow("yes/no, no by default") << Msg::Buttons::YesNo << std::optional(Msg::Answer::No)
                                               << QStringList{} << Msg::Answer::No << QString();
        // The third text belongs to Cancel, so the caption proves that the own words landed on the
        // button Enter presses.
        QTest::newRow("own words, cancel by default")
            << Msg::Buttons::YesNoCancel << std::optional(Msg::Answer::Cancel)
            << QStringList{"スキップ(&S)", "置き換え(&R)", "キャンセル"} << Msg::Answer::Cancel
            << QStringLiteral("キャンセル");
        QTest::newRow("ok/cancel, cancel by default")
            << Msg::Buttons::OkCancel << std::optional(Msg::Answer::Cancel) << QStringList{}
            << Msg::Answer::Cancel << QString();
    }
    void enterPressesTheDefaultButton() {
        QFETCH(Msg::Buttons, buttons);
        QFETCH(std::optional<Msg::Answer>, defaultAnswer);
        QFETCH(QStringList, buttonTexts);
        QFETCH(Msg::Answer, answer);
        QFETCH(QString, defaultText);
        MessageRequest request{QStringLiteral("すべて上書きしますか？"), QStringLiteral("上書き確認"),
                               buttons, Msg::Icon::Warning, buttonTexts};
        request.defaultAnswer = defaultAnswer;

        QString shownDefault;
        bool pressed = false;
        // Presses Enter once the box is up, as a user would.
        std::function<void()> pressEnter = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                // The function has to name itself to try again, which a std::function variable
                // allows and an auto lambda does not.
                QTimer::singleShot(10, pressEnter);
                return;
            }
            // Read before the key press, because Enter closes the box.
            if (box->defaultButton())
                shownDefault = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Return);
            pressed = true;
        };
        QTimer::singleShot(0, pressEnter);
        QtUserDialogs dialogs;
        QCOMPARE(dialogs.message(nullptr, request), answer);
        // An answer that came back without Enter being pressed could still match the row.
        QVERIFY(pressed);
        if (!defaultText.isEmpty())
            QCOMPARE(shownDefault, defaultText);
    }
};

QTEST_MAIN(TestUserDialogs)
#include "tst_userdialogs.moc"
