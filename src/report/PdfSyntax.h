#pragma once

#include <QByteArray>

// Small readings of the PDF files the toolkit's writer makes.
namespace PdfSyntax {

// The whole number written after the first `key` found from `from` on (starting before `to`,
// when given), past the white space between; -1 when there is none.
inline int numberAfter(const QByteArray& text, const QByteArray& key, qsizetype from = 0, qsizetype to = -1) {
    const qsizetype at = text.indexOf(key, from);
    if (at < 0 || (to >= 0 && at >= to))
        return -1;
    qsizetype k = at + key.size();
    while (k < text.size() && (text[k] == ' ' || text[k] == '\n' || text[k] == '\r'))
        ++k;
    qsizetype end = k;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    bool ok = false;
    const int n = text.mid(k, end - k).toInt(&ok);
    return ok ? n : -1;
}

} // namespace PdfSyntax
