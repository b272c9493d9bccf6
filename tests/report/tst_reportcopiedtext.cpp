#include "report/ReportPdf.h"
#include "store/DbMNG.h"
#include "support/TempDatabase.h"
#include "support/UnderWine.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

// Text copied out of the report is the text printed, character for character, whichever
// Japanese face the system gives the report: the PDF is written by a child of this program
// that sees the fonts through a font configuration of the case, and read back by pdftotext.

namespace {

const char kWriteEnv[] = "GAVELO_TEST_WRITE_REPORT";

// Writes the report of the register at `db` to `pdf`: what the child does.
int writeReport(const QString& db, const QString& pdf) {
    DbMNG store;
    store.setDbFilePath(db);
    store.setCommand({QStringLiteral("SELECT * FROM GAVELO ORDER BY AUCTIONID"), {}});
    if (!store.searchDB())
        return 2;
    ReportSource source{QStringLiteral("copy.gvb"),
                        QDateTime(QDate(2026, 12, 20), QTime(9, 30)),
                        store.getColList(),
                        store.sharedList(),
                        {}};
    return ReportPdf::write(pdf, std::move(source)).isDone() ? 0 : 3;
}

QString output(const QString& tool, const QStringList& arguments) {
    QProcess p;
    p.start(tool, arguments);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("%s failed: %s", qPrintable(tool), p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// A font configuration of the system's with the faces of the family `rejected` hidden.
QString configRejecting(const QString& folder, const QString& rejected) {
    const QString path = folder + QStringLiteral("/fonts.conf");
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write(QStringLiteral(
                "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                "<fontconfig>\n  <include ignore_missing=\"yes\">/etc/fonts/fonts.conf</include>\n"
                "  <cachedir>%1/cache</cachedir>\n"
                "  <selectfont><rejectfont><pattern><patelt name=\"family\"><string>%2</string></patelt>"
                "</pattern></rejectfont></selectfont>\n"
                "</fontconfig>\n")
                .arg(folder, rejected)
                .toUtf8());
    return path;
}

} // namespace

class TestReportCopiedText : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        if (!runsUnderWine())
            for (const char* tool : {"pdftotext", "pdffonts", "qpdf"})
                if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                    QFAIL(qPrintable(
                        QStringLiteral("%1 is missing (scripts/packages.sh)").arg(QLatin1String(tool))));
    }

    void copiesOutAsPrinted_data() {
        QTest::addColumn<QString>("rejected");
        QTest::addColumn<QString>("face");
        // The face the Debian package installs, and the one a system without it falls back to.
        QTest::newRow("IPAex Gothic") << QString() << QStringLiteral("IPAexGothic");
        QTest::newRow("Noto Sans CJK") << QStringLiteral("IPAexGothic") << QStringLiteral("NotoSansCJK");
    }
    // Each text as an ID and within a title; the page's own texts.
    void copiesOutAsPrinted() {
        if (runsUnderWine())
            QSKIP("the PDF is read back with poppler, a Linux program");
        QFETCH(QString, rejected);
        QFETCH(QString, face);
        const QStringList texts = {
            QStringLiteral("x003603145"), QStringLiteral("MCK70Y-W"), QStringLiteral("日本の金曜日"),
            QStringLiteral("月日火水木金土"), QStringLiteral("～"), QStringLiteral("−"), QStringLiteral("—"),
            QStringLiteral("𠮷"), QStringLiteral("入札の長い高値"), QStringLiteral("r1000.gvb"),
            // A character of another face amid the text.
            QStringLiteral("金𠮷月日")};
        TempDatabase db;
        db.createTable();
        for (int i = 0; i < texts.size(); ++i)
            db.insertColumns({{0, texts[i]},
                              {1, QStringLiteral("t") + texts[i] + QStringLiteral("t")},
                              {2, QStringLiteral("seller")},
                              {3, QString::number(1000 * (i + 1))},
                              {11, QStringLiteral("2015/0%1/10 21:00").arg(i % 9 + 1)}});

        const QString pdf = db.folder() + QStringLiteral("/copy.pdf");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kWriteEnv), db.path() + QLatin1Char('\n') + pdf);
        if (!rejected.isEmpty())
            env.insert(QStringLiteral("FONTCONFIG_FILE"), configRejecting(db.folder(), rejected));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitCode(), 0);

        // The appended maps make a sound file.
        output(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
        const QString fonts = output(QStringLiteral("pdffonts"), {pdf});
        QVERIFY2(fonts.contains(face), qPrintable(fonts));
        if (!rejected.isEmpty())
            QVERIFY2(!fonts.contains(QStringLiteral("IPAex")), qPrintable(fonts));
        // Bold texts in a face's own bold (IPAex has none), not drawn twice over the regular.
        QVERIFY2(fonts.contains(QStringLiteral("NotoSansCJKjp-Bold")), qPrintable(fonts));

        // Copied as it is, not folded: a radical look-alike must not pass for the kanji.
        const QString text =
            output(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"),
                                                 QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        for (int i = 0; i < texts.size(); ++i) {
            QVERIFY2(text.contains(QStringLiteral("t") + texts[i] + QStringLiteral("t")),
                     qPrintable(texts[i] + QStringLiteral(" in:\n") + text));
            // The ID column too.
            QVERIFY2(text.count(texts[i]) >= 2, qPrintable(texts[i]));
        }
        for (const char* page :
             {"落札記録レポート", "copy.gvb", "期間（終了日時）", "2026/12/20 09:30", "合計", "月別の支出"})
            QVERIFY2(text.contains(QString::fromUtf8(page)), page);
        // Nothing of the look-alikes the face also maps its glyphs from.
        QVERIFY2(
            !text.contains(QRegularExpression(QStringLiteral("[\\x{2E80}-\\x{2FDF}\\x{301C}\\x{00AD}]"))),
            qPrintable(text));
    }
};

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kWriteEnv)) {
        QGuiApplication app(argc, argv);
        const QStringList paths = qEnvironmentVariable(kWriteEnv).split(QLatin1Char('\n'));
        return paths.size() == 2 ? writeReport(paths[0], paths[1]) : 2;
    }
    QGuiApplication app(argc, argv);
    TestReportCopiedText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_reportcopiedtext.moc"
