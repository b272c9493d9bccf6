#include "MainWindowDriver.h"
#include "pictures/ThumbnailCache.h"
#include "settings/Settings.h"
#include "windows/main/ListPictures.h"
#include "windows/main/PictureGrid.h"
#include "windows/main/ThumbnailHeader.h"

#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QTextLayout>
#include <QScrollBar>
#include <QSettings>

namespace {

const QDateTime kLatestEnd(QDate(2024, 6, 30), QTime(12, 0));

void writePicture(const QString& path, QColor color, QSize size = {40, 30}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QVERIFY(image.save(path, "PNG"));
}

// One row of the fixture: listed at position `at` (end times fall with it).
struct PictureRow {
    QString auctionId;
    QString title;
    QString price;
    QString image1;
    QString image2;
};

QString quoted(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("NULL");
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

// A register whose rows name pictures in the image folder beside it, listed in the order given.
struct PictureRegister {
    TempDatabase db;
    QString folder;
    QTemporaryDir cache;

    PictureRegister() {
        // The thumbnails of every test are made anew, in a cache folder of their own.
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        db.createTable();
        folder = QDir(db.folder()).filePath(QStringLiteral("register"));
        QDir().mkpath(folder);
    }
    QString picture(const QString& name) const { return QDir(folder).filePath(name); }

    void insert(const QList<PictureRow>& rows) const {
        QString sql = QStringLiteral("BEGIN;");
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const PictureRow& r = rows.at(i);
            const QString end = kLatestEnd.addSecs(-60 * i).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
            sql += QStringLiteral("INSERT INTO GAVELO(AUCTIONID,TITLE,PRICE,ENDTIME,IMAGE1,IMAGE2) "
                                  "VALUES(%1,%2,%3,%4,%5,%6);")
                       .arg(quoted(r.auctionId), quoted(r.title), quoted(r.price), quoted(end),
                            quoted(r.image1), quoted(r.image2));
        }
        db.exec(sql + QStringLiteral("COMMIT;"));
    }
};

// The main window over the register, its whole table listed.
struct PictureWindow {
    RecordingDialogs dialogs;
    GV000000 w;
    explicit PictureWindow(const PictureRegister& reg) : w(QStringList{reg.db.path()}) {
        w.resize(900, 640);
        w.show();
        searchAll(w);
        QApplication::setActiveWindow(&w);
    }
    ThumbnailCache& cache() { return w.listPictures()->cache(); }
    // Waits until every thumbnail asked for is made and painted.
    bool settle() {
        QTest::qWait(20);
        const bool idle = QTest::qWaitFor([&] { return cache().isIdle(); }, 20000);
        QCoreApplication::processEvents();
        return idle;
    }
    // The colour in the middle of the shown row's thumbnail in the list.
    QColor listPicture(int row) {
        QHeaderView* column = w.resultList()->verticalHeader();
        const QImage painted = column->grab().toImage();
        return painted.pixelColor(column->width() / 2,
                                  column->sectionViewportPosition(row) + column->sectionSize(row) / 2);
    }
};

QColor placeholder() {
    // As painted: eight bits a channel.
    return QColor::fromRgb(QApplication::palette().color(QPalette::Midlight).rgb());
}

} // namespace

class TestListPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // 一覧に画像を表示: each row's first picture in a first column, rows as high as the pictures; a
    // row with no picture, or one that is missing, unreadable or outside the folder, shows the
    // placeholder.
    void thumbnailColumnShowsTheFirstPicture_data();
    void thumbnailColumnShowsTheFirstPicture();
    // Thumbnails are made for the rows in sight and those near them only, also after a scroll.
    void onlyRowsInSightAreAskedFor();
    // 画像の一覧: the rows as a grid of pictures, each with its title and price under it.
    void gridShowsPictureTitleAndPrice();
    // A cell clicked in the grid is the selected row of every command.
    void gridSelectionIsTheCommandsRow();
    // The choices stay for the next start.
    void choicesAreRemembered();
};

void TestListPictures::thumbnailColumnShowsTheFirstPicture_data() {
    QTest::addColumn<QString>("image1");
    QTest::addColumn<QString>("image2");
    QTest::addColumn<QColor>("shown"); // invalid: the placeholder
    QTest::newRow("first picture") << "red.png"
                                   << "blue.png" << QColor(Qt::red);
    QTest::newRow("first one named") << ""
                                     << "blue.png" << QColor(Qt::blue);
    QTest::newRow("file missing") << "gone.png"
                                  << "blue.png" << QColor();
    QTest::newRow("unreadable file") << "broken.jpg"
                                     << "" << QColor();
    QTest::newRow("no picture") << ""
                                << "" << QColor();
    QTest::newRow("name outside the folder") << "../outside.png"
                                             << "" << QColor();
}

void TestListPictures::thumbnailColumnShowsTheFirstPicture() {
    QFETCH(QString, image1);
    QFETCH(QString, image2);
    QFETCH(QColor, shown);
    PictureRegister reg;
    writePicture(reg.picture("red.png"), Qt::red);
    writePicture(reg.picture("blue.png"), Qt::blue);
    writePicture(QDir(reg.db.folder()).filePath("outside.png"), Qt::red);
    QFile broken(reg.picture("broken.jpg"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no picture here");
    broken.close();
    reg.insert({{"p1", QStringLiteral("腕時計"), "1200", image1, image2}});

    PictureWindow win(reg);
    QTableView* list = win.w.resultList();
    const int textRow = list->rowHeight(0);
    const QRect textViewport = list->viewport()->geometry();
    QVERIFY(list->verticalHeader()->isHidden());
    QAction* pictures = action(win.w, "picturesAction");
    pictures->trigger();
    QVERIFY(pictures->isChecked());
    QVERIFY(list->verticalHeader()->isVisible());
    // As high as the thumbnail, whatever the style makes of a text row.
    const int edge = qobject_cast<ThumbnailHeader*>(list->verticalHeader())->edge();
    QVERIFY2(list->rowHeight(0) > textRow && list->rowHeight(0) >= edge,
             qPrintable(QStringLiteral("%1 for %2, %3").arg(list->rowHeight(0)).arg(textRow).arg(edge)));
    QVERIFY(win.settle());
    QCOMPARE(win.listPicture(0), shown.isValid() ? shown : placeholder());

    QVERIFY(list->viewport()->geometry().left() > textViewport.left());

    // Off again, the list is at once as it was: no empty column left, rows of text height, drawn so.
    pictures->trigger();
    QVERIFY(list->verticalHeader()->isHidden());
    QCOMPARE(list->rowHeight(0), textRow);
    QCOMPARE(list->viewport()->geometry(), textViewport);
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), textRow);
}

void TestListPictures::onlyRowsInSightAreAskedFor() {
    PictureRegister reg;
    constexpr int kRows = 1200;
    QList<PictureRow> rows;
    writePicture(reg.picture("p0.png"), Qt::green);
    for (int i = 0; i < kRows; ++i) {
        if (i > 0)
            QVERIFY(QFile::copy(reg.picture("p0.png"), reg.picture(QStringLiteral("p%1.png").arg(i))));
        rows.append({QStringLiteral("a%1").arg(i), QStringLiteral("品%1").arg(i), "100",
                     QStringLiteral("p%1.png").arg(i), QString()});
    }
    reg.insert(rows);
    PictureWindow win(reg);
    QTableView* list = win.w.resultList();
    action(win.w, "picturesAction")->trigger();
    QVERIFY(win.settle());

    // The shown row of each picture made.
    const auto madeRows = [&](qsizetype from) {
        QList<int> made;
        for (qsizetype k = from; k < win.cache().madePaths().size(); ++k)
            made << QFileInfo(win.cache().madePaths().at(k)).completeBaseName().mid(1).toInt();
        std::sort(made.begin(), made.end());
        return made;
    };
    const auto inSight = [&] {
        const int first = list->rowAt(0);
        const int last = list->rowAt(list->viewport()->height() - 1);
        return std::pair{first, last < 0 ? kRows - 1 : last};
    };
    auto [first, last] = inSight();
    int page = last - first + 1;
    QVERIFY(page > 3);
    QList<int> made = madeRows(0);
    // Every row in sight, none beyond a screenful below them.
    for (int r = first; r <= last; ++r)
        QVERIFY2(made.contains(r), qPrintable(QString::number(r)));
    QVERIFY2(made.last() <= last + page, qPrintable(QString::number(made.last())));
    QCOMPARE(win.listPicture(last), QColor(Qt::green));

    // Far down: the rows now in sight, and nothing of those scrolled past on the way.
    const qsizetype before = win.cache().madePaths().size();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    QVERIFY(win.settle());
    std::tie(first, last) = inSight();
    page = last - first + 1;
    made = madeRows(before);
    QVERIFY(!made.isEmpty());
    QVERIFY2(
        made.first() >= first - page && made.last() <= last + page,
        qPrintable(
            QStringLiteral("%1..%2 for %3..%4").arg(made.first()).arg(made.last()).arg(first).arg(last)));
    for (int r = first; r <= last; ++r)
        QVERIFY2(made.contains(r), qPrintable(QString::number(r)));
    QVERIFY(win.cache().madePaths().size() < 6 * page);
}

void TestListPictures::gridShowsPictureTitleAndPrice() {
    PictureRegister reg;
    writePicture(reg.picture("red.png"), Qt::red, {300, 200});
    const QString longTitle = QStringLiteral(
        "ヴィンテージ機械式腕時計 1960年代 スイス製 手巻き 動作品 オーバーホール済み 純正ベルト付き 箱あり");
    reg.insert({{"g1", QStringLiteral("腕時計"), "12800", "red.png", ""}, {"g2", longTitle, "", "", ""}});
    PictureWindow win(reg);
    QAction* grid = action(win.w, "gridViewAction");
    grid->trigger();
    PictureGrid* view = win.w.listPictures()->grid();
    QVERIFY(view->isVisible());
    QVERIFY(win.w.resultList()->isHidden());
    // Every grid cell has its picture: the thumbnail column is the list's alone.
    QVERIFY(!action(win.w, "picturesAction")->isEnabled());
    QVERIFY(win.settle());

    QCOMPARE(view->cellText(0),
             (QStringList{QStringLiteral("腕時計"), QString(), QStringLiteral("12,800円")}));
    // A long title on two lines, cut at the end of the second; no price, no price line.
    const QStringList cut = view->cellText(1);
    QCOMPARE(cut.size(), 3);
    QVERIFY(!cut[0].isEmpty() && cut[1].endsWith(u'…'));
    QVERIFY(longTitle.startsWith(cut[0] + cut[1].chopped(1)));
    QCOMPARE(cut[2], QString());

    // The picture stands above the texts, the second row's placeholder beside it.
    const QImage painted = view->viewport()->grab().toImage();
    const auto pictureCentre = [&](int row) {
        const QRect cell = view->visualRect(view->model()->index(row, view->modelColumn()));
        return painted.pixelColor(cell.center().x(), cell.top() + 6 + 64);
    };
    QCOMPARE(pictureCentre(0), QColor(Qt::red));
    QCOMPARE(pictureCentre(1), placeholder());

    // In a font without Japanese the titles come from a fallback font: each caption line is as
    // high as the text drawn in it, so it is not clipped at the top or the bottom.
    QFont latin(QStringLiteral("DejaVu Sans"), 9);
    view->setFont(latin);
    QTextLayout layout(longTitle, latin);
    layout.beginLayout();
    const QTextLine drawn = layout.createLine();
    layout.endLayout();
    QVERIFY(view->captionLineHeight() >= qCeil(drawn.height()));
    QVERIFY(view->captionLineHeight() >= QFontMetrics(latin).height());

    action(win.w, "listViewAction")->trigger();
    QVERIFY(view->isHidden());
    QVERIFY(win.w.resultList()->isVisible());
    QVERIFY(action(win.w, "picturesAction")->isEnabled());
}

void TestListPictures::gridSelectionIsTheCommandsRow() {
    PictureRegister reg;
    reg.insert({{"s1", QStringLiteral("一"), "100", "", ""},
                {"s2", QStringLiteral("二"), "200", "", ""},
                {"s3", QStringLiteral("三"), "300", "", ""}});
    PictureWindow win(reg);
    action(win.w, "gridViewAction")->trigger();
    PictureGrid* view = win.w.listPictures()->grid();
    const QRect second = view->visualRect(view->model()->index(1, view->modelColumn()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, second.center());
    QVERIFY(action(win.w, "deleteAction")->isEnabled());

    win.dialogs.answerMessages({Msg::Answer::Ok});
    QSignalSpy searched(&win.w, &GV000000::searchFinished);
    action(win.w, "deleteAction")->trigger();
    QCOMPARE(win.dialogs.messages.first().text, QStringLiteral("削除しますか？\nオークションID： s2"));
    QVERIFY(QTest::qWaitFor([&] { return searched.count() > 0; }, 10000));
    QCOMPARE(shownIds(win.w), (QStringList{"s1", "s3"}));
    // The grid still shows the rows after the refresh.
    QVERIFY(view->isVisible());
    QCOMPARE(view->model()->rowCount(), 2);
}

void TestListPictures::choicesAreRemembered() {
    PictureRegister reg;
    reg.insert({{"r1", QStringLiteral("一"), "100", "", ""}});
    {
        PictureWindow win(reg);
        action(win.w, "picturesAction")->trigger();
        action(win.w, "gridViewAction")->trigger();
    }
    RecordingDialogs dialogs;
    GV000000 again(QStringList{reg.db.path()});
    again.show();
    QVERIFY(action(again, "picturesAction")->isChecked());
    QVERIFY(action(again, "gridViewAction")->isChecked());
    QVERIFY(again.listPictures()->grid()->isVisible());
    QVERIFY(again.resultList()->isHidden());
    action(again, "listViewAction")->trigger();
    // Back in the list, its thumbnail column is there as it was left.
    QVERIFY(again.resultList()->verticalHeader()->isVisible());
}

QTEST_MAIN(TestListPictures)
#include "tst_listpictures.moc"
