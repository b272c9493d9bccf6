/*
 * Breaks the label's text into lines itself and draws them one by one in place of QLabel's own
 * painting. The lines are worked out anew at each paint from the current text, font and contents
 * rectangle.
 */
#include "windows/about/ElidedWrapLabel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

ElidedWrapLabel::ElidedWrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

QStringList ElidedWrapLabel::visibleLines() const {
    const QString content = text();
    const QFontMetrics metrics(font());
    const int width = contentsRect().width();
    const int height = contentsRect().height();

    QTextLayout layout(content, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    for (int y = 0;; y += metrics.lineSpacing()) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // True when one more line would pass the bottom: at y = 0 with a spacing of 15 and a
        // height of 29, 30 > 29. The first line is kept even if it is too tall.
        const bool lastThatFits = y + 2 * metrics.lineSpacing() > height;
        if (lastThatFits && line.textStart() + line.textLength() < content.size()) {
            // Elides all the remaining text, not just this line's, so that the ellipsis appears.
            lines << metrics.elidedText(content.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        lines << content.mid(line.textStart(), line.textLength());
        if (lastThatFits)
            break;
    }
    layout.endLayout();
    return lines;
}

void ElidedWrapLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    const QRect area = contentsRect();
    // drawText takes the baseline, hence the ascent.
    int y = area.top() + metrics.ascent();
    for (const QString& line : visibleLines()) {
        painter.drawText(area.left(), y, line);
        y += metrics.lineSpacing();
    }
}
