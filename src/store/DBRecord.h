#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

// One row of a query result: a fixed number of texts in result-column order.
//
// A register holds tens of thousands of rows with HTML descriptions of several KB, so a row
// keeps all its texts as UTF-8 in one block (column end offsets first, then the bytes) instead
// of one QString per cell; getItem decodes on demand, which the list does only for drawn rows.
// A row read from the record table also keeps its rowid, which is not one of its columns: it
// tells the stored row apart when its auction ID is empty (a file may hold several such rows).
class DBRecord {
public:
    explicit DBRecord(int columnCount = 0);

    // The store's fast path: the row's texts as UTF-8, nullptr for NULL (read as empty).
    static DBRecord fromUtf8(int columnCount, const char* const* texts, const int* lengths,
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
        const char* block = block_.constData();
        for (int line = 0; line < 4; ++line)
            __builtin_prefetch(block + line * 64);
#endif
    }

    // Bytes held for this row's texts and offsets (for the memory figures).
    qsizetype storageBytes() const {
        return block_.capacity();
    }

private:
    const std::uint32_t* ends() const {
        return reinterpret_cast<const std::uint32_t*>(block_.constData());
    }
    const char* textBase() const {
        return block_.constData() + count_ * sizeof(std::uint32_t);
    }
    std::uint32_t begin(int i) const {
        return i == 0 ? 0 : ends()[i - 1];
    }

    QByteArray block_;
    std::int64_t rowId_ = 0;
    int count_ = 0;
    bool hasRowId_ = false;
};
