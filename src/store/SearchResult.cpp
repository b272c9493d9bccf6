#include "store/SearchResult.h"

namespace {
const std::vector<DBRecord> kNoRows;
const Permutation kNoOrder;
} // namespace

SearchResult::SearchResult(QStringList columns, std::shared_ptr<const std::vector<DBRecord>> rows,
                           std::shared_ptr<const Permutation> order, std::optional<AmountSum> total)
    : columns_(std::move(columns)), rows_(std::move(rows)), order_(std::move(order)),
      total_(std::move(total)) {
    // A search stopped before its rows were put in order (cancelled, failed) lists them as read.
    if (rows_ && (!order_ || order_->size() != rows_->size()))
        order_ = std::make_shared<const Permutation>(identityOrder(qsizetype(rows_->size())));
    if (!rows_)
        order_.reset();
}

const std::vector<DBRecord>& SearchResult::rows() const {
    return rows_ ? *rows_ : kNoRows;
}

const Permutation& SearchResult::order() const {
    return order_ ? *order_ : kNoOrder;
}
