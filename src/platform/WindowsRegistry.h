/*
 * Puts the Registry interface on top of Win32 and adds no state: the caller carries the key from
 * createKey through setDefaultValue to closeKey, and nothing here closes a forgotten one.
 */
#pragma once

#include "platform/Registry.h"

// The Windows registry itself, through the plain Win32 calls.
class WindowsRegistry : public Registry {
public:
    std::optional<Key> createKey(RegistryRoot root, const QString& path) override;
    bool setDefaultValue(Key key, const QString& value) override;
    bool closeKey(Key key) override;
    bool deleteTree(RegistryRoot root, const QString& path) override;
    bool keyExists(RegistryRoot root, const QString& path) override;
    void announceAssociationChange() override;
    QString programPath() override;
    OsVersion osVersion() override;
};
