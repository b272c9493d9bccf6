#pragma once

#include "summary/SpendingSummary.h"

#include <QFont>
#include <QRectF>

#include <vector>

class PdfTextMap;
class QPainter;

// The monthly spending chart drawn onto paper within a rectangle: its title, the amount axis in
// round steps, one bar a month and the names of a few months, as the summary window shows it;
// months without purchases keep their place on the time axis, without a bar.
// The texts drawn go into the map when one is given.
void paintMonthlyChart(QPainter& painter, const QRectF& rect,
                       const std::vector<SpendingSummary::Bucket>& months, const QFont& font,
                       PdfTextMap* texts = nullptr);
