#include "settings/Settings.h"
#include "store/DbMNG.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/GV000000.h"
#include "windows/main/ListColumns.h"
#include "windows/record/GV010000.h"
#include "windows/search/GV000200.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTableView>
#include <QtTest>

namespace {

// The main window over a register, after a search of every row through the form.
void searchAll(GV000000& w) {
    QSignalSpy finished(&w, &GV000000::searchFinished);
    QTimer::singleShot(0, &w, [&w] { child<QPushButton>(*w.searchForm(), "decideButton")->click(); });
    child<QAction>(w, "searchAction")->trigger();
    // The listing that opening the register started may end while the form is up.
    QVERIFY(QTest::qWaitFor([&] { return finished.count() > 0 && !w.isSearching(); }, 20000));
}

// A mouse event with the buttons held as a drag holds them.
void sendMouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Drags the header with the mouse from one point to another, in steps, as a user does.
void drag(QHeaderView* header, QPoint from, QPoint to) {
    QWidget* viewport = header->viewport();
    sendMouse(viewport, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int step = 1; step <= 10; ++step)
        sendMouse(viewport, QEvent::MouseMove, from + (to - from) * step / 10, Qt::LeftButton);
    sendMouse(viewport, QEvent::MouseButtonRelease, to, Qt::NoButton);
    QCoreApplication::processEvents();
}

// The right edge of a section, where a drag changes its width.
QPoint edgeOf(QHeaderView* header, int section) {
    return {header->sectionViewportPosition(section) + header->sectionSize(section) - 1,
            header->height() / 2};
}
QPoint middleOf(QHeaderView* header, int section) {
    return {header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
            header->height() / 2};
}

int column(const QString& name) {
    return int(DbMNG::columnNames().indexOf(name));
}

void clearWindowMemory() {
    QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window");
}

} // namespace

class TestListDisplay : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { clearWindowMemory(); }
    void cleanupTestCase() { clearWindowMemory(); }

    // Amounts in groups of three and right-aligned, the bid count right-aligned; what does not
    // read as an amount is shown as stored.
    void cellsReadWell_data() {
        QTest::addColumn<QString>("columnName");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("right");
        QTest::newRow("price") << "PRICE"
                               << "1234567"
                               << "1,234,567" << true;
        QTest::newRow("fee, negative") << "TAX"
                                       << "-2500"
                                       << "-2,500" << true;
        QTest::newRow("shipping, small") << "SEND"
                                         << "800"
                                         << "800" << true;
        QTest::newRow("total, grouped already") << "TOTALPRICE"
                                                << "12,000"
                                                << "12,000" << true;
        QTest::newRow("start price, unreadable") << "INITPRICE"
                                                 << "不明"
                                                 << "不明" << true;
        QTest::newRow("buy-it-now, empty") << "BIDORBUY"
                                           << ""
                                           << "" << true;
        QTest::newRow("bids, not grouped") << "BIDS"
                                           << "12000"
                                           << "12000" << true;
        QTest::newRow("title, digits only") << "TITLE"
                                            << "12000"
                                            << "12000" << false;
        QTest::newRow("postal code") << "POSTNUM"
                                     << "1000001"
                                     << "1000001" << false;
    }
    void cellsReadWell() {
        QFETCH(QString, columnName);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(bool, right);
        TempDatabase db;
        db.createTable();
        db.insertColumns({{0, "a1"}, {column(columnName), stored}});
        RecordingDialogs dialogs;
        GV000000 w(QStringList{db.path()});
        searchAll(w);
        const QModelIndex cell = w.resultList()->model()->index(0, column(columnName));
        QCOMPARE(cell.data().toString(), shown);
        const int alignment = cell.data(Qt::TextAlignmentRole).toInt();
        QCOMPARE(bool(alignment & Qt::AlignRight), right);
        // The caption stands over its values.
        const int captionAlignment =
            w.resultList()
                ->model()
                ->headerData(column(columnName), Qt::Horizontal, Qt::TextAlignmentRole)
                .toInt();
        QCOMPARE(bool(captionAlignment & Qt::AlignRight), right);
    }

    // The export writes what is stored, not what the list shows.
    void exportKeepsStoredText() {
        TempDatabase db;
        db.createTable();
        db.insertColumns({{0, "a1"}, {column("PRICE"), "1234567"}, {column("TOTALPRICE"), "1234567"}});
        RecordingDialogs dialogs;
        GV000000 w(QStringList{db.path()});
        searchAll(w);
        QCOMPARE(w.resultList()->model()->index(0, column("PRICE")).data().toString(),
                 QStringLiteral("1,234,567"));
        const QString path = db.folder() + "/out.csv";
        dialogs.answerFileDialogs({path});
        child<QAction>(w, "csvAction")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!dialogs.messages.isEmpty(), 20000);
        QFile csv(path);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = csv.readAll().split('\n');
        QVERIFY(lines.value(1).startsWith("\"a1\",\"\",\"\",\"1234567\""));
    }

    // On first show each column is as wide as its caption and what it holds, within a maximum:
    // the title wide, IDs and dates whole, a long description held back.
    void firstShowFitsTheColumns() {
        TempDatabase db;
        db.createTable();
        const QString longTitle =
            QStringLiteral("【美品】腕時計 自動巻き 限定モデル 箱・保証書付き 送料無料");
        db.insertColumns({{0, "x1234567890"},
                          {1, longTitle},
                          {3, "1234567"},
                          {11, "2015/03/10 10:00"},
                          {18, QString(3000, u'説')}});
        RecordingDialogs dialogs;
        GV000000 w(QStringList{db.path()});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        searchAll(w);
        QTableView* list = w.resultList();
        QHeaderView* header = list->horizontalHeader();
        const QFontMetrics metrics(list->font());
        const auto whole = [&](int section, const QString& text) {
            return header->sectionSize(section) >= metrics.horizontalAdvance(text);
        };
        QVERIFY(whole(0, "x1234567890"));
        QVERIFY(whole(0, "オークションID"));
        QVERIFY(header->sectionSize(0) >= header->sectionSizeHint(0)); // the caption is not cut
        QVERIFY(whole(11, "2015/03/10 10:00"));
        QVERIFY(whole(3, "1,234,567"));
        ListColumns limits(list);
        QVERIFY(header->sectionSize(1) > header->sectionSize(3));
        QVERIFY(header->sectionSize(1) <= limits.maximumWidth("TITLE"));
        QVERIFY(header->sectionSize(1) >=
                std::min(limits.maximumWidth("TITLE"), metrics.horizontalAdvance(longTitle)));
        QCOMPARE(header->sectionSize(18), limits.maximumWidth("DESCRIPTION"));
    }

    // Widths and order the user gave the columns, and the sort chosen, are there after a restart;
    // what the list fitted by itself is not kept.
    void columnsKeptAcrossARestart() {
        TempDatabase db;
        db.createTable();
        db.insertColumns({{0, "a1"}, {1, "時計"}, {6, "500"}});
        db.insertColumns({{0, "a2"}, {1, "カメラ"}, {6, "2000"}});
        int fittedSeller = 0;
        int dragged = 0;
        {
            RecordingDialogs dialogs;
            GV000000 w(QStringList{db.path()});
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            searchAll(w);
            QHeaderView* header = w.resultList()->horizontalHeader();
            fittedSeller = header->sectionSize(2);
            // The title's edge dragged 60 pixels to the right; 総計 dragged to the front.
            const int before = header->sectionSize(1);
            drag(header, edgeOf(header, 1), edgeOf(header, 1) + QPoint(60, 0));
            dragged = header->sectionSize(1);
            QVERIFY(dragged > before);
            drag(header, middleOf(header, 6), QPoint(30, header->height() / 2));
            QCOMPARE(header->logicalIndex(0), 6);
            header->resizeSection(4, 77); // not by hand: not kept
            // Two clicks on 総計: largest first.
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middleOf(header, 6));
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, middleOf(header, 6));
            QTRY_COMPARE(w.resultList()->model()->index(0, 0).data().toString(), QStringLiteral("a2"));
        }
        RecordingDialogs dialogs;
        GV000000 w(QStringList{db.path()});
        searchAll(w);
        QHeaderView* header = w.resultList()->horizontalHeader();
        QCOMPARE(header->sectionSize(1), dragged);
        QCOMPARE(header->sectionSize(2), fittedSeller);
        QVERIFY(header->sectionSize(4) != 77);
        QCOMPARE(header->logicalIndex(0), 6);
        QCOMPARE(header->logicalIndex(1), 0);
        // 総計, largest first, as left.
        QVERIFY(header->isSortIndicatorShown());
        QCOMPARE(header->sortIndicatorSection(), 6);
        QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
        QCOMPARE(w.resultList()->model()->index(0, 0).data().toString(), QStringLiteral("a2"));
        QCOMPARE(w.resultList()->model()->index(1, 0).data().toString(), QStringLiteral("a1"));
    }

    // The main and the record window open where and as large as they were left.
    void windowsKeptAcrossARestart() {
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect mainPlace(screen.left() + 40, screen.top() + 50, 700, 450);
        QRect recordPlace;
        {
            RecordingDialogs dialogs;
            dialogs.answerMessages({Msg::Answer::Yes});
            GV000000 w;
            w.setGeometry(mainPlace);
            GV010000 record(&w);
            // The record window's smallest size, somewhere else than it opens.
            record.setGeometry(QRect(record.pos() + QPoint(30, 20), record.minimumSize()));
            recordPlace = record.geometry();
            record.reject();
            w.close();
        }
        RecordingDialogs dialogs;
        GV000000 w;
        QCOMPARE(w.geometry(), mainPlace);
        GV010000 record(&w);
        // Its size as left; its place as left where the screen allows (it is taller than the
        // small test screen, so it is moved up to keep its title bar in sight).
        QCOMPARE(record.size(), recordPlace.size());
        QCOMPARE(record.x(), recordPlace.x());
        QVERIFY(record.y() >= screen.top());
    }
};

QTEST_MAIN(TestListDisplay)
#include "tst_listdisplay.moc"
