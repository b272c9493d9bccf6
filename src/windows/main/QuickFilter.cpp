#include "windows/main/QuickFilter.h"

#include "store/DBRecord.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>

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

    auto* focus = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window);
    connect(focus, &QShortcut::activated, this, [this] {
        edit_->setFocus(Qt::ShortcutFocusReason);
        edit_->selectAll();
    });
    connect(edit_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QStringList words = RowFilter::words(text);
        if (words == words_)
            return;
        words_ = words;
        emit changed();
    });
}

QuickFilter::~QuickFilter() = default;

void QuickFilter::setRows(const QStringList& columnNames, std::shared_ptr<const std::vector<DBRecord>> rows) {
    columnNames_ = columnNames;
    rows_ = std::move(rows);
    filter_.reset();
}

void QuickFilter::clearRows() {
    setRows({}, nullptr);
}

Permutation QuickFilter::filtered(const Permutation& order) {
    if (!isActive())
        return order;
    if (!rows_)
        return {};
    Permutation kept = order;
    if (!words_.isEmpty()) {
        if (!filter_)
            filter_ = std::make_unique<RowFilter>(columnNames_, rows_);
        kept = filter_->apply(order, words_);
    }
    if (condition_ && condition_->narrows()) {
        const std::vector<DBRecord>& rows = *rows_;
        std::erase_if(kept, [&](quint32 r) { return r >= rows.size() || !condition_->keeps(rows[r]); });
    }
    return kept;
}

void QuickFilter::addCondition(QWidget* control, const RowCondition* condition) {
    condition_ = condition;
    layout()->addWidget(control);
}

bool QuickFilter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !edit_->text().isEmpty()) {
        edit_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
