#include "GV000000.h"
#include "ProgramIcon.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Gavelo"));
    QApplication::setApplicationName(QStringLiteral("Gavelo"));
    QApplication::setWindowIcon(programIcon());
    // Lets the desktop match the windows to the installed desktop entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(GAVELO_APP_ID));

    // The toolkit's own texts (message box buttons, file dialogs, text box menus) in Japanese
    // like the rest of the program, whatever the system's language.
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);

    // The first argument after the program's own name is the database file to open.
    GV000000 window(QApplication::arguments().mid(1));
    // The program ends with the main window, even while other windows are open.
    QObject::connect(&window, &GV000000::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    app.exec();
    return 0;
}
