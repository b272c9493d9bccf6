#include "windows/main/RecordCommands.h"

#include "exchange/CsvExport.h"
#include "exchange/CsvProgress.h"
#include "pictures/RowsDelete.h"
#include "platform/Work.h"
#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/UserDialogs.h"
#include "windows/main/ExchangeTask.h"
#include "windows/record/GV010000.h"
#include "windows/record/ItemPage.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace {
const QString kAuctionIdLine = QStringLiteral("\nオークションID： ");

// A listed row, or nullptr when there is no such row. A store still filling its rows is never
// read.
const DBRecord* listedRow(const DbMNG& store, int row) {
    if (row < 0 || store.isQueryRunning() || row >= int(store.getList().size()))
        return nullptr;
    return &store.getList()[size_t(row)];
}

// The rowid that finds a listed row stored without an auction ID (its first value is empty);
// none for a row found by its auction ID.
std::optional<std::int64_t> rowIdWithoutAuctionId(const DBRecord& row) {
    return row.getItem(0).isEmpty() ? row.rowId() : std::nullopt;
}
// Tells that a listed row was not found in the file.
void tellRowGone(QWidget* parent, const QString& id) {
    // Deleted since the search, by an earlier delete or another program.
    showMessage(parent,
                QStringLiteral("このレコードは見つかりませんでした。削除された可能性があります。"
                               "一覧を更新します。") +
                    kAuctionIdLine + id,
                QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning);
}
QString dbFilePathOf(const DbMNG& store) {
    return store.getDbFilePath().value_or(QString());
}

// Where the deleted rows' own pictures went, and how to have it all back.
QString undoHint(const RowsDelete::Result& result) {
    if (result.pictures == 0)
        return QString();
    return QStringLiteral("\n画像%1個を画像フォルダの「削除済み」フォルダに移しました。"
                          "ツール → 元に戻す（Ctrl+Z）でレコードと画像を元に戻せます。")
        .arg(result.pictures);
}
} // namespace

namespace RecordCommands {

bool edit(QWidget* parent, const QString& dbFilePath, const DbMNG& store, int row) {
    const DBRecord* listed = listedRow(store, row);
    if (!listed)
        return false;
    const std::optional<std::int64_t> rowId = rowIdWithoutAuctionId(*listed);
    const QString id = listed->getItem(0);
    std::unique_ptr<GV010000> window = rowId ? std::make_unique<GV010000>(dbFilePath, *rowId, parent)
                                             : std::make_unique<GV010000>(dbFilePath, id, parent);
    if (!window->hasRecord()) {
        tellRowGone(parent, id);
        return true;
    }
    bool saved = false;
    QObject::connect(window.get(), &GV010000::recordSaved, [&saved] { saved = true; });
    window->exec();
    return saved;
}

bool duplicate(QWidget* parent, const QString& dbFilePath, const DbMNG& store, int row,
               const std::function<void(GV010000&)>& show) {
    const DBRecord* listed = listedRow(store, row);
    if (!listed)
        return false;
    const QString id = listed->getItem(0);
    GV010000 window(GV010000::StoredRow{dbFilePath, id, rowIdWithoutAuctionId(*listed)}, parent);
    if (!window.hasRecord()) {
        tellRowGone(parent, id);
        return true;
    }
    show(window);
    return false;
}

void openItemPage(QWidget* parent, const DbMNG& store, int row) {
    const DBRecord* listed = listedRow(store, row);
    if (!listed)
        return;
    if (listed->getItem(0).isEmpty()) {
        showMessage(parent, QStringLiteral("この行にはオークションIDがありません。"), QStringLiteral("警告"),
                    Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }
    ItemPage::open(parent, listed->getItem(0));
}

bool remove(QWidget* parent, DbMNG& store, int row, RowsDelete* deletes) {
    const DBRecord* listed = listedRow(store, row);
    if (!listed)
        return false;
    const QString id = listed->getItem(0);
    const std::optional<std::int64_t> rowId = rowIdWithoutAuctionId(*listed);
    if (showMessage(parent, QStringLiteral("削除しますか？") + kAuctionIdLine + id, QStringLiteral("確認"),
                    Msg::Buttons::OkCancel, Msg::Icon::Question) != Msg::Answer::Ok)
        return false;
    RowsDelete once;
    RowsDelete& by = deletes ? *deletes : once;
    const RowsDelete::Result result =
        rowId ? by.remove(dbFilePathOf(store), {}, {*rowId}) : by.remove(dbFilePathOf(store), {id}, {});
    if (!result.ok) {
        showMessage(parent, QStringLiteral("削除に失敗しました。") + kAuctionIdLine + id,
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
        return false;
    }
    if (result.rows == 0)
        // Deleted since the search, by an earlier delete or another program.
        showMessage(parent,
                    QStringLiteral("削除対象のレコードが見つかりませんでした。") + kAuctionIdLine + id,
                    QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning);
    else
        showMessage(parent, QStringLiteral("削除しました！") + kAuctionIdLine + id + undoHint(result),
                    QString(), Msg::Buttons::Ok, Msg::Icon::None);
    return true;
}

bool removeMany(QWidget* parent, DbMNG& store, const Permutation& rows, RowsDelete* deletes) {
    QStringList ids;
    std::vector<std::int64_t> rowIds;
    for (const quint32 row : rows) {
        const DBRecord* listed = listedRow(store, int(row));
        if (!listed)
            return false;
        if (const std::optional<std::int64_t> rowId = rowIdWithoutAuctionId(*listed))
            rowIds.push_back(*rowId);
        else
            ids << listed->getItem(0);
    }
    const qsizetype count = ids.size() + qsizetype(rowIds.size());
    if (showMessage(parent, QStringLiteral("選択した%1件を削除しますか？").arg(count), QStringLiteral("確認"),
                    Msg::Buttons::OkCancel, Msg::Icon::Question) != Msg::Answer::Ok)
        return false;
    RowsDelete once;
    const RowsDelete::Result result = (deletes ? *deletes : once).remove(dbFilePathOf(store), ids, rowIds);
    if (!result.ok) {
        showMessage(parent,
                    QStringLiteral("削除に失敗しました。どの行も削除されていません。\nDBファイルが使用中でな"
                                   "いか確かめてください。"),
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
        return false;
    }
    const int deleted = result.rows;
    if (deleted < count)
        // Some were deleted since the search, by an earlier delete or another program.
        showMessage(parent,
                    QStringLiteral("%1件を削除しました。\n残りの%2件は削除済みで見つかりませんでした。")
                        .arg(deleted)
                        .arg(count - deleted),
                    QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning);
    else
        showMessage(parent, QStringLiteral("%1件を削除しました！").arg(deleted) + undoHint(result), QString(),
                    Msg::Buttons::Ok, Msg::Icon::None);
    return true;
}

void exportCsv(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath,
               const DbMNG* store, const Permutation& shownOrder,
               const std::optional<ProgressTable::Progresses>& progress) {
    if (!dbFilePath || task.refuseWhileBusy())
        return;
    if (!store) {
        showMessage(parent, QStringLiteral("出力するデータがありません。"), QString(), Msg::Buttons::Ok,
                    Msg::Icon::None);
        return;
    }
    if (store->isQueryRunning()) {
        // Its rows are still being filled on the worker's thread; the words are the main
        // window's own for a command refused while it searches.
        showMessage(parent, QStringLiteral("検索中です。検索が終わってからもう一度実行してください。"),
                    QStringLiteral("検索中"), Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }

    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("CSV出力先ファイルを指定してください");
    request.filter = QStringLiteral("CSV ファイル (*.csv)");
    // "2024.gvb" is exported as "2024.csv". The name is read off either separator: a path in
    // Windows' form has backslashes whatever system reads it.
    const QString fileName = dbFilePath->mid(
        std::max(dbFilePath->lastIndexOf(QLatin1Char('\\')), dbFilePath->lastIndexOf(QLatin1Char('/'))) + 1);
    request.initialPath = QFileInfo(fileName).completeBaseName() + QStringLiteral(".csv");
    std::optional<QString> path =
        DialogFolders::choose(parent, request, DialogFolders::Csv, QFileInfo(*dbFilePath).absolutePath());
    if (!path)
        return;
    path = withFilterSuffix(*path, request.filter);

    // The export holds the search's rows, not a copy: a search started meanwhile replaces the
    // store and leaves them as they are, and they are freed once both have let go. The order is
    // the export's own, as the list showed it when the export began.
    struct Rows {
        QStringList names;
        std::shared_ptr<const std::vector<DBRecord>> rows;
        int columnCount;
        Permutation order;
        std::optional<ProgressTable::Progresses> progress;
    };
    auto rows = std::make_shared<Rows>(
        Rows{store->getColList(), store->sharedList(), store->getColNum(), shownOrder, progress});
    const int total = int(rows->order.empty() ? rows->rows->size() : rows->order.size());
    const QString target = *path;
    task.start(
        QStringLiteral("CSV出力"), total,
        [total](int written) { return QStringLiteral("%1 / %2 件を書き出しました").arg(written).arg(total); },
        [rows, target](WorkerContext& ctx) {
            CsvExport csv;
            if (!rows->order.empty())
                csv.setRowOrder(std::move(rows->order));
            const int idColumn = columnIndex(rows->names, RecordTable::AUCTIONID);
            if (rows->progress)
                csv.setExtraColumns(CsvProgress::columnNames(), [rows, idColumn](const DBRecord& row) {
                    const QString id = idColumn >= 0 ? row.getItem(idColumn) : QString();
                    const auto found = rows->progress->constFind(id);
                    return CsvProgress::cells(id.isEmpty() || found == rows->progress->constEnd()
                                                  ? std::nullopt
                                                  : std::optional<PurchaseProgress>(*found));
                });
            if (csv.write(target, rows->names, *rows->rows, rows->columnCount, &ctx))
                return WorkResult::done();
            return csv.cancelled() ? WorkResult::cancelled() : WorkResult::error(csv.errorString());
        },
        [parent, target](const WorkResult& result) {
            if (result.isCancelled())
                return;
            if (result.isError()) {
                showMessage(parent,
                            QStringLiteral("CSVファイルを出力できませんでした。\n") +
                                QDir::toNativeSeparators(target) + QLatin1Char('\n') + result.message,
                            QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
                return;
            }
            showMessage(parent, QStringLiteral("CSV作成完了！"), QString(), Msg::Buttons::Ok,
                        Msg::Icon::None);
        });
}

} // namespace RecordCommands
