#pragma once

#include "platform/BackgroundWorker.h"
#include "report/ReportOptions.h"
#include "report/ReportSource.h"

// Writes the report of the source's rows in the options' period to a PDF file (A4 portrait, the
// Japanese fonts embedded). The file appears only once it is complete: a cancel or an error leaves whatever
// was at the path before. Progress runs from 0 to kProgressEnd.
namespace ReportPdf {
constexpr int kProgressEnd = 1000;
// Pages are painted in runs side by side; maxRuns > 0 caps how many (1: all on one thread).
WorkResult write(const QString& path, ReportSource source, WorkerContext* context = nullptr,
                 const ReportOptions& options = {}, unsigned maxRuns = 0);
} // namespace ReportPdf
