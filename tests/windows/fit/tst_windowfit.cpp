#include "store/DbMNG.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/about/GV000100.h"
#include "windows/common/WorkProgressDialog.h"
#include "windows/main/GV000000.h"
#include "windows/record/GV010000.h"
#include "windows/record/GV010100.h"
#include "windows/search/GV000200.h"
#include "windows/settings/GV000400.h"
#include "windows/summary/GV000300.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Every window opens within a laptop's screen of 1366 x 768 pixels, at a text scale of 100 % and
// of 150 % (the screen the test runs on is set by its platform's configuration file), and each
// of its buttons and fields is on the window or can be scrolled into view: none is cut off.
namespace {

// A window manager's title bar and edges, which the offscreen platform does not draw.
const QSize kFrame(16, 40);

// A search over a small register, for the summary window.
struct SmallRegister {
    SmallRegister() {
        db.createTable();
        db.insertSyntheticRows(40);
        store.setDbFilePath(db.path());
        store.setCommand({QStringLiteral("SELECT * FROM GAVELO"), {}});
        if (!store.searchDB())
            qFatal("search failed");
    }
    TempDatabase db;
    DbMNG store;
};

std::unique_ptr<QWidget> makeWindow(const QByteArray& name, SmallRegister& reg) {
    if (name == "main")
        return std::make_unique<GV000000>();
    if (name == "search")
        return std::make_unique<GV000200>();
    if (name == "about")
        return std::make_unique<GV000100>();
    if (name == "summary")
        return std::make_unique<GV000300>(reg.store.getColList(), reg.store.getList());
    if (name == "settings")
        return std::make_unique<GV000400>();
    if (name == "record (fetch)")
        return std::make_unique<GV010000>(GV010000::NewRecord::Fetch);
    if (name == "record (manual)")
        return std::make_unique<GV010000>(GV010000::NewRecord::Manual);
    if (name == "image viewer")
        return std::make_unique<GV010100>(ImageList{});
    if (name == "progress")
        return std::make_unique<WorkProgressDialog>(nullptr, QStringLiteral("バックアップ"));
    qFatal("no window %s", name.constData());
}

// The scroll area whose page holds the widget, if any.
QScrollArea* scrollAreaOf(QWidget* widget, const QWidget& window) {
    for (QWidget* w = widget->parentWidget(); w && w != &window; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w);
            area && area->widget() && area->widget()->isAncestorOf(widget))
            return area;
    return nullptr;
}

bool isControl(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
           qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QAbstractItemView*>(w);
}

QString describe(const QWidget* w) {
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    return QStringLiteral("%1 \"%2\" %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

} // namespace

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The screen is the laptop's, in the units the windows are laid out in: at 150 % a
        // third smaller.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSizeF pixels = QSizeF(screen->geometry().size()) * screen->devicePixelRatio();
        QVERIFY2(qAbs(pixels.width() - 1366) <= 1.5 && qAbs(pixels.height() - 768) <= 1.5,
                 qPrintable(QStringLiteral("%1x%2").arg(pixels.width()).arg(pixels.height())));
        qInfo("screen of %dx%d at %.0f %%", screen->availableGeometry().width(),
              screen->availableGeometry().height(), screen->devicePixelRatio() * 100);
    }

    void windowFitsTheScreen_data() {
        QTest::addColumn<QByteArray>("name");
        for (const char* name : {"main", "search", "about", "summary", "settings", "record (fetch)",
                                 "record (manual)", "image viewer", "progress"})
            QTest::newRow(name) << QByteArray(name);
    }
    void windowFitsTheScreen() {
        QFETCH(QByteArray, name);
        RecordingDialogs dialogs;
        SmallRegister reg;
        const std::unique_ptr<QWidget> window = makeWindow(name, reg);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();

        const QRect available = window->screen()->availableGeometry();
        const QSize framed = window->size() + kFrame;
        QVERIFY2(framed.width() <= available.width() && framed.height() <= available.height(),
                 qPrintable(QStringLiteral("%1x%2 with its frame on a screen of %3x%4")
                                .arg(framed.width())
                                .arg(framed.height())
                                .arg(available.width())
                                .arg(available.height())));
        // The window cannot be made smaller than its layout allows: that must fit too, or the
        // window manager's bounds cut off its lower part.
        const QSize least = window->minimumSize().expandedTo(window->minimumSizeHint()) + kFrame;
        QVERIFY2(least.width() <= available.width() && least.height() <= available.height(),
                 qPrintable(QStringLiteral("at least %1x%2").arg(least.width()).arg(least.height())));

        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!isControl(w) || !w->isVisibleTo(window.get()) || w->window() != window.get())
                continue;
            const QWidget* shown = w;
            if (QScrollArea* area = scrollAreaOf(w, *window)) {
                area->ensureWidgetVisible(w, 0, 0);
                QCoreApplication::processEvents();
                const QRect inView(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
                QVERIFY2(area->viewport()->rect().intersects(inView),
                         qPrintable(describe(w) + " cannot be scrolled to"));
                shown = area;
            }
            const QRect onWindow(shown->mapTo(window.get(), QPoint(0, 0)), shown->size());
            QVERIFY2(window->rect().contains(onWindow),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 is cut off")
                                    .arg(describe(shown))
                                    .arg(onWindow.x())
                                    .arg(onWindow.y())
                                    .arg(onWindow.width())
                                    .arg(onWindow.height())));
        }
    }
};

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
