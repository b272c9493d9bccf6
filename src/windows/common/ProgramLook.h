#pragma once

class QApplication;

// What makes the program look and read as a Japanese program whatever the system is set to.
namespace ProgramLook {

// Japanese (Japan) becomes the default locale: calendars, month and day names and the first day
// of the week are Japanese. What the program stores and searches is written in fixed patterns
// and does not change with it.
void useJapaneseLocale();
// The toolkit's own texts (message box buttons, file dialogs, text box menus) in Japanese, when
// its translations are installed.
void loadToolkitTexts(QApplication& app);
// The program's style over the platform's: read-only text boxes show the window's background,
// so the user sees at a glance what can be typed.
void useProgramStyle();

} // namespace ProgramLook
