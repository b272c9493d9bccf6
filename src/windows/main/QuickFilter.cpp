/*
 * Narrows a search result to the rows that match the typed words and meet an optional further
 * condition. setRows takes the result and, from kWorkerRows rows on, has a worker prepare an
 * Index. match then filters at once on the calling thread, or hands the work to a second worker
 * that waits for that index. Either way a completed match sets matched_ and matchedTotal_ before
 * it emits matched, so a listener need not know which path ran.
 */
#include "windows/main/QuickFilter.h"

#include "platform/BackgroundWorker.h"
#include "store/DBRecord.h"
#include "store/RecordColumns.h"
#include "store/RecordTable.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// The positions in kept must lie within rows, as they are not checked here; a negative column
// gives an empty sum.
AmountSum totalOf(const std::vector<DBRecord>& rows, const Permutation& kept, int column) {
    AmountSum sum;
    if (column >= 0)
        for (const quint32 r : kept)
            addAmount(sum, rows[r].utf8View(column));
    return sum;
}

} // namespace

// The folded texts of a large result, made on a worker once: a match waits for them.
struct QuickFilter::Index {
    std::mutex lock;
    std::condition_variable ready;
    bool done = false;
    std::unique_ptr<const RowFilter> filter; // none when abandoned before it was made
    // Set on the window's thread and polled by the worker without the lock, hence atomic.
    std::atomic<bool> abandoned{false};

    // The filter once made; none when it was abandoned.
    const RowFilter* wait() {
        std::unique_lock guard(lock);
        // Testing done also covers a wait that begins after the notification was sent.
        ready.wait(guard, [this] { return done; });
        // The pointer holds only as long as the caller keeps its share of the Index.
        return filter.get();
    }
};

QuickFilter::QuickFilter(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("quickFilterBar"));
    auto* label = new QLabel(QStringLiteral("絞り込み:"), this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("quickFilter"));
    edit_->setPlaceholderText(QStringLiteral("タイトル・ID・出品者・住所・備考（Ctrl+L）"));
    edit_->setToolTip(QStringLiteral(
        "入力した語をすべて含む行だけを表示します（空白で区切って複数の語）。Escで解除します。"));
    edit_->setClearButtonEnabled(true);
    label->setBuddy(edit_);
    edit_->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);

    // The window is the parent, so the shortcut works wherever the focus is in it.
    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window);
    connect(focus, &QShortcut::activated, this, [this] {
        edit_->setFocus(Qt::ShortcutFocusReason);
        edit_->selectAll();
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QStringList words = RowFilter::words(text);
        // An edit that leaves the words the same, such as a further blank between them, starts no
        // new match.
        if (words == words_)
            return;
        words_ = words;
        emit changed();
    });
}

QuickFilter::~QuickFilter() {
    dropWork();
}

// Raising the generation makes a match that ends later go unheard. The workers hold their own
// shares of the Index and the rows, so letting go of index_ here takes nothing away from under
// them.
void QuickFilter::dropWork() {
    ++generation_;
    if (matchWorker_)
        matchWorker_->abandon();
    matchWorker_ = nullptr;
    if (index_)
        index_->abandoned = true;
    index_.reset();
}

void QuickFilter::setRows(const SearchResult& result) {
    dropWork();
    result_ = result;
    // This filter was built over the former rows; filtered makes a new one when words first need
    // it.
    filter_.reset();
    totalColumn_ = columnIndex(result_.columns(), RecordTable::TOTALPRICE);
    // A small result gets no index, which sends match down its direct path.
    if (result_.rowCount() < kWorkerRows)
        return;
    auto index = std::make_shared<Index>();
    index_ = index;
    BackgroundWorker::start(
        this,
        [index, names = result_.columns(), rows = result_.sharedRows()](WorkerContext&) {
            auto filter =
                std::make_unique<const RowFilter>(names, rows, [&index] { return index->abandoned.load(); });
            {
                std::lock_guard guard(index->lock);
                // Tested again under the lock: a filter whose making was broken off may cover only
                // part of the rows and must not be handed out.
                if (!index->abandoned)
                    index->filter = std::move(filter);
                // Set even when abandoned, or a match waiting for the index would never wake.
                index->done = true;
            }
            index->ready.notify_all();
            return WorkResult::done();
        },
        [](const WorkResult&) {});
}

void QuickFilter::clearRows() {
    setRows(SearchResult());
}

Permutation QuickFilter::filtered(const Permutation& order) {
    if (!isActive())
        return order;
    if (!result_.isSet())
        return {};
    Permutation kept = order;
    if (!words_.isEmpty()) {
        if (!filter_)
            filter_ = std::make_unique<RowFilter>(result_.columns(), result_.sharedRows());
        kept = filter_->apply(order, words_);
    }
    // Comes after the words, so the condition is asked only about rows they left.
    if (condition_ && condition_->narrows())
        keepMeetingCondition(kept);
    return kept;
}

void QuickFilter::keepMeetingCondition(Permutation& kept) const {
    const std::vector<DBRecord>& rows = result_.rows();
    // The range test must stand first, as it guards the access to rows[r].
    std::erase_if(kept, [&](quint32 r) { return r >= rows.size() || !condition_->keeps(rows[r]); });
}

void QuickFilter::addCondition(QWidget* control, const RowCondition* condition) {
    // The condition is kept by pointer and not owned, so it must live as long as it is used here.
    condition_ = condition;
    layout()->addWidget(control);
}

void QuickFilter::match(const Permutation& order) {
    ++generation_;
    if (matchWorker_)
        matchWorker_->abandon();
    matchWorker_ = nullptr;
    if (!isActive() || !result_.isSet() || !index_) {
        matched_ = filtered(order);
        // Without words the store's own sum stands for every row.
        matchedTotal_ =
            result_.isSet() && isActive() ? totalOf(result_.rows(), matched_, totalColumn_) : AmountSum{};
        emit matched();
        return;
    }
    struct Match {
        Permutation rows;
        AmountSum total;
    };
    auto result = std::make_shared<Match>();
    const quint64 generation = generation_;
    matchWorker_ = BackgroundWorker::start(
        this,
        [index = index_, rows = result_.sharedRows(), order = std::make_shared<const Permutation>(order),
         words = words_, column = totalColumn_, result](WorkerContext& ctx) {
            // Blocks this worker, not the window, until the index is made or given up.
            const RowFilter* filter = index->wait();
            const auto cancelled = [&ctx] { return ctx.cancellationPending(); };
            if (!filter || cancelled())
                return WorkResult::cancelled();
            result->rows = filter->apply(*order, words, cancelled);
            if (cancelled())
                return WorkResult::cancelled();
            result->total = totalOf(*rows, result->rows, column);
            return WorkResult::done();
        },
        [this, generation, result](const WorkResult& r) {
            // A match begun at generation 4 is dropped here if a newer call has since raised it to
            // 5, even when it ran to its end.
            if (!r.isDone() || generation != generation_)
                return;
            matchWorker_ = nullptr;
            matched_ = std::move(result->rows);
            matchedTotal_ = result->total;
            // The further choice reads what lives on this thread (the progress of the rows).
            if (condition_ && condition_->narrows()) {
                keepMeetingCondition(matched_);
                // The worker's total counted the rows kept by words alone, so it is summed again
                // over those left.
                matchedTotal_ = totalOf(result_.rows(), matched_, totalColumn_);
            }
            emit matched();
        });
}

bool QuickFilter::eventFilter(QObject* watched, QEvent* event) {
    // Escape is taken only while there is text; in an empty box it goes on to the usual handling.
    // Clearing fires textChanged, so the rows come back the same way as after typing.
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !edit_->text().isEmpty()) {
        edit_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
