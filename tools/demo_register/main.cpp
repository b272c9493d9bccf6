/*
 * Creates a small demo register at the path given on the command line, together with its image
 * folder. Each sample auction is read from the program's resources, its times turned into display
 * form, its pictures written out as JPEG files, and the buyer's settlement data added before it is
 * stored. One record with fixed values and a drawn picture follows. Everything runs in sequence,
 * since save() waits for the store to finish, and the first failure ends the program.
 */
#include "pictures/ImageFiles.h"
#include "platform/Work.h"
#include "save/ImageDownload.h"
#include "service/AuctionItemAnswer.h"
#include "store/DbMNG.h"
#include "windows/record/ServiceTime.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <optional>

namespace {

// The seller and settlement data a buyer adds, per sample auction. The third sample auction is
// left out, for a fetch and save to try.
struct Settlement {
    // auctionID also picks the resource to read, items/<auctionID>.xml; the rest is copied into
    // the record as text.
    QString auctionID, fee, shipping, postNum, address, name, tel, other;
};

const Settlement kSettlements[] = {
    {"s100000001", "216", "520", "150-0001", QStringLiteral("東京都渋谷区神宮前1-2-3"),
     QStringLiteral("時計工房 佐藤"), "03-1111-2222", QStringLiteral("入金済み。到着待ち")},
    {"s100000002", "0", "180", "530-0001", QStringLiteral("大阪府大阪市北区梅田4-5-6"),
     QStringLiteral("古書店 田中"), "06-3333-4444", QStringLiteral("メール便で発送済み")},
};

// A resource that can't be opened gives an empty array, the same as an empty one.
QByteArray resource(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes the store's callback-style import synchronous: the callback keeps the result and ends the
// local event loop. error is written only on failure, so it keeps its earlier text after a
// success.
bool save(const QString& dbFilePath, const Gavelord& record, QString* error) {
    DbMNG store;
    store.setDbFilePath(dbFilePath);
    store.setGavelord(record);
    QEventLoop loop;
    WorkResult outcome = WorkResult::done();
    store.setImportRunWorkerCompleted([&](const WorkResult& result) {
        outcome = result;
        loop.quit();
    });
    store.Import();
    // Relies on the callback arriving while this loop runs, because a quit() before exec() has no
    // effect. The store and the captured locals stay alive until then.
    loop.exec();
    if (outcome.isError())
        *error = outcome.message;
    return !outcome.isError();
}

// Text that is empty or not a whole number counts as 0, so a missing fee or price doesn't stop the
// sum: "4500", "0" and "370" give "4870".
QString total(const QString& price, const QString& fee, const QString& shipping) {
    return QString::number(price.toLongLong() + fee.toLongLong() + shipping.toLongLong());
}

// A picture for the record typed by hand: a fountain pen drawn in a few strokes.
QImage penPicture() {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(0xf4, 0xf1, 0xe8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The origin moves to the middle of the 320x240 image before the turn, so the pen rotates
    // about its own centre. The negative angle lifts the nib, at the right end, upwards.
    painter.translate(160, 120);
    painter.rotate(-30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x3a, 0x5f));
    painter.drawRoundedRect(QRectF(-110, -14, 150, 28), 12, 12);
    painter.setBrush(QColor(0xc8, 0xa2, 0x4a));
    // Starts at 38, two units inside the barrel's end at 40, so no gap shows at the rounded
    // corners; the nib then begins where the band ends, at 46.
    painter.drawRect(QRectF(38, -14, 8, 28));
    painter.setBrush(QColor(0x2b, 0x2b, 0x2b));
    painter.drawPolygon(QPolygonF({QPointF(46, -12), QPointF(100, 0), QPointF(46, 12)}));
    return image;
}

} // namespace

int main(int argc, char* argv[]) {
    // The event loop in save() needs an application object, so this comes before any work.
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: gavelo_demo_register <file.gvb>" << Qt::endl;
        return 2;
    }
    const QString dbFilePath = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    // An existing file is refused rather than added to, so the demo records never mix with a
    // register already in use.
    if (QFileInfo::exists(dbFilePath)) {
        err << "already exists: " << dbFilePath << Qt::endl;
        return 1;
    }
    // No folder for this path and a folder that can't be created end the same way, before anything
    // is stored.
    const QString folder = ImageFiles::folderOf(dbFilePath).value_or(QString());
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        err << "cannot make the image folder of " << dbFilePath << Qt::endl;
        return 1;
    }

    // Returns the bare file name, not the full path, as that is what the record keeps. On failure
    // the problem is already printed, so callers just return.
    auto writePicture = [&](const QImage& image, const QString& auctionID, int n) -> std::optional<QString> {
        const QString name = ImageFiles::newJpegName(folder, auctionID, n);
        const QString problem = ImageDownload::writeJpeg(image, QDir(folder).filePath(name));
        if (!problem.isEmpty()) {
            err << problem << Qt::endl;
            return std::nullopt;
        }
        return name;
    };

    QString error;
    for (const Settlement& s : kSettlements) {
        std::optional<Gavelord> read;
        const QByteArray xml = resource(QStringLiteral(":/sample/items/%1.xml").arg(s.auctionID));
        // Both the outcome and the optional are checked, as the record is dereferenced right
        // after.
        if (AuctionItemAnswer::read(xml, read, &error) != AuctionItemAnswer::Outcome::Read || !read) {
            err << "cannot read the sample auction " << s.auctionID << ": " << error << Qt::endl;
            return 1;
        }
        Gavelord record = *read;
        // A time that can't be converted becomes empty rather than keeping the service's form.
        record.setStarttime(
            ServiceTime::toDisplay(record.getStarttime(), ServiceTime::displayZone()).value_or(QString()));
        record.setEndtime(
            ServiceTime::toDisplay(record.getEndtime(), ServiceTime::displayZone()).value_or(QString()));
        ImageList names;
        // The list read from the answer holds picture addresses; names collects the files written
        // for them. A slot without an address stays empty and the later ones keep their positions.
        if (const std::optional<ImageList>& addresses = record.getImageList()) {
            for (int n = 0; n < 3; ++n) {
                const std::optional<QString> file = Work::getUrlName((*addresses)[n]);
                if (!file || file->isEmpty())
                    continue;
                const QImage image = QImage::fromData(resource(QStringLiteral(":/sample/images/") + *file));
                // Slots count from 0 but file numbers from 1, so slot 0 is written as picture 1.
                const std::optional<QString> name = writePicture(image, s.auctionID, n + 1);
                if (!name)
                    return 1;
                names[n] = *name;
            }
        }
        // From here the record names local files in place of the addresses it was read with.
        record.setImageList(names);
        record.setOrg_tax(s.fee);
        record.setOrg_send(s.shipping);
        record.setOrg_totalPrice(total(record.getPrice().value_or(QString()), s.fee, s.shipping));
        record.setOrg_postNum(s.postNum);
        record.setOrg_addres(s.address);
        record.setOrg_name(s.name);
        record.setOrg_tel(s.tel);
        record.setOrg_other(s.other);
        if (!save(dbFilePath, record, &error)) {
            err << "cannot store " << s.auctionID << ": " << error << Qt::endl;
            return 1;
        }
    }

    // A record typed by hand, as manual entry stores it.
    Gavelord typed;
    typed.setAuctionID(QStringLiteral("m-2015-001"));
    typed.setTitle(QStringLiteral("万年筆 14金ペン先 紺"));
    typed.setId(QStringLiteral("pen_shop"));
    typed.setLocation(QStringLiteral("京都府"));
    typed.setPrice(QStringLiteral("4500"));
    typed.setBids(QStringLiteral("3"));
    typed.setInitprice(QStringLiteral("1000"));
    // Already in display form, so these times skip the conversion the sample auctions go through.
    typed.setStarttime(QStringLiteral("2015/02/01 20:00"));
    typed.setEndtime(QStringLiteral("2015/02/08 21:15"));
    typed.setBidorbuy(QString());
    // The description is HTML, as the tag and the escaped ampersand show, and is stored
    // unrendered.
    typed.setDescription(QStringLiteral("インク漏れなし。<br>箱・説明書付き &amp; 替えカートリッジ2本"));
    typed.setOrg_tax(QStringLiteral("0"));
    typed.setOrg_send(QStringLiteral("370"));
    // Repeats the price, fee and shipping set above, so a change to one of them must be made here
    // too; it comes to 4870.
    typed.setOrg_totalPrice(total(QStringLiteral("4500"), QStringLiteral("0"), QStringLiteral("370")));
    typed.setOrg_postNum(QStringLiteral("604-0000"));
    typed.setOrg_addres(QStringLiteral("京都府京都市中京区1-1"));
    typed.setOrg_name(QStringLiteral("文具の山本"));
    typed.setOrg_tel(QStringLiteral("075-777-8888"));
    typed.setOrg_other(QStringLiteral("出品者に連絡済み"));
    // Written before the record is saved, so the stored name refers to a file that exists.
    const std::optional<QString> pen = writePicture(penPicture(), QStringLiteral("m-2015-001"), 1);
    if (!pen)
        return 1;
    typed.setImageList(ImageList{*pen, QString(), QString()});
    if (!save(dbFilePath, typed, &error)) {
        err << "cannot store the typed record: " << error << Qt::endl;
        return 1;
    }

    // Only the finished register's path goes to stdout; messages go to stderr, so a script can
    // take the output as the path.
    QTextStream(stdout) << dbFilePath << Qt::endl;
    return 0;
}
