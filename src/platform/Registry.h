#pragma once

#include <QString>

#include <optional>
#include <utility>

// The two places the file type association can live in.
enum class RegistryRoot { ClassesRoot, CurrentUser };

// What the operating system's version query reports.
struct OsVersion {
    int platformId = 0; // 1: the 95/98/Me family, 2: the NT family, 0: no Windows system
    int major = 0;
    int minor = 0;
};

// The few registry operations the file type association needs, and the two facts about the
// running system it depends on. On Windows this is the real registry; elsewhere a file of ours
// keeps the same roots, key paths and default values. Tests install their own.
class Registry {
public:
    // An open key; only meaningful to the registry that handed it out.
    using Key = quintptr;

    virtual ~Registry() = default;

    // Creates the key (and any missing parents) or opens it when it exists. None on failure.
    virtual std::optional<Key> createKey(RegistryRoot root, const QString& path) = 0;
    // Sets the key's default (unnamed) value to a string.
    virtual bool setDefaultValue(Key key, const QString& value) = 0;
    // Closes the key; false when it was not open.
    virtual bool closeKey(Key key) = 0;
    // Deletes the key with all its subkeys; false when it does not exist.
    virtual bool deleteTree(RegistryRoot root, const QString& path) = 0;
    // Whether the key is there (and may be read).
    virtual bool keyExists(RegistryRoot root, const QString& path) = 0;
    // Tells the desktop that the file type associations changed, so that it shows the new icon
    // and handler at once instead of after the next sign-in.
    virtual void announceAssociationChange() {}

    // The full path of the running program's executable; empty when it cannot be told.
    virtual QString programPath() = 0;
    virtual OsVersion osVersion() = 0;

    // The registry the program uses: the system's, unless a test installed its own.
    static Registry& instance();
    // Installs a registry (not owned); nullptr restores the system's.
    static void setInstance(Registry* registry);
};

// Closes an open key when it goes out of scope unless it was closed on purpose before.
class OpenKey {
public:
    OpenKey(Registry& registry, Registry::Key key) : registry_(registry), key_(key) {}
    ~OpenKey() {
        if (key_)
            registry_.closeKey(*key_);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    Registry::Key key() const { return *key_; }
    bool close() { return registry_.closeKey(*std::exchange(key_, std::nullopt)); }

private:
    Registry& registry_;
    std::optional<Registry::Key> key_;
};
