#pragma once

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

class QFile;
class QTextLayout;
class QTextLine;
class QPainter;
class QPointF;
class QRectF;

// What text each glyph of a PDF stands for, learnt from the texts as they are painted.
//
// The toolkit's PDF writer numbers a face's glyphs in the order it first draws them and names
// each by the first code point of the face that shows it. Faces draw several code points alike
// (月 and the radical ⽉, the wave dash and the full-width tilde, the minus and the soft
// hyphen), shape some glyphs by features no code point reaches (the digits of Noto Sans CJK),
// and the writer never looks past the first plane (𠮷, emoji): such text copies out wrong or not
// at all. Shaping every painted text the same way, in the same order, gives each face's glyphs in
// the writer's numbering with the text that was really drawn; amend() then appends to the file
// an update that gives every face a map from those.
class PdfTextMap {
public:
    // A text painted in that font, in the order of painting.
    void add(const QFont& font, const QString& text);
    // A line of a laid out text, painted with QTextLine::draw.
    void add(const QTextLayout& layout, const QTextLine& line);

    // Appends to the finished PDF in `pdf` (read and write, as the writer left it) an update
    // giving each of its faces the map of the texts added. A face whose glyphs do not agree with
    // what the writer named keeps the writer's map. False, the file as it was, when it is not
    // one the writer makes or cannot be written.
    bool amend(QFile& pdf) const;

    // Draws a text in the painter's font and adds it to the map, when there is one.
    static void draw(QPainter& painter, PdfTextMap* map, const QPointF& at, const QString& text);
    static void draw(QPainter& painter, PdfTextMap* map, const QRectF& box, int flags, const QString& text);

    // The objects of the writer's file `file` to replace: each font's map by its number, as the
    // text between "N 0 obj" and "endobj".
    std::map<int, QByteArray> replacementsFor(const QByteArray& file) const;

    // How many glyphs were drawn for more than one text; each copies out as the first.
    qsizetype conflicts() const { return conflicts_; }

private:
    struct Face {
        QRawFont raw;
        QByteArray postscriptName;
        // Glyph indices in the order first drawn (the writer's numbering, 0 being .notdef), the
        // text each stands for (empty: a further glyph of a cluster) and each glyph's number.
        std::vector<quint32> order{0};
        std::vector<QString> texts{QString()};
        QHash<quint32, qsizetype> number{{0, 0}};
    };
    Face& face(const QRawFont& raw);
    void addShaped(const QTextLayout& layout, int from, int length);
    // The update to append to that file's text, or empty when it is not one the writer makes.
    QByteArray updateFor(const QByteArray& file) const;
    void note(Face& face, quint32 glyph, const QString& text);

    std::vector<Face> faces_;
    // True when the text was not among the last ones added in that font (which bring no glyph
    // that is new).
    bool firstSeen(const QString& fontKey, const QString& text);
    static constexpr qsizetype kSeenTexts = 20000;
    QHash<QString, QSet<QString>> seen_;
    qsizetype conflicts_ = 0;
};
