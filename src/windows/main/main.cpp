#include "platform/BackgroundWorker.h"
#include "platform/ProcessEnd.h"
#include "platform/RunningMark.h"
#include "windows/common/ProgramLook.h"
#include "windows/main/GV000000.h"
#include "windows/main/InstanceHandover.h"
#include "windows/main/ProgramIcon.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    // First, so that an installer started now waits for this program.
    const RunningMark running;
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Gavelo"));
    QApplication::setApplicationName(QStringLiteral("Gavelo"));
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(GAVELO_APP_ID));

    // Japanese like the rest of the program, whatever the system's language.
    ProgramLook::useJapaneseLocale();
    ProgramLook::loadToolkitTexts(app);
    ProgramLook::useProgramStyle();

    // One program per user: a later start hands its file to the running one and ends.
    const QStringList arguments = QApplication::arguments().mid(1);
    InstanceHandover instances;
    const QString file = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).absoluteFilePath();
    if (instances.handToRunning(file))
        return 0;
    instances.listen();

    {
        // The first argument after the program's own name is the database file to open.
        GV000000 window(arguments);
        QObject::connect(&instances, &InstanceHandover::handedOver, &window, &GV000000::openHandedOver);
        // The program ends with the main window, even while other windows are open.
        QObject::connect(&window, &GV000000::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        app.exec();
    }
    // The main window has asked the work still running to stop; none of it outlives the program.
    BackgroundWorker::waitForRunningWork(std::chrono::seconds(2));
    return endProgram(0);
}
