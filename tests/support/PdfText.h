#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

// What a person would copy out of a PDF file: its text in reading order, read by poppler's
// pdftotext (extra: its options, e.g. "-layout"). Compared in NFKC, so that a test of the layout
// need not spell full-width signs alike; the copy-out test reads the text as it is.
inline QString pdfText(const QString& path, const QStringList& extra = {}) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            extra + QStringList{QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qFatal("pdftotext failed: %s", p.readAllStandardError().constData());
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}
