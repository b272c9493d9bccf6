#include "RecordCommands.h"

#include "CsvExport.h"
#include "DbMNG.h"
#include "GV010000.h"
#include "UserDialogs.h"
#include "Work.h"

#include <QFileInfo>

namespace {
const QString kAuctionIdLine = QStringLiteral("\nオークションID： ");

// The auction ID of a listed row (its first value), or none when there is no such row. A
// store still filling its rows is never read.
std::optional<QString> auctionIdOfRow(const DbMNG& store, int row) {
    if (row < 0 || store.isQueryRunning() || row >= int(store.getList().size()))
        return std::nullopt;
    return store.getList()[size_t(row)].getItem(0);
}
} // namespace

namespace RecordCommands {

void edit(QWidget* parent, const QString& dbFilePath, const DbMNG& store, int row) {
    const std::optional<QString> id = auctionIdOfRow(store, row);
    if (!id)
        return;
    GV010000 window(dbFilePath, *id, parent);
    window.exec();
}

void remove(QWidget* parent, DbMNG& store, int row) {
    const std::optional<QString> id = auctionIdOfRow(store, row);
    if (!id)
        return;
    if (showMessage(parent, QStringLiteral("削除しますか？") + kAuctionIdLine + *id, QStringLiteral("確認"),
                    Msg::Buttons::OkCancel, Msg::Icon::Question) != Msg::Answer::Ok)
        return;
    if (store.delRecord(*id))
        showMessage(parent, QStringLiteral("削除しました！") + kAuctionIdLine + *id, QString(),
                    Msg::Buttons::Ok, Msg::Icon::None);
    else
        showMessage(parent, QStringLiteral("削除に失敗しました。") + kAuctionIdLine + *id,
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
}

void exportCsv(QWidget* parent, const std::optional<QString>& dbFilePath, const DbMNG* store) {
    if (!dbFilePath)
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
    request.initialPath = Work::getFileName(dbFilePath) + QStringLiteral(".csv");
    request.startFolder = QFileInfo(*dbFilePath).absolutePath();
    const std::optional<QString> path = UserDialogs::instance().fileDialog(parent, request);
    if (!path)
        return;

    CsvExport csv;
    if (!csv.write(*path, store->getColList(), store->getList(), store->getColNum())) {
        showMessage(parent,
                    QStringLiteral("CSVファイルを出力できませんでした。\n") + *path + QLatin1Char('\n') +
                        csv.errorString(),
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
        return;
    }
    showMessage(parent, QStringLiteral("CSV作成完了！"), QString(), Msg::Buttons::Ok, Msg::Icon::None);
}

} // namespace RecordCommands
