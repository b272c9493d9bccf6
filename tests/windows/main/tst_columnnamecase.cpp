/*
 * Builds a three-row register whose table and column names are spelled in one of three ways, opens
 * it in the main window and checks that the window behaves the same for each spelling. The data
 * function crosses the spellings with six paths through the window, and the test function runs the
 * one branch its row names. CaseWindow writes the file, opens the window on it and waits for the
 * first listing, so each branch starts from the rows a1, a2, a3 in that order. The branches share
 * no state: each data row gets a new database and window.
 */
#include "MainWindowDriver.h"
#include "ModalRecordWindow.h"
#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "windows/main/ListPictures.h"
#include "windows/main/PictureGrid.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>

#include <functional>

namespace {

// The spelling a register made by another program may give its table and column names; SQLite
// matches names in any case, and "SELECT *" answers with them as declared.
enum class Spelling { AsThisProgram, Lower, Capitalised };

// For "GAVELO", Lower gives "gavelo" and Capitalised gives "Gavelo"; AsThisProgram hands the name
// back untouched.
QString spelled(const QString& name, Spelling spelling) {
    switch (spelling) {
    case Spelling::AsThisProgram:
        return name;
    case Spelling::Lower:
        return name.toLower();
    case Spelling::Capitalised:
        return name.left(1) + name.mid(1).toLower();
    }
    // Reached only by a value outside the enumerators; it gives the function a result on every
    // path.
    return name;
}

// Three items listed a1, a2, a3 (latest end first). The totals sort differently as amounts
// (a3, a2, a1) and as text ("10,000" first); a2's notes alone hold 購入.
QString makeRegister(const TempDatabase& db, Spelling spelling) {
    // The columns keep the order of DbMNG::columnNames(), so the column numbers used below hold
    // for every spelling; only the case of the names differs.
    QStringList columns;
    for (const QString& name : DbMNG::columnNames())
        columns << spelled(name, spelling) + QStringLiteral(" TEXT");
    columns[0] += QStringLiteral(" PRIMARY KEY");
    db.exec(QStringLiteral("create table %1(%2)")
                .arg(spelled(DbMNG::SQL_GAVELO, spelling), columns.join(QLatin1Char(','))));
    // Each value travels with its column number, so the order of the pairs is free: 0 is the ID, 1
    // the title, 3 the price, 6 the total, 11 the end time, 16 the notes and 19 the first picture.
    const auto row = [&](const char* id, const char* title, const char* price, const char* total,
                         const char* other, const char* end, const char* image) {
        db.insertColumns({{0, id}, {1, title}, {3, price}, {6, total}, {16, other}, {11, end}, {19, image}});
    };
    // The price and the total differ on purpose, 9000 against 10,000, so a check that reads the
    // wrong column fails. Only this total holds a comma.
    row("a1", "腕時計", "9000", "10,000", "", "2015/03/14 10:00", "a1.png");
    row("a2", "カメラ", "2500", "2500", "ﾄｹｲ店で購入", "2015/03/13 10:00", "");
    row("a3", "万年筆", "500", "500", "", "2015/03/12 10:00", "");
    return db.path();
}

// The order of the members matters: w's initialiser writes the register into db, so db has to be
// constructed first, and it is destroyed only after the window is gone.
struct CaseWindow {
    TempDatabase db;
    RecordingDialogs dialogs;
    GV000000 w;
    explicit CaseWindow(Spelling spelling) : w(QStringList{makeRegister(db, spelling)}) {
        w.resize(1000, 640);
        w.show();
        waitListed(w);
        QApplication::setActiveWindow(&w);
    }
    QHeaderView* header() const { return w.resultList()->horizontalHeader(); }
    QString totalText() const { return child<QLabel>(w, "totalLabel")->text(); }
    // The list's section whose caption is that text, or -1.
    int section(const QString& caption) const {
        const QAbstractItemModel* m = w.resultList()->model();
        for (int i = 0; i < m->columnCount(); ++i)
            if (m->headerData(i, Qt::Horizontal).toString() == caption)
                return i;
        // A caption that is missing thus fails the comparison with a column number instead of
        // passing as column 0.
        return -1;
    }
    // Clicks the middle of the section as a user would, so the sort runs through the header's own
    // handling. The position is in viewport coordinates: a section at 300 that is 100 wide is
    // clicked at 350.
    void clickHeader(int section) const {
        QHeaderView* h = header();
        QTest::mouseClick(
            h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    }
};

} // namespace

// Needed for the spelling column of the test data; it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Spelling)

class TestColumnNameCase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Runs before each data row, so nothing an earlier window stored under "window" shapes the
    // next one.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // A register whose table declares its names in another case lists, sums, sorts, filters,
    // shows its pictures and opens and saves a record as one made by this program does.
    void registerOfAnyCaseBehavesTheSame_data();
    void registerOfAnyCaseBehavesTheSame();
};

void TestColumnNameCase::registerOfAnyCaseBehavesTheSame_data() {
    QTest::addColumn<Spelling>("spelling");
    QTest::addColumn<QString>("path");
    const QList<std::pair<const char*, Spelling>> spellings = {{"as this program", Spelling::AsThisProgram},
                                                               {"lower case", Spelling::Lower},
                                                               {"capitalised", Spelling::Capitalised}};
    // Three spellings times six paths make 18 rows, named like "lower case: sort", so a failure
    // tells both.
    for (const auto& [name, spelling] : spellings)
        for (const char* path : {"list", "sum", "sort", "quick filter", "grid", "record window"})
            QTest::addRow("%s: %s", name, path) << spelling << QString::fromLatin1(path);
}

void TestColumnNameCase::registerOfAnyCaseBehavesTheSame() {
    QFETCH(Spelling, spelling);
    QFETCH(QString, path);
    CaseWindow c(spelling);
    GV000000& w = c.w;
    // The branches below address rows by number and rely on this order: 0 is a1, 1 is a2, 2 is a3.
    QCOMPARE(shownIds(w), (QStringList{"a1", "a2", "a3"}));
    const QAbstractItemModel* list = w.resultList()->model();

    if (path == QLatin1String("list")) {
        // Captions over every column, amounts grouped and on the right, the newest row first.
        QCOMPARE(list->headerData(0, Qt::Horizontal).toString(), QStringLiteral("オークションID"));
        const int total = c.section(QStringLiteral("総計"));
        // The list's sections match the database's column numbers: the total is 6, and the third
        // picture is 21, two after the first at 19.
        QCOMPARE(total, 6);
        QCOMPARE(c.section(QStringLiteral("画像3")), 21);
        QCOMPARE(list->index(0, total).data().toString(), QStringLiteral("10,000"));
        QCOMPARE(list->index(0, total).data(Qt::TextAlignmentRole).toInt(),
                 int(Qt::AlignRight | Qt::AlignVCenter));
        // The title is text and gives no alignment of its own.
        QCOMPARE(list->index(0, 1).data(Qt::TextAlignmentRole), QVariant());
        QCOMPARE(c.header()->sortIndicatorSection(), c.section(QStringLiteral("終了日時")));
    } else if (path == QLatin1String("sum")) {
        // 10,000 + 2,500 + 500 = 13,000, so the total with a comma has to be read as a whole
        // amount.
        QCOMPARE(c.totalText(), QStringLiteral("総計 13,000円"));
    } else if (path == QLatin1String("sort")) {
        const int total = c.section(QStringLiteral("総計"));
        c.clickHeader(total);
        // Ascending amounts are 500, 2500 and 10,000. Sorting as text would give a1, a2, a3, which
        // is also the order before the click, so neither a text sort nor an ignored click can
        // pass.
        QTRY_COMPARE(shownIds(w), (QStringList{"a3", "a2", "a1"}));
        QCOMPARE(c.header()->sortIndicatorSection(), total);
        c.clickHeader(c.section(QStringLiteral("タイトル")));
        // The titles begin with カ, 万 and 腕, which is their code point order.
        QTRY_COMPARE(shownIds(w), (QStringList{"a2", "a3", "a1"}));
    } else if (path == QLatin1String("quick filter")) {
        // The word lies in the notes only, typed in full-width katakana for the half-width.
        child<QLineEdit>(w, "quickFilter")->setText(QStringLiteral("トケイ店"));
        // Compared without waiting, so the filter has to take effect within setText().
        QCOMPARE(shownIds(w), QStringList{"a2"});
        QCOMPARE(child<QLabel>(w, "statusLabel")->text(), QStringLiteral("1 / 3 件"));
        // The sum covers only the rows that pass the filter, here a2 alone.
        QCOMPARE(c.totalText(), QStringLiteral("総計 2,500円"));
    } else if (path == QLatin1String("grid")) {
        action(w, "gridViewAction")->trigger();
        const PictureGrid* grid = w.listPictures()->grid();
        QVERIFY(grid->isVisible());
        // The amount in the cell is the price, 9000 with grouping, not the total of 10,000.
        QCOMPARE(grid->cellText(0),
                 (QStringList{QStringLiteral("腕時計"), QString(), QStringLiteral("9,000円")}));
        const QString picture = w.listPictures()->rowPictures().firstPicture(*list, 0);
        QCOMPARE(QFileInfo(picture).fileName(), QStringLiteral("a1.png"));
        // Row 1 is a2, whose picture column is empty.
        QCOMPARE(w.listPictures()->rowPictures().firstPicture(*list, 1), QString());
    } else if (path == QLatin1String("record window")) {
        // The listed row opens with its fields, and the correction goes back into that row.
        QTest::mouseClick(w.resultList()->viewport(), Qt::LeftButton, {},
                          w.resultList()->visualRect(list->index(1, 0)).center());
        // Filled while the record window is up and compared after it has closed: a QCOMPARE that
        // failed inside the callback would leave only the callback, and the test would go on.
        QStringList shown;
        const bool saved = saveInRecordWindow(
            [&] { action(w, "editAction")->trigger(); },
            [&](GV010000& r) {
                for (const char* name : {"auctionIdEdit", "titleEdit", "priceEdit", "endTimeEdit"})
                    shown << child<QLineEdit>(r, name)->text();
                shown << child<QPlainTextEdit>(r, "otherEdit")->toPlainText();
                shown << child<QLabel>(r, "totalLabel")->text();
                child<QLineEdit>(r, "titleEdit")->setText("デジカメ");
            });
        QVERIFY(saved);
        QCOMPARE(shown, (QStringList{"a2", "カメラ", "2500", "2015/03/13 10:00", "ﾄｹｲ店で購入", "2500"}));
        // Read from the database file, not from the list, so this proves what was stored. The
        // notes must still hold the half-width katakana.
        const auto stored = c.db.row(QStringLiteral("a2"));
        QVERIFY(stored);
        QCOMPARE(stored->at(1), OptText(QStringLiteral("デジカメ")));
        QCOMPARE(stored->at(16), OptText(QStringLiteral("ﾄｹｲ店で購入")));
        // Still three rows: the save changed a2 and did not add a record.
        QCOMPARE(c.db.rowCount(), 3);
        // The list follows the save.
        QTRY_COMPARE(list->index(1, 1).data().toString(), QStringLiteral("デジカメ"));
    } else {
        // A path listed in the data without a branch here would otherwise pass unchecked.
        QFAIL("no such path");
    }
}

QTEST_MAIN(TestColumnNameCase)
#include "tst_columnnamecase.moc"
