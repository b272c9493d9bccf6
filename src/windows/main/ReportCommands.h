#pragma once

#include "report/ReportSource.h"

class ExchangeTask;
class QWidget;

// The report of the rows the list shows: written to a PDF file the user chooses, or printed
// after a preview. The rows are measured and laid out in the background on task, with its
// progress dialog and cancel button; the window stays usable meanwhile.
namespace ReportCommands {
// Whether this build can print (the Windows build's toolkit may come without print support).
bool canPrint();
// The file name proposed for the report of a register file: "2015_レポート.pdf" beside it.
QString proposedPdfPath(const QString& dbFilePath);
// Asks for a file and writes the report there; source.rows is null when nothing was searched.
void exportPdf(QWidget* parent, ExchangeTask& task, const QString& dbFilePath, ReportSource source);
// Lays the report out and shows it in the print preview, from which the user prints.
void print(QWidget* parent, ExchangeTask& task, ReportSource source);
} // namespace ReportCommands
