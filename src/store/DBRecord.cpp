/*
 * Packs a row's texts into one block: a 32-bit end offset per column, then the UTF-8 bytes back to
 * back with no terminators. Both fromUtf8 forms measure the block with blockBytes and let filled
 * write it; they differ only in whether the row or the arena owns the memory. Readers find a text
 * between the previous column's end and its own. Block, count and ownership flag must change
 * together, since the offsets are read on the strength of the count alone.
 */
#include "store/DBRecord.h"

#include "store/RowArena.h"

#include <cstring>
#include <utility>
#include <vector>

// A result holds one row object per stored row: the texts live in the block, and the row itself
// stays a few words (the block, the rowid, the count).
static_assert(sizeof(DBRecord) <= 24);

DBRecord::DBRecord(int columnCount) : count_(columnCount < 0 ? 0 : columnCount) {
    if (count_ > 0) {
        // The trailing parentheses zero the offsets, so each column of a new row reads as empty.
        block_ = new char[size_t(count_) * sizeof(std::uint32_t)]();
        ownsBlock_ = true;
    }
}

DBRecord::~DBRecord() {
    release();
}

// Leaves an arena's block to the arena. The count stays, so a row that lives on must get a new
// block and count straight away.
void DBRecord::release() {
    if (ownsBlock_)
        delete[] block_;
    block_ = nullptr;
    ownsBlock_ = false;
}

DBRecord::DBRecord(const DBRecord& other)
    : rowId_(other.rowId_), count_(other.count_), hasRowId_(other.hasRowId_) {
    if (other.block_) {
        const std::size_t bytes = other.blockBytes();
        block_ = new char[bytes];
        std::memcpy(block_, other.block_, bytes);
        ownsBlock_ = true;
    }
}

DBRecord& DBRecord::operator=(const DBRecord& other) {
    // The copy is finished before the move releases the old block, so a failed allocation leaves
    // this row unchanged.
    if (this != &other)
        *this = DBRecord(other);
    return *this;
}

DBRecord::DBRecord(DBRecord&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)), rowId_(other.rowId_),
      count_(std::exchange(other.count_, 0)), hasRowId_(other.hasRowId_),
      ownsBlock_(std::exchange(other.ownsBlock_, false)) {}

DBRecord& DBRecord::operator=(DBRecord&& other) noexcept {
    // A self-move would free the block yet keep the count, and the next read would go through a
    // null pointer.
    if (this != &other) {
        release();
        block_ = std::exchange(other.block_, nullptr);
        rowId_ = other.rowId_;
        count_ = std::exchange(other.count_, 0);
        hasRowId_ = other.hasRowId_;
        ownsBlock_ = std::exchange(other.ownsBlock_, false);
    }
    return *this;
}

// Must skip the same texts as filled does, or the copying there would run past the block.
std::size_t DBRecord::blockBytes(int columnCount, const char* const* texts, const int* lengths) {
    std::size_t total = std::size_t(columnCount) * sizeof(std::uint32_t);
    for (int i = 0; i < columnCount; ++i)
        total += texts[i] && lengths[i] > 0 ? std::size_t(lengths[i]) : 0;
    return total;
}

DBRecord DBRecord::filled(char* block, bool owned, int columnCount, const char* const* texts,
                          const int* lengths, std::optional<std::int64_t> rowId) {
    DBRecord row;
    row.block_ = block;
    row.ownsBlock_ = owned;
    row.count_ = columnCount;
    row.rowId_ = rowId.value_or(0);
    row.hasRowId_ = rowId.has_value();
    auto* ends = reinterpret_cast<std::uint32_t*>(block);
    char* text = block + std::size_t(columnCount) * sizeof(std::uint32_t);
    // For "ab", NULL and "cde" the ends become 2, 2 and 5 in a block of 12 + 5 bytes. The NULL
    // repeats the previous end, which makes its length 0.
    std::uint32_t end = 0;
    for (int i = 0; i < columnCount; ++i) {
        if (texts[i] && lengths[i] > 0) {
            std::memcpy(text + end, texts[i], size_t(lengths[i]));
            end += std::uint32_t(lengths[i]);
        }
        ends[i] = end;
    }
    return row;
}

DBRecord DBRecord::fromUtf8(int columnCount, const char* const* texts, const int* lengths,
                            std::optional<std::int64_t> rowId) {
    if (columnCount <= 0)
        return filled(nullptr, false, 0, texts, lengths, rowId);
    return filled(new char[blockBytes(columnCount, texts, lengths)], true, columnCount, texts, lengths,
                  rowId);
}

DBRecord DBRecord::fromUtf8(RowArena& arena, int columnCount, const char* const* texts, const int* lengths,
                            std::optional<std::int64_t> rowId) {
    if (columnCount <= 0)
        return filled(nullptr, false, 0, texts, lengths, rowId);
    return filled(arena.allocate(blockBytes(columnCount, texts, lengths)), false, columnCount, texts, lengths,
                  rowId);
}

QString DBRecord::getItem(int i) const {
    if (i < 0 || i >= count_)
        return {};
    const std::uint32_t b = begin(i);
    return QString::fromUtf8(textBase() + b, qsizetype(ends()[i] - b));
}

QByteArray DBRecord::utf8Item(int i) const {
    if (i < 0 || i >= count_)
        return {};
    const std::uint32_t b = begin(i);
    return QByteArray(textBase() + b, qsizetype(ends()[i] - b));
}

// The rebuilt row owns its block even if the old one lay in an arena. An index out of range
// changes nothing.
void DBRecord::setItems(int i, const QString& text) {
    if (i < 0 || i >= count_)
        return;
    // Rare path (the store builds rows whole): rebuild the block with the one entry changed.
    std::vector<QByteArray> items(static_cast<size_t>(count_));
    for (int k = 0; k < count_; ++k)
        items[size_t(k)] = k == i ? text.toUtf8() : utf8Item(k);
    // These pointers reach into items, which must stay untouched until fromUtf8 has copied the
    // bytes.
    std::vector<const char*> ptrs(static_cast<size_t>(count_));
    std::vector<int> lens(static_cast<size_t>(count_));
    for (int k = 0; k < count_; ++k) {
        ptrs[size_t(k)] = items[size_t(k)].constData();
        lens[size_t(k)] = int(items[size_t(k)].size());
    }
    *this = fromUtf8(count_, ptrs.data(), lens.data(), rowId());
}
