// DBRecord: one row of a search result. The name stays: every library that reads results uses it.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class RowArena;

// One row of a query result: a fixed number of texts in result-column order.
//
// A register holds tens of thousands of rows with HTML descriptions of several KB, so a row
// keeps all its texts as UTF-8 in one block (column end offsets first, then the bytes) instead
// of one QString per cell; getItem decodes on demand, which the list does only for drawn rows.
// The block is the row's own, or lies in the arena of the result it was read into; a copy
// always has a block of its own, so it may outlive that result.
// A row read from the record table also keeps its rowid, which is not one of its columns: it
// tells the stored row apart when its auction ID is empty (a file may hold several such rows).
class DBRecord {
public:
    explicit DBRecord(int columnCount = 0);
    ~DBRecord();
    DBRecord(const DBRecord& other);
    DBRecord& operator=(const DBRecord& other);
    DBRecord(DBRecord&& other) noexcept;
    DBRecord& operator=(DBRecord&& other) noexcept;

    // The store's fast path: the row's texts as UTF-8, nullptr for NULL (read as empty).
    static DBRecord fromUtf8(int columnCount, const char* const* texts, const int* lengths,
                             std::optional<std::int64_t> rowId = std::nullopt);
    // The same with the block in the arena, which must outlive the row.
    static DBRecord fromUtf8(RowArena& arena, int columnCount, const char* const* texts, const int* lengths,
                             std::optional<std::int64_t> rowId = std::nullopt);

    int size() const { return count_; }
    QString getItem(int i) const;
    // The UTF-8 bytes of entry i, valid while the row lives.
    QByteArray utf8Item(int i) const;
    // The same bytes without a copy, valid while the row lives unchanged.
    QByteArrayView utf8View(int i) const {
        if (i < 0 || i >= count_)
            return {};
        const std::uint32_t b = begin(i);
        return {textBase() + b, qsizetype(ends()[i] - b)};
    }
    void setItems(int i, const QString& text);

    // The row's rowid in its file, when the query read it with the row.
    std::optional<std::int64_t> rowId() const {
        return hasRowId_ ? std::optional<std::int64_t>(rowId_) : std::nullopt;
    }

    // Asks the processor to start fetching the first bytes of the row's block (the offsets and
    // the short leading texts), for passes that read one value of many rows in turn.
    void prefetch() const {
#if defined(__GNUC__)
        const char* block = block_;
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(block + line * 64);
#endif
    }

    // Bytes of this row's texts and offsets (for the memory figures).
    qsizetype storageBytes() const {
        return qsizetype(blockBytes());
    }

private:
    static std::size_t blockBytes(int columnCount, const char* const* texts, const int* lengths);
    static DBRecord filled(char* block, bool owned, int columnCount, const char* const* texts,
                           const int* lengths, std::optional<std::int64_t> rowId);
    std::size_t blockBytes() const {
        return count_ == 0 ? 0 : count_ * sizeof(std::uint32_t) + ends()[count_ - 1];
    }
    const std::uint32_t* ends() const {
        return reinterpret_cast<const std::uint32_t*>(block_);
    }
    const char* textBase() const {
        return block_ + count_ * sizeof(std::uint32_t);
    }
    std::uint32_t begin(int i) const {
        return i == 0 ? 0 : ends()[i - 1];
    }
    void release();

    char* block_ = nullptr; // the offsets, then the texts; none without columns
    std::int64_t rowId_ = 0;
    int count_ = 0;
    bool hasRowId_ = false;
    bool ownsBlock_ = false; // else the block lies in a result's arena
};
