#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QUrlQuery>

struct SampleAnswer {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
};

// The sample auctions and their images, and the answer to each request.
//
// A folder holds items/<auction ID>.xml, each a whole answer document in which "{{base}}"
// stands for the service's own address, and images/<file name>. Requests are answered only
// from what was loaded: nothing of a request ever becomes a file path.
class SampleCatalog {
public:
    static inline const QString ITEM_PATH = QStringLiteral("/AuctionWebService/V2/auctionItem");
    static inline const QString IMAGE_PATH = QStringLiteral("/images/");

    // False, with the reason, when the folder holds no item.
    bool load(const QString& folder, QString* error);
    // The address the answers give for the images, such as "http://127.0.0.1:8080".
    void setBaseUrl(const QString& baseUrl) { baseUrl_ = baseUrl; }

    QStringList auctionIDs() const { return items_.keys(); }
    SampleAnswer answer(const QByteArray& method, const QString& path, const QUrlQuery& query) const;

private:
    SampleAnswer itemAnswer(const QUrlQuery& query) const;

    QMap<QString, QByteArray> items_;
    QMap<QString, QByteArray> images_;
    QString baseUrl_;
};
