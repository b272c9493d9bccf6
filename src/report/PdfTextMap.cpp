#include "report/PdfTextMap.h"

#include "report/PdfSyntax.h"

#include <QFile>
#include <QGlyphRun>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <map>

namespace {

// The PostScript name of a face (name ID 6 of its naming table), as the writer names the font.
// On Windows the family's name without blanks: a naming table read on the report's thread
// there leaves the process unable to end (seen under wine), and the writer's own map stays
// where the name does not match.
QByteArray postscriptNameOf(const QRawFont& raw) {
#ifdef Q_OS_WIN
    return raw.familyName().toLatin1().replace(' ', "");
#else
    const QByteArray table = raw.fontTable("name");
    const auto u16 = [&](qsizetype at) {
        return at + 2 <= table.size() ? quint16((uchar(table[at]) << 8) | uchar(table[at + 1])) : 0;
    };
    const int count = u16(2);
    const int strings = u16(4);
    for (int i = 0; i < count; ++i) {
        const qsizetype record = 6 + qsizetype(i) * 12;
        const quint16 platform = u16(record), nameId = u16(record + 6);
        const quint16 length = u16(record + 8), offset = u16(record + 10);
        const qsizetype at = qsizetype(strings) + offset;
        if (nameId != 6 || at + length > table.size())
            continue;
        const QByteArray bytes = table.mid(at, length);
        if (platform == 1)
            return bytes;
        if (platform == 3 || platform == 0) {
            QByteArray ascii;
            for (qsizetype k = 1; k < bytes.size(); k += 2)
                ascii += bytes[k];
            return ascii;
        }
    }
    return raw.familyName().toLatin1().replace(' ', "");
#endif
}

// A UTF-16 text as the big-endian hex digits of a map's destination.
QByteArray utf16Hex(const QString& text) {
    QByteArray hex;
    hex.reserve(text.size() * 4);
    for (const QChar c : text)
        hex += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return hex;
}

QByteArray cidHex(qsizetype cid) {
    return QByteArray::number(cid, 16).rightJustified(4, '0').toUpper();
}

// The map of glyph numbers to texts, as a ToUnicode stream holds it.
QByteArray toUnicodeMap(const std::vector<QString>& texts) {
    QByteArray entries;
    int inBlock = 0;
    QByteArray block;
    const auto flush = [&] {
        if (inBlock == 0)
            return;
        entries += QByteArray::number(inBlock) + " beginbfchar\n" + block + "endbfchar\n";
        block.clear();
        inBlock = 0;
    };
    for (size_t cid = 1; cid < texts.size() && cid <= 0xFFFF; ++cid) {
        if (texts[cid].isEmpty())
            continue;
        block += '<' + cidHex(qsizetype(cid)) + "> <" + utf16Hex(texts[cid]) + ">\n";
        if (++inBlock == 100)
            flush();
    }
    flush();
    return "/CIDInit /ProcSet findresource begin\n"
           "12 dict begin\n"
           "begincmap\n"
           "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
           "/CMapName /Adobe-Identity-UCS def\n"
           "/CMapType 2 def\n"
           "1 begincodespacerange\n"
           "<0000> <FFFF>\n"
           "endcodespacerange\n" +
           entries +
           "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
}

// The glyph numbers and first code points of a map the writer made: "<a> <b> <u>" ranges and
// "<a> <b> [<u> ...]" lists.
QList<std::pair<qsizetype, char32_t>> writerMap(const QByteArray& stream) {
    QList<std::pair<qsizetype, char32_t>> map;
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(?:<([0-9A-Fa-f]+)>|\\[([^\\]]*)\\])"));
    static const QRegularExpression item(QStringLiteral("<([0-9A-Fa-f]+)>"));
    const qsizetype begin = stream.indexOf("beginbfrange");
    if (begin < 0)
        return map;
    const QString text = QString::fromLatin1(stream.mid(begin));
    for (auto m = range.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch r = m.next();
        const qsizetype first = r.captured(1).toLongLong(nullptr, 16);
        const qsizetype last = r.captured(2).toLongLong(nullptr, 16);
        if (r.capturedLength(3) > 0) {
            const char32_t u = char32_t(r.captured(3).toUInt(nullptr, 16));
            for (qsizetype c = first; c <= last; ++c)
                map.append({c, char32_t(u + char32_t(c - first))});
        } else {
            qsizetype c = first;
            for (auto k = item.globalMatch(r.captured(4)); k.hasNext() && c <= last; ++c)
                map.append({c, char32_t(k.next().captured(1).toUInt(nullptr, 16))});
        }
    }
    return map;
}

// What the file must hold for an update: the fonts with their maps, the trailer and the start
// of the cross-reference table.
struct WriterFont {
    QByteArray baseFont;
    int toUnicode = -1;
};

// The whole text of object `number` (its dictionary and stream), or empty.
QByteArray objectText(const QByteArray& file, int number) {
    const QByteArray head = "\n" + QByteArray::number(number) + " 0 obj";
    const qsizetype at = file.lastIndexOf(head);
    if (at < 0)
        return {};
    const qsizetype end = file.indexOf("endobj", at);
    return end < 0 ? QByteArray() : file.mid(at, end - at);
}

} // namespace

PdfTextMap::Face& PdfTextMap::face(const QRawFont& raw) {
    for (Face& f : faces_)
        if (f.raw == raw)
            return f;
    const QByteArray name = postscriptNameOf(raw);
    for (Face& f : faces_)
        if (f.postscriptName == name)
            return f;
    faces_.push_back(Face{raw, name});
    return faces_.back();
}

void PdfTextMap::note(Face& face, quint32 glyph, const QString& text) {
    const auto known = face.number.constFind(glyph);
    if (known != face.number.constEnd()) {
        const QString& before = face.texts[size_t(*known)];
        if (!text.isEmpty() && before != text && *known != 0)
            ++conflicts_;
        return;
    }
    face.number.insert(glyph, qsizetype(face.order.size()));
    face.order.push_back(glyph);
    face.texts.push_back(text);
}

bool PdfTextMap::firstSeen(const QString& fontKey, const QString& text) {
    QSet<QString>& seen = seen_[fontKey];
    if (seen.contains(text))
        return false;
    // Repeated texts (amounts, dates, sellers) are looked up again only as long as the set is
    // small; the memory stays bounded whatever the row count.
    if (seen.size() >= kSeenTexts)
        seen.clear();
    seen.insert(text);
    return true;
}

void PdfTextMap::add(const QFont& font, const QString& text) {
    if (text.isEmpty())
        return;
    if (!firstSeen(font.key(), text))
        return;

    // Shaped as the painter shapes a text it draws at a point: one line, never wrapped.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(1e9);
    layout.endLayout();
    addShaped(layout, 0, int(text.size()));
}

void PdfTextMap::add(const QTextLayout& layout, const QTextLine& line) {
    const QString text = layout.text().mid(line.textStart(), line.textLength());
    if (text.isEmpty())
        return;
    if (!firstSeen(layout.font().key(), text))
        return;
    addShaped(layout, line.textStart(), line.textLength());
}

void PdfTextMap::addShaped(const QTextLayout& layout, int from, int length) {
    const QString text = layout.text().mid(from, length);
    const QList<QGlyphRun> runs = layout.glyphRuns(from, length);
    qsizetype glyphs = 0;
    for (const QGlyphRun& run : runs)
        glyphs += run.glyphIndexes().size();
    // One face and one glyph a code point, as nearly all of it draws: each glyph stands for its
    // character. (The runs of a line come a face at a time, not in the order of the text, so a
    // text drawn partly in another face is taken cluster by cluster.)
    const QList<uint> points = text.toUcs4();
    if (runs.size() == 1 && glyphs == points.size()) {
        qsizetype k = 0;
        Face& f = face(runs.front().rawFont());
        for (const quint32 g : runs.front().glyphIndexes()) {
            const char32_t u = points[k++];
            note(f, g, QString::fromUcs4(&u, 1));
        }
        return;
    }
    // Clusters (a base and its marks, joined emoji, ligatures): the cluster's first glyph stands
    // for its whole text.
    for (int at = from; at < from + length;) {
        const int to = std::min(from + length, std::max(at + 1, layout.nextCursorPosition(at)));
        const QString cluster = layout.text().mid(at, to - at);
        for (const QGlyphRun& run : layout.glyphRuns(at, to - at)) {
            Face& f = face(run.rawFont());
            bool first = true;
            for (const quint32 g : run.glyphIndexes()) {
                note(f, g, first ? cluster : QString());
                first = false;
            }
        }
        at = to;
    }
}

void PdfTextMap::draw(QPainter& painter, PdfTextMap* map, const QPointF& at, const QString& text) {
    if (map)
        map->add(painter.font(), text);
    painter.drawText(at, text);
}

void PdfTextMap::draw(QPainter& painter, PdfTextMap* map, const QRectF& box, int flags, const QString& text) {
    if (map)
        map->add(painter.font(), text);
    painter.drawText(box, flags, text);
}

bool PdfTextMap::amend(QFile& pdf) const {
    // The writer's file is read where it lies, not copied into memory.
    const qint64 size = pdf.size();
    uchar* mapped = size > 0 ? pdf.map(0, size) : nullptr;
    if (!mapped)
        return false;
    const QByteArray file = QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size));
    const QByteArray update = updateFor(file);
    pdf.unmap(mapped);
    if (update.isEmpty() || !pdf.seek(size))
        return false;
    if (pdf.write(update) != update.size() || !pdf.flush()) {
        pdf.resize(size);
        return false;
    }
    return true;
}

QByteArray PdfTextMap::updateFor(const QByteArray& file) const {
    const qsizetype startxref = file.lastIndexOf("startxref");
    const qsizetype trailer = file.lastIndexOf("trailer", startxref);
    if (startxref < 0 || trailer < 0)
        return {};
    const int previous = PdfSyntax::numberAfter(file, "startxref\n", startxref);
    QByteArray trailerDict = file.mid(trailer + 7, startxref - trailer - 7).trimmed();
    if (previous < 0 || !trailerDict.endsWith(">>"))
        return {};
    trailerDict.chop(2);
    trailerDict += "/Prev " + QByteArray::number(previous) + "\n>>";

    QByteArray update = "\n";
    QByteArray xref = "xref\n0 1\n0000000000 65535 f \n";
    qsizetype offset = file.size() + 1;
    const std::map<int, QByteArray> objects = replacementsFor(file);
    for (const auto& [number, body] : objects) {
        const QByteArray object = QByteArray::number(number) + " 0 obj\n" + body + "endobj\n";
        xref += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') +
                " 00000 n \n";
        update += object;
        offset += object.size();
    }
    update += xref + "trailer\n" + trailerDict + "\nstartxref\n" + QByteArray::number(offset) + "\n%%EOF\n";
    return update;
}

std::map<int, QByteArray> PdfTextMap::replacementsFor(const QByteArray& file) const {
    std::map<int, QByteArray> replacements;
    // The composite fonts the writer made: each names its face and its map.
    std::vector<WriterFont> fonts;
    for (qsizetype at = file.indexOf("/Subtype /Type0"); at >= 0;
         at = file.indexOf("/Subtype /Type0", at + 1)) {
        const qsizetype end = file.indexOf(">>", at);
        const QByteArray dict = file.mid(at, end - at);
        WriterFont f;
        const qsizetype name = dict.indexOf("/BaseFont /");
        if (name < 0)
            continue;
        qsizetype k = name + 11;
        while (k < dict.size() && !QByteArray(" /\n\r<>[]").contains(dict[k]))
            f.baseFont += dict[k++];
        f.toUnicode = PdfSyntax::numberAfter(dict, "/ToUnicode ");
        if (f.toUnicode > 0)
            fonts.push_back(f);
    }

    for (const WriterFont& w : fonts) {
        const QByteArray old = objectText(file, w.toUnicode);
        const QList<std::pair<qsizetype, char32_t>> named = writerMap(old);
        // The face whose glyphs, in this numbering, are those the writer named: by name first.
        const Face* match = nullptr;
        std::vector<const Face*> candidates;
        for (const Face& f : faces_)
            if (f.postscriptName == w.baseFont)
                candidates.push_back(&f);
        for (const Face& f : faces_)
            if (f.postscriptName != w.baseFont)
                candidates.push_back(&f);
        for (const Face* f : candidates) {
            // Every glyph the writer named is the one drawn at that number; a face of another
            // name must show at least one such glyph.
            bool agrees = true;
            qsizetype checked = 0;
            for (const auto& [cid, u] : named) {
                if (cid == 0)
                    continue;
                ++checked;
                const QList<quint32> g = f->raw.glyphIndexesForString(QString::fromUcs4(&u, 1));
                if (cid >= qsizetype(f->order.size()) || g.size() != 1 || g[0] != f->order[size_t(cid)]) {
                    agrees = false;
                    break;
                }
            }
            if (agrees && (checked > 0 || f->postscriptName == w.baseFont)) {
                match = f;
                break;
            }
        }
        if (!match)
            continue;
        const QByteArray map = toUnicodeMap(match->texts);
        replacements[w.toUnicode] =
            "<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map + "endstream\n";
    }
    return replacements;
}
