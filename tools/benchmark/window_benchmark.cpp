/*
 * Times the window from outside, by starting this same executable again as a child for each sample
 * and reading what it prints. One set of samples uses the caller's register and the other a small
 * one built in a temporary folder, taken in alternating rounds so that their ratio can be given.
 * Each sample yields two figures, which are split into separate series only once all rounds are
 * over.
 */
#include "window_benchmark.h"

#include "paired_rounds.h"
#include "synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kSmallRegister = 10000;
constexpr int kRounds = 5;

// A figure left at -1 was not obtained.
struct WindowRun {
    double paintedMs = -1; // from the process's start until the window's first paint
    double searchShownMs = -1;
};

WindowRun windowRun(const QString& path) {
    WindowRun run;
    QProcess child;
    // Errors go straight to this process's stderr, so only stdout is left to be searched for
    // figures.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QStringLiteral("window"), path});
    QByteArray out;
    // The first paint is timed by this process's clock, so it includes starting the child. Output
    // is gathered in out, so a marker split between two reads is still found; the loop also ends
    // when the child's output does.
    while (run.paintedMs < 0 && child.waitForReadyRead(-1)) {
        out += child.readAllStandardOutput();
        if (out.contains("window_painted"))
            run.paintedMs = double(timer.nsecsElapsed()) / 1e6;
    }
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return {};
    out += child.readAllStandardOutput();
    // The text sought is 26 characters long, so the number starts at + 26:
    // "first_search_shown_time = 412.5 ms" gives 412.5.
    const int at = out.indexOf("first_search_shown_time = ");
    if (at >= 0)
        run.searchShownMs = out.mid(at + 26).split(' ').first().toDouble();
    return run;
}

} // namespace

void runWindowBenchmark(const QString& path) {
    QTemporaryDir dir;
    const QString small = dir.filePath(QStringLiteral("window_bench_small.gvb"));
    buildSyntheticRegister(small, kSmallRegister);

    // alternate is handed just the paint time, so the runs are kept here with both their figures,
    // in round order, which the pairwise ratios rely on.
    std::vector<WindowRun> large, few;
    PairedRounds::alternate(kRounds, {[&] {
                                          large.push_back(windowRun(path));
                                          return large.back().paintedMs;
                                      },
                                      [&] {
                                          few.push_back(windowRun(small));
                                          return few.back().paintedMs;
                                      }});
    std::vector<double> painted, paintedSmall, shown, shownSmall;
    for (const WindowRun& r : large)
        painted.push_back(r.paintedMs), shown.push_back(r.searchShownMs);
    for (const WindowRun& r : few)
        paintedSmall.push_back(r.paintedMs), shownSmall.push_back(r.searchShownMs);
    PairedRounds::printMedianAndLeast("window_painted_time", painted, "ms");
    PairedRounds::printMedianAndLeast("window_painted_time_small", paintedSmall, "ms");
    PairedRounds::printMedianAndLeast("window_painted_ratio", PairedRounds::ratios(painted, paintedSmall),
                                      "x");
    PairedRounds::printMedianAndLeast("first_search_shown_time", shown, "ms");
    PairedRounds::printMedianAndLeast("first_search_shown_time_small", shownSmall, "ms");
}
