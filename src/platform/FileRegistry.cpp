/*
 * Keeps a registry as two flat lists of key paths in one JSON file. An operation on keys loads
 * both lists, searches or changes one, and saves both after a change. Between calls only the open
 * handles stay in memory, and a handle holds a root and a path, so its entry is looked up again at
 * each use. When the load fails the operation stops before any save, so a file that cannot be read
 * is not overwritten.
 */
#include "platform/FileRegistry.h"

#include "platform/Trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

// Member names in the stored file: with a root renamed here, an existing file would load with that
// root empty.
const QString kClassesRoot = QStringLiteral("HKEY_CLASSES_ROOT");
const QString kCurrentUser = QStringLiteral("HKEY_CURRENT_USER");
const QString kKey = QStringLiteral("key");
const QString kDefault = QStringLiteral("default");
const QChar kSeparator = QLatin1Char('\\');

// A key path as the registry takes it: names separated by single backslashes, none empty.
bool isValidPath(const QString& path) {
    if (path.isEmpty())
        return false;
    // split() keeps empty parts, so a leading, trailing or doubled backslash shows up as an empty
    // name and fails the test.
    const QStringList names = path.split(kSeparator);
    return std::none_of(names.begin(), names.end(), [](const QString& name) { return name.isEmpty(); });
}

bool samePath(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key itself or one of its subkeys.
bool isWithin(const QString& path, const QString& top) {
    // The separator after top keeps similar names out: for ".gvb", ".gvb\Shell" is within but
    // ".gvbx" is not. The size is compared first because at() needs a valid index.
    return samePath(path, top) || (path.size() > top.size() && path.at(top.size()) == kSeparator &&
                                   path.startsWith(top, Qt::CaseInsensitive));
}

QList<FileRegistry::Entry>::iterator find(QList<FileRegistry::Entry>& entries, const QString& path) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const FileRegistry::Entry& e) { return samePath(e.path, path); });
}

QJsonArray toJson(const QList<FileRegistry::Entry>& entries) {
    QJsonArray array;
    for (const auto& e : entries) {
        QJsonObject o{{kKey, e.path}};
        // An unset value is left out, which keeps it distinct from an empty string when read back.
        if (e.value)
            o.insert(kDefault, *e.value);
        array.append(o);
    }
    return array;
}

std::optional<QList<FileRegistry::Entry>> fromJson(const QJsonValue& value) {
    // A missing root counts as empty, but one that is not an array spoils the whole file.
    if (value.isUndefined())
        return QList<FileRegistry::Entry>{};
    if (!value.isArray())
        return std::nullopt;
    QList<FileRegistry::Entry> entries;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject o = item.toObject();
        const QString path = o.value(kKey).toString();
        // An item that is no object, or has no string as its key, yields an empty path and is
        // refused here too.
        if (!isValidPath(path))
            return std::nullopt;
        FileRegistry::Entry e{path, std::nullopt};
        if (o.value(kDefault).isString())
            e.value = o.value(kDefault).toString();
        entries.append(e);
    }
    return entries;
}

} // namespace

FileRegistry::FileRegistry(QString filePath) : filePath_(std::move(filePath)) {}

QString FileRegistry::defaultFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/registry.json");
}

std::optional<FileRegistry::Contents> FileRegistry::load() const {
    QFile file(filePath_);
    // No file yet means an empty registry, so that the first createKey() can make it.
    if (!file.exists())
        return Contents{};
    if (!file.open(QIODevice::ReadOnly)) {
        traceLine(QStringLiteral("registry file %1: %2").arg(filePath_, file.errorString()));
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject root = doc.object();
    auto classesRoot = fromJson(root.value(kClassesRoot));
    auto currentUser = fromJson(root.value(kCurrentUser));
    // Text that does not parse gives an empty root object, whose absent lists would pass as empty;
    // hence the separate tests of the error and of isObject().
    if (error.error != QJsonParseError::NoError || !doc.isObject() || !classesRoot || !currentUser) {
        traceLine(QStringLiteral("registry file %1: not a registry of ours").arg(filePath_));
        return std::nullopt;
    }
    return Contents{*classesRoot, *currentUser};
}

bool FileRegistry::save(const Contents& contents) const {
    const QJsonObject root{{kClassesRoot, toJson(contents.classesRoot)},
                           {kCurrentUser, toJson(contents.currentUser)}};
    // The folder may be missing at the first save; if it cannot be made, the open below fails and
    // is traced.
    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    QSaveFile file(filePath_);
    // The old file is replaced only in commit(), so a failed write leaves the previous registry
    // whole.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(root).toJson()) < 0 || !file.commit()) {
        traceLine(QStringLiteral("registry file %1: %2").arg(filePath_, file.errorString()));
        return false;
    }
    return true;
}

std::optional<Registry::Key> FileRegistry::createKey(RegistryRoot root, const QString& path) {
    if (!isValidPath(path))
        return std::nullopt;
    auto contents = load();
    if (!contents)
        return std::nullopt;
    // Like the real registry, the parents come into being with the key.
    QList<Entry>& entries = contents->of(root);
    bool added = false;
    // For "gvbfile\Shell\Open" the prefixes are "gvbfile", "gvbfile\Shell" and the full path, so
    // parents are listed before children. After the last separator indexOf() gives -1, which marks
    // the final turn.
    for (qsizetype end = path.indexOf(kSeparator);; end = path.indexOf(kSeparator, end + 1)) {
        const QString prefix = end < 0 ? path : path.left(end);
        if (find(entries, prefix) == entries.end()) {
            entries.append({prefix, std::nullopt});
            added = true;
        }
        if (end < 0)
            break;
    }
    if (added && !save(*contents))
        return std::nullopt;
    // Handed out only once the key is stored. Handles count up from 1, and opening one key twice
    // gives two.
    open_.insert(++lastKey_, {root, path});
    return lastKey_;
}

bool FileRegistry::setDefaultValue(Key key, const QString& value) {
    const auto opened = open_.constFind(key);
    if (opened == open_.cend())
        return false;
    auto contents = load();
    if (!contents)
        return false;
    QList<Entry>& entries = contents->of(opened->root);
    const auto entry = find(entries, opened->path);
    if (entry == entries.end()) // deleted while open
        return false;
    entry->value = value;
    return save(*contents);
}

bool FileRegistry::closeKey(Key key) {
    // Nothing is written here, since setDefaultValue() has already saved.
    return open_.remove(key);
}

bool FileRegistry::deleteTree(RegistryRoot root, const QString& path) {
    if (!isValidPath(path))
        return false;
    auto contents = load();
    if (!contents)
        return false;
    QList<Entry>& entries = contents->of(root);
    // Without this test removeIf() would match nothing and the save would still report success.
    if (find(entries, path) == entries.end())
        return false;
    entries.removeIf([&](const Entry& e) { return isWithin(e.path, path); });
    return save(*contents);
}

bool FileRegistry::keyExists(RegistryRoot root, const QString& path) {
    if (!isValidPath(path))
        return false;
    // An unreadable file gives the same false as a missing key; keys() tells the two apart.
    auto contents = load();
    if (!contents)
        return false;
    QList<Entry>& entries = contents->of(root);
    return find(entries, path) != entries.end();
}

QString FileRegistry::programPath() {
    return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
}

OsVersion FileRegistry::osVersion() {
    return {};
}

std::optional<QList<FileRegistry::Entry>> FileRegistry::keys(RegistryRoot root) const {
    auto contents = load();
    if (!contents)
        return std::nullopt;
    return contents->of(root);
}
