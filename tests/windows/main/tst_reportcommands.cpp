#include "MainWindowDriver.h"
#include "settings/Settings.h"
#include "support/EndingTestMain.h"
#include "support/PdfText.h"
#include "support/UnderWine.h"
#include "windows/common/WorkProgressDialog.h"
#include "windows/main/ReportCommands.h"

#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QTableView>

#ifdef GAVELO_HAS_PRINT_SUPPORT
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#endif

Q_DECLARE_METATYPE(std::optional<ReportOptions>)

namespace {

// The IDs "idN" found in a report's text, in reading order.
QStringList reportedIds(const QString& text) {
    QStringList ids;
    QRegularExpressionMatchIterator it = QRegularExpression(QStringLiteral("\\bid\\d+\\b")).globalMatch(text);
    while (it.hasNext())
        ids << it.next().captured();
    return ids;
}

} // namespace

class TestReportCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts with the list as a new user sees it: no remembered sort or columns.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // The report lists the rows as the list shows them, after a header click put them in
    // another order; the file is proposed beside the register.
    void pdfFollowsTheShownOrder() {
        RegisterWindow r(60);
        auto& [db, dialogs, w] = r;
        searchAll(w);
        QSignalSpy sorted(w.resultList()->model(), &QAbstractItemModel::layoutChanged);
        w.resultList()->horizontalHeader()->sectionClicked(3); // 落札価格
        QVERIFY(QTest::qWaitFor([&] { return sorted.count() > 0; }, 60000));
        const QStringList shown = shownIds(w);
        QCOMPARE(shown.size(), 60);

        const QString pdf = db.folder() + QStringLiteral("/register_レポート.pdf");
        dialogs.answerFileDialogs({db.folder() + QStringLiteral("/register_レポート")});
        action(w, "reportPdfAction")->trigger();
        QVERIFY(waitIdle(w));
        QCOMPARE(dialogs.fileDialogs.size(), 1);
        QCOMPARE(dialogs.fileDialogs.first().kind, FileDialogRequest::Kind::Save);
        QCOMPARE(QDir::cleanPath(dialogs.fileDialogs.first().initialPath), pdf);
        QCOMPARE(dialogs.lastMessage().text,
                 QStringLiteral("レポートを出力しました。\n") + QDir::toNativeSeparators(pdf));
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (runsUnderWine())
            return; // poppler is a Linux program
        QCOMPARE(reportedIds(pdfText(pdf)), shown);
    }

    // The options window offers the years and days of the shown rows' end times; the report
    // takes the chosen title and period; a cancel there asks for no file, a period without rows
    // is told and asks for none either.
    void optionsChooseTheTitleAndPeriod_data() {
        QTest::addColumn<std::optional<ReportOptions>>("answer");
        QTest::addColumn<QString>("told");
        ReportOptions year;
        year.title = QStringLiteral("申告用の記録");
        year.period = ReportOptions::Period::Year;
        year.year = 2017;
        QTest::newRow("2017") << std::optional(year) << QString();
        QTest::newRow("cancelled") << std::optional<ReportOptions>() << QString();
        ReportOptions empty;
        empty.period = ReportOptions::Period::Dates;
        empty.from = QDate(2016, 1, 1);
        empty.to = QDate(2016, 12, 31);
        QTest::newRow("a period without rows")
            << std::optional(empty)
            << QStringLiteral(
                   "2016/01/01 ～ 2016/12/31に終了した行はありません。\n期間を選び直してください。");
    }
    void optionsChooseTheTitleAndPeriod() {
        QFETCH(std::optional<ReportOptions>, answer);
        QFETCH(QString, told);
        RegisterWindow r(10);
        auto& [db, dialogs, w] = r;
        db.exec("insert into GAVELO(AUCTIONID, ENDTIME) values ('z1', '2017/3/4 10:00'), "
                "('z2', '2017-06-01T09:00:00+09:00'), ('z3', 'いつか')");
        searchAll(w);
        const QString pdf = db.folder() + QStringLiteral("/chosen.pdf");
        dialogs.answerReportOptions({answer});
        dialogs.answerFileDialogs({pdf});
        action(w, "reportPdfAction")->trigger();
        QVERIFY(waitIdle(w));

        QCOMPARE(dialogs.reportOptionsRequests.size(), 1);
        const ReportOptionsRequest& asked = dialogs.reportOptionsRequests.first();
        QCOMPARE(asked.years, (QList<int>{2015, 2017}));
        QCOMPARE(asked.firstDay, QDate(2015, 1, 1));
        QCOMPARE(asked.lastDay, QDate(2017, 6, 1));
        QCOMPARE(asked.initial.title, ReportOptions::kDefaultTitle);
        QCOMPARE(asked.initial.year, 2017);
        if (!answer || !told.isEmpty()) {
            QVERIFY(dialogs.fileDialogs.isEmpty());
            QVERIFY(!QFileInfo::exists(pdf));
            if (told.isEmpty())
                QVERIFY(dialogs.messages.isEmpty());
            else
                QCOMPARE(dialogs.lastMessage().text, told);
            return;
        }
        QVERIFY(QFileInfo(pdf).size() > 0);
        if (runsUnderWine())
            return; // poppler is a Linux program
        const QString text = pdfText(pdf);
        QVERIFY(text.contains(QStringLiteral("申告用の記録")));
        QVERIFY(text.contains(QStringLiteral("z1")) && text.contains(QStringLiteral("z2")));
        QVERIFY(!text.contains(QStringLiteral("z3")));
        QVERIFY(reportedIds(text).isEmpty());
    }

    // The work runs behind a progress dialog that leaves the window usable; a cancel writes no
    // file and says nothing.
    void cancelWritesNothing() {
        RegisterWindow r(2000);
        auto& [db, dialogs, w] = r;
        searchAll(w);
        auto held = std::make_unique<HeldWork>();
        dialogs.answerFileDialogs({db.folder() + QStringLiteral("/r.pdf")});
        action(w, "reportPdfAction")->trigger();
        ExchangeTask& task = *w.exchangeTask();
        QVERIFY(task.isBusy());
        WorkProgressDialog* progress = task.dialog();
        QVERIFY(progress && progress->isVisible() && !progress->isModal());
        QCOMPARE(progress->windowTitle(), QStringLiteral("レポート出力"));
        progress->cancelButton()->click();
        QVERIFY(waitIdle(w));
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList{QStringLiteral("register.gvb")});
    }

    // No row listed is nothing to report: the user is told so and no file is asked for (the
    // filter here hides every row of the register).
    void nothingToReportBeforeASearch_data() {
        QTest::addColumn<QString>("command");
        QTest::newRow("PDF") << QStringLiteral("reportPdfAction");
        QTest::newRow("印刷") << QStringLiteral("printAction");
    }
    void nothingToReportBeforeASearch() {
        QFETCH(QString, command);
        RegisterWindow r(5);
        waitListed(r.w);
        r.w.findChild<QLineEdit*>(QStringLiteral("quickFilter"))->setText(QStringLiteral("どこにもない言葉"));
        QCOMPARE(r.w.resultList()->model()->rowCount(), 0);
        action(r.w, qPrintable(command))->trigger();
        QVERIFY(!r.w.exchangeTask()->isBusy());
        QVERIFY(r.dialogs.fileDialogs.isEmpty());
        QVERIFY2(r.dialogs.lastMessage().text.startsWith(command == QLatin1String("printAction")
                                                             ? QStringLiteral("印刷する行がありません。")
                                                             : QStringLiteral("出力する行がありません。")),
                 qPrintable(r.dialogs.lastMessage().text));
    }

    // Ctrl+P lays the rows out in the background and then previews every page of the report.
    void printShowsThePreview() {
#ifndef GAVELO_HAS_PRINT_SUPPORT
        QSKIP("this build has no print support");
#else
        RegisterWindow r(300);
        auto& [db, dialogs, w] = r;
        searchAll(w);
        QCOMPARE(action(w, "printAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));
        int pages = -1;
        QString title;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
            if (!preview)
                return;
            auto* view = preview->findChild<QPrintPreviewWidget*>();
            if (!view || view->pageCount() == 0)
                return;
            pages = view->pageCount();
            title = preview->windowTitle();
            preview->reject();
        });
        poll.start(20);
        action(w, "printAction")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return pages >= 0; }, 60000));
        QVERIFY(waitIdle(w));
        QCOMPARE(title, QStringLiteral("印刷プレビュー"));
        // 300 rows take several pages; the monthly figures one more.
        QVERIFY2(pages >= 4, qPrintable(QString::number(pages)));
        QVERIFY(dialogs.messages.isEmpty());
#endif
    }
};

GAVELO_ENDING_TEST_MAIN(TestReportCommands)
#include "tst_reportcommands.moc"
