#pragma once

#include "report/ReportOptions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

// Every message box, file dialog and the report's options window go through here, so that tests can read
// what a user would have seen (text, caption, buttons, icon) and answer it.
namespace Msg {
enum class Icon { None, Information, Warning, Error, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
enum class Answer { Ok, Cancel, Yes, No };
} // namespace Msg

struct MessageRequest {
    QString text;
    QString caption;
    Msg::Buttons buttons = Msg::Buttons::Ok;
    Msg::Icon icon = Msg::Icon::None;
    // Words of the buttons' own in place of the standard ones, in the order of buttons (for
    // YesNoCancel: yes, no, cancel); empty for the standard words.
    QStringList buttonTexts = {};
    // The button that Enter presses; none for the toolkit's choice (the first). A question whose
    // "yes" replaces or loses the user's data defaults to the safe answer.
    std::optional<Msg::Answer> defaultAnswer = {};

    bool operator==(const MessageRequest&) const = default;
};

struct FileDialogRequest {
    enum class Kind { Open, Save, Folder };

    Kind kind = Kind::Open;
    QString title;       // empty: the toolkit's own
    QString filter;      // in the toolkit's form, e.g. "CSV ファイル (*.csv)"; none for a folder
    QString initialPath; // preset file name, or the file chosen last
    QString startFolder; // the folder the dialog shows first; empty: the toolkit's choice
    bool confirmOverwrite = true;
};

// The report's options window: the options it starts with and what the shown rows offer.
struct ReportOptionsRequest {
    ReportOptions initial;
    QList<int> years; // the years the shown rows' end times fall in, oldest first
    QDate firstDay;   // the first and last days of those end times (the range proposed)
    QDate lastDay;
};

class UserDialogs {
public:
    virtual ~UserDialogs() = default;

    virtual Msg::Answer message(QWidget* parent, const MessageRequest& request) = 0;
    // The chosen path, or none when the user did not confirm.
    virtual std::optional<QString> fileDialog(QWidget* parent, const FileDialogRequest& request) = 0;
    // The options the user chose for a report, or none when the user cancelled. An instance
    // that shows no windows confirms the options the window would open with.
    virtual std::optional<ReportOptions> reportOptions(QWidget* parent, const ReportOptionsRequest& request);

    // The instance the windows use: real Qt dialogs unless a test installed its own.
    static UserDialogs& instance();
    // Installs an instance (not owned); nullptr restores the real dialogs.
    static void setInstance(UserDialogs* dialogs);
};

// Shorthand for the windows.
Msg::Answer showMessage(QWidget* parent, const QString& text, const QString& caption, Msg::Buttons buttons,
                        Msg::Icon icon);

// A save dialog's answer with the extension of its filter's first pattern ("*.csv") added when
// the typed name has none, so that "export" is written as "export.csv".
QString withFilterSuffix(const QString& path, const QString& filter);
