// GV000300: the 集計 window. The number stays: code, tests and issues know the window by it.
#pragma once

#include "summary/SpendingSummary.h"

#include <QDialog>
#include <QStringList>

#include <vector>

class DBRecord;
class QLabel;
class QPushButton;
class QTableWidget;
class QTabWidget;

// The summary window "集計" over the rows of the last search: spending per month (the month of
// the end time) as a bar chart, beside it the months, the years and the ten sellers with the
// largest totals as tables; "画像として保存(&S)…" writes the chart as a PNG file.
class GV000300 : public QDialog {
    Q_OBJECT
public:
    GV000300(const QStringList& columnNames, const std::vector<DBRecord>& rows, QWidget* parent = nullptr);

    const SpendingSummary& summary() const { return summary_; }
    // A line of the same rows' figures from elsewhere (their purchase progress) under the
    // overview; an empty text adds none.
    void addOverviewLine(const QString& objectName, const QString& text);
    QWidget* chartView() const { return chartView_; }

private:
    QWidget* buildFigures();
    QTableWidget* buildTable(const QString& firstCaption, const std::vector<SpendingSummary::Bucket>& buckets,
                             const char* name);
    void saveImage();

    SpendingSummary summary_;
    QLabel* overview_ = nullptr;
    class QVBoxLayout* overviewLines_ = nullptr;
    QWidget* chartView_ = nullptr;
    QTabWidget* tables_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
