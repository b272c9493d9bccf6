/*
 * Checks the about dialog: its texts and pictures, its fixed frame, the keys that close it and
 * what a click on its badge does. The badge tests put a recording opener in place of the browser
 * and, where a message may appear, recording dialogs in place of message boxes, so nothing leaves
 * the test program. They write the page address into the settings before they build the window and
 * click. For that reason initTestCase() first moves the settings to a place of the test's own, and
 * cleanupTestCase() empties it again.
 */
#include "settings/Settings.h"
#include "support/RecordingDialogs.h"
#include "support/RecordingOpener.h"
#include "windows/about/BadgeLabel.h"
#include "windows/about/ElidedWrapLabel.h"
#include "windows/about/GV000100.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Must match the dialog's text character for character. It also serves as the long sample text for
// the label test at the end.
const QString kDisclaimer =
    QStringLiteral("このソフトウェアのご利用における全ての事象について（損害・賠償含む）、作成者は一切"
                   "の責任を負いません。使用者自らの責任にてご利用ください");

} // namespace

class TestAboutWindow : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

private slots:
    // Runs once before all tests. The redirection has to come before anything reads or writes a
    // setting, since QSettings::setPath does not affect objects that already exist.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
#ifdef Q_OS_WIN
        // The registry key of test mode (settings files are not Windows' native place), emptied.
        QSettings(Settings::filePath(), QSettings::NativeFormat).clear();
#else
        // The settings of this test stay apart from those of tests running beside it.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir_.path());
        // Proves that the redirection took effect; if it did not, the test functions are not run
        // and so do not write to the user's own settings.
        QVERIFY(Settings::filePath().startsWith(settingsDir_.path()));
#endif
    }
    void cleanupTestCase() {
        QSettings(Settings::filePath(), QSettings::NativeFormat).clear();
    }

    void showsItsTextsAndPictures() {
        GV000100 window;
        QCOMPARE(window.windowTitle(), QStringLiteral("バージョン情報  Gavelo"));
        // The space between name and version is the full-width one, U+3000; an ordinary space
        // would fail the comparison.
        QCOMPARE(window.versionLabel()->text(), QStringLiteral("Gavelo\u3000Version 1.0.2"));
        QCOMPARE(window.disclaimerLabel()->text(), kDisclaimer);
        QCOMPARE(window.creditLabel()->text(),
                 QStringLiteral("※本ソフトウェアはYahooが提供するAPIを一部利用しています"));
        QCOMPARE(window.okButton()->text(), QStringLiteral("OK"));
        QVERIFY(!window.logo()->pixmap().isNull());
        QCOMPARE(window.badge()->pixmap().size(), QSize(105, 17));
        QCOMPARE(window.badge()->cursor().shape(), Qt::PointingHandCursor);
        // At its given size the disclaimer fits without being cut.
        QCOMPARE(window.disclaimerLabel()->visibleLines().join(QString()), kDisclaimer);
    }

    void fixedWindowWithoutControlBox() {
        GV000100 window;
        const Qt::WindowFlags flags = window.windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowTitleHint));
        for (Qt::WindowType hint : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                    Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
            QVERIFY(!flags.testFlag(hint));
        // Equal minimum and maximum sizes are what keep the user from resizing the window.
        QCOMPARE(window.minimumSize(), window.maximumSize());
        // Only lower bounds, so the window may be larger where fonts or scaling need it.
        QVERIFY(window.width() >= 608 && window.height() >= 230);
        // Every control is whole inside the window, and "OK" is the only one that takes focus.
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // geometry() is relative to the parent, so it can be compared with the window's
            // rectangle for direct children only.
            QVERIFY2(window.rect().contains(child->geometry()), qPrintable(child->metaObject()->className()));
            // Compares two conditions, which checks both directions: the OK button must take focus
            // and no other child may.
            QCOMPARE(child->focusPolicy() != Qt::NoFocus, child == window.okButton());
        }
    }

    void keys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        // Esc would normally reject a dialog; here the window has to stay open.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << false;
        QTest::newRow("Enter") << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << true;
        QTest::newRow("space") << int(Qt::Key_Space) << true;
    }
    void keys() {
        QFETCH(int, key);
        QFETCH(bool, closes);
        GV000100 window;
        // open() returns at once, whereas exec() would block the test. Key input needs the active
        // window, so the focus is checked only after waiting for that.
        window.open();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QCOMPARE(QApplication::focusWidget(), window.okButton());

        // Sent to whichever widget has the focus, as a real key press would be, so a key the
        // button does not use can go on to the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));

        QCOMPARE(window.isVisible(), !closes);
        // Closing must count as accepting. When the window stays open there is no result to
        // compare.
        if (closes)
            QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    void badgeOpensTheDeveloperPageEachClick() {
        // Both recorders are declared before the window, so they are destroyed after it and stay
        // installed for as long as it exists.
        RecordingDialogs dialogs;
        RecordingOpener opener;
        Settings::setDeveloperPageUrl(QStringLiteral("https://developer.example.jp/start/"));
        GV000100 window;
        window.open();

        QTest::mouseClick(window.badge(), Qt::LeftButton);
        QTest::mouseClick(window.badge(), Qt::LeftButton);

        const QUrl page(QStringLiteral("https://developer.example.jp/start/"));
        // Two clicks give two entries with the same address: the badge stays usable after the
        // first click and does not close the window.
        QCOMPARE(opener.opened, QList<QUrl>({page, page}));
        QVERIFY(window.isVisible());
        // Only the left button opens the page, so the count remains at 2.
        QTest::mouseClick(window.badge(), Qt::RightButton);
        QCOMPARE(opener.opened.size(), 2);
        QVERIFY(dialogs.messages.isEmpty());
    }

    void noBrowserIsToldWithTheAddress() {
        RecordingDialogs dialogs;
        RecordingOpener opener;
        // The opener still records the address but reports that no browser started, which is what
        // leads to the warning.
        opener.starts = false;
        Settings::setDeveloperPageUrl(QStringLiteral("https://developer.example.jp/start/"));
        GV000100 window;
        window.open();

        QTest::mouseClick(window.badge(), Qt::LeftButton);

        // One failed click gives exactly one message. It carries the address on its second line,
        // so the user can still reach the page by hand.
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage(),
                 (MessageRequest{QStringLiteral("ブラウザを起動できませんでした。\n"
                                                "https://developer.example.jp/start/"),
                                 QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}));
        QVERIFY(window.isVisible());
    }

    // The address comes from the settings and could name anything, so only http and https may
    // reach the opener. In the program path the drive letter before the colon reads like a scheme,
    // which makes it a case worth trying.
    void onlyWebAddressesGoToTheShell_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://developer.example.jp/" << true;
        QTest::newRow("http") << "http://developer.example.jp/" << true;
        QTest::newRow("local file") << "file:///usr/bin/xterm" << false;
        QTest::newRow("program path") << "C:\\Windows\\System32\\cmd.exe" << false;
        QTest::newRow("other scheme") << "javascript:alert(1)" << false;
    }
    void onlyWebAddressesGoToTheShell() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        RecordingOpener opener;
        Settings::setDeveloperPageUrl(address);
        GV000100 window;

        QTest::mouseClick(window.badge(), Qt::LeftButton);

        // Counts the calls: one for a web address, none for the rest.
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
    }

    void longTextEndsInEllipsis() {
        ElidedWrapLabel label(kDisclaimer);
        // Two line heights and two spare pixels leave room for two lines but not a third, and at a
        // width of 120 the text needs more than two.
        label.resize(120, 2 * label.fontMetrics().lineSpacing() + 2);
        const QStringList lines = label.visibleLines();
        QCOMPARE(lines.size(), 2);
        // The cut shows as an ellipsis, U+2026, at the end of the last visible line, while the
        // first line is still the unchanged beginning of the text.
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(kDisclaimer.startsWith(lines.first()));
    }
};

// Widgets need a QApplication, which this macro creates along with main().
QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
