/*
 * Checks how a saved window rectangle is fitted onto the screens present now, first as plain
 * arithmetic and then through the settings. The data rows of keptOnScreen pass invented screens,
 * so their results don't depend on the machine. savedAndRestored goes through save and restore
 * with real widgets on the primary screen, and shares the "window" group of the settings file with
 * the final cleanup.
 */
#include "settings/Settings.h"
#include "windows/common/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QtTest>

class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanupTestCase() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // Frames are left 8 pixels at the sides and bottom and 32 above for the title bar.
    void keptOnScreen_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QList<QRect>>("screens");
        QTest::addColumn<QRect>("placed");
        const QRect wide(0, 0, 1920, 1040);
        const QRect laptop(0, 0, 1366, 728);
        QTest::newRow("on screen: as saved")
            << QRect(100, 100, 800, 500) << QList<QRect>{wide} << QRect(100, 100, 800, 500);
        // The usable area is x 8 to 1358 and y 32 to 720, so the left edge becomes 1358 - 800 =
        // 558 and the top 720 - 500 = 220.
        QTest::newRow("smaller screen: moved in")
            << QRect(1000, 400, 800, 500) << QList<QRect>{laptop} << QRect(558, 220, 800, 500);
        // The most that fits is 1366 - 16 = 1350 wide and 728 - 40 = 688 high.
        QTest::newRow("smaller screen: shrunk to fit")
            << QRect(50, 50, 1800, 1000) << QList<QRect>{laptop} << QRect(8, 32, 1350, 688);
        QTest::newRow("above the top: title bar brought back")
            << QRect(200, -300, 800, 500) << QList<QRect>{wide} << QRect(200, 32, 800, 500);
        // The right limit is 1920 - 8 = 1912, which gives 1912 - 800 = 1112; the height was fine
        // and stays.
        QTest::newRow("second screen gone")
            << QRect(2100, 100, 800, 500) << QList<QRect>{wide} << QRect(1112, 100, 800, 500);
        QTest::newRow("on the second screen")
            << QRect(2100, 100, 800, 500) << QList<QRect>{wide, QRect(1920, 0, 1280, 984)}
            << QRect(2100, 100, 800, 500);
        // Of the 800 pixels 120 lie on the first screen and 680 on the second, so the second wins
        // and the left edge moves to 1920 + 8.
        QTest::newRow("mostly on the second screen, kept there")
            << QRect(1800, 100, 800, 500) << QList<QRect>{wide, QRect(1920, 0, 1280, 984)}
            << QRect(1928, 100, 800, 500);
        // The margins count from the screen's own edges: the right one is at 0, giving 0 - 8 - 640
        // = -648, and the top is 40 + 32 = 72.
        QTest::newRow("screen not at the origin")
            << QRect(0, 0, 640, 480) << QList<QRect>{QRect(-1280, 40, 1280, 984)}
            << QRect(-648, 72, 640, 480);
    }
    void keptOnScreen() {
        QFETCH(QRect, saved);
        QFETCH(QList<QRect>, screens);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::keptOnScreen(saved, screens), placed);
    }

    // Saved as the user left it; brought back on the screens of now.
    void savedAndRestored() {
        // Removes the whole group, so that the restore below finds nothing even if an earlier run
        // left values.
        QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window");
        QWidget nothingSaved;
        QVERIFY(!WindowPlacement::restore(&nothingSaved, "test"));

        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget first;
        first.setGeometry(screen.left() + 50, screen.top() + 60, 300, 200);
        WindowPlacement::save(&first, "test");
        QWidget second;
        QVERIFY(WindowPlacement::restore(&second, "test"));
        // The offsets 50 and 60 are larger than the margins 8 and 32, so the rectangle comes back
        // unchanged.
        QCOMPARE(second.geometry(), QRect(screen.left() + 50, screen.top() + 60, 300, 200));

        // Stored far off every screen (a monitor unplugged since): placed on one.
        QSettings(Settings::filePath(), QSettings::NativeFormat)
            .setValue("window/test/geometry", QRect(screen.right() + 5000, screen.top() + 60, 300, 200));
        QWidget third;
        QVERIFY(WindowPlacement::restore(&third, "test"));
        QVERIFY(screen.contains(third.geometry()));
        QCOMPARE(third.size(), QSize(300, 200));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
