#include "RegKey.h"

#include "DesktopAssociation.h"
#include "Work.h"

#include <optional>

RegistryRoot RegKey::classesRoot(int kind) {
    // Only this kind keeps the classes in the user's own part of the registry.
    return kind == Work::OS_WINDOWS_VISTA ? RegistryRoot::CurrentUser : RegistryRoot::ClassesRoot;
}

QString RegKey::classesPrefix(int kind) {
    return kind == Work::OS_WINDOWS_VISTA ? QStringLiteral("Software\\Classes\\") : QString();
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
        {QStringLiteral(".gvb"), QStringLiteral("gvbfile")},
        {QStringLiteral("gvbfile"), QStringLiteral("Gavelo DB ファイル")},
        {QStringLiteral("gvbfile\\DefaultIcon"), program + QStringLiteral(",0")},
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

    // The desktops of other systems do not read the registry; they get files of their own.
    if (DesktopAssociation* desktop = DesktopAssociation::instance())
        return desktop->install(executable);
    return true;
}

bool RegKey::deleteRegKeyGvb(int kind) {
    Registry& registry = Registry::instance();
    const RegistryRoot root = classesRoot(kind);
    const QString prefix = classesPrefix(kind);
    if (!registry.deleteTree(root, prefix + QStringLiteral(".gvb")))
        return false;
    if (!registry.deleteTree(root, prefix + QStringLiteral("gvbfile")))
        return false;
    if (DesktopAssociation* desktop = DesktopAssociation::instance())
        return desktop->remove();
    return true;
}
