#pragma once

#include "platform/Registry.h"

#include <QHash>
#include <QList>

// The registry of a system without one: keys and their default values kept in a JSON file of
// ours, under the same two roots and with the same key paths as on Windows. Key names compare
// without regard to case, as there. The file is read at every operation and written whole.
class FileRegistry : public Registry {
public:
    explicit FileRegistry(QString filePath);

    // registry.json in the program's configuration folder.
    static QString defaultFilePath();
    QString filePath() const { return filePath_; }

    std::optional<Key> createKey(RegistryRoot root, const QString& path) override;
    bool setDefaultValue(Key key, const QString& value) override;
    bool closeKey(Key key) override;
    bool deleteTree(RegistryRoot root, const QString& path) override;
    bool keyExists(RegistryRoot root, const QString& path) override;

    // The running executable, as the toolkit reports it.
    QString programPath() override;
    // No Windows system: platform 0, version 0.0.
    OsVersion osVersion() override;

    struct Entry {
        QString path;
        std::optional<QString> value; // the default value; none when it was never set
        bool operator==(const Entry&) const = default;
    };
    // Every key under the root in the order of creation; none when the file cannot be read.
    std::optional<QList<Entry>> keys(RegistryRoot root) const;

private:
    struct Contents {
        QList<Entry> classesRoot;
        QList<Entry> currentUser;
        QList<Entry>& of(RegistryRoot root) {
            return root == RegistryRoot::ClassesRoot ? classesRoot : currentUser;
        }
    };
    struct OpenedKey {
        RegistryRoot root;
        QString path;
    };

    std::optional<Contents> load() const;
    bool save(const Contents& contents) const;

    QString filePath_;
    QHash<Key, OpenedKey> open_;
    Key lastKey_ = 0;
};
