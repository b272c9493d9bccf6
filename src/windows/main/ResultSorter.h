#pragma once

#include "store/DBRecord.h"
#include "store/RowOrder.h"

#include <QObject>
#include <QPointer>

#include <functional>

#include <memory>
#include <vector>

class BackgroundWorker;
struct WorkResult;

// Puts the listed rows in order by one column. A small result is ordered at once; a large one
// on the sort thread while the list stays usable, its order delivered by sorted(). A new sort,
// or cancel(), replaces one still running: its order never arrives.
class ResultSorter : public QObject {
    Q_OBJECT
public:
    explicit ResultSorter(QObject* parent = nullptr);
    ~ResultSorter() override;

    // Results of more rows than this are ordered in the background.
    void setBackgroundFrom(qsizetype rows) { backgroundFrom_ = rows; }

    void sort(std::shared_ptr<const std::vector<DBRecord>> rows, int column, RowCompare compare,
              bool descending);
    // The order key of a row looked up elsewhere (none: the row goes last either way). Called on
    // the sort thread, from several threads at once: it must hold what it reads.
    using KeyOf = std::function<std::optional<qint64>(const DBRecord&)>;
    // Puts the rows in order by such a key, as sort does by a column; rows of equal keys keep
    // their places in `within` (an order of all the rows; another size counts as the order read).
    void sortByKey(std::shared_ptr<const std::vector<DBRecord>> rows, Permutation within, KeyOf keyOf,
                   bool descending);
    void cancel();
    bool isSorting() const { return !worker_.isNull(); }

signals:
    void sorted(const Permutation& order);

private:
    struct Job;
    void start(Job job);
    void finished(const WorkResult& result);

    QPointer<BackgroundWorker> worker_;
    std::shared_ptr<Job> job_;
    qsizetype backgroundFrom_ = 20000;
};
