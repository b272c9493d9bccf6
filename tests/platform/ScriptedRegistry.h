#pragma once

#include "platform/FileRegistry.h"
#include "platform/Registry.h"

#include <QStringList>
#include <QTemporaryDir>

// The file registry in a temporary folder, installed as the program's registry for its lifetime,
// that reports the version and program path a test gives, writes down every call, and refuses
// the step the test names (create, set, close and delete calls counted from 1).
class ScriptedRegistry : public Registry {
public:
    ScriptedRegistry() : file_(dir_.filePath(QStringLiteral("registry.json"))) {
        Registry::setInstance(this);
    }
    ~ScriptedRegistry() override { Registry::setInstance(nullptr); }

    OsVersion version;
    QString program = QStringLiteral("/opt/gavelo/gavelo");
    int refusedStep = 0; // 0: none
    QStringList calls;   // "create <path>", "set <value>", "close", "delete <path>", "announce"

    FileRegistry& file() { return file_; }
    // The keys under a root as "path" or "path=value", in the order of creation.
    QStringList keys(RegistryRoot root) const {
        QStringList out;
        const auto entries = file_.keys(root).value();
        for (const auto& e : entries)
            out << (e.value ? e.path + QLatin1Char('=') + *e.value : e.path);
        return out;
    }

    std::optional<Key> createKey(RegistryRoot root, const QString& path) override {
        calls << QStringLiteral("create ") + path;
        return refused() ? std::nullopt : file_.createKey(root, path);
    }
    bool setDefaultValue(Key key, const QString& value) override {
        calls << QStringLiteral("set ") + value;
        return !refused() && file_.setDefaultValue(key, value);
    }
    bool closeKey(Key key) override {
        calls << QStringLiteral("close");
        // A refused close leaves the key open in the file registry; close it there all the same.
        const bool closed = file_.closeKey(key);
        return !refused() && closed;
    }
    bool deleteTree(RegistryRoot root, const QString& path) override {
        calls << QStringLiteral("delete ") + path;
        return !refused() && file_.deleteTree(root, path);
    }
    bool keyExists(RegistryRoot root, const QString& path) override { return file_.keyExists(root, path); }
    void announceAssociationChange() override { calls << QStringLiteral("announce"); }
    QString programPath() override { return program; }
    OsVersion osVersion() override { return version; }

private:
    bool refused() { return ++steps_ == refusedStep; }

    QTemporaryDir dir_;
    FileRegistry file_;
    int steps_ = 0;
};
