/*
 * Joins the parts in two passes. The first reads the object table of each part, so the numbers of
 * the new root page tree and catalogue are known before an object is written; the second copies
 * the objects in order, adding to their numbers and references the count of objects before them.
 * The offset of each object is noted just before it is written, and the closing cross-reference
 * table is made from these. A failure in the second pass leaves what was already written on the
 * device.
 */
#include "report/PdfParts.h"

#include "report/PdfSyntax.h"

#include <QIODevice>
#include <QRegularExpression>

#include <optional>

namespace PdfParts {

namespace {

// Where the objects of one part lie, and the numbers of those the join treats apart. Only the
// information object may be missing, and stays -1 then.
struct Layout {
    std::vector<qint64> offsets; // of object n at n; -1 for a free or missing one
    int root = -1;
    int info = -1;
    int pages = -1;
};

// The object table of a part: one cross-reference section, as the writer makes it.
std::optional<Layout> layoutOf(const QByteArray& f) {
    const qsizetype startxref = f.lastIndexOf("startxref");
    if (startxref < 0)
        return std::nullopt;
    // The number is read as an int, so a table starting past 2147483647 bytes makes the part fail.
    const int xref = PdfSyntax::numberAfter(f, "startxref", startxref, f.size());
    if (xref < 0 || !f.mid(xref, 4).startsWith("xref"))
        return std::nullopt;
    qsizetype at = f.indexOf('\n', xref) + 1;
    const qsizetype lineEnd = f.indexOf('\n', at);
    const QList<QByteArray> head = f.mid(at, lineEnd - at).trimmed().split(' ');
    // Only a section that starts at object 0 is taken, since the loop below uses the position of
    // an entry as its object number.
    if (head.size() != 2 || head[0] != "0")
        return std::nullopt;
    const int count = head[1].toInt();
    Layout l;
    l.offsets.assign(size_t(std::max(0, count)), -1);
    at = lineEnd + 1;
    // Each entry takes 20 bytes: ten digits of offset, a blank, five digits of generation, a
    // blank, the letter at index 17 and two bytes of line end.
    for (int n = 0; n < count; ++n, at += 20) {
        const QByteArray entry = f.mid(at, 20);
        if (entry.size() < 18)
            return std::nullopt;
        if (entry[17] == 'n')
            l.offsets[size_t(n)] = entry.left(10).toLongLong();
    }
    const qsizetype trailer = f.indexOf("trailer", at - 1);
    if (trailer < 0)
        return std::nullopt;
    l.root = PdfSyntax::numberAfter(f, "/Root", trailer, startxref);
    l.info = PdfSyntax::numberAfter(f, "/Info", trailer, startxref);
    // The catalogue is looked up through the offsets next, so its number must be within the table
    // and in use.
    if (l.root <= 0 || size_t(l.root) >= l.offsets.size() || l.offsets[size_t(l.root)] < 0)
        return std::nullopt;
    const qint64 catalog = l.offsets[size_t(l.root)];
    l.pages = PdfSyntax::numberAfter(f, "/Pages", catalog, f.indexOf("endobj", catalog));
    if (l.pages <= 0)
        return std::nullopt;
    return l;
}

// The text of object n between "n 0 obj" and "endobj".
QByteArrayView bodyOf(const QByteArray& f, qint64 offset) {
    const qsizetype start = f.indexOf("obj", offset);
    if (start < 0)
        return {};
    // A stream holds any bytes: its end is found from its length, not by looking.
    const qsizetype streamAt = f.indexOf("stream", start);
    const qsizetype endobj = f.indexOf("endobj", start);
    if (endobj < 0)
        return {};
    qsizetype end = endobj;
    // A "stream" found after the first "endobj" belongs to a later object and is ignored.
    if (streamAt >= 0 && streamAt < endobj) {
        // The dictionary before "stream" names the length directly or as an object.
        end = f.indexOf("endstream", streamAt);
        if (end < 0)
            return {};
        end = f.indexOf("endobj", end);
    }
    // The result is a view into the part's bytes, from just after "obj", so it is valid only as
    // long as the part's file is. For "7 0 obj\n<<>>\nendobj" it is "\n<<>>\n".
    return QByteArrayView(f).sliced(start + 3, end - start - 3);
}

// The references "n 0 R" of a dictionary's text, moved by `shift`.
QByteArray renumbered(QByteArrayView dict, int shift) {
    static const QRegularExpression reference(QStringLiteral("\\b(\\d+) 0 R\\b"));
    // Latin-1 gives one character for each byte, so the match positions also hold for the byte
    // view. With a shift of 40, "/Parent 3 0 R" becomes "/Parent 43 0 R".
    const QString text = QString::fromLatin1(dict);
    QByteArray out;
    out.reserve(dict.size() + 16);
    qsizetype last = 0;
    for (auto m = reference.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch r = m.next();
        out += dict.sliced(last, r.capturedStart() - last).toByteArray();
        out += QByteArray::number(r.captured(1).toInt() + shift) + " 0 R";
        last = r.capturedEnd();
    }
    out += dict.sliced(last).toByteArray();
    return out;
}

} // namespace

bool join(const std::vector<Part>& parts, QIODevice& out) {
    std::vector<Layout> layouts;
    // All tables are read before the first write: a part refused here leaves the device untouched.
    for (const Part& p : parts) {
        std::optional<Layout> l = layoutOf(p.file);
        if (!l)
            return false;
        layouts.push_back(std::move(*l));
    }
    std::vector<qint64> offsets{-1}; // the joined file's objects, 0 being free
    qint64 written = 0;
    // Offsets count from the first byte written here, so the device has to stand at the start of
    // the file. A short write counts as a failure.
    const auto write = [&](const QByteArray& bytes) {
        if (out.write(bytes) != bytes.size())
            return false;
        written += bytes.size();
        return true;
    };
    if (!write(QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")))
        return false;

    // The new root page tree and catalogue come last; their numbers are known once every part
    // is numbered.
    int total = 0;
    // Object 0 of each part is left out, as the joined file has one of its own. Tables of 11 and 6
    // entries give 15 objects, so the root page tree is 16 and the catalogue 17; object 3 of the
    // second part becomes 13.
    for (const Layout& l : layouts)
        total += int(l.offsets.size()) - 1;
    const int rootPages = total + 1;
    const int catalog = total + 2;
    int shift = 0;
    std::vector<int> partPages;
    int pageCount = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        const QByteArray& f = parts[i].file;
        const Layout& l = layouts[i];
        // Free numbers are written too, as null objects: the index in offsets must stay equal to
        // the object number.
        for (size_t n = 1; n < l.offsets.size(); ++n) {
            offsets.push_back(written);
            const QByteArray head = QByteArray::number(qint64(n) + shift) + " 0 obj";
            QByteArray body;
            // Looked up by the part's own number, before the shift. The text goes out as given, so
            // references in it are not moved, and it must end with a line break before "endobj".
            const auto replaced = parts[i].replacing.find(int(n));
            if (replaced != parts[i].replacing.end()) {
                body = "\n" + replaced->second;
            } else if (l.offsets[n] < 0 || int(n) == l.root || (i > 0 && int(n) == l.info)) {
                body = "\nnull\n"; // a free object, or a part's own catalogue or information
            } else {
                const QByteArrayView whole = bodyOf(f, l.offsets[n]);
                if (whole.isEmpty())
                    return false;
                const qsizetype stream = whole.indexOf("stream");
                // Only the dictionary is renumbered. Stream bytes are copied untouched, as a
                // chance match in them would alter the data and its length.
                const QByteArrayView dict = stream >= 0 ? whole.sliced(0, stream) : whole;
                body = renumbered(dict, shift);
                if (int(n) == l.pages) {
                    // The part's page tree hangs under the new root.
                    const qsizetype close = body.lastIndexOf(">>");
                    if (close < 0)
                        return false;
                    // Added after the renumbering, because this number already belongs to the
                    // joined file. The last ">>" closes the outer dictionary.
                    body.insert(close, "/Parent " + QByteArray::number(rootPages) + " 0 R\n");
                    const int count = PdfSyntax::numberAfter(body, "/Count", 0, body.size());
                    if (count < 0)
                        return false;
                    pageCount += count;
                    partPages.push_back(int(n) + shift);
                }
                if (stream >= 0)
                    body += whole.sliced(stream).toByteArray();
            }
            if (!write(head + body + "endobj\n"))
                return false;
        }
        shift += int(l.offsets.size()) - 1;
    }
    // The order of the parts gives the order of the pages.
    QByteArray kids;
    for (const int p : partPages)
        kids += QByteArray::number(p) + " 0 R ";
    // The list now holds exactly rootPages entries, so this offset lands at that number, and the
    // catalogue's at the next.
    offsets.push_back(written);
    if (!write(QByteArray::number(rootPages) + " 0 obj\n<<\n/Type /Pages\n/Kids [" + kids + "]\n/Count " +
               QByteArray::number(pageCount) + "\n>>\nendobj\n"))
        return false;
    offsets.push_back(written);
    if (!write(QByteArray::number(catalog) + " 0 obj\n<<\n/Type /Catalog\n/Pages " +
               QByteArray::number(rootPages) + " 0 R\n>>\nendobj\n"))
        return false;

    const qint64 xref = written;
    QByteArray table = "xref\n0 " + QByteArray::number(qint64(offsets.size())) + "\n0000000000 65535 f \n";
    // Padding keeps each entry at the 20 bytes the format requires. The header is 15 bytes long,
    // so object 1 gets "0000000015 00000 n".
    for (size_t n = 1; n < offsets.size(); ++n)
        table += QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n \n";
    table += "trailer\n<<\n/Size " + QByteArray::number(qint64(offsets.size())) + "\n/Root " +
             QByteArray::number(catalog) + " 0 R\n";
    // The first part has a shift of 0, so its number holds unchanged. At least one part is needed
    // here.
    if (layouts.front().info > 0)
        table += "/Info " + QByteArray::number(layouts.front().info) + " 0 R\n";
    table += ">>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return write(table);
}

} // namespace PdfParts
