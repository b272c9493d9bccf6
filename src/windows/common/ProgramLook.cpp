#include "windows/common/ProgramLook.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QProxyStyle>
#include <QStyleOptionFrame>
#include <QTranslator>

namespace {

const QLocale kJapanese(QLocale::Japanese, QLocale::Japan);

// Paints the panel of a read-only line edit in the window's colour; everything else as the
// platform's style does.
class ProgramStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelLineEdit && (option->state & State_ReadOnly)) {
            if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                QStyleOptionFrame look(*frame);
                look.palette.setBrush(QPalette::Base, frame->palette.brush(QPalette::Window));
                QProxyStyle::drawPrimitive(element, &look, painter, widget);
                return;
            }
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

namespace ProgramLook {

void useJapaneseLocale() {
    QLocale::setDefault(kJapanese);
}

void loadToolkitTexts(QApplication& app) {
    auto* texts = new QTranslator(&app);
    if (texts->load(kJapanese, QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(texts);
    else
        delete texts;
}

void useProgramStyle() {
    // The proxy wraps the style the platform chose; the application owns it.
    QApplication::setStyle(new ProgramStyle);
}

} // namespace ProgramLook
