#pragma once

#include "windows/record/PictureBox.h"

// Shared by the record window's tests: the sample service on loopback, images made with QImage,
// and short ways to drive the window as a user would.

#include "service/GetAuInfo.h"
#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "support/LoopbackHttpServer.h"
#include "support/RecordingDialogs.h"
#include "windows/record/GV010000.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QtTest>

#include <utility>
#include <vector>

namespace recordtest {

inline const QString kAppId =
    QStringLiteral("Test-App.Id-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOP");

// Test settings, pointing the client at the server; call before each window.
inline void useService(const LoopbackHttpServer& server) {
    QStandardPaths::setTestModeEnabled(true);
    Settings::setAppId(kAppId);
    Settings::setServiceBaseUrl(server.baseUrl());
}

inline QByteArray imageBytes(const char* format, QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// One auction item answer: level-2 fields of Result in order, the seller, up to three images
// (an empty address leaves its element out).
struct Auction {
    std::vector<std::pair<QString, QString>> fields;
    QString sellerId = QStringLiteral("seller-1");
    QStringList images;

    QByteArray xml() const {
        QString body;
        for (const auto& [name, value] : fields)
            body += QStringLiteral("<%1>%2</%1>").arg(name, value.toHtmlEscaped());
        body += QStringLiteral("<Seller><Id>%1</Id></Seller><Img>").arg(sellerId.toHtmlEscaped());
        for (int n = 0; n < images.size(); ++n)
            if (!images[n].isEmpty())
                body += QStringLiteral("<Image%1>%2</Image%1>").arg(n + 1).arg(images[n].toHtmlEscaped());
        body += QStringLiteral("</Img>");
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ResultSet><Result>" + body.toUtf8() +
               "</Result></ResultSet>";
    }
};

inline Auction sampleAuction(const QString& auctionID) {
    return {{{"AuctionID", auctionID},
             {"Title", QStringLiteral("古いカメラ")},
             {"Initprice", "100.00"},
             {"Price", "1200.00"},
             {"Bids", "7"},
             {"StartTime", "2015-03-01T21:00:00+09:00"},
             {"EndTime", "2015-03-08T13:30:00+00:00"},
             {"Bidorbuy", "5000.00"},
             {"Description", QStringLiteral("<p>動作品 <a href=\"http://example.com/more\">詳細</a></p>")},
             {"Location", QStringLiteral("大阪府")}},
            QStringLiteral("seller-1"),
            {}};
}

inline void serve(LoopbackHttpServer& server, const Auction& auction) {
    server.route(GetAuInfo::REQUEST_PATH, 200, "text/xml; charset=utf-8", auction.xml());
}

// A stored row in table order; images named in the last three columns.
inline QStringList storedRow(const QString& id, const QStringList& images) {
    return QStringList{id,
                       QStringLiteral("古いカメラ"),
                       "seller-9",
                       "1200",
                       "216",
                       "500",
                       "9999", // a stored total that is not the sum
                       "100",
                       "5000",
                       "7",
                       "2015/03/01 21:00",
                       "2015/03/08 22:30",
                       "100-0001",
                       QStringLiteral("東京都千代田区1-1"),
                       QStringLiteral("山田太郎"),
                       "03-1234-5678",
                       "good deal",
                       QStringLiteral("大阪府"),
                       "<p>stored <b>HTML</b></p>"} +
           images;
}

// Picture box n (1 to 3) of a record window or viewer.
inline PictureBox* box(QWidget& window, int n) {
    return window.findChild<PictureBox*>(QStringLiteral("pictureBox%1").arg(n));
}

inline QLineEdit* edit(QWidget& window, const char* name) {
    return child<QLineEdit>(window, name);
}
inline QString text(QWidget& window, const char* name) {
    return edit(window, name)->text();
}
inline QString total(QWidget& window) {
    return child<QLabel>(window, "totalLabel")->text();
}

// Types the ID, clicks "取得" and waits until the fetch and its message are over.
inline void fetch(GV010000& window, const QString& auctionID) {
    edit(window, "auctionIdEdit")->setText(auctionID);
    child<QPushButton>(window, "fetchButton")->click();
    QTRY_VERIFY(!window.isBusy());
}

// "DBに保存(&S)", then waits until the save and its message are over.
inline void save(GV010000& window) {
    child<QAction>(window, "saveAction")->trigger();
    QTRY_VERIFY(!window.isBusy());
}

} // namespace recordtest
