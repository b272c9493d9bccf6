/*
 * Turns failures of opening, checking and saving a register into Japanese sentences for the user.
 * Callers pass a result code or a RegisterProblem, a switch picks the sentence, and withReason
 * puts the library's own text on a second line where there is one. Cases with the same meaning
 * share a function: saveFailed falls back on auctionIdTaken and notARegister, and so does
 * cannotOpen on the latter. Nothing here keeps state or touches the file.
 */
#include "store/StoreErrors.h"

#include "store/RecordTable.h"
#include "store/RegisterFileCheck.h"

#include <QDir>

#include <sqlite3.h>

namespace StoreErrors {

namespace {
// An empty reason adds no line break, so the sentence then stands alone without a blank second
// line.
QString withReason(const QString& sentence, const QString& technical) {
    return technical.isEmpty() ? sentence : sentence + QLatin1Char('\n') + technical;
}
} // namespace

QString auctionIdTaken(const QString& auctionID) {
    return QStringLiteral("オークションID「%1」のレコードは既に保存されています。別のIDを入力するか、"
                          "一覧から既存のレコードを開いて編集してください。")
        .arg(auctionID);
}

QString recordGone(const QString& auctionID) {
    return QStringLiteral("オークションID「%1」のレコードが見つからないため保存できませんでした。"
                          "一覧を更新してから、もう一度開いてください。")
        .arg(auctionID);
}

QString noSaveTarget() {
    return QStringLiteral("保存先のDBファイルが指定されていません。");
}

QString noSaveRecord() {
    return QStringLiteral("保存するレコードが指定されていません。");
}

// Unlike cannotOpen, these sentences do not name the file, and each kind of problem has its own.
// NoRecordTable and UnfinishedWrite leave out problem.technical.
QString unusableFile(const RegisterProblem& problem) {
    using Kind = RegisterProblem::Kind;
    switch (problem.kind) {
    case Kind::None:
        break;
    case Kind::CannotOpen:
        return withReason(QStringLiteral("DBファイルを開けません。"), problem.technical);
    case Kind::NotADatabase:
        return withReason(QStringLiteral("SQLiteのデータベースではないか、壊れています。"),
                          problem.technical);
    case Kind::Damaged:
        return withReason(QStringLiteral("DBファイルが壊れています。"), problem.technical);
    case Kind::NoRecordTable:
        return QStringLiteral("Gaveloのデータ（%1 表）がありません。").arg(RecordTable::TABLE);
    case Kind::Unreadable:
        return withReason(QStringLiteral("DBファイルを読めません。"), problem.technical);
    case Kind::UnfinishedWrite:
        return QStringLiteral("DBファイルへの前回の書き込みが終わっていません。");
    case Kind::ForeignSchema:
        return withReason(
            QStringLiteral("DBファイルにGaveloが作らないもの（トリガー、ビューなど）があります。"),
            problem.technical);
    }
    // Reached for Kind::None: no problem gives an empty text. The switch has no default, so a
    // compiler that warns about unhandled enumerators can point out a newly added kind.
    return {};
}

QString cannotOpen(const QString& dbFilePath, const RegisterProblem& problem) {
    const QString file = QDir::toNativeSeparators(dbFilePath);
    switch (problem.kind) {
    case RegisterProblem::Kind::UnfinishedWrite:
        return QStringLiteral("「%1」への前回の書き込みが途中で終わっているため、このままでは開けません。"
                              "書き込みできる場所（読み取り専用でないドライブやフォルダー）で一度開くと、"
                              "書き込みの前の状態に戻してから開きます。")
            .arg(file);
    case RegisterProblem::Kind::ForeignSchema:
        return withReason(QStringLiteral("「%1」にはGaveloが作らないもの（トリガー、ビューなど）があり、"
                                         "記録が知らないうちに変わるおそれがあるため開けません。"
                                         "Gaveloで作ったDBファイルを選んでください。")
                              .arg(file),
                          problem.technical);
    // Every other kind, None included, gets the general "not a Gavelo file" sentence, so call this
    // only once a problem has been found.
    default:
        return notARegister(dbFilePath, problem.technical);
    }
}

QString notARegister(const QString& dbFilePath, const QString& technical) {
    return withReason(QStringLiteral("「%1」はGaveloのDBファイルではないため開けません。"
                                     "拡張子 .gvb のDBファイルを選んでください。")
                          .arg(QDir::toNativeSeparators(dbFilePath)),
                      technical);
}

QString saveFailed(int code, const QString& technical, const QString& dbFilePath,
                   const std::optional<QString>& auctionID) {
    const QString file = QDir::toNativeSeparators(dbFilePath);
    QString sentence;
    switch (code) {
    // These two are extended result codes; the plain SQLITE_CONSTRAINT would not match them.
    // Without an auction ID the sentence shows empty brackets.
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return withReason(auctionIdTaken(auctionID.value_or(QString())), technical);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return notARegister(dbFilePath, technical);
    case SQLITE_FULL:
        sentence = QStringLiteral("ディスクがいっぱいのため「%1」に保存できませんでした。"
                                  "空き容量を増やしてから、もう一度保存してください。");
        break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        sentence = QStringLiteral("「%1」に書き込めないため保存できませんでした。"
                                  "書き込めるフォルダのDBファイルを選んで、もう一度保存してください。");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        sentence = QStringLiteral("「%1」を別の処理が使用中のため保存できませんでした。"
                                  "しばらく待ってから、もう一度保存してください。");
        break;
    default:
        sentence = QStringLiteral("「%1」に保存できませんでした。入力した内容はそのままです。"
                                  "もう一度保存してください。");
        break;
    }
    // The path is filled in before the reason is appended, so a "%1" inside the library's text is
    // never taken for the placeholder. Each sentence that reaches this line must hold one "%1".
    return withReason(sentence.arg(file), technical);
}

} // namespace StoreErrors
