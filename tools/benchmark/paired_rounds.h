#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Measurements taken side by side on a machine that others load too: every contender runs
// once per round, the order reversed every other round, so that a slow spell of the machine
// falls on all of them alike; ratios are taken per round and summarised by their least and
// median value.
namespace PairedRounds {

// One contender's run: its milliseconds, negative when it could not run.
using Run = std::function<double()>;

// times[c][r] is contender c's time in round r (negative where it could not run).
std::vector<std::vector<double>> alternate(int rounds, const std::vector<Run>& contenders);

double median(std::vector<double> values);
double least(const std::vector<double>& values);
// ours[r] / anchor[r] for every round in which both ran.
std::vector<double> ratios(const std::vector<double>& ours, const std::vector<double>& anchor);

// Prints NAME (the median) and NAME_min; nothing when there are no values.
void printMedianAndLeast(const char* name, const std::vector<double>& values, const char* unit);

// Runs this benchmark program again as "--child KIND ARGS..." and returns the figures that the
// child printed ("name = value unit" lines); empty when it failed. The child starts fresh: no
// heap, no thread and no library state of this process carries over. processMs, when given,
// gets the child's whole run from its start to its end, as processMilliseconds times a program.
std::map<std::string, double> childFigures(const QString& kind, const QStringList& args,
                                           double* processMs = nullptr);

// The milliseconds of a program run with these arguments, its output discarded; negative when
// it is not installed or fails.
double processMilliseconds(const QString& program, const QStringList& args);

} // namespace PairedRounds
