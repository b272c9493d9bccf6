#include "DBRecord.h"

#include <cstring>
#include <vector>

// A result holds one row object per stored row: the texts live in the block, and the row itself
// stays a few words (the block, the rowid, the count).
static_assert(sizeof(DBRecord) <= sizeof(QByteArray) + 16);

DBRecord::DBRecord(int columnCount) : count_(columnCount < 0 ? 0 : columnCount) {
    block_ = QByteArray(qsizetype(count_) * qsizetype(sizeof(std::uint32_t)), '\0');
}

DBRecord DBRecord::fromUtf8(int columnCount, const char* const* texts, const int* lengths,
                            std::optional<std::int64_t> rowId) {
    DBRecord row;
    row.count_ = columnCount;
    row.rowId_ = rowId.value_or(0);
    row.hasRowId_ = rowId.has_value();
    const qsizetype header = qsizetype(columnCount) * qsizetype(sizeof(std::uint32_t));
    qsizetype total = header;
    for (int i = 0; i < columnCount; ++i)
        total += texts[i] ? lengths[i] : 0;

    row.block_ = QByteArray(total, Qt::Uninitialized);
    char* out = row.block_.data();
    auto* ends = reinterpret_cast<std::uint32_t*>(out);
    char* text = out + header;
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

void DBRecord::setItems(int i, const QString& text) {
    if (i < 0 || i >= count_)
        return;
    // Rare path (the store builds rows whole): rebuild the block with the one entry changed.
    std::vector<QByteArray> items(static_cast<size_t>(count_));
    for (int k = 0; k < count_; ++k)
        items[size_t(k)] = k == i ? text.toUtf8() : utf8Item(k);
    std::vector<const char*> ptrs(static_cast<size_t>(count_));
    std::vector<int> lens(static_cast<size_t>(count_));
    for (int k = 0; k < count_; ++k) {
        ptrs[size_t(k)] = items[size_t(k)].constData();
        lens[size_t(k)] = int(items[size_t(k)].size());
    }
    *this = fromUtf8(count_, ptrs.data(), lens.data(), rowId());
}
