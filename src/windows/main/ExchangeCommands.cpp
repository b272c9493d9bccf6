/*
 * Runs the CSV import, the backup and the restore: files and answers are asked for in dialogs, the
 * long work is handed to ExchangeTask, and a finish callback reports the result. Import and
 * restore take two tasks in a row, one that reads into a plan and one that carries the plan out,
 * with the user's questions between them. Plans and reports are held by shared pointers, because
 * the work and the callback both use them after the starting function has returned. An interrupted
 * restore is instead recovered directly, without a task.
 */
#include "windows/main/ExchangeCommands.h"

#include "exchange/CsvImport.h"
#include "exchange/RegisterBackup.h"
#include "exchange/RegisterRestore.h"
#include "pictures/DeletedPictures.h"
#include "platform/Work.h"
#include "windows/common/DemoFolder.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/UserDialogs.h"
#include "windows/main/ExchangeTask.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace {
const QString kErrorCaption = QStringLiteral("エラー");
const QString kZipFilter = QStringLiteral("ZIP ファイル (*.zip)");
const QString kRestoreCaption = QStringLiteral("バックアップから復元");
const QString kRestoreFailed = QStringLiteral("バックアップから復元できませんでした。");
// A list of lines in a message shows at most this many, then how many more there are.
constexpr qsizetype kListedLines = CsvImportPlan::kListed;

// The first lines of a list of total entries (all of them when total is not given).
QString listed(const QStringList& lines, qint64 total = -1, const QString& separator = QStringLiteral("\n")) {
    // A plan may count more entries than it keeps as text, so the true total can be given apart
    // from the lines.
    if (total < 0)
        total = lines.size();
    QString text = lines.mid(0, kListedLines).join(separator);
    // The rest is counted from the limit, not from the lines present: if the limit were 10, a
    // total of 25 would end in "ほか 15 件". A caller that gives a total must therefore supply lines
    // up to the limit, or up to the total if that is smaller.
    const qint64 shown = std::min<qint64>(total, kListedLines);
    if (total > shown)
        text += separator + QStringLiteral("ほか %1 件").arg(total - shown);
    return text;
}

// An empty result means that the dialog was dismissed, and each caller then ends its command
// without a message.
std::optional<QString> chooseFile(QWidget* parent, FileDialogRequest::Kind kind, const QString& dialog,
                                  const QString& title, const QString& filter,
                                  const QString& initialPath = {}, const QString& startFolder = {}) {
    FileDialogRequest request;
    request.kind = kind;
    request.title = title;
    request.filter = filter;
    request.initialPath = initialPath;
    const std::optional<QString> chosen = DialogFolders::choose(parent, request, dialog, startFolder);
    // Only a save answer can be a newly typed name, so only there is the extension added: with the
    // ZIP filter, "backup" becomes "backup.zip". Names from the open and folder dialogs are
    // returned as chosen.
    if (chosen && kind == FileDialogRequest::Kind::Save)
        return withFilterSuffix(*chosen, filter);
    return chosen;
}

void showError(QWidget* parent, const QString& text) {
    showMessage(parent, text, kErrorCaption, Msg::Buttons::Ok, Msg::Icon::Error);
}

// The end report of an import.
QString importReport(const CsvImportPlan& plan, const CsvImportCounts& counts) {
    QString text =
        QStringLiteral(
            "CSV取り込み完了！\n\n追加: %1件\n置き換え: %2件\nスキップ: %3件\n取り込めなかった行: %4件")
            .arg(counts.added)
            .arg(counts.replaced)
            .arg(counts.skipped)
            .arg(counts.refused);
    // Unknown columns have a count of their own beside the list, so the count decides whether they
    // are mentioned and how many are left over. The missing columns are listed from the list
    // alone.
    if (plan.unknownColumnCount > 0)
        text += QStringLiteral("\n\n読まなかった列: ") +
                listed(plan.unknownColumns, plan.unknownColumnCount, QStringLiteral("、"));
    if (!plan.missingColumns.isEmpty())
        text += QStringLiteral("\n\nファイルになかった列（空のまま）: ") +
                listed(plan.missingColumns, -1, QStringLiteral("、"));
    return text;
}

// The second half of an import, started once the questions are answered. It takes the plan as
// const: what the user agreed to is what gets written.
void writeImport(QWidget* parent, ExchangeTask& task, const QString& dbPath, const QString& csvPath,
                 std::shared_ptr<const CsvImportPlan> plan, CsvImport::Duplicates duplicates,
                 CsvImport::Times times, const std::function<void()>& imported) {
    // The progress bar takes an int, so a larger row count is cut to INT_MAX. That touches only
    // the bar and its text, since write() gets the whole plan.
    const int total = int(std::min<qint64>(plan->rows, INT_MAX));
    // Filled by the work and read by the finish callback; both lambdas hold it, so it lives until
    // the last of them is gone.
    auto counts = std::make_shared<CsvImportCounts>();
    task.start(
        QStringLiteral("CSV取り込み"), total,
        [total](int rows) { return QStringLiteral("%1 / %2 件を取り込みました").arg(rows).arg(total); },
        [dbPath, plan, duplicates, times, counts](WorkerContext& ctx) {
            return CsvImport::write(dbPath, *plan, duplicates, &ctx, *counts, times);
        },
        [parent, csvPath, plan, counts, imported](const WorkResult& result) {
            // A cancelled import ends without a report and without calling imported(), so the
            // caller does not list the register again.
            if (result.isCancelled())
                return;
            if (result.isError()) {
                showError(parent,
                          QStringLiteral("CSVファイルを取り込めませんでした。DBは変更されていません。\n") +
                              QDir::toNativeSeparators(csvPath) + QLatin1Char('\n') + result.message);
                return;
            }
            // The register is listed anew behind the report.
            if (imported)
                imported();
            showMessage(parent, importReport(*plan, *counts), QStringLiteral("CSV取り込み"), Msg::Buttons::Ok,
                        Msg::Icon::Information);
        });
}

// The questions between reading and writing; false when the user stops the import.
bool askAboutTheRows(QWidget* parent, const CsvImportPlan& plan, CsvImport::Duplicates& duplicates,
                     CsvImport::Times& times) {
    // Both answers go out through the references, each set to its default before its question is
    // asked. After an early false, duplicates may not have been set at all, so the caller must
    // read the two only when the result is true.
    times = CsvImport::Times::AsTheyAre;
    if (plan.refusedCount > 0) {
        QStringList lines;
        for (const CsvRefusedLine& r : plan.refused)
            lines << QStringLiteral("%1行目: %2").arg(r.line).arg(r.reason);
        const QString text = QStringLiteral("取り込めない行が%1行あります。\n\n").arg(plan.refusedCount) +
                             listed(lines, plan.refusedCount) +
                             QStringLiteral("\n\nほかの行を取り込みますか？");
        if (showMessage(parent, text, QStringLiteral("確認"), Msg::Buttons::YesNo, Msg::Icon::Warning) !=
            Msg::Answer::Yes)
            return false;
    }
    if (plan.unusualRows > 0) {
        // One line of the list for each row, with all its values.
        QStringList lines;
        int lastLine = 0;
        for (const CsvUnusualValue& u : plan.unusual) {
            // The two-argument form of arg() fills both places in one pass. Chained calls would
            // also replace a "%2" that happens to stand in the column name from the file.
            const QString value = QStringLiteral("%1「%2」").arg(u.column, u.value);
            if (u.line == lastLine)
                lines.last() += QStringLiteral("、") + value;
            else
                lines << QStringLiteral("%1行目: ").arg(u.line) + value;
            lastLine = u.line;
        }
        MessageRequest question;
        question.text =
            QStringLiteral(
                "日時か金額がこのプログラムの書き方（日時は「2023/05/14 12:00」、金額は数字だけ）と"
                "違う行が%1行あります。表計算ソフトで書き換えられたのかもしれません。\n\n")
                .arg(plan.unusualRows) +
            listed(lines, plan.unusualRows);
        question.caption = QStringLiteral("確認");
        question.icon = Msg::Icon::Warning;
        // With at least one time that can be aligned there are three ways on: align, take as is,
        // or stop. Without one, aligning would change nothing and is not offered.
        if (plan.alignableTimes > 0) {
            // Times that read as times can be stored in the program's form; the rest as they are.
            question.text += QStringLiteral("\n\n「日時を揃えて取り込む」と、日時として読めるものを"
                                            "「2023/05/14 12:00」の形にして取り込みます。"
                                            "「このまま取り込む」と、ファイルのとおりに取り込みます。");
            question.buttons = Msg::Buttons::YesNoCancel;
            // The texts belong to yes, no and cancel in this order, and the switch below goes by
            // those answers. Changing the order here without the cases would give the user the
            // opposite of the button pressed.
            question.buttonTexts = {QStringLiteral("日時を揃えて取り込む"),
                                    QStringLiteral("このまま取り込む"), QStringLiteral("キャンセル")};
            switch (UserDialogs::instance().message(parent, question)) {
            case Msg::Answer::Yes:
                times = CsvImport::Times::Aligned;
                break;
            // "No" goes on with the import and keeps the times as the file has them; only the
            // third answer stops it.
            case Msg::Answer::No:
                break;
            default:
                return false;
            }
        } else {
            question.text +=
                QStringLiteral("\n\nこのまま取り込むと、並び順や月ごとの集計が正しくならないことがあります。"
                               "このまま取り込みますか？");
            question.buttons = Msg::Buttons::YesNo;
            // Here the "no" button is the one labelled キャンセル, so "no" stops the import, unlike in
            // the three-button question above.
            question.buttonTexts = {QStringLiteral("このまま取り込む"), QStringLiteral("キャンセル")};
            if (UserDialogs::instance().message(parent, question) != Msg::Answer::Yes)
                return false;
        }
    }
    // Also the value that write() receives when the plan found no duplicates and nothing is asked.
    duplicates = CsvImport::Duplicates::Skip;
    if (plan.duplicates > 0) {
        MessageRequest question;
        question.text =
            QStringLiteral("オークションIDが登録済みの行（ファイルの中で重なる行を含む）が%1件あります。\n\n"
                           "スキップ: 登録済みのデータを残します\n"
                           "置き換え: ファイルの内容で置き換えます")
                .arg(plan.duplicates);
        question.caption = QStringLiteral("確認");
        question.buttons = Msg::Buttons::YesNoCancel;
        question.icon = Msg::Icon::Question;
        // "Yes" stands for skipping and "no" for replacing, so the first button is the one that
        // keeps the registered data.
        question.buttonTexts = {QStringLiteral("スキップ(&S)"), QStringLiteral("置き換え(&R)"),
                                QStringLiteral("キャンセル")};
        switch (UserDialogs::instance().message(parent, question)) {
        case Msg::Answer::Yes:
            duplicates = CsvImport::Duplicates::Skip;
            break;
        case Msg::Answer::No:
            duplicates = CsvImport::Duplicates::Replace;
            break;
        default:
            return false;
        }
    }
    return true;
}
// True when the work was cancelled, or failed (and the user was told under that heading).
bool endedWithout(QWidget* parent, const WorkResult& result, const QString& heading) {
    // Of the three ways work can end, an error is told and gives true, a cancel gives true
    // silently, and only finished work gives false and lets the caller go on.
    if (result.isError())
        showError(parent, heading + QLatin1Char('\n') + result.message);
    return !result.isDone();
}

// True when the restore may replace what plan.existing names: nothing is there, or the user
// said yes.
bool askBeforeReplacing(QWidget* parent, const RestorePlan& plan) {
    // Without a clash there is no question, and the restore goes straight on to unpacking.
    if (plan.existing.isEmpty())
        return true;
    QStringList names;
    for (const QString& name : plan.existing)
        names << QDir::toNativeSeparators(name);
    const QString text = QStringLiteral("復元先に同じ名前のファイルが%1個あります。\n\n").arg(names.size()) +
                         listed(names) + QStringLiteral("\n\nすべて上書きしますか？");
    // Enter keeps the files: an older backup would replace a newer register.
    MessageRequest question{text, QStringLiteral("上書き確認"), Msg::Buttons::YesNo, Msg::Icon::Warning};
    question.defaultAnswer = Msg::Answer::No;
    return UserDialogs::instance().message(parent, question) == Msg::Answer::Yes;
}

void unpack(QWidget* parent, ExchangeTask& task, std::shared_ptr<const RestorePlan> plan,
            const std::function<void(const QString&)>& open) {
    // Overwriting is passed on only when the plan named existing files, which the user has by then
    // agreed to replace. With an empty list extract() is told false, because nobody was asked.
    const bool overwrite = !plan->existing.isEmpty();
    task.start(
        kRestoreCaption, 1000, [](int) { return QStringLiteral("復元しています…"); },
        [plan, overwrite](WorkerContext& ctx) { return RegisterRestore::extract(*plan, overwrite, &ctx); },
        [parent, plan, open](const WorkResult& result) {
            if (endedWithout(parent, result, kRestoreFailed))
                return;
            // The path comes from the same plan that was unpacked, so the message and open() name
            // the same file. Unlike in the import, the message comes first here, and the register
            // is opened once it has been answered.
            const QString restored = RegisterRestore::restoredDatabasePath(*plan);
            showMessage(parent, QStringLiteral("復元しました。\n") + QDir::toNativeSeparators(restored),
                        kRestoreCaption, Msg::Buttons::Ok, Msg::Icon::Information);
            // The callback is optional, and calling an empty std::function would throw.
            if (open)
                open(restored);
        });
}
} // namespace

namespace ExchangeCommands {

// The first half of an import: it picks the file, reads it into a plan and asks about the rows.
// Paths are copied out of the optionals into plain strings that the lambdas take by value, so a
// later change of the caller's register path does not reach an import under way.
void importCsv(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath,
               const std::function<void()>& imported) {
    // Without an open register the command ends before the task is even asked whether it is busy.
    if (!dbFilePath || task.refuseWhileBusy())
        return;
    // A CSV file to take in is looked for beside the database, where the exports go.
    const std::optional<QString> chosen =
        chooseFile(parent, FileDialogRequest::Kind::Open, DialogFolders::Csv,
                   QStringLiteral("取り込むCSVファイルを選択してください"),
                   QStringLiteral("CSV ファイル (*.csv);;すべてのファイル (*)"), {},
                   QFileInfo(*dbFilePath).absolutePath());
    if (!chosen)
        return;
    const QString csvPath = *chosen;
    const QString dbPath = *dbFilePath;
    // read() fills the plan through a reference, and the callback looks into it only after ruling
    // out a cancel and an error, when it may be incomplete.
    auto plan = std::make_shared<CsvImportPlan>();
    task.start(
        QStringLiteral("CSV取り込み"), 1000, [](int) { return QStringLiteral("ファイルを読んでいます…"); },
        [csvPath, dbPath, plan](WorkerContext& ctx) { return CsvImport::read(csvPath, dbPath, &ctx, *plan); },
        [parent, &task, csvPath, dbPath, plan, imported](const WorkResult& result) {
            if (result.isCancelled())
                return;
            if (result.isError()) {
                showError(parent, QStringLiteral("CSVファイルを取り込めませんでした。\n") +
                                      QDir::toNativeSeparators(csvPath) + QLatin1Char('\n') + result.message);
                return;
            }
            CsvImport::Duplicates duplicates;
            CsvImport::Times times;
            if (!askAboutTheRows(parent, *plan, duplicates, times))
                return;
            // This start() happens inside the finish callback of the first task. ExchangeTask must
            // therefore count the first work as ended before it calls back, or the second could
            // not begin.
            writeImport(parent, task, dbPath, csvPath, plan, duplicates, times, imported);
        });
}

// The pictures of deleted rows wait in the image folder's 削除済み; a backup leaves them out
// unless the user asks for them here (asked only when there are some).
static bool askAboutDeletedPictures(QWidget* parent, const QString& dbPath) {
    // A register without an image folder has no deleted pictures, so the backup goes on without
    // the question.
    const std::optional<QString> folder = Work::getFileDir(dbPath);
    if (!folder)
        return false;
    // A folder that does not exist gives an empty list, so a missing 削除済み needs no check of its
    // own. Hidden and system files are counted too; subfolders are not, and a folder that holds
    // nothing else counts as empty.
    const qsizetype count =
        QDir(DeletedPictures::folderIn(*folder)).entryList(QDir::Files | QDir::Hidden | QDir::System).size();
    if (count == 0)
        return false;
    // Any answer but yes leaves the pictures out; it does not stop the backup.
    return showMessage(
               parent,
               QStringLiteral(
                   "削除したレコードの画像（画像フォルダの「削除済み」フォルダの%1個）も"
                   "バックアップに入れますか？\n入れない場合、バックアップはそれらを除いて作成します。")
                   .arg(count),
               QStringLiteral("バックアップ作成"), Msg::Buttons::YesNo,
               Msg::Icon::Question) == Msg::Answer::Yes;
}

void backup(QWidget* parent, ExchangeTask& task, const std::optional<QString>& dbFilePath) {
    if (!dbFilePath || task.refuseWhileBusy())
        return;
    const std::optional<QString> chosen =
        chooseFile(parent, FileDialogRequest::Kind::Save, DialogFolders::Backup,
                   QStringLiteral("バックアップファイルの保存先を指定してください"), kZipFilter,
                   RegisterBackup::proposedArchivePath(*dbFilePath, QDate::currentDate()),
                   QFileInfo(*dbFilePath).absolutePath());
    if (!chosen)
        return;
    const QString archive = *chosen;
    const QString dbPath = *dbFilePath;
    // Asked after the place is chosen, so that a dismissed file dialog spares the user this
    // question, and before the task starts, because the background work cannot show a dialog
    // itself.
    const bool withDeleted = askAboutDeletedPictures(parent, dbPath);
    auto report = std::make_shared<RegisterBackup::Report>();
    task.start(
        QStringLiteral("バックアップ作成"), 1000,
        [](int) { return QStringLiteral("バックアップを作成しています…"); },
        [dbPath, archive, report, withDeleted](WorkerContext& ctx) {
            // write() gets a bare pointer, which stays valid while it runs because this lambda
            // holds a share of the report.
            return RegisterBackup::write(dbPath, archive, &ctx, report.get(), withDeleted);
        },
        [parent, archive, report](const WorkResult& result) {
            if (endedWithout(parent, result, QStringLiteral("バックアップを作成できませんでした。")))
                return;
            QString text =
                QStringLiteral("バックアップを作成しました。\n") + QDir::toNativeSeparators(archive);
            // Skipped entries do not make the backup fail, so they are named in the success
            // message, where the user can still see what the archive lacks.
            if (!report->skipped.isEmpty()) {
                QStringList names;
                // as_const keeps the loop from detaching the shared Qt list, which would copy it
                // for nothing.
                for (const QString& name : std::as_const(report->skipped))
                    names << QDir::toNativeSeparators(name);
                text += QStringLiteral(
                            "\n\n画像フォルダーの次のものはリンクなど（ファイルでもフォルダーでもない）"
                            "のため入れていません（%1個）。\n")
                            .arg(names.size()) +
                        listed(names);
            }
            showMessage(parent, text, QStringLiteral("バックアップ作成"), Msg::Buttons::Ok,
                        Msg::Icon::Information);
        });
}

void restore(QWidget* parent, ExchangeTask& task, const std::function<void(const QString&)>& open) {
    if (task.refuseWhileBusy())
        return;
    const std::optional<QString> archive =
        chooseFile(parent, FileDialogRequest::Kind::Open, DialogFolders::Backup,
                   QStringLiteral("復元するバックアップファイルを選択してください"), kZipFilter);
    if (!archive)
        return;
    // The folder dialog is given the archive's own folder to start in.
    const std::optional<QString> folder = chooseFile(
        parent, FileDialogRequest::Kind::Folder, DialogFolders::RestoreTarget,
        QStringLiteral("復元先のフォルダーを選択してください"), {}, {}, QFileInfo(*archive).path());
    // The place is confirmed only once a folder was chosen; the order of the two tests also keeps
    // the empty optional from being read.
    if (!folder || !DemoFolder::confirmRegisterPlace(parent, *folder))
        return;

    // The archive's list is read in the background: an archive of many entries takes a while.
    auto plan = std::make_shared<RestorePlan>();
    task.start(
        kRestoreCaption, 1000, [](int) { return QStringLiteral("バックアップファイルを確かめています…"); },
        [archive = *archive, folder = *folder, plan](WorkerContext& ctx) {
            return RegisterRestore::inspect(archive, folder, *plan, &ctx);
        },
        [parent, &task, plan, open](const WorkResult& result) {
            if (endedWithout(parent, result, kRestoreFailed))
                return;
            // A refusal ends the restore here without a message, before the task that unpacks has
            // been started. After a yes, unpack() starts it on the same task object, under the
            // same condition as the import's second half.
            if (askBeforeReplacing(parent, *plan))
                unpack(parent, task, plan, open);
        });
}

// The result says whether a message was shown, not whether the recovery worked: it is true both
// for restores that are stuck and for those undone, and false when there was nothing to tell.
bool finishInterruptedRestores(QWidget* parent, const QString& dbPath) {
    if (dbPath.isEmpty())
        return false;
    const RestoreStaging::Recovery recovery = RegisterRestore::recoverInterrupted(dbPath);
    // Stuck restores come first: when some were undone and others are stuck, only the stuck ones
    // are told.
    if (!recovery.stuck.isEmpty()) {
        showMessage(parent, RegisterRestore::stuckRestoreMessage(recovery.stuck), kRestoreCaption,
                    Msg::Buttons::Ok, Msg::Icon::Warning);
        return true;
    }
    if (recovery.undone == 0)
        return false;
    showMessage(
        parent,
        QStringLiteral("前回の復元が途中で止まっていたため、このフォルダーを復元前の状態に戻しました。\n") +
            QDir::toNativeSeparators(QFileInfo(dbPath).absolutePath()) +
            QStringLiteral("\n必要ならもう一度バックアップから復元してください。"),
        kRestoreCaption, Msg::Buttons::Ok, Msg::Icon::Information);
    return true;
}

} // namespace ExchangeCommands
