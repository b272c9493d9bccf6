#include "service/AuctionItemAnswer.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNode>
#include <QXmlStreamReader>

#include <array>

namespace {

using Setter = void (Gavelord::*)(const OptText&);

struct FieldName {
    QLatin1String name;
    Setter setter;
    bool cut; // prices lose their decimals: "1500.00" is stored as "1500"
};

const std::array<FieldName, 10> kLevel2{{
    {QLatin1String("AuctionID"), &Gavelord::setAuctionID, false},
    {QLatin1String("Title"), &Gavelord::setTitle, false},
    {QLatin1String("Initprice"), &Gavelord::setInitprice, true},
    {QLatin1String("Price"), &Gavelord::setPrice, true},
    {QLatin1String("Bids"), &Gavelord::setBids, false},
    {QLatin1String("StartTime"), &Gavelord::setStarttime, false},
    {QLatin1String("EndTime"), &Gavelord::setEndtime, false},
    {QLatin1String("Bidorbuy"), &Gavelord::setBidorbuy, true},
    {QLatin1String("Description"), &Gavelord::setDescription, false},
    {QLatin1String("Location"), &Gavelord::setLocation, false},
}};

const std::array<QLatin1String, 3> kImageNames{
    {QLatin1String("Image1"), QLatin1String("Image2"), QLatin1String("Image3")}};

// The node's whole text content: for an element the texts of all its descendants in document
// order, otherwise the node's own value.
QString textOf(const QDomNode& node) {
    return node.isElement() ? node.toElement().text() : node.nodeValue();
}

// One streaming pass over the whole answer before any tree is built. A document type
// declaration could pull in external entities or expand entities without bound, and the service
// never sends one; a document nested deeper than MAX_DEPTH would make the tree parser crawl.
// Both are refused, and so is a document that is not well-formed.
bool screened(const QByteArray& answer, QString* problem) {
    QXmlStreamReader reader(answer);
    int depth = 0;
    const auto refuse = [&](const QString& why) {
        if (problem)
            *problem = QStringLiteral("line %1, column %2: %3")
                           .arg(reader.lineNumber())
                           .arg(reader.columnNumber())
                           .arg(why);
        return false;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            return refuse(QStringLiteral("a document type declaration is not accepted"));
        case QXmlStreamReader::StartElement:
            if (++depth > AuctionItemAnswer::MAX_DEPTH)
                return refuse(QStringLiteral("elements nested deeper than %1 levels")
                                  .arg(AuctionItemAnswer::MAX_DEPTH));
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        return refuse(reader.errorString());
    return true;
}

// The first level-2 "AuctionID" of a level-1 "Result": the mark of an auction item answer,
// which another document (a web page, another service's answer) does not carry. It names the
// item; a later one (an answer of several items, or a damaged one) does not.
QDomElement firstAuctionId(const QDomElement& documentElement) {
    for (QDomElement result = documentElement.firstChildElement(QStringLiteral("Result")); !result.isNull();
         result = result.nextSiblingElement(QStringLiteral("Result")))
        if (const QDomElement id = result.firstChildElement(QStringLiteral("AuctionID")); !id.isNull())
            return id;
    return {};
}

} // namespace

QString AuctionItemAnswer::cutAtLastDot(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? text : text.left(dot);
}

AuctionItemAnswer::Outcome AuctionItemAnswer::read(const QByteArray& answer, std::optional<Gavelord>& record,
                                                   QString* problem) {
    if (!screened(answer, problem))
        return Outcome::Unreadable;

    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    // Without namespace processing a node's name is its full name as written.
    if (!document.setContent(answer, false, &error, &line, &column)) {
        if (problem)
            *problem = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(error);
        return Outcome::Unreadable;
    }

    record = Gavelord();
    ImageList images;
    bool auctionIdSeen = false;
    const QDomNodeList level1 = document.documentElement().childNodes();
    for (int i = 0; i < level1.size(); ++i) {
        const QDomNode first = level1.at(i);
        if (first.nodeName() == QLatin1String("Message"))
            return Outcome::Message;

        const QDomNodeList level2 = first.childNodes();
        for (int j = 0; j < level2.size(); ++j) {
            const QDomNode second = level2.at(j);
            const QString name = second.nodeName();
            for (const FieldName& field : kLevel2) {
                // The first AuctionID names the item (see firstAuctionId).
                if (name == field.name && (field.setter != &Gavelord::setAuctionID || !auctionIdSeen)) {
                    auctionIdSeen = auctionIdSeen || field.setter == &Gavelord::setAuctionID;
                    const QString text = textOf(second);
                    ((*record).*field.setter)(field.cut ? cutAtLastDot(text) : text);
                }
            }

            const QDomNodeList level3 = second.childNodes();
            for (int k = 0; k < level3.size(); ++k) {
                const QDomNode third = level3.at(k);
                if (!third.isElement())
                    continue;
                const QString thirdName = third.nodeName();
                if (thirdName == QLatin1String("Id"))
                    record->setId(textOf(third));
                for (size_t n = 0; n < kImageNames.size(); ++n)
                    if (thirdName == kImageNames[n])
                        images[n] = textOf(third);
            }
        }
    }
    const QDomElement id = firstAuctionId(document.documentElement());
    if (id.isNull() || id.text().trimmed().isEmpty()) {
        if (problem)
            *problem =
                (id.isNull() ? QStringLiteral("the document element <%1> holds no Result with an AuctionID")
                             : QStringLiteral("the first AuctionID of <%1> is empty"))
                    .arg(document.documentElement().nodeName().left(64));
        record.reset();
        return Outcome::NotAnItem;
    }
    record->setAuctionID(id.text());
    record->setImageList(images);
    return Outcome::Read;
}

std::optional<QString> AuctionItemAnswer::errorMessage(const QByteArray& answer) {
    if (!screened(answer, nullptr))
        return std::nullopt;
    QXmlStreamReader reader(answer);
    if (!reader.readNextStartElement() || reader.qualifiedName() != QLatin1String("Error"))
        return std::nullopt;
    while (reader.readNextStartElement()) {
        if (reader.qualifiedName() != QLatin1String("Message")) {
            reader.skipCurrentElement();
            continue;
        }
        QString text = reader.readElementText(QXmlStreamReader::IncludeChildElements);
        text.removeIf([](QChar c) {
            return c.category() == QChar::Other_Control && c != QLatin1Char('\n') && c != QLatin1Char('\t') &&
                   c != QLatin1Char('\r');
        });
        text = text.simplified();
        if (text.isEmpty() || reader.hasError())
            return std::nullopt;
        if (text.size() > MAX_MESSAGE_LENGTH) {
            qsizetype keep = MAX_MESSAGE_LENGTH - 1;
            if (text.at(keep - 1).isHighSurrogate())
                --keep; // a character outside the basic plane stays whole or goes whole
            text = text.left(keep) + QChar(0x2026);
        }
        return text;
    }
    return std::nullopt;
}
