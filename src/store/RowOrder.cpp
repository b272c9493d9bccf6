/*
 * Sorts the rows of a result without moving them: each way of comparing first builds small entries
 * with a key and the row's number, sorts those, and returns the row numbers as a Permutation.
 * orderRows() chooses the way, while orderByKeys() and mergeKeyRuns() start from time keys made
 * beforehand. Comparators end with the row number, ascending in both directions, so equal values
 * keep their row order and the outcome does not depend on the number of threads. A cancelled sort
 * leaves by an exception that the two functions taking a cancellation turn into an empty optional.
 */
#include "store/RowOrder.h"

#include "store/AmountColumn.h"
#include "store/CollationKey.h"
#include "store/DBRecord.h"
#include "store/ParallelRows.h"
#include "store/RecordColumns.h"
#include "store/RecordTime.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace {

// The cancellation is asked once per this many comparisons of one thread.
constexpr unsigned kCheckEvery = 1u << 15;

// Thrown from inside a comparison, as std::sort has no other way to stop midway. What is being
// sorted is left in no useful order and is dropped.
struct Cancelled {};

// Asks the caller's question now and then; throws Cancelled when it says stop.
class CancelCheck {
public:
    // Keeps only a reference, so the function must outlive the check; both callers hold it as a
    // parameter for the whole sort.
    explicit CancelCheck(const std::function<bool()>& cancelled) : cancelled_(cancelled) {}
    // The counter belongs to the caller, one for each thread, so that counting needs no shared
    // state. The first question comes at the 32768th call.
    void operator()(unsigned& counter) const {
        if (cancelled_ && (++counter % kCheckEvery) == 0 && cancelled_())
            throw Cancelled{};
    }
    // Asks without counting. Between building the entries and sorting them this catches a
    // cancellation that a small result would not have counted far enough to see.
    void now() const {
        if (cancelled_ && cancelled_())
            throw Cancelled{};
    }

private:
    const std::function<bool()>& cancelled_;
};

using ParallelRows::boundary;
using ParallelRows::onThreads;

// Fills entries[i] = make(i, rows[i]) for every row, the rows split among threads.
template <typename Entry, typename Make>
std::vector<Entry> entriesOf(const std::vector<DBRecord>& rows, const CancelCheck& check, const Make& make) {
    // Sized before the threads start, so that each can write its own slots without the vector
    // growing.
    std::vector<Entry> entries(rows.size());
    ParallelRows::forEachPart(rows.size(), [&](size_t first, size_t last, unsigned) {
        unsigned counter = 0;
        for (size_t i = first; i < last; ++i) {
            if (i + ParallelRows::kPrefetchAhead < last)
                rows[i + ParallelRows::kPrefetchAhead].prefetch();
            check(counter);
            entries[i] = make(i, rows[i]);
        }
    });
    return entries;
}

// Sorts on `parts` threads by splitting the values into as many ranges first: splitters taken
// from an evenly spread sample cut the values into ranges of about equal size, each thread
// moves its share of the values to their ranges, then each range is sorted on its own and the
// ranges follow each other. `less` must be a strict total order (the row index breaks every
// tie), so the outcome is exactly that of one sort.
template <typename T, typename Less> void sortOnThreads(std::vector<T>& v, unsigned parts, const Less& less) {
    const size_t n = v.size();
    // With fewer than two values per thread the split is not worth making.
    if (parts <= 1 || n < 2 * size_t(parts)) {
        std::sort(v.begin(), v.end(), less);
        return;
    }
    constexpr size_t kSamplesPerPart = 256;
    std::vector<T> sample;
    const size_t samples = std::min(n, kSamplesPerPart * parts);
    sample.reserve(samples);
    for (size_t i = 0; i < samples; ++i)
        sample.push_back(v[i * n / samples]);
    std::sort(sample.begin(), sample.end(), less);
    std::vector<T> splitters;
    for (unsigned p = 1; p < parts; ++p)
        splitters.push_back(sample[p * samples / parts]);

    // Range of every value, and how many of each range every thread's share holds.
    const auto rangeOf = [&](const T& value, Less& compare) {
        // The range is the number of splitters not greater than the value, from 0 to parts - 1; a
        // splitter itself falls into the range on its right.
        return unsigned(std::upper_bound(splitters.begin(), splitters.end(), value, compare) -
                        splitters.begin());
    };
    std::vector<std::vector<size_t>> counts(parts, std::vector<size_t>(parts, 0));
    // A range number is kept in one byte, so parts must not exceed 256.
    std::vector<unsigned char> ranges(n);
    onThreads(parts, [&](unsigned p) {
        // A copy for each thread, because the comparators count their calls and change while they
        // run.
        Less compare = less;
        for (size_t i = boundary(n, parts, p); i < boundary(n, parts, p + 1); ++i)
            ++counts[p][ranges[i] = (unsigned char)rangeOf(v[i], compare)];
    });
    // Where each thread's values of each range go: ranges in order, shares in order within.
    std::vector<std::vector<size_t>> at(parts, std::vector<size_t>(parts, 0));
    // With two threads, where the first holds 2 values of range 0 and 1 of range 1 and the second
    // 1 and 3, the first writes from 0 and 3, the second from 2 and 4, and the ranges start at 0
    // and 3 and end at 7.
    std::vector<size_t> rangeStart(parts + 1, 0);
    size_t next = 0;
    for (unsigned r = 0; r < parts; ++r) {
        rangeStart[r] = next;
        for (unsigned p = 0; p < parts; ++p) {
            at[p][r] = next;
            next += counts[p][r];
        }
    }
    rangeStart[parts] = n;
    std::vector<T> moved(n);
    onThreads(parts, [&](unsigned p) {
        // The shares must be cut exactly as in the counting pass, or the places counted would not
        // fit. No two threads write the same place.
        for (size_t i = boundary(n, parts, p); i < boundary(n, parts, p + 1); ++i)
            moved[at[p][ranges[i]]++] = v[i];
    });
    onThreads(parts, [&](unsigned r) {
        std::sort(moved.begin() + qsizetype(rangeStart[r]), moved.begin() + qsizetype(rangeStart[r + 1]),
                  less);
    });
    v = std::move(moved);
}

// Eight bytes from `from` on, big-endian and padded with zeros, so that integer order is byte
// order for them.
quint64 eightBytes(QByteArrayView text, qsizetype from) {
    // "AB" gives 0x4142000000000000, which sorts before "ABC" as bytes do. A text that ends in
    // zero bytes looks the same as one without them, so the caller still has to compare lengths.
    quint64 value = 0;
    for (qsizetype i = from; i < from + 8; ++i)
        value = (value << 8) | (i < text.size() ? quint8(text[i]) : 0u);
    return value;
}

int compareBytes(QByteArrayView a, QByteArrayView b) {
    // memcmp compares bytes as unsigned, in line with the integer order of eightBytes. When one
    // text begins with the other, the shorter comes first.
    const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

Permutation rowsOf(const auto& entries) {
    Permutation order;
    order.reserve(entries.size());
    for (const auto& e : entries)
        order.push_back(e.row);
    return order;
}

Permutation byBytes(const std::vector<DBRecord>& rows, int column, bool descending, const CancelCheck& check,
                    const std::vector<bool>* nulls) {
    // The first 16 bytes hold a whole time ("yyyy/MM/dd HH:mm"); only longer texts that agree
    // in them are read again from their rows.
    struct Entry {
        quint64 head;
        quint64 tail;
        quint32 row;
        quint32 size; // 0 for NULL, else the length plus one
    };
    std::vector<Entry> entries = entriesOf<Entry>(rows, check, [&](size_t i, const DBRecord& row) {
        const QByteArrayView text = row.utf8View(column);
        // Without the list of NULLs, or beyond its end, a row counts as not NULL. An empty text
        // has size 1 and so stays apart from NULL.
        const bool null = nulls && i < nulls->size() && (*nulls)[i];
        return Entry{eightBytes(text, 0), eightBytes(text, 8), quint32(i),
                     null ? 0u : quint32(std::min<qsizetype>(text.size(), 0x7fffffff)) + 1u};
    });
    check.now();
    const auto sign = [&](const Entry& a, const Entry& b) {
        // NULL comes before all texts, and so after them when descending, which is how SQLite
        // orders it.
        if ((a.size == 0) != (b.size == 0))
            return a.size == 0 ? -1 : 1;
        if (a.head != b.head)
            return a.head < b.head ? -1 : 1;
        if (a.tail != b.tail)
            return a.tail < b.tail ? -1 : 1;
        // Size 17 means 16 bytes: both texts lie wholly in head and tail, which are equal here, so
        // only the length can still differ. When either is longer, the rows have to be read.
        if (a.size <= 17 && b.size <= 17)
            return a.size < b.size ? -1 : a.size > b.size ? 1 : 0;
        return compareBytes(rows[a.row].utf8View(column), rows[b.row].utf8View(column));
    };
    sortOnThreads(entries, ParallelRows::threadsFor(entries.size()),
                  [&, counter = 0u](const Entry& a, const Entry& b) mutable {
                      check(counter);
                      const int c = sign(a, b);
                      if (c != 0)
                          return descending ? c > 0 : c < 0;
                      return a.row < b.row;
                  });
    return rowsOf(entries);
}

Permutation byNumber(const std::vector<DBRecord>& rows, int column, bool descending,
                     const CancelCheck& check) {
    struct Entry {
        qint64 value;
        quint32 row;
        bool missing;
    };
    std::vector<Entry> entries = entriesOf<Entry>(rows, check, [&](size_t i, const DBRecord& row) {
        const std::optional<qint64> amount = readAmountText(row.utf8View(column));
        // The 0 of an unreadable amount never meets a real 0, as the comparison looks at missing
        // first.
        return Entry{amount.value_or(0), quint32(i), !amount};
    });
    check.now();
    sortOnThreads(entries, ParallelRows::threadsFor(entries.size()),
                  [&, counter = 0u](const Entry& a, const Entry& b) mutable {
                      check(counter);
                      if (a.missing != b.missing)
                          return b.missing;
                      if (a.value != b.value)
                          return descending ? a.value > b.value : a.value < b.value;
                      return a.row < b.row;
                  });
    return rowsOf(entries);
}

Permutation byKeys(std::vector<RowKey> keys, bool descending, const CancelCheck& check) {
    // The result holds the row numbers stored in the keys, not their positions in the vector, so
    // keys may come in any order.
    sortOnThreads(keys, ParallelRows::threadsFor(keys.size()),
                  [&, counter = 0u](const RowKey& a, const RowKey& b) mutable {
                      check(counter);
                      return rowKeyBefore(a, b, descending);
                  });
    return rowsOf(keys);
}

Permutation byTime(const std::vector<DBRecord>& rows, int column, bool descending, const CancelCheck& check) {
    std::vector<RowKey> entries = entriesOf<RowKey>(rows, check, [&](size_t i, const DBRecord& row) {
        return timeKeyOf(quint32(i), row.utf8View(column));
    });
    check.now();
    return byKeys(std::move(entries), descending, check);
}

Permutation byCollation(const std::vector<DBRecord>& rows, int column, bool descending,
                        const CancelCheck& check) {
    const unsigned parts = ParallelRows::threadsFor(rows.size());
    // Sort keys once per row (a collator compares far slower than its keys do); each thread
    // has a collator of its own.
    std::vector<std::vector<CollationKey>> keyParts(parts);
    onThreads(parts, [&](unsigned p) {
        // Made inside the thread's own function, so that no collator is shared.
        const JapaneseCollation collation;
        const size_t first = boundary(rows.size(), parts, p);
        const size_t last = boundary(rows.size(), parts, p + 1);
        std::vector<CollationKey>& keys = keyParts[p];
        keys.reserve(last - first);
        unsigned counter = 0;
        for (size_t i = first; i < last; ++i) {
            if (i + ParallelRows::kPrefetchAhead < last)
                rows[i + ParallelRows::kPrefetchAhead].prefetch();
            check(counter);
            keys.push_back(collation.keyOf(QString::fromUtf8(rows[i].utf8View(column))));
        }
    });
    // Joined in the order of the parts, which makes keys[i] the key of row i; the comparison below
    // relies on that.
    std::vector<CollationKey> keys;
    keys.reserve(rows.size());
    for (std::vector<CollationKey>& part : keyParts) {
        std::move(part.begin(), part.end(), std::back_inserter(keys));
        // Gives back each part's memory as soon as its keys are moved.
        part = {};
    }
    struct Entry {
        quint32 row;
    };
    // Only row numbers are sorted and the keys stay in place, so a move costs four bytes whatever
    // the key's length.
    std::vector<Entry> entries(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        entries[i] = {quint32(i)};
    sortOnThreads(entries, parts, [&, counter = 0u](const Entry& a, const Entry& b) mutable {
        check(counter);
        const int c = keys[a.row].compare(keys[b.row]);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return a.row < b.row;
    });
    return rowsOf(entries);
}

} // namespace

RowCompare headerCompare(const QString& columnName) {
    switch (RecordColumns::kindOf(columnName)) {
    case ColumnKind::Amount:
    case ColumnKind::Count:
        return RowCompare::Number;
    case ColumnKind::Time:
        return RowCompare::Time;
    case ColumnKind::Text:
        break;
    }
    // Text columns end up here. RowCompare::Bytes is never chosen by this function.
    return RowCompare::Collated;
}

std::optional<Permutation> orderRows(const std::vector<DBRecord>& rows, int column, RowCompare compare,
                                     bool descending, const std::function<bool()>& cancelled,
                                     const std::vector<bool>* nulls) {
    // Only a cancellation becomes an empty result; other exceptions, such as a failed allocation,
    // go on to the caller. The list of NULLs counts for RowCompare::Bytes alone.
    const CancelCheck check(cancelled);
    try {
        switch (compare) {
        case RowCompare::Bytes:
            return byBytes(rows, column, descending, check, nulls);
        case RowCompare::Number:
            return byNumber(rows, column, descending, check);
        case RowCompare::Collated:
            return byCollation(rows, column, descending, check);
        case RowCompare::Time:
            return byTime(rows, column, descending, check);
        }
    } catch (const Cancelled&) {
    }
    return std::nullopt;
}

Permutation identityOrder(qsizetype rowCount) {
    // A negative count gives an empty order.
    Permutation order(size_t(std::max<qsizetype>(rowCount, 0)));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = quint32(i);
    return order;
}

RowKey timeKeyOf(quint32 row, QByteArrayView text) {
    const std::optional<qint64> key = RecordTime::keyOf(text);
    // A text that names no time gets key 0, the same as 1970-01-01 00:00; only the missing flag
    // tells them apart.
    return RowKey{key.value_or(0), row, !key};
}

bool rowKeyBefore(const RowKey& a, const RowKey& b, bool descending) {
    // Rows without a time go last in both directions. Sorting and merging both use this function,
    // so runs sorted by it can be merged; with distinct row numbers no two keys are equal.
    if (a.missing != b.missing)
        return b.missing;
    if (a.key != b.key)
        return descending ? a.key > b.key : a.key < b.key;
    return a.row < b.row;
}

Permutation mergeKeyRuns(std::vector<std::vector<RowKey>> runs, bool descending) {
    // Each run must already be sorted by this same order and direction, as std::merge does not
    // check it.
    const auto before = [descending](const RowKey& a, const RowKey& b) {
        return rowKeyBefore(a, b, descending);
    };
    // Pairs of runs merged side by side, until one is left.
    while (runs.size() > 1) {
        const size_t pairs = runs.size() / 2;
        // Rounded up to leave a place for a run without a partner: 5 runs become 3, then 2, then
        // 1.
        std::vector<std::vector<RowKey>> merged((runs.size() + 1) / 2);
        const unsigned threads = unsigned(std::min<size_t>(pairs, ParallelRows::kMaxThreads));
        onThreads(threads, [&](unsigned t) {
            // Each thread takes every threads-th pair: with 10 pairs on 4 threads, thread 1 merges
            // pairs 1, 5 and 9.
            for (size_t p = t; p < pairs; p += threads) {
                std::vector<RowKey>& a = runs[2 * p];
                std::vector<RowKey>& b = runs[2 * p + 1];
                merged[p].resize(a.size() + b.size());
                std::merge(a.begin(), a.end(), b.begin(), b.end(), merged[p].begin(), before);
                // Swapping with an empty vector frees the memory now, where clear() would keep it
                // until the round ends.
                std::vector<RowKey>().swap(a);
                std::vector<RowKey>().swap(b);
            }
        });
        if (runs.size() % 2 == 1)
            merged.back() = std::move(runs.back());
        runs = std::move(merged);
    }
    return runs.empty() ? Permutation() : rowsOf(runs.front());
}

std::optional<Permutation> orderByKeys(std::vector<RowKey> keys, bool descending,
                                       const std::function<bool()>& cancelled) {
    const CancelCheck check(cancelled);
    try {
        // Here the cancellation is asked only during comparisons, so a short list of keys may be
        // sorted to the end without a question.
        return byKeys(std::move(keys), descending, check);
    } catch (const Cancelled&) {
        return std::nullopt;
    }
}
