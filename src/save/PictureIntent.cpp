#include "save/PictureIntent.h"

#include "save/PictureCleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kPrefix = QStringLiteral(".gavelo-save-");

QStringList readList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            names << QString::fromUtf8(line);
    return names;
}

QByteArray listText(const QStringList& names) {
    return (names.join(u'\n') + u'\n').toUtf8();
}

} // namespace

PictureIntent::PictureIntent(const QString& dbFilePath, const QString& folder)
    : dbFilePath_(dbFilePath), folder_(folder), list_(folder, kPrefix) {}

PictureIntent::~PictureIntent() = default;

bool PictureIntent::record(const QStringList& names, QString* error) {
    if (!QDir().mkpath(folder_)) {
        *error = QStringLiteral("画像フォルダを作成できません。フォルダに書き込めるか確かめてください。\n") +
                 QDir::toNativeSeparators(QFileInfo(folder_).absoluteFilePath());
        return false;
    }
    if (!list_.write(listText(names), error))
        return false;
    names_ = names;
    return true;
}

bool PictureIntent::add(const QString& name, QString* error) {
    if (!list_.held())
        return record({name}, error);
    const QStringList names = names_ + QStringList{name};
    if (!list_.write(listText(names), error))
        return false;
    names_ = names;
    return true;
}

void PictureIntent::finish() {
    list_.finish();
}

void PictureIntent::settleLeftovers(const QString& dbFilePath, const QString& folder) {
    // A list whose files could not all be told apart stays for the next time; a lock without its
    // list (killed before the list was written) is settled like one with it.
    FolderJournal::settleLeftovers(folder, kPrefix, [&](const QString& listPath) {
        return PictureCleanup::removeUnused(dbFilePath, folder, readList(listPath));
    });
}
