/*
 * Runs the main window's CSV export from the trigger to its end and watches the memory meanwhile.
 * The whole table is searched first, then the export action is triggered with its dialogs answered
 * by AnsweringDialogs, and an event loop waits for the task to go idle while a timer samples heap
 * and resident size. The export's figures are differences from readings taken just before the
 * trigger, so the window and the search result are not counted in them.
 */
#include "export_benchmark.h"

#include "synthetic_register.h"
#include "whole_table_search.h"
#include "windows/common/UserDialogs.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

// Answers every file dialog with one path and every message with its first button.
class AnsweringDialogs : public UserDialogs {
public:
    // Registers itself for as long as it lives; the destructor takes the pointer back so that none
    // is left to a destroyed object.
    explicit AnsweringDialogs(QString path) : path_(std::move(path)) { UserDialogs::setInstance(this); }
    ~AnsweringDialogs() override { UserDialogs::setInstance(nullptr); }
    Msg::Answer message(QWidget*, const MessageRequest& request) override {
        return request.buttons == Msg::Buttons::Ok || request.buttons == Msg::Buttons::OkCancel
                   ? Msg::Answer::Ok
                   : Msg::Answer::Yes;
    }
    std::optional<QString> fileDialog(QWidget*, const FileDialogRequest&) override { return path_; }

private:
    QString path_;
};

constexpr double kMiB = 1024.0 * 1024.0;

} // namespace

void runExportBenchmark(const QString& path) {
    QTemporaryDir dir;
    // Declared before the window, and so destroyed after it: the window has its dialogs answered
    // for its whole life.
    AnsweringDialogs dialogs(QDir(dir.path()).filePath(QStringLiteral("out.csv")));
    GV000000 window({path});

    const double heapEmpty = heapInUse();
    searchWholeTable(window);
    const double heapResult = heapInUse() - heapEmpty;

    ExchangeTask& task = *window.exchangeTask();
    const double heapBefore = heapInUse();
    const double rssBefore = residentBytes();
    QElapsedTimer timer;
    timer.start();
    window.findChild<QAction*>(QStringLiteral("csvAction"))->trigger();
    // trigger() returns once the action's slots have run, so this is the time for which the
    // window's thread was held.
    const double startMs = double(timer.nsecsElapsed()) / 1e6;
    const double heapAtStart = heapInUse() - heapBefore;
    // The peaks begin with the readings at the start, so an export that ends before the first 5 ms
    // tick still has figures.
    double heapPeak = heapAtStart, rssPeak = residentBytes() - rssBefore;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, &sampler, [&] {
        heapPeak = std::max(heapPeak, heapInUse() - heapBefore);
        rssPeak = std::max(rssPeak, residentBytes() - rssBefore);
    });
    sampler.start(5);
    QEventLoop waiting;
    QObject::connect(&task, &ExchangeTask::idle, &waiting, &QEventLoop::quit);
    // If the task were already idle, its signal would have passed and the loop would never be
    // left.
    if (task.isBusy())
        waiting.exec();
    const double exportMs = double(timer.nsecsElapsed()) / 1e6;
    sampler.stop();

    printFigure("export_result_memory", heapResult / kMiB, "MiB");
    printFigure("export_memory_at_start", heapAtStart / kMiB, "MiB");
    printFigure("export_memory_peak", heapPeak / kMiB, "MiB");
    printFigure("export_rss_peak_added", rssPeak / kMiB, "MiB");
    // What the window's thread spends before the export runs on its own.
    printFigure("export_start_time", startMs, "ms");
    printFigure("export_time", exportMs, "ms");
}
