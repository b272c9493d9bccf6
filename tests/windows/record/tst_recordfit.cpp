#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "windows/record/GV010000.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The record window opens within the screen, and every field can be scrolled into view, on a
// screen smaller than its design too (the offscreen test platform's is 800 x 600).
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
        // What of the page the view cannot hold, it scrolls to, rather than cutting it off.
        const QSize page = area->widget()->size();
        QVERIFY(page.height() - area->viewport()->height() <= area->verticalScrollBar()->maximum());
        QVERIFY(page.width() - area->viewport()->width() <= area->horizontalScrollBar()->maximum());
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

    // A title of 35 full-width characters, as the service's titles often are, reads whole in its
    // field, and the fields that were beside it keep their room.
    void longTitleReadsWhole() {
        RecordingDialogs dialogs;
        GV010000 window(GV010000::NewRecord::Manual);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* title = child<QLineEdit>(window, "titleEdit");
        const QString text =
            QStringLiteral("限定モデル腕時計ステンレスケース自動巻き日本製未使用品保証書箱付送料込");
        QCOMPARE(text.size(), 35);
        title->setText(text);
        QVERIFY2(title->fontMetrics().horizontalAdvance(text) < title->contentsRect().width() - 8,
                 qPrintable(QString::number(title->width())));
        // Typed in the order of the window: the auction ID, then the title.
        auto* id = child<QLineEdit>(window, "auctionIdEdit");
        id->setFocus();
        QTest::keyClick(id, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(title));
        const auto onWindow = [&window](QWidget* w) {
            return QRect(w->mapTo(&window, QPoint(0, 0)), w->size());
        };
        for (const char* name : {"sellerIdEdit", "telEdit", "imageTabs"}) {
            QWidget* field = child<QWidget>(window, name);
            QVERIFY2(!onWindow(field).intersects(onWindow(title)), name);
        }
    }
};

QTEST_MAIN(TestRecordFit)
#include "tst_recordfit.moc"
