/*
 * Shows the built-in guide in a non-modal dialog owned by the parent window, or brings the
 * existing one back to the front. The parent's child list, searched by object name, is the sole
 * record of that dialog, so no pointer is kept here and the search must come before a new one is
 * made.
 */
#include "windows/main/UserGuide.h"

#include "windows/common/DesignScale.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it sits in a function at file level.
static void initGuideResource() {
    Q_INIT_RESOURCE(user_guide);
}

QDialog* UserGuide::open(QWidget* parent) {
    initGuideResource();
    if (auto* shown = parent->findChild<QDialog*>(QStringLiteral("userGuide"), Qt::FindDirectChildrenOnly)) {
        shown->show();
        shown->raise();
        shown->activateWindow();
        return shown;
    }
    auto* window = new QDialog(parent);
    window->setObjectName(QStringLiteral("userGuide"));
    window->setWindowTitle(QStringLiteral("Gaveloの使い方"));
    window->setModal(false);

    auto* text = new QTextBrowser(window);
    text->setObjectName(QStringLiteral("guideText"));
    text->setOpenLinks(false);
    QFile file(QStringLiteral(":/guide/guide.md"));
    if (file.open(QIODevice::ReadOnly))
        text->setMarkdown(QString::fromUtf8(file.readAll()));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, window);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("閉じる"));
    QObject::connect(buttons, &QDialogButtonBox::rejected, window, &QDialog::close);

    auto* layout = new QVBoxLayout(window);
    layout->addWidget(text);
    layout->addWidget(buttons);
    window->resize(DesignScale(window->font()).size(640, 560));
    window->show();
    return window;
}
