/*
 * Shows message, file and report option requests as Qt's modal dialogs and turns the results back
 * into the program's own types. Each call builds its dialog from the request, waits until the user
 * closes it and keeps nothing afterwards. A file or options dialog that is cancelled gives
 * nullopt, while a message box gives an answer in every case.
 */
#include "windows/common/QtUserDialogs.h"

#include "windows/common/ReportOptionsDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

Msg::Answer QtUserDialogs::message(QWidget* parent, const MessageRequest& request) {
    QMessageBox box(parent);
    box.setText(request.text);
    box.setWindowTitle(request.caption);
    switch (request.icon) {
    case Msg::Icon::None:
        box.setIcon(QMessageBox::NoIcon);
        break;
    case Msg::Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Msg::Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Msg::Icon::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case Msg::Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (request.buttons) {
    case Msg::Buttons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case Msg::Buttons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case Msg::Buttons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case Msg::Buttons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // The caller's texts are handed out in this order, passing over buttons the box lacks: with
    // YesNoCancel, two texts rename Yes and No, and Cancel keeps its standard text.
    const QList<QMessageBox::StandardButton> order = {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::No,
                                                      QMessageBox::Cancel};
    qsizetype named = 0;
    for (QMessageBox::StandardButton b : order) {
        // named moves on only when a button takes a text, and the size test comes first so that
        // at() stays in range; surplus texts are ignored.
        if (named < request.buttonTexts.size() && box.button(b))
            box.button(b)->setText(request.buttonTexts.at(named++));
    }
    if (request.defaultAnswer) {
        const QMessageBox::StandardButton standard = [&] {
            switch (*request.defaultAnswer) {
            case Msg::Answer::Ok:
                return QMessageBox::Ok;
            case Msg::Answer::Yes:
                return QMessageBox::Yes;
            case Msg::Answer::No:
                return QMessageBox::No;
            case Msg::Answer::Cancel:
                return QMessageBox::Cancel;
            }
            return QMessageBox::NoButton;
        }();
        // A default answer whose button is not in the box yields null here, and Qt then picks the
        // default itself.
        if (auto* button = qobject_cast<QPushButton*>(box.button(standard)))
            box.setDefaultButton(button);
    }
    // Esc counts as the box's escape button, so a box with only Ok answers Ok when closed that
    // way, not Cancel.
    switch (box.exec()) {
    case QMessageBox::Ok:
        return Msg::Answer::Ok;
    case QMessageBox::Yes:
        return Msg::Answer::Yes;
    case QMessageBox::No:
        return Msg::Answer::No;
    default:
        return Msg::Answer::Cancel;
    }
}

namespace {

// Where the toolkit's dialog opens: the preset file name inside the start folder.
QString dialogStart(const FileDialogRequest& request) {
    if (request.startFolder.isEmpty())
        return request.initialPath;
    const QString name = QFileInfo(request.initialPath).fileName();
    return name.isEmpty() ? request.startFolder : QDir(request.startFolder).filePath(name);
}

} // namespace

std::optional<QString> QtUserDialogs::fileDialog(QWidget* parent, const FileDialogRequest& request) {
    QFileDialog::Options options;
    // With this option the save dialog returns the path of an existing file without asking the
    // user about it.
    if (!request.confirmOverwrite)
        options |= QFileDialog::DontConfirmOverwrite;
    if (request.kind == FileDialogRequest::Kind::Folder) {
        // Here initialPath is used whole, as a folder; dialogStart would take its last part for a
        // file name.
        const QString start = request.startFolder.isEmpty() ? request.initialPath : request.startFolder;
        const QString folder = QFileDialog::getExistingDirectory(parent, request.title, start);
        if (folder.isEmpty())
            return std::nullopt;
        return folder;
    }
    const QString start = dialogStart(request);
    const QString path =
        request.kind == FileDialogRequest::Kind::Open
            ? QFileDialog::getOpenFileName(parent, request.title, start, request.filter, nullptr, options)
            : QFileDialog::getSaveFileName(parent, request.title, start, request.filter, nullptr, options);
    // Qt reports a cancelled dialog as an empty string.
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<ReportOptions> QtUserDialogs::reportOptions(QWidget* parent,
                                                          const ReportOptionsRequest& request) {
    ReportOptionsDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.options();
}
