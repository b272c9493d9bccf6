#include "exchange/WriteFailure.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace {
// Below this much free room a failed write is taken for a full disk whatever the system says:
// the library that wrote may have lost the system's reason on the way.
constexpr qint64 kNearlyFull = 1024 * 1024;

// The nearest folder on the way to path that exists.
QString existingFolder(const QString& path) {
    QFileInfo info(QFileInfo(path).absolutePath());
    while (!info.exists() && !info.isRoot() && info.absoluteFilePath() != info.absolutePath())
        info.setFile(info.absolutePath());
    return info.absoluteFilePath();
}

// A reason worth showing: libraries that lost the system's answer say so in words that only
// confuse ("not an error", "Unknown error").
bool tellsSomething(const QString& reason) {
    const QString r = reason.trimmed();
    return !r.isEmpty() && !r.startsWith(QLatin1String("not an error"), Qt::CaseInsensitive) &&
           !r.startsWith(QLatin1String("Unknown error"), Qt::CaseInsensitive) &&
           !r.startsWith(QLatin1String("No error"), Qt::CaseInsensitive);
}

QString megabytes(qint64 bytes) {
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1);
}
} // namespace

namespace WriteFailure {

QString message(const QString& path, const QString& reason, qint64 bytesNeeded) {
    const QString file = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString folder = existingFolder(path);
    const QStorageInfo storage(folder);
    const QFileInfo target(path);
    QString text;
    if (storage.isValid() && storage.isReadOnly())
        text = QStringLiteral("%1 を書き込めません。このドライブは読み取り専用です。\n"
                              "書き込めるドライブのフォルダーを選んでもう一度実行してください。")
                   .arg(file);
    else if (storage.isValid() && storage.bytesAvailable() < std::max(bytesNeeded, kNearlyFull))
        text = QStringLiteral(
                   "%1 を書き込めません。ディスクの空きが足りません（空き %2 MB）。\n"
                   "不要なファイルを削除して空きを作るか、別のドライブを選んでもう一度実行してください。")
                   .arg(file, megabytes(storage.bytesAvailable()));
    else if (target.exists() && !target.isWritable())
        text =
            QStringLiteral("%1 を書き込めません。このファイルは書き込みが禁止されています。\n"
                           "ファイルの読み取り専用の設定を外すか、別の名前を選んでもう一度実行してください。")
                .arg(file);
    else if (!QFileInfo(folder).isWritable())
        text = QStringLiteral("%1 を書き込めません。フォルダー %2 には書き込めません（読み取り専用）。\n"
                              "書き込めるフォルダーを選んでもう一度実行してください。")
                   .arg(file, QDir::toNativeSeparators(folder));
    else
        text = QStringLiteral("%1 を書き込めません。").arg(file);
    if (tellsSomething(reason))
        text += QStringLiteral("\n（%1）").arg(reason.trimmed());
    return text;
}

QString notEnoughRoom(const QString& folder, qint64 bytesNeeded, qint64 bytesFree) {
    return QStringLiteral(
               "ディスクの空きが足りません。%1 に %2 MB 必要ですが、空きは %3 MB です。\n"
               "不要なファイルを削除して空きを作るか、別のドライブを選んでもう一度実行してください。")
        .arg(QDir::toNativeSeparators(folder), megabytes(bytesNeeded), megabytes(bytesFree));
}

} // namespace WriteFailure
