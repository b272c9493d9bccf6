#include "thumbnail_benchmark.h"

#include "pictures/ThumbnailCache.h"
#include "synthetic_register.h"
#include "whole_table_search.h"
#include "windows/main/GV000000.h"
#include "windows/main/ListPictures.h"
#include "windows/main/PictureGrid.h"
#include "windows/main/RowPictures.h"
#include "pictures/ImageFiles.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace {

// A photograph's worth of JPEG: 640x480, smooth shapes and noise, about what an auction's
// picture weighs.
QByteArray samplePicture() {
    QImage image(640, 480, QImage::Format_RGB32);
    QRandomGenerator rng(42);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(200, 190, 170));
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(rng.bounded(360), 120 + rng.bounded(120), 80 + rng.bounded(170)));
        painter.drawEllipse(QPoint(rng.bounded(640), rng.bounded(480)), 20 + rng.bounded(120),
                            20 + rng.bounded(90));
    }
    painter.end();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); x += 2) {
            const QColor c = image.pixelColor(x, y);
            const int d = rng.bounded(21) - 10;
            image.setPixelColor(x, y,
                                QColor(std::clamp(c.red() + d, 0, 255), std::clamp(c.green() + d, 0, 255),
                                       std::clamp(c.blue() + d, 0, 255)));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}

// Every first picture the register's rows name ("x<n>_1.jpg"), as links to one file: each is a
// file of its own to the cache, made from its own decoding.
int writePictures(const QString& folder, int rows) {
    QDir().mkpath(folder);
    const QString first = QDir(folder).filePath(QStringLiteral("sample.jpg"));
    QFile file(first);
    if (!file.open(QIODevice::WriteOnly) || file.write(samplePicture()) < 0)
        return 0;
    file.close();
    int written = 0;
    for (int i = 0; i < rows; ++i) {
        const QString name = QDir(folder).filePath(QStringLiteral("x%1_1.jpg").arg(i));
        std::error_code error;
        std::filesystem::create_hard_link(first.toStdString(), name.toStdString(), error);
        if (!error || QFile::copy(first, name))
            ++written;
    }
    return written;
}

// Milliseconds from start() until every row in sight has its thumbnail, the view painted after.
double untilScreenfulShown(QAbstractItemView& view, ListPictures& pictures,
                           const std::function<void()>& start) {
    QElapsedTimer timer;
    timer.start();
    start();
    const QAbstractItemModel& model = *view.model();
    while (timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto [first, last] = pictures.rowsInSight();
        if (first < 0)
            continue;
        bool all = true;
        for (int r = first; r <= last && all; ++r) {
            const QString path = pictures.rowPictures().firstPicture(model, r);
            all = path.isEmpty() || pictures.cache().thumbnail(path) == ThumbnailCache::State::Ready;
        }
        if (all) {
            view.viewport()->repaint();
            return double(timer.nsecsElapsed()) / 1e6;
        }
    }
    return -1;
}

struct FrameFigures {
    double longest = 0;
    double median = 0;
    double p99 = 0;
    int frames = 0;
};

// Scrolls the view from its top to its bottom a page a frame: each frame the scroll and what the
// event loop then does on the window's thread, its paint and the thumbnails made meanwhile.
FrameFigures scrollThrough(QAbstractItemView& view) {
    QScrollBar* bar = view.verticalScrollBar();
    bar->setValue(0);
    QCoreApplication::processEvents();
    std::vector<double> times;
    QElapsedTimer timer;
    for (int value = 0;; value += bar->pageStep()) {
        timer.start();
        bar->setValue(std::min(value, bar->maximum()));
        QCoreApplication::processEvents();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (value >= bar->maximum())
            break;
    }
    FrameFigures figures;
    figures.frames = int(times.size());
    std::sort(times.begin(), times.end());
    figures.longest = times.back();
    figures.median = times[times.size() / 2];
    figures.p99 = times[times.size() * 99 / 100];
    return figures;
}

} // namespace

void runThumbnailBenchmark(const QString& path) {
    // First-time thumbnails: a cache folder of their own, empty.
    QTemporaryDir cache;
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    const std::optional<QString> folder = ImageFiles::folderOf(path);
    {
        GV000000 window({path});
        window.resize(1000, 700);
        window.show();
        QCoreApplication::processEvents();
        QElapsedTimer setup;
        setup.start();
        searchWholeTable(window);
        const int rows = window.resultList()->model()->rowCount();
        if (!folder || writePictures(*folder, rows) < rows) {
            qWarning("the pictures could not be written");
            return;
        }
        printFigure("thumbnail_rows", rows, "rows");
        printFigure("thumbnail_setup_time", double(setup.elapsed()), "ms");

        ListPictures& pictures = *window.listPictures();
        QTableView& list = *window.resultList();
        auto* picturesAction = window.findChild<QAction*>(QStringLiteral("picturesAction"));
        auto* listAction = window.findChild<QAction*>(QStringLiteral("listViewAction"));
        auto* gridAction = window.findChild<QAction*>(QStringLiteral("gridViewAction"));
        listAction->trigger();
        if (picturesAction->isChecked())
            picturesAction->trigger();
        QCoreApplication::processEvents();

        // The same scroll without pictures: what the list's own rows cost a frame.
        const FrameFigures plain = scrollThrough(list);
        printFigure("list_frame_time_max", plain.longest, "ms");
        printFigure("list_frame_time_median", plain.median, "ms");
        printFigure("list_frame_time_p99", plain.p99, "ms");

        printFigure("thumbnail_first_screen_time",
                    untilScreenfulShown(list, pictures, [&] { picturesAction->trigger(); }), "ms");
        const FrameFigures listFrames = scrollThrough(list);
        printFigure("thumbnail_frame_time_max", listFrames.longest, "ms");
        printFigure("thumbnail_frame_time_median", listFrames.median, "ms");
        printFigure("thumbnail_frame_time_p99", listFrames.p99, "ms");
        printFigure("thumbnail_frames", listFrames.frames, "frames");

        // The grid, its pictures bigger and more of them in sight, from a cache folder emptied.
        list.verticalScrollBar()->setValue(0);
        pictures.cache().forget();
        QDir(ThumbnailCache::userCacheFolder()).removeRecursively();
        PictureGrid& grid = *pictures.grid();
        printFigure("thumbnail_grid_first_screen_time",
                    untilScreenfulShown(grid, pictures, [&] { gridAction->trigger(); }), "ms");
        const FrameFigures gridFrames = scrollThrough(grid);
        printFigure("thumbnail_grid_frame_time_max", gridFrames.longest, "ms");
        printFigure("thumbnail_grid_frame_time_median", gridFrames.median, "ms");
        printFigure("thumbnail_grid_frame_time_p99", gridFrames.p99, "ms");
        // Left as a user would find it: the list without pictures.
        listAction->trigger();
        picturesAction->trigger();
    }
    if (oldCache.isNull())
        qunsetenv("XDG_CACHE_HOME");
    else
        qputenv("XDG_CACHE_HOME", oldCache);
}
