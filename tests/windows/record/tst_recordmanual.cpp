/*
 * Drives the record window in manual-entry mode, and in edit mode for rows already stored, then
 * checks what reached the database, the image folder, the dialogs and the browser. A test types
 * into child widgets found by object name, triggers window actions, and reads the row back from a
 * temporary database. RecordingDialogs stands in for file dialogs and message boxes, so an answer
 * has to be queued before the action that asks for it, and the recorded messages are compared
 * afterwards. Column numbers tie the parts together: 0 is the auction ID, 10 and 11 the times, 18
 * the description, and 19 to 21 the three picture names.
 */
#include "RecordWindowSupport.h"
#include "store/StoreErrors.h"
#include "support/RecordingOpener.h"
#include "support/TempDatabase.h"
#include "pictures/ImageFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QImageReader>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBrowser>

using namespace recordtest;

namespace {

// Compared with the last recorded message after a save, so a save that failed or was refused stops
// the test there instead of at a later, less clear row comparison.
const QString kSaved = QStringLiteral("保存しました。");
const QString kSaveFailed = QStringLiteral("データベース作成中にエラーが発生しました。\n");

// The editable box of a window in manual entry. A window opened on a stored row is read through
// "descriptionView" instead.
QPlainTextEdit* descriptionEdit(GV010000& window) {
    return child<QPlainTextEdit>(window, "descriptionEdit");
}

QAction* windowAction(GV010000& window, const char* name) {
    return child<QAction>(window, name);
}

// Picture n (1 to 3) made the current image tab, then the command run on it.
void onImageTab(GV010000& window, int n, const char* actionName) {
    // Pictures count from 1 and tabs from 0, so picture 3 is tab index 2. The tab has to change
    // first, because the image commands work on the current tab.
    child<QTabWidget>(window, "imageTabs")->setCurrentIndex(n - 1);
    windowAction(window, actionName)->trigger();
}

// The format is passed separately, so the file's extension does not decide how it is encoded. A
// failed write ends the whole run through qFatal, since the tests after it would only report
// misleading errors. Returning the path lets a caller create and name the file in one step.
QString writeImageFile(const QString& path, const char* format, QSize size, QColor color) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(path, format))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Drops a local file on picture box n; true when the box took the drag.
bool dropFile(GV010000& window, int n, const QString& path) {
    PictureBox* target = box(window, n);
    // Both events only point at this object. It can live on the stack because sendEvent returns
    // after the handler has run.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    // Qt delivers a drop only to a widget that accepted the drag entering it, so a refusal here
    // ends the sequence just as it would for a real drag.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    // A drop event starts out ignored, so this is true only when the box itself accepted the file.
    return drop.isAccepted();
}

// The picture stored in that file, and the format its bytes are in.
struct StoredImage {
    // Empty when the bytes are in no format Qt can recognise; the size is then 0 x 0, so a missing
    // or broken file fails the comparisons instead of crashing them.
    QByteArray format;
    QSize size;
};
StoredImage readStored(const QString& path) {
    // The format from the bytes, whatever the name says.
    return {QImageReader::imageFormat(path), QImage(path).size()};
}

// The names of the files in a folder, sorted.
QStringList filesIn(const QString& folder) {
    // A folder that does not exist gives an empty list too, so a comparison with an empty list
    // accepts both "never created" and "nothing left in it".
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// The row as the store keeps it: an empty text is stored as NULL.
QList<std::optional<QString>> optionalRow(const QStringList& values) {
    // Also used on parts of a row: {"e1_1.jpg", "keep.jpg", ""} becomes two names and a nullopt,
    // ready to compare with the columns from 19 on.
    QList<std::optional<QString>> row;
    for (const QString& v : values)
        row.append(v.isEmpty() ? std::nullopt : std::optional<QString>(v));
    return row;
}

// Saves through the dialog into that file and answers the question with Yes.
void saveInto(RecordingDialogs& dialogs, GV010000& window, const QString& path) {
    // Queued before the save, because the file dialog is asked for while save() is running.
    dialogs.answerFileDialogs({path});
    save(window);
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase first. A slot whose name
// ends in _data fills the table for the slot of the same name, which then runs once per row and
// reads its values with QFETCH; the two must keep matching names and column types.
class TestRecordManual : public QObject {
    Q_OBJECT
private slots:
    // Sends QStandardPaths to separate test directories before any window is created, so what is
    // kept under those paths stays apart from the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void everyFieldLandsInItsColumn();
    void amountFieldsTakeDigitsOnly_data();
    void amountFieldsTakeDigitsOnly();
    void descriptionShowsWhatWasTyped_data();
    void descriptionShowsWhatWasTyped();
    void unsaveableFieldsAreRefused_data();
    void unsaveableFieldsAreRefused();
    void typedTimesAreStored_data();
    void typedTimesAreStored();
    void localImagesAreWrittenAsJpeg();
    void unreadableImageIsRefused();
    void ctrlVPastesWhereTheUserClicked();
    void newImageNames_data();
    void newImageNames();
    void duplicateIdLeavesNoFileBehind();
    void editKeepsOldImageUntilNoRowNamesIt_data();
    void editKeepsOldImageUntilNoRowNamesIt();
    void itemPageOpensInBrowser_data();
    void itemPageOpensInBrowser();
};

void TestRecordManual::everyFieldLandsInItsColumn() {
    RecordingDialogs dialogs;
    GV010000 window(GV010000::NewRecord::Manual);
    QCOMPARE(window.windowTitle(), QStringLiteral("オークション情報手入力"));
    QVERIFY(child<QPushButton>(window, "fetchButton")->isHidden());
    QVERIFY(!window.isFetchMode());

    // The stored row's values typed into their fields (by column), the ID with blanks around it.
    QStringList expected = storedRow("m100", {"", "", ""});
    expected[1] = QStringLiteral("古いカメラ <中古>");
    // Column 6 is missing from the table of typed fields below because the window works it out
    // itself. It is checked twice, on screen before the save and in the stored row after it.
    expected[6] = "1916"; // the sum
    expected[16] = "paid\nshipped";
    expected[18] = QStringLiteral("動作品");
    // Widget name and column for the single-line fields. The ID (0), the sum (6), the two
    // multi-line texts (16 and 18) and the pictures (19 to 21) are handled apart from this table,
    // so a new single-line column belongs here.
    const std::vector<std::pair<const char*, int>> fields = {
        {"titleEdit", 1},      {"sellerIdEdit", 2},  {"priceEdit", 3},     {"feeEdit", 4},
        {"shippingEdit", 5},   {"initPriceEdit", 7}, {"bidOrBuyEdit", 8},  {"bidsEdit", 9},
        {"startTimeEdit", 10}, {"endTimeEdit", 11},  {"postNumEdit", 12},  {"addressEdit", 13},
        {"nameEdit", 14},      {"telEdit", 15},      {"locationEdit", 17},
    };
    edit(window, "auctionIdEdit")->setText(QStringLiteral("  m100 ")); // stored trimmed
    for (const auto& [name, column] : fields) {
        // setText() also works on a read-only box, so without this check a field the user cannot
        // type into would still pass.
        QVERIFY2(!edit(window, name)->isReadOnly(), name);
        edit(window, name)->setText(expected[column]);
    }
    child<QPlainTextEdit>(window, "otherEdit")->setPlainText("paid\nshipped");
    descriptionEdit(window)->setPlainText(QStringLiteral("動作品"));
    // The settlement sum follows the price as in the other modes.
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("1200"));
    // Read before the save, which shows that the sum follows the typing and is not first computed
    // when the row is written.
    QCOMPARE(total(window), QStringLiteral("1916"));

    TempDatabase db;
    saveInto(dialogs, window, db.path());

    QCOMPARE(dialogs.fileDialogs.size(), 1);
    QCOMPARE(dialogs.fileDialogs[0].title, QStringLiteral("作成するDBの保存先を指定してください"));
    QCOMPARE(dialogs.fileDialogs[0].initialPath, QStringLiteral("Default.gvb"));
    // No register is open: the dialog is the only question.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0], (MessageRequest{kSaved, QString(), Msg::Buttons::Ok, Msg::Icon::None}));
    // Compares the complete row, so a value that landed in a neighbouring column fails as well.
    // Looking it up by "m100" also proves that the blanks around the ID were dropped.
    QCOMPARE(*db.row("m100"), optionalRow(expected));
    // No picture given: no image folder either.
    QVERIFY(!QFileInfo::exists(QDir(db.folder()).filePath("register")));
    // After the save the window holds the chosen file as its own database path.
    QCOMPARE(window.getDbFilePath(), db.path());
}

void TestRecordManual::amountFieldsTakeDigitsOnly_data() {
    QTest::addColumn<QString>("field");
    for (const char* field : {"priceEdit", "bidsEdit", "initPriceEdit", "bidOrBuyEdit"})
        QTest::newRow(field) << field;
}

void TestRecordManual::amountFieldsTakeDigitsOnly() {
    QFETCH(QString, field);
    RecordingDialogs dialogs;
    GV010000 window(GV010000::NewRecord::Manual);
    QLineEdit* box = edit(window, qPrintable(field));
    // Starts from an empty box, so a value the new window may have put there does not mix with the
    // typed digits.
    box->clear();
    // Real key presses, because setText() would bypass the rules for typing. Of "1a2.3-4 " the box
    // keeps 1, 2, 3 and 4; the full-width digit sent next completes 12345. That one needs its own
    // key event, as keyClicks() reduces characters to Latin-1.
    QTest::keyClicks(box, "1a2.3-4 ");
    // A full-width digit is taken as its ASCII digit.
    QKeyEvent fullWidth(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("５"));
    QCoreApplication::sendEvent(box, &fullWidth);
    QCOMPARE(box->text(), QStringLiteral("12345"));
}

void TestRecordManual::descriptionShowsWhatWasTyped_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    // Typed markup must come back as text, so the special characters are escaped and each line
    // break becomes <br>; the two breaks after the second line therefore give <br><br>.
    QTest::newRow("markup and line breaks")
        << "<b>bold?</b> & \"more\"\n2行目\n\n<script>x</script>"
        << "&lt;b&gt;bold?&lt;/b&gt; &amp; &quot;more&quot;<br>2行目<br><br>"
           "&lt;script&gt;x&lt;/script&gt;";
    // An ampersand is escaped even where it already begins an entity. Otherwise a typed "&amp;"
    // would be shown later as a bare "&".
    QTest::newRow("entity stays text") << "&amp; &lt;"
                                       << "&amp;amp; &amp;lt;";
    // HTML folds runs of blanks together. Both leading blanks turn into &nbsp;, while of the two
    // between the words the first stays an ordinary blank and only the second is replaced.
    QTest::newRow("blanks kept") << "  two  spaces"
                                 << "&nbsp;&nbsp;two &nbsp;spaces";
    QTest::newRow("empty") << ""
                           << "";
}

void TestRecordManual::descriptionShowsWhatWasTyped() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    RecordingDialogs dialogs;
    TempDatabase db;
    {
        // The inner scope destroys this window before the editor opens the same row, so the editor
        // can only get its text from the database.
        GV010000 window(GV010000::NewRecord::Manual);
        edit(window, "auctionIdEdit")->setText("d1");
        descriptionEdit(window)->setPlainText(typed);
        saveInto(dialogs, window, db.path());
        QCOMPARE(dialogs.lastMessage().text, kSaved);
    }
    const auto row = db.row("d1");
    // QVERIFY returns from the test when it fails, so the optional is not dereferenced below if
    // the row is missing.
    QVERIFY(row);
    // Passing the expected text through optionalRow turns the "empty" case into NULL, the way the
    // store keeps it.
    QCOMPARE(row->at(18), optionalRow({stored}).front());
    // Times left empty are stored as none.
    QCOMPARE(row->at(10), std::nullopt);
    QCOMPARE(row->at(11), std::nullopt);

    // A later edit shows the same text and stores the description unchanged.
    GV010000 editor(db.path(), "d1");
    // The view holds the stored HTML, and toPlainText() gives it back without markup, with
    // non-breaking spaces as ordinary blanks. That is why "  two  spaces" can be compared with
    // what was typed.
    QCOMPARE(child<QTextBrowser>(editor, "descriptionView")->toPlainText(), typed);
    save(editor);
    QCOMPARE(dialogs.lastMessage().text, kSaved);
    // Guards against escaping twice: if the edit encoded its HTML once more, "&lt;" would become
    // "&amp;lt;" and grow with each save.
    QCOMPARE(db.row("d1")->at(18), optionalRow({stored}).front());
}

void TestRecordManual::unsaveableFieldsAreRefused_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");

    const QString id = QStringLiteral("オークションIDを入力してください。");
    // The shared end of both time messages. Each row puts the label of its own field in front, so
    // a message that blames the wrong field fails.
    const QString time =
        QStringLiteral("を日時として読み取れません。\n「2015/01/09 22:30」のように年/月/日 時:分で入力するか"
                       "（日付だけなら 00:00 になります）、空欄にしてください。");
    QTest::newRow("empty id") << "auctionIdEdit"
                              << "" << id;
    QTest::newRow("blank id") << "auctionIdEdit"
                              << "  \t " << id;
    QTest::newRow("start with dashes") << "startTimeEdit"
                                       << "2015-03-01 21:00" << QStringLiteral("開始日時") + time;
    QTest::newRow("start, a time without a day") << "startTimeEdit"
                                                 << "21:00" << QStringLiteral("開始日時") + time;
    // Has the right shape but is no calendar day, so checking the digits and slashes alone would
    // not be enough to refuse it.
    QTest::newRow("end, no such day") << "endTimeEdit"
                                      << "2015/02/30" << QStringLiteral("終了日時") + time;
    QTest::newRow("end month 13") << "endTimeEdit"
                                  << "2015/13/01 10:00" << QStringLiteral("終了日時") + time;
    // 24:00 is refused rather than carried over to 00:00 of the next day.
    QTest::newRow("end hour 24") << "endTimeEdit"
                                 << "2015/03/01 24:00" << QStringLiteral("終了日時") + time;
    // A text put into the price box past its typing rules is refused by the save.
    QTest::newRow("pasted price") << "priceEdit" << QStringLiteral("1,200円")
                                  << QStringLiteral("現在（落札）価格には数字だけを入力してください。");
}

void TestRecordManual::unsaveableFieldsAreRefused() {
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);

    RecordingDialogs dialogs;
    GV010000 window(GV010000::NewRecord::Manual);
    // Valid values go in first and the row's value then replaces one of them. Each case therefore
    // has a single fault, and the message can only come from that field.
    edit(window, "auctionIdEdit")->setText("r1");
    edit(window, "startTimeEdit")->setText("2015/03/01 21:00");
    edit(window, "endTimeEdit")->setText("2015/03/08 22:30");
    edit(window, qPrintable(field))->setText(value);
    TempDatabase db;
    // An answer is ready although none should be needed: if the save did ask for a file, it would
    // go on and create one, and the checks below would notice.
    dialogs.answerFileDialogs({db.path()});
    save(window);

    // Comparing the whole list also shows that one fault gives exactly one warning, with no saved
    // message after it.
    QCOMPARE(dialogs.messages, QList<MessageRequest>({{message, QStringLiteral("警告"), Msg::Buttons::Ok,
                                                       Msg::Icon::Warning}}));
    // The fields are checked before the user is asked where to save, so nobody picks a file for a
    // record that cannot be stored.
    QVERIFY(dialogs.fileDialogs.isEmpty());
    QVERIFY(!QFileInfo::exists(db.path()));
    // The window stays usable for the correction.
    QVERIFY(windowAction(window, "saveAction")->isEnabled());
}

void TestRecordManual::typedTimesAreStored_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::newRow("day and time") << "2015/03/01 21:05"
                                  << "2015/03/01 21:05";
    QTest::newRow("day alone") << "2015/03/01"
                               << "2015/03/01 00:00";
    // Covers three steps at once: " 2015/3/1 " loses its outer blanks, month and day are padded to
    // two digits, and the missing time becomes 00:00.
    QTest::newRow("day alone, short digits, blanks") << " 2015/3/1 "
                                                     << "2015/03/01 00:00";
}

void TestRecordManual::typedTimesAreStored() {
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    RecordingDialogs dialogs;
    TempDatabase db;
    {
        GV010000 window(GV010000::NewRecord::Manual);
        QCOMPARE(edit(window, "startTimeEdit")->placeholderText(), QStringLiteral("例: 2015/01/09 22:30"));
        edit(window, "auctionIdEdit")->setText("t1");
        // Both time fields get the same text, so columns 10 and 11 must be normalised in the same
        // way.
        edit(window, "startTimeEdit")->setText(typed);
        edit(window, "endTimeEdit")->setText(typed);
        saveInto(dialogs, window, db.path());
        QCOMPARE(dialogs.lastMessage().text, kSaved);
    }
    const auto row = db.row("t1");
    QVERIFY(row);
    QCOMPARE(row->at(10), std::optional(stored));
    QCOMPARE(row->at(11), std::optional(stored));
}

void TestRecordManual::localImagesAreWrittenAsJpeg() {
    RecordingDialogs dialogs;
    TempDatabase db;
    // The pictures start outside the database's folder, so finding them in the image folder proves
    // that the save wrote its own copies.
    QTemporaryDir source;
    // The three pictures and the file already in the folder all differ in size, so a mix-up
    // between them shows in the size checks at the end.
    const QString png = writeImageFile(source.filePath("photo.png"), "PNG", {40, 30}, Qt::red);
    const QString bmp = writeImageFile(source.filePath("dropped.bmp"), "BMP", {12, 34}, Qt::green);
    // Another record's picture already has the first name the rule gives.
    const QString folder = QDir(db.folder()).filePath("register");
    QDir().mkpath(folder);
    writeImageFile(QDir(folder).filePath("ab_c_1.jpg"), "JPG", {5, 5}, Qt::black);

    GV010000 window(GV010000::NewRecord::Manual);
    edit(window, "auctionIdEdit")->setText("ab/c");

    // 1: the open dialog, offering the image formats that can be read.
    dialogs.answerFileDialogs({png});
    onImageTab(window, 1, "openImageAction");
    QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Open);
    QVERIFY(dialogs.fileDialogs.last().filter.contains("*.png"));
    QVERIFY(dialogs.fileDialogs.last().filter.contains("*.jpg"));
    // 2: a picture on the clipboard (Ctrl+V).
    QImage copied(20, 10, QImage::Format_ARGB32);
    // Half transparent on purpose: JPEG has no alpha channel, and the save still has to write such
    // a picture. Only its format and size are compared later, not its colours.
    copied.fill(QColor(0, 0, 255, 128));
    QApplication::clipboard()->setImage(copied);
    onImageTab(window, 2, "pasteImageAction");
    // The menu command was triggered directly above, so the key bound to it is checked separately.
    QCOMPARE(windowAction(window, "pasteImageAction")->shortcut(), QKeySequence(QKeySequence::Paste));
    // 3: a file dropped on the picture box.
    QVERIFY(dropFile(window, 3, bmp));

    // Each shows at once, before any save.
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(box(window, n)->state(), PictureBox::State::Shown);
    QCOMPARE(box(window, 2)->image().size(), QSize(20, 10));
    QVERIFY(dialogs.messages.isEmpty());

    saveInto(dialogs, window, db.path());
    QCOMPARE(dialogs.lastMessage().text, kSaved);
    const auto row = db.row("ab/c");
    QVERIFY(row);
    // The slash in "ab/c" becomes "_", which gives ab_c_1.jpg for the first picture. That file
    // exists, so the name moves on to ab_c_1_2.jpg, while pictures 2 and 3 find their first names
    // free.
    QCOMPARE(row->mid(19), optionalRow({"ab_c_1_2.jpg", "ab_c_2.jpg", "ab_c_3.jpg"}));
    QCOMPARE(filesIn(folder), QStringList({"ab_c_1.jpg", "ab_c_1_2.jpg", "ab_c_2.jpg", "ab_c_3.jpg"}));
    const QList<QSize> sizes = {{40, 30}, {20, 10}, {12, 34}};
    // Counts from 0 here, unlike the picture boxes: n = 0 is column 19 and picture 1.
    for (int n = 0; n < 3; ++n) {
        const StoredImage stored = readStored(QDir(folder).filePath(*row->at(19 + n)));
        QCOMPARE(stored.format, QByteArray("jpeg"));
        QCOMPARE(stored.size, sizes[n]);
    }
    QCOMPARE(readStored(QDir(folder).filePath("ab_c_1.jpg")).size, QSize(5, 5)); // untouched
}

void TestRecordManual::unreadableImageIsRefused() {
    RecordingDialogs dialogs;
    QTemporaryDir source;
    // The name promises a PNG but the content is plain text, so the refusal has to come from
    // reading the file and not from its extension.
    QFile notImage(source.filePath("notes.png"));
    QVERIFY(notImage.open(QIODevice::WriteOnly));
    notImage.write("not a picture");
    notImage.close();

    GV010000 window(GV010000::NewRecord::Manual);
    dialogs.answerFileDialogs({notImage.fileName()});
    onImageTab(window, 1, "openImageAction");
    // Replaces whatever an earlier test left on the clipboard, which could be a picture.
    QApplication::clipboard()->setText(QStringLiteral("just text"));
    onImageTab(window, 2, "pasteImageAction");

    QCOMPARE(dialogs.messages,
             QList<MessageRequest>({{QStringLiteral("画像ファイルを読み込めません。別の画像ファイルを選んでください。\n") +
                                         QDir::toNativeSeparators(notImage.fileName()) +
                                         QStringLiteral("（画像の形式がわからないため表示できません）"),
                                     QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning},
                                    {QStringLiteral("クリップボードに画像がありません。"),
                                     QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}}));
    QCOMPARE(box(window, 1)->state(), PictureBox::State::Empty);
    QCOMPARE(box(window, 2)->state(), PictureBox::State::Empty);
}

void TestRecordManual::ctrlVPastesWhereTheUserClicked() {
    RecordingDialogs dialogs;
    GV010000 window(GV010000::NewRecord::Manual);
    window.show();
    // Keyboard focus and shortcuts need an active window; being visible is not enough.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // The clipboard takes ownership in setMimeData(), so this object is not deleted here. It
    // carries a text and a picture together, which leaves the focus as the only thing that decides
    // what Ctrl+V pastes.
    auto* data = new QMimeData;
    data->setText(QStringLiteral("コピーした文字"));
    QImage picture(6, 4, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    data->setImageData(picture);
    QApplication::clipboard()->setMimeData(data);

    // In a text box, Ctrl+V pastes the text there and leaves the pictures alone.
    QLineEdit* title = edit(window, "titleEdit");
    QTest::mouseClick(title, Qt::LeftButton);
    QTRY_VERIFY(title->hasFocus());
    // Sent to whichever widget has the focus, as a real key press would be, instead of naming the
    // expected receiver.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(title->text(), QStringLiteral("コピーした文字"));
    QCOMPARE(box(window, 1)->state(), PictureBox::State::Empty);

    // After a click on the picture, Ctrl+V pastes the picture.
    child<QTabWidget>(window, "imageTabs")->setCurrentIndex(1);
    QTest::mouseClick(box(window, 2), Qt::LeftButton);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(box(window, 2)->state(), PictureBox::State::Shown);
    QCOMPARE(box(window, 2)->image().size(), QSize(6, 4));
    // The text on the clipboard was not pasted a second time, so the key reached the picture
    // alone.
    QCOMPARE(title->text(), QStringLiteral("コピーした文字"));
    QVERIFY(dialogs.messages.isEmpty());
}

void TestRecordManual::newImageNames_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<int>("n");
    // "existing" holds files already in the folder; "taken" holds names given out in the same
    // save, which may not be on disk yet. A new name has to avoid both.
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("name");

    QTest::newRow("plain") << "x123" << 2 << QStringList() << QStringList() << "x123_2.jpg";
    // Nine characters that Windows forbids in file names, each replaced by one underscore.
    QTest::newRow("unsafe characters")
        << R"(a\b/c:d*e?f"g<h>i|j)" << 1 << QStringList() << QStringList() << "a_b_c_d_e_f_g_h_i_j_1.jpg";
    QTest::newRow("control character") << "a\tb" << 1 << QStringList() << QStringList() << "a_b_1.jpg";
    // The dots may stay because the suffix makes ".._3.jpg" an ordinary file name, no longer a
    // step to the parent folder.
    QTest::newRow("dots stay inside the name") << ".." << 3 << QStringList() << QStringList() << ".._3.jpg";
    QTest::newRow("japanese") << QStringLiteral("腕時計") << 1 << QStringList() << QStringList()
                              << QStringLiteral("腕時計_1.jpg");
    // x1_1.jpg and x1_1_2.jpg are both there, so the counter goes on to 3. The first name has no
    // counter, and the second try starts at 2.
    QTest::newRow("existing files") << "x1" << 1 << QStringList({"x1_1.jpg", "x1_1_2.jpg"}) << QStringList()
                                    << "x1_1_3.jpg";
    // Differs from the wanted x1_1.jpg only in case and still counts as taken, since Windows would
    // treat the two as one file.
    QTest::newRow("taken in the same save")
        << "x1" << 1 << QStringList() << QStringList({"X1_1.JPG"}) << "x1_1_2.jpg";
}

void TestRecordManual::newImageNames() {
    QFETCH(QString, auctionID);
    QFETCH(int, n);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, taken);
    QFETCH(QString, name);

    QTemporaryDir folder;
    // newJpegName() is not given this list, so the files must really be in the folder for it to
    // find them.
    for (const QString& file : existing)
        writeImageFile(folder.filePath(file), "JPG", {2, 2}, Qt::white);
    const QString made = ImageFiles::newJpegName(folder.path(), auctionID, n, taken);
    QCOMPARE(made, name);
    // The result must also be a name that pathInFolder() accepts for the same folder.
    QVERIFY(ImageFiles::pathInFolder(folder.path(), made));
}

void TestRecordManual::duplicateIdLeavesNoFileBehind() {
    RecordingDialogs dialogs;
    TempDatabase db;
    db.createTable();
    // The earlier record with the same ID. Its title differs from the one typed below, so an
    // overwrite would be visible.
    db.insertRow({"dup1", QStringLiteral("先の記録")});
    const QString folder = QDir(db.folder()).filePath("register");

    GV010000 window(GV010000::NewRecord::Manual);
    edit(window, "auctionIdEdit")->setText("dup1");
    edit(window, "titleEdit")->setText(QStringLiteral("後の記録"));
    QApplication::clipboard()->setImage(QImage(8, 8, QImage::Format_RGB32));
    // Two pictures with an empty one between them, so cleaning up after the failed save has to
    // cover more than one file.
    onImageTab(window, 1, "pasteImageAction");
    onImageTab(window, 3, "pasteImageAction");
    saveInto(dialogs, window, db.path());

    const MessageRequest& failed = dialogs.lastMessage();
    // Only the beginning is compared, which leaves room for further details after the reason.
    QVERIFY2(failed.text.startsWith(StoreErrors::auctionIdTaken(QStringLiteral("dup1"))),
             qPrintable(failed.text));
    QCOMPARE(failed.caption, QStringLiteral("エラー"));
    QCOMPARE(failed.icon, Msg::Icon::Error);
    QCOMPARE(filesIn(folder), QStringList());
    // The first record keeps its title, and the count below shows that no second row was added
    // beside it.
    QCOMPARE(db.row("dup1")->at(1), std::optional<QString>(QStringLiteral("先の記録")));
    QCOMPARE(db.rowCount(), 1);
    QVERIFY(windowAction(window, "saveAction")->isEnabled());
}

void TestRecordManual::editKeepsOldImageUntilNoRowNamesIt_data() {
    QTest::addColumn<bool>("remove");      // the picture is removed, not replaced
    QTest::addColumn<bool>("sharedByRow"); // another row names the old file too
    QTest::newRow("replaced") << false << false;
    QTest::newRow("replaced, named by another row") << false << true;
    QTest::newRow("removed") << true << false;
    QTest::newRow("removed, named by another row") << true << true;
}

void TestRecordManual::editKeepsOldImageUntilNoRowNamesIt() {
    QFETCH(bool, remove);
    QFETCH(bool, sharedByRow);

    TempDatabase db;
    db.createTable();
    const QString folder = QDir(db.folder()).filePath("register");
    QDir().mkpath(folder);
    writeImageFile(QDir(folder).filePath("old.jpg"), "JPG", {30, 20}, Qt::red);
    writeImageFile(QDir(folder).filePath("keep.jpg"), "JPG", {10, 10}, Qt::blue);
    // One empty text per column, so only the ID and the picture names set below are filled in.
    QStringList row(DbMNG::CULUM_MAX_NUM);
    row[0] = "e1";
    row[19] = "old.jpg";
    row[20] = "keep.jpg";
    db.insertRow(row);
    if (sharedByRow) {
        QStringList other(DbMNG::CULUM_MAX_NUM);
        other[0] = "e2";
        // It is also in the third picture column, while the edited row has the name in the first,
        // so the search for other users of a file must look beyond a single column.
        other[21] = "OLD.jpg"; // the same file where names are compared without case
        db.insertRow(other);
    }

    RecordingDialogs dialogs;
    GV010000 window(db.path(), "e1");
    // Waits for the picture, as it may appear only after the constructor has returned.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Shown);
    if (remove) {
        onImageTab(window, 1, "removeImageAction");
        QCOMPARE(box(window, 1)->state(), PictureBox::State::Empty);
    } else {
        QApplication::clipboard()->setImage(QImage(7, 9, QImage::Format_RGB32));
        onImageTab(window, 1, "pasteImageAction");
        QCOMPARE(box(window, 1)->image().size(), QSize(7, 9));
    }
    save(window);
    QCOMPARE(dialogs.lastMessage().text, kSaved);

    // "old.jpg" does not follow the naming rule, so the replacement finds the first name,
    // e1_1.jpg, free. A removed picture leaves the column empty.
    const QString name = remove ? QString("") : QString("e1_1.jpg");
    QCOMPARE(db.row("e1")->mid(19), optionalRow({name, "keep.jpg", ""}));
    // The old file survives exactly when the second row names it. In the "replaced" case nobody
    // does and it is gone; with "OLD.jpg" in row e2 it stays, even where the file system tells the
    // two names apart.
    QCOMPARE(QFileInfo::exists(QDir(folder).filePath("old.jpg")), sharedByRow);
    QVERIFY(QFileInfo::exists(QDir(folder).filePath("keep.jpg")));
    if (!remove)
        QCOMPARE(readStored(QDir(folder).filePath(name)).size, QSize(7, 9));

    // A second save keeps the stored names: nothing is written or deleted again.
    const QStringList files = filesIn(folder);
    save(window);
    QCOMPARE(db.row("e1")->mid(19), optionalRow({name, "keep.jpg", ""}));
    // If the second save treated the picture as new again, a file such as e1_1_2.jpg would turn up
    // here.
    QCOMPARE(filesIn(folder), files);
}

void TestRecordManual::itemPageOpensInBrowser_data() {
    QTest::addColumn<QString>("pageTemplate"); // empty: the default
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<bool>("browserStarts");
    QTest::addColumn<QString>("opened"); // empty: nothing goes to the browser
    QTest::addColumn<QString>("message");

    const QString notStarted = QStringLiteral("ブラウザを起動できませんでした。\n");
    // The outer blanks are trimmed and the rest is percent-encoded: "&" becomes %26, "#" becomes
    // %23 and the inner blank %20. An unencoded "#" would start a fragment and cut the ID short.
    QTest::newRow("default page") << "" << QStringLiteral(" a&b#c 腕時計 ") << true
                                  << "https://page.auctions.yahoo.co.jp/jp/auction/"
                                     "a%26b%23c%20%E8%85%95%E6%99%82%E8%A8%88"
                                  << "";
    // The placeholder {id} in a configured address is replaced by the auction ID.
    QTest::newRow("own page") << "http://127.0.0.1:9/show?aID={id}"
                              << "x1" << true << "http://127.0.0.1:9/show?aID=x1"
                              << "";
    // The address is expected in the message as well, so the user can still open the page by hand.
    QTest::newRow("no browser") << ""
                                << "x1" << false << "https://page.auctions.yahoo.co.jp/jp/auction/x1"
                                << notStarted + "https://page.auctions.yahoo.co.jp/jp/auction/x1";
    // Only the scheme is wrong here. The address must be refused before it gets to the opener, so
    // nothing is recorded as opened.
    QTest::newRow("not a web page") << "file:///tmp/{id}"
                                    << "x1" << true << ""
                                    << QStringLiteral("オークションページのアドレスが正しくありません");
    QTest::newRow("no id") << ""
                           << "  " << true << "" << QStringLiteral("オークションIDを入力してください。");
}

void TestRecordManual::itemPageOpensInBrowser() {
    QFETCH(QString, pageTemplate);
    QFETCH(QString, auctionID);
    QFETCH(bool, browserStarts);
    QFETCH(QString, opened);
    QFETCH(QString, message);

    // The setting is shared and outlasts the window, so each row sets it, going back to the
    // default when it has no template of its own. Otherwise one row's address would carry over to
    // the next.
    Settings::setItemPageUrl(pageTemplate.isEmpty() ? Settings::DEFAULT_ITEM_PAGE_URL : pageTemplate);
    RecordingDialogs dialogs;
    RecordingOpener opener;
    // Set before the action is triggered. With false the opener still records the address but
    // reports that no browser started.
    opener.starts = browserStarts;
    GV010000 window(GV010000::NewRecord::Manual);
    edit(window, "auctionIdEdit")->setText(auctionID);
    windowAction(window, "itemPageAction")->trigger();

    QCOMPARE(opener.opened, opened.isEmpty() ? QList<QUrl>() : QList<QUrl>({QUrl(opened)}));
    // An opened page is confirmed by no message at all.
    if (message.isEmpty()) {
        QVERIFY(dialogs.messages.isEmpty());
        return;
    }
    QCOMPARE(dialogs.messages.size(), 1);
    QVERIFY2(dialogs.lastMessage().text.startsWith(message), qPrintable(dialogs.lastMessage().text));
    QCOMPARE(dialogs.lastMessage().caption, QStringLiteral("警告"));
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
    // True only for the "not a web page" row, where the configured address is at fault; the
    // message must then name the setting to correct.
    if (!pageTemplate.isEmpty() && opened.isEmpty())
        QVERIFY(dialogs.lastMessage().text.contains(QStringLiteral("service/itemPageUrl")));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestRecordManual)
#include "tst_recordmanual.moc"
