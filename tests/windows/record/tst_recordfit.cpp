#include "ChildLookup.h"
#include "GV010000.h"
#include "RecordingDialogs.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The record window on a screen smaller than its design (the test platform's screen is
// 800 x 600): it opens within the screen, and every field can be scrolled into view whole.
class TestRecordFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void smallScreenReachesEveryField_data() {
        QTest::addColumn<bool>("manual");
        QTest::newRow("fetch") << false;
        QTest::newRow("manual") << true;
    }
    void smallScreenReachesEveryField() {
        QFETCH(bool, manual);
        RecordingDialogs dialogs;
        GV010000 window(manual ? GV010000::NewRecord::Manual : GV010000::NewRecord::Fetch);
        const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
        QVERIFY2(window.width() <= available.width() && window.height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(window.width()).arg(window.height())));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto* area = child<QScrollArea>(window, "recordScrollArea");
        // Too small for the design: the page scrolls rather than cutting the fields off.
        QVERIFY(area->verticalScrollBar()->maximum() > 0 || area->horizontalScrollBar()->maximum() > 0);
        const char* description = manual ? "descriptionEdit" : "descriptionView";
        for (const char* name : {"auctionIdEdit", "otherEdit", description}) {
            auto* field = child<QWidget>(window, name);
            area->ensureWidgetVisible(field, 0, 0);
            const QRect inView(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
            QVERIFY2(area->viewport()->rect().intersects(inView) && !field->visibleRegion().isEmpty(), name);
        }
        // The description keeps a few lines' room, whatever the screen.
        QVERIFY(child<QWidget>(window, description)->height() >= 3 * window.fontMetrics().height());
    }
};

QTEST_MAIN(TestRecordFit)
#include "tst_recordfit.moc"
