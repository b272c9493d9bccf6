#include "support/DocumentsFolder.h"
#include "support/RecordingDialogs.h"
#include "windows/common/DialogFolders.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

// Where the file dialogs start, and what they remember of the user's choices.
class TestDialogFolders : public QObject {
    Q_OBJECT

    static QString documents() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

    // Asks the named dialog once and answers it with the path.
    static FileDialogRequest ask(const QString& dialog, std::optional<QString> answer,
                                 FileDialogRequest::Kind kind = FileDialogRequest::Kind::Save,
                                 const QString& given = {}) {
        RecordingDialogs dialogs;
        dialogs.answerFileDialogs({answer});
        FileDialogRequest request;
        request.kind = kind;
        request.initialPath = QStringLiteral("a.csv");
        const std::optional<QString> chosen = DialogFolders::choose(nullptr, request, dialog, given);
        [&] { QCOMPARE(chosen, answer); }();
        return dialogs.fileDialogs.value(0);
    }

private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(!documents().isEmpty());
        QVERIFY(documents() != QCoreApplication::applicationDirPath());
    }

    // The first time: the documents folder, or the home folder when the account has none.
    void firstUseStartsInTheDocuments_data() {
        QTest::addColumn<bool>("documentsThere");
        QTest::newRow("documents folder there") << true;
        QTest::newRow("no documents folder") << false;
    }
    void firstUseStartsInTheDocuments() {
        QFETCH(bool, documentsThere);
        const DocumentsFolder folder(documentsThere);
        if (!folder.asWanted())
            QSKIP("the documents folder here is the system's and cannot be taken away");
        const FileDialogRequest asked = ask(QStringLiteral("fresh"), std::nullopt);
        QCOMPARE(asked.startFolder, documentsThere ? documents() : QDir::homePath());
        QVERIFY(asked.startFolder != QDir::currentPath());
        QCOMPARE(asked.initialPath, QStringLiteral("a.csv")); // the name stays the caller's
    }

    // Each dialog remembers the folder of its own last confirmed choice; a cancel, another
    // dialog's choice or a folder since removed change nothing of that.
    void eachDialogRemembersItsLastFolder() {
        QTemporaryDir first, second;
        ask(DialogFolders::Csv, first.filePath(QStringLiteral("out.csv")));
        QCOMPARE(ask(DialogFolders::Csv, std::nullopt).startFolder, first.path());
        QCOMPARE(ask(DialogFolders::Csv, std::nullopt).startFolder, first.path()); // a cancel keeps it

        ask(DialogFolders::Backup, second.filePath(QStringLiteral("b.zip")));
        QCOMPARE(ask(DialogFolders::Csv, std::nullopt).startFolder, first.path());
        QCOMPARE(ask(DialogFolders::Backup, std::nullopt).startFolder, second.path());

        // A folder dialog remembers the folder chosen, not its parent.
        const QString target = second.filePath(QStringLiteral("target"));
        QVERIFY(QDir().mkpath(target));
        ask(DialogFolders::RestoreTarget, target, FileDialogRequest::Kind::Folder);
        QCOMPARE(ask(DialogFolders::RestoreTarget, std::nullopt).startFolder, target);

        // A folder given by the caller (the open register's) comes first.
        QCOMPARE(
            ask(DialogFolders::Csv, std::nullopt, FileDialogRequest::Kind::Save, second.path()).startFolder,
            second.path());

        QVERIFY(first.remove());
        const DocumentsFolder folder(true);
        QCOMPARE(ask(DialogFolders::Csv, std::nullopt).startFolder, documents());
    }
};

QTEST_MAIN(TestDialogFolders)
#include "tst_dialogfolders.moc"
