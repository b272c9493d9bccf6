#pragma once

#include <QByteArray>

#include <map>
#include <vector>

class QIODevice;

// Joins PDF files the toolkit's writer made, page runs of one document painted side by side,
// into one file: every object of each part renumbered after those of the parts before it, each
// part's page tree under a new root, the first part's document information. Objects of a part
// named in its replacements are written with the text given instead.
namespace PdfParts {

struct Part {
    QByteArray file;                     // the part's whole file as the writer made it
    std::map<int, QByteArray> replacing; // object number → the text between "N 0 obj" and "endobj"
};

// False when a part is not a file of the shape the writer makes, or the device fails.
bool join(const std::vector<Part>& parts, QIODevice& out);

} // namespace PdfParts
