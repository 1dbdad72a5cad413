/*
 * Small helpers on the template types. They format a problem as a message line, count the labels a
 * sheet holds, show the label size in the template's unit or a given one, and gather the values of
 * one row of a stock list.
 */
#include "stock/StockTemplate.h"

#include "settings/Codes.h"
#include "stock/StockText.h"

namespace quillmark::stock {

QString StockProblem::text() const
{
    // A line of 0 marks a problem with the whole file, such as one that cannot be opened, so no
    // line number is shown.
    if (place.line > 0)
        return QStringLiteral("%1:%2: %3").arg(place.file).arg(place.line).arg(message);
    return QStringLiteral("%1: %2").arg(place.file, message);
}

std::int32_t StockTemplate::labelsPerSheet() const
{
    // The reader bounds every grid and their sum, so this cannot overflow.
    std::int32_t n = 0;
    // Example: grids of 3 × 7 and 2 × 1 give 21 + 2 = 23 labels.
    for (const StockGrid& g : grids)
        n += g.across * g.down;
    return n;
}

QString labelSizeText(const StockTemplate& t)
{
    return labelSizeText(t, t.units);
}

QString labelSizeText(const StockTemplate& t, std::int32_t units)
{
    const bool inches = units == settings::units::kInches;
    const QString unit = inches ? QStringLiteral("in") : QStringLiteral("mm");
    const auto number = [inches](double pt) { return displayLength(pt, inches); };
    // Round and disc labels show their diameter, twice the radius, even when a disc is cut
    // straight to a smaller width. Rectangles and ellipses fall through to width × height. A roll
    // shows its width alone, because its length varies.
    switch (t.shape) {
    case document::LabelShape::Round:
    case document::LabelShape::Disc:
        return QStringLiteral("⌀ %1 %2").arg(number(2 * t.radiusPt), unit);
    case document::LabelShape::Rectangle:
    case document::LabelShape::Ellipse:
        break;
    }
    if (t.continuous)
        return QStringLiteral("%1 %2 continuous").arg(number(t.widthPt), unit);
    return QStringLiteral("%1 × %2 %3").arg(number(t.widthPt), number(t.heightPt), unit);
}

StockSummary summarize(const StockTemplate& t)
{
    return {t.brand, t.part, t.description, labelSizeText(t), t.labelsPerSheet(), t.paper.name};
}

} // namespace quillmark::stock
