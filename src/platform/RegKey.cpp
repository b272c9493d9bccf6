#include "platform/RegKey.h"

#include "platform/DesktopAssociation.h"
#include "platform/Work.h"

#include <optional>

namespace {

const QString kExtensionKey = QStringLiteral(".gvb");
const QString kTypeKey = QStringLiteral("gvbfile");

// From Vista on, a user without administrator rights may not add keys to the classes root: new
// keys there go to the machine's part of the registry. The user's own classes always take them,
// and the shell reads them before the machine's.
bool perUser(int kind) {
    return kind >= Work::OS_WINDOWS_VISTA;
}

enum class Removal { NothingThere, Removed, Refused };

// Deletes the association's two keys where they are under the root; a missing key is no
// failure here.
Removal removeFrom(Registry& registry, RegistryRoot root, const QString& prefix) {
    Removal outcome = Removal::NothingThere;
    for (const QString& key : {kExtensionKey, kTypeKey}) {
        const QString path = prefix + key;
        if (!registry.keyExists(root, path))
            continue;
        if (!registry.deleteTree(root, path))
            return Removal::Refused;
        outcome = Removal::Removed;
    }
    return outcome;
}

} // namespace

RegistryRoot RegKey::classesRoot(int kind) {
    return perUser(kind) ? RegistryRoot::CurrentUser : RegistryRoot::ClassesRoot;
}

QString RegKey::classesPrefix(int kind) {
    return perUser(kind) ? QStringLiteral("Software\\Classes\\") : QString();
}

bool RegKey::createRegKeyGvb(int kind) {
    Registry& registry = Registry::instance();
    const QString executable = registry.programPath();
    if (executable.isEmpty())
        return false;
    const QString program = Work::spaceChecker(executable);

    struct Step {
        QString path;
        std::optional<QString> value; // none: the key is only created
    };
    const Step steps[] = {
        {kExtensionKey, kTypeKey},
        {kTypeKey, QStringLiteral("Gavelo DB ファイル")},
        {QStringLiteral("gvbfile\\DefaultIcon"), program + QStringLiteral(",1")},
        {QStringLiteral("gvbfile\\Shell"), std::nullopt},
        {QStringLiteral("gvbfile\\Shell\\Open"), std::nullopt},
        {QStringLiteral("gvbfile\\Shell\\Open\\Command"), program + QStringLiteral(" \"%1\"")},
    };
    const RegistryRoot root = classesRoot(kind);
    const QString prefix = classesPrefix(kind);
    for (const Step& step : steps) {
        const auto created = registry.createKey(root, prefix + step.path);
        if (!created)
            return false;
        OpenKey key(registry, *created);
        if (step.value && !registry.setDefaultValue(key.key(), *step.value))
            return false;
        if (!key.close())
            return false;
    }
    registry.announceAssociationChange();

    // The desktops of other systems do not read the registry; they get files of their own.
    if (DesktopAssociation* desktop = DesktopAssociation::instance())
        return desktop->install(executable);
    return true;
}

bool RegKey::deleteRegKeyGvb(int kind) {
    Registry& registry = Registry::instance();
    if (perUser(kind)) {
        // The user's own keys first; then the classes root, which shows the machine's keys once
        // the user's are gone (an earlier version, or another program, may have written them).
        const Removal user = removeFrom(registry, RegistryRoot::CurrentUser, classesPrefix(kind));
        const Removal machine =
            user == Removal::Refused ? Removal::Refused : removeFrom(registry, RegistryRoot::ClassesRoot, {});
        if (user == Removal::Removed || machine == Removal::Removed)
            registry.announceAssociationChange();
        if (machine == Removal::Refused ||
            (user == Removal::NothingThere && machine == Removal::NothingThere))
            return false;
    } else {
        const RegistryRoot root = classesRoot(kind);
        const QString prefix = classesPrefix(kind);
        if (!registry.deleteTree(root, prefix + kExtensionKey))
            return false;
        if (!registry.deleteTree(root, prefix + kTypeKey))
            return false;
    }
    if (DesktopAssociation* desktop = DesktopAssociation::instance())
        return desktop->remove();
    return true;
}
