#include "windows/main/ProgramIcon.h"

// The pictures live in this static library; their registration must be pulled in by name.
static void initIconResources() {
    Q_INIT_RESOURCE(gavelo_main);
}

QIcon programIcon() {
    initIconResources();
    QIcon icon;
    for (int size : {16, 32, 48, 128, 256})
        icon.addFile(QStringLiteral(":/icons/gavelo%1.png").arg(size), QSize(size, size));
    return icon;
}
