/*
 * Runs contenders in alternating order, starts the processes they need and condenses their times.
 * A negative time stands for a run that failed, from processMilliseconds through alternate to
 * ratios and printMedianAndLeast, which both leave it out.
 */
#include "paired_rounds.h"

#include "synthetic_register.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace PairedRounds {

std::vector<std::vector<double>> alternate(int rounds, const std::vector<Run>& contenders) {
    std::vector<std::vector<double>> times(contenders.size(), std::vector<double>(size_t(rounds), -1));
    std::vector<size_t> order(contenders.size());
    std::iota(order.begin(), order.end(), size_t(0));
    for (int r = 0; r < rounds; ++r) {
        for (size_t c : order)
            times[c][size_t(r)] = contenders[c]();
        // With contenders A, B and C the rounds run A B C, C B A, A B C, so none of them always
        // goes first.
        std::reverse(order.begin(), order.end());
    }
    return times;
}

// Sorts its own copy, so the caller's values keep their round order. An even count takes the mean
// of the middle two: 4, 1, 3, 2 gives 2.5. Negative values count like others here.
double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double least(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& anchor) {
    std::vector<double> out;
    // Rounds are dropped, not filled in, so an index in the result is no longer a round number:
    // 200, -1, 90 over 100, 100, 60 gives 2 and 1.5. Asking for an anchor above zero also rules
    // out a division by zero.
    for (size_t r = 0; r < std::min(ours.size(), anchor.size()); ++r)
        if (ours[r] >= 0 && anchor[r] > 0)
            out.push_back(ours[r] / anchor[r]);
    return out;
}

void printMedianAndLeast(const char* name, const std::vector<double>& values, const char* unit) {
    std::vector<double> valid;
    std::copy_if(values.begin(), values.end(), std::back_inserter(valid), [](double v) { return v >= 0; });
    if (valid.empty()) {
        std::printf("%s = unavailable\n", name);
        return;
    }
    // Read once, so both lines show the same load.
    const double load = loadAverage();
    std::printf("%s = %.6g %s (load %.2f)\n", name, median(valid), unit, load);
    std::printf("%s_min = %.6g %s (load %.2f)\n", name, least(valid), unit, load);
    std::fflush(stdout);
}

std::map<std::string, double> childFigures(const QString& kind, const QStringList& args, double* processMs) {
    QElapsedTimer timer;
    timer.start();
    QProcess child;
    // The child's errors appear directly on this process's stderr, while its stdout is kept for
    // parsing.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("--child"), kind} + args);
    std::map<std::string, double> figures;
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "benchmark child %s failed\n", qPrintable(kind));
        return figures;
    }
    // Taken before the parsing, and left untouched on failure, so the caller's initial value then
    // remains.
    if (processMs)
        *processMs = double(timer.nsecsElapsed()) / 1e6;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split('=');
        if (parts.size() != 2)
            continue;
        bool ok = false;
        // Keeps the first word after the equals sign: "12.5 ms (load 0.40)" gives 12.5. A line
        // whose word is no number, such as "unavailable", adds no entry.
        const double value = parts[1].trimmed().split(' ').first().toDouble(&ok);
        if (ok)
            figures[parts[0].trimmed().toStdString()] = value;
    }
    return figures;
}

double processMilliseconds(const QString& program, const QStringList& args) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return -1;
    QProcess process;
    // Discarded by the system, so the time includes no reading of the output by this process.
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace PairedRounds
