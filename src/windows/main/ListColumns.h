#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>

#include <optional>

class QTableView;
class SearchResult;

// The result list's columns as the user left them: the widths dragged by hand and the order the
// columns were moved into, by column name, kept per user between starts; and the list's sort.
// Columns the user has not sized get a width fitted to their caption and content, within a
// maximum that keeps the title wide and a long description from taking the list.
class ListColumns : public QObject {
    Q_OBJECT
public:
    explicit ListColumns(QTableView* list, QObject* parent = nullptr);

    // After the list was rebuilt with the columns of this result, and extraColumn after them
    // when it is not empty (a column the list adds to those read): the remembered order, then
    // each column's remembered width or a fitted one.
    void arrange(const SearchResult& result, const QString& extraColumn = {});
    // The columns arranged last, by name, as the header holds them (logical order).
    const QStringList& arranged() const { return names_; }
    // The column names in the order the user moved them into; empty while never moved.
    const QStringList& rememberedOrder() const { return order_; }
    // The widest a fitted column gets, in pixels of the list's font.
    int maximumWidth(const QString& columnName) const;

    struct Sort {
        QString column;
        bool descending = false;
    };
    std::optional<Sort> rememberedSort() const { return sort_; }
    void rememberSort(const QString& column, bool descending);

    // Writes what is remembered to the settings.
    void save() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sectionResized(int logicalIndex, int oldSize, int newSize);
    void sectionMoved();

    QTableView* list_;
    QStringList names_;
    QHash<QString, int> widths_;
    QStringList order_;
    std::optional<Sort> sort_;
    bool arranging_ = false;
    // A button is down on the header: a width or order changing now is the user's.
    bool pressed_ = false;
};
