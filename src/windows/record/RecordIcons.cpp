#include "windows/record/RecordIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace RecordIcons {

QIcon saveToDatabase() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, false);

    // The tray: an open box along the bottom.
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.setBrush(QColor(0xc8, 0xc8, 0xc8));
    p.drawRect(0, 10, 11, 4);
    p.setBrush(QColor(0xe8, 0xe8, 0xe8));
    p.drawRect(2, 10, 7, 1);

    // The arrow: a shaft and a head pointing down into the tray.
    p.setPen(QColor(0x1e, 0x7a, 0x1e));
    p.setBrush(QColor(0x3c, 0xb4, 0x3c));
    p.drawRect(4, 0, 3, 5);
    QPainterPath head;
    head.moveTo(1, 5);
    head.lineTo(10, 5);
    head.lineTo(5.5, 10);
    head.closeSubpath();
    p.drawPath(head);

    // "DB" in the lower right corner.
    QFont font;
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x30, 0x90));
    p.drawText(QRect(7, 9, 9, 7), Qt::AlignRight | Qt::AlignBottom, QStringLiteral("DB"));
    p.end();
    return QIcon(pixmap);
}

} // namespace RecordIcons
