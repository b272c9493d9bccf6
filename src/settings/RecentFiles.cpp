/*
 * Keeps the recent files and the windows' remembered values in the store opened by
 * settingsStore(). Each change to the list reads it, edits a copy and writes it back whole, so
 * nothing is cached here between calls.
 */
#include "settings/RecentFiles.h"

#include "settings/SettingsStore.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kKey = QStringLiteral("recent/files");

// One form per file, so that a file opened as "a/../x.gvb" and as "x.gvb" is one entry.
QString normalized(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b) {
#ifdef Q_OS_WIN
    return a.compare(b, Qt::CaseInsensitive) == 0;
#else
    return a == b;
#endif
}

void store(const QStringList& files) {
    QSettings settings = settingsStore();
    if (files.isEmpty())
        settings.remove(kKey);
    else
        settings.setValue(kKey, files);
    settings.sync();
}

QStringList without(QStringList files, const QString& path) {
    const QString target = normalized(path);
    // Stored entries carry native separators, so both sides are normalized before they are
    // compared.
    files.removeIf([&](const QString& f) { return samePath(normalized(f), target); });
    return files;
}

} // namespace

QStringList RecentFiles::list() {
    QStringList files = settingsStore().value(kKey).toStringList();
    // Empty entries go before the cut, so they take no place among the MAX_FILES.
    files.removeAll(QString());
    return files.mid(0, MAX_FILES);
}

void RecentFiles::add(const QString& path) {
    if (path.isEmpty())
        return;
    const QString file = normalized(path);
    // Taking the old entry out first lets a reopened file move to the front; with eight others
    // stored, a ninth pushes the last one out.
    QStringList files = without(list(), file);
    files.prepend(QDir::toNativeSeparators(file));
    store(files.mid(0, MAX_FILES));
}

void RecentFiles::remove(const QString& path) {
    store(without(list(), path));
}

void RecentFiles::clear() {
    store({});
}

QVariant WindowMemory::value(const QString& key) {
    return settingsStore().value(QStringLiteral("window/") + key);
}

void WindowMemory::setValue(const QString& key, const QVariant& value) {
    QSettings settings = settingsStore();
    settings.setValue(QStringLiteral("window/") + key, value);
}
