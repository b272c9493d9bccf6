#include "BackgroundWorker.h"
#include "GV000000.h"
#include "ProgramIcon.h"
#include "ProgramLook.h"

#include <QApplication>

int main(int argc, char** argv) {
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

    {
        // The first argument after the program's own name is the database file to open.
        GV000000 window(QApplication::arguments().mid(1));
        // The program ends with the main window, even while other windows are open.
        QObject::connect(&window, &GV000000::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        window.show();
        app.exec();
    }
    // The main window has asked the work still running to stop; none of it outlives the program.
    BackgroundWorker::waitForRunningWork(std::chrono::seconds(2));
    return 0;
}
