/*
 * Loads a folder of sample files into two maps and answers requests from them. Items are keyed by
 * file name without ".xml", images by full file name, and both are read once in load, which has to
 * run before answer can find anything. An item request goes on to itemAnswer, which writes the
 * base address into the stored document.
 */
#include "SampleCatalog.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A file that can't be opened gives an empty array, as an empty file does, so load still enters it
// under its name.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// The document the service gives for a request it cannot answer with an item.
SampleAnswer errorDocument(int status, const QString& message) {
    return {status, "text/xml; charset=utf-8",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error>\n  <Message>" + escaped(message) +
                "</Message>\n</Error>\n"};
}

QByteArray imageType(const QString& name) {
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg"))
        return "image/jpeg";
    if (suffix == QLatin1String("png"))
        return "image/png";
    if (suffix == QLatin1String("gif"))
        return "image/gif";
    return "application/octet-stream";
}

} // namespace

bool SampleCatalog::load(const QString& folder, QString* error) {
    const QDir root(folder);
    const QDir items(root.filePath(QStringLiteral("items")));
    for (const QFileInfo& file : items.entryInfoList({QStringLiteral("*.xml")}, QDir::Files))
        items_.insert(file.completeBaseName(), readFile(file.filePath()));
    const QDir images(root.filePath(QStringLiteral("images")));
    for (const QFileInfo& file : images.entryInfoList(QDir::Files))
        images_.insert(file.fileName(), readFile(file.filePath()));
    // Missing images don't fail the load; error may be null.
    if (items_.isEmpty() && error)
        *error = QStringLiteral("no item files (*.xml) in %1").arg(items.path());
    return !items_.isEmpty();
}

SampleAnswer SampleCatalog::answer(const QByteArray& method, const QString& path,
                                   const QUrlQuery& query) const {
    if (method != "GET")
        return {405, "text/plain; charset=utf-8", "Method Not Allowed\n"};
    if (path == ITEM_PATH)
        return itemAnswer(query);
    if (path.startsWith(IMAGE_PATH)) {
        const auto image = images_.constFind(path.mid(IMAGE_PATH.size()));
        if (image != images_.constEnd())
            return {200, imageType(image.key()), image.value()};
    }
    return {404, "text/plain; charset=utf-8", "Not Found\n"};
}

SampleAnswer SampleCatalog::itemAnswer(const QUrlQuery& query) const {
    const QString appId = query.queryItemValue(QStringLiteral("appid"), QUrl::FullyDecoded);
    // Checked before the auction is looked up, so a bad appid gives 400 even when the auction is
    // unknown too.
    if (!Settings::isValidAppId(appId))
        return errorDocument(
            400, QStringLiteral("Invalid appid: 64 characters of letters, digits, \".\" and \"-\" "
                                "are expected."));
    const QString auctionID = query.queryItemValue(QStringLiteral("auctionID"), QUrl::FullyDecoded);
    const auto item = items_.constFind(auctionID);
    // An unknown auction is answered with status 200, so a client has to look into the body to
    // notice the error.
    if (item == items_.constEnd())
        return errorDocument(200, QStringLiteral("Invalid auctionID: no such auction (%1).").arg(auctionID));
    // The replacement works on a copy: the stored item keeps its placeholder, and each answer
    // takes the current base address.
    QByteArray body = item.value();
    body.replace("{{base}}", escaped(baseUrl_));
    return {200, "text/xml; charset=utf-8", body};
}
