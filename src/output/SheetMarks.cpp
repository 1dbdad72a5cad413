#include "output/SheetMarks.h"

#include "document/Geometry.h"
#include "output/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillmark::output {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kMarkLengthMm = 5.0;
constexpr double kShortestMarkMm = 1.0;
constexpr double kClearanceMm = 1.0;        // between a mark and a card's bleed
constexpr double kLineWidthMm = 0.1;

std::int32_t mmToPx(double mm, double dpi)
{
    return document::roundToInt(mm * dpi / kMmPerInch);
}

} // namespace

SheetMarks sheetMarks(const SheetLayout& l, const QString& selection)
{
    SheetMarks marks;
    if (!l.copiesCards() || !l.problem.isEmpty())
        return marks;
    const QRect sheet(QPoint(0, 0), l.picture);
    const QRect firstCard(l.originX, l.originY, l.cardPxW, l.cardPxH);
    const auto cardAt = [&](std::int32_t row, std::int32_t column) { return firstCard.translated(l.cardShift(row, column)); };

    for (std::int32_t row = 1; row <= l.cardsDown; ++row)
        for (std::int32_t column = 1; column <= l.cardsAcross; ++column)
            if (isCardSelected(row, column, selection, l.cardsAcross) && cardAt(row, column).intersects(sheet))
                marks.bleedAreas.push_back(cardAt(row, column).adjusted(-l.bleedX, -l.bleedY, l.bleedX, l.bleedY));
    if (!l.cropMarks)
        return marks;

    marks.lineWidth = std::max(1, mmToPx(kLineWidthMm, std::min(l.dpiX, l.dpiY)));
    // Marks start this far from a card's edge line: past a chosen bleed and a millimetre more.
    // The band copied with the cards otherwise (half a gap) is no bleed anybody asked for: marks
    // may be drawn over it.
    const std::int32_t awayX = (l.extendsBleed ? l.bleedX : 0) + mmToPx(kClearanceMm, l.dpiX);
    const std::int32_t awayY = (l.extendsBleed ? l.bleedY : 0) + mmToPx(kClearanceMm, l.dpiY);
    const std::int32_t lengthX = mmToPx(kMarkLengthMm, l.dpiX), lengthY = mmToPx(kMarkLengthMm, l.dpiY);
    const std::int32_t shortestX = std::max(1, mmToPx(kShortestMarkMm, l.dpiX));
    const std::int32_t shortestY = std::max(1, mmToPx(kShortestMarkMm, l.dpiY));
    // The further grids of a stock lie anywhere: marks keep clear of those cards as of the grid's.
    std::vector<QRect> others;
    for (const QPoint& shift : l.extraCards)
        others.push_back(firstCard.translated(shift).adjusted(-awayX, -awayY, awayX, awayY));

    using Segment = std::tuple<double, double, double, double>;
    std::vector<Segment> found;
    // A mark along one axis from `from` towards `limit` (either direction), as long as room allows.
    const auto along = [](std::int32_t from, std::int32_t limit, std::int32_t length) {
        return from <= limit ? std::min(from + length, limit) : std::max(from - length, limit);
    };
    const auto add = [&](QPointF a, QPointF b, std::int32_t shortest) {
        if (QLineF(a, b).length() < shortest)
            return;
        const QRectF span = QRectF(a, b).normalized();
        for (const QRect& r : others)
            if (QRectF(r).intersects(span.adjusted(-0.5, -0.5, 0.5, 0.5)))
                return;
        found.emplace_back(span.left(), span.top(), span.right(), span.bottom());
    };
    for (std::int32_t row = 1; row <= l.cardsDown; ++row) {
        for (std::int32_t column = 1; column <= l.cardsAcross; ++column) {
            const QRect card = cardAt(row, column);
            if (!isCardSelected(row, column, selection, l.cardsAcross) || !card.intersects(sheet))
                continue;
            const std::int32_t left = card.left(), right = card.left() + card.width();
            const std::int32_t top = card.top(), bottom = card.top() + card.height();
            // How far marks may run: to where the neighbouring card's clearance begins, or to the
            // sheet's edge beside the outer cards.
            const std::int32_t leftLimit = column > 1 ? left - l.gapPxX + awayX : sheet.left();
            const std::int32_t rightLimit = column < l.cardsAcross ? right + l.gapPxX - awayX : sheet.width();
            const std::int32_t topLimit = row > 1 ? top - l.gapPxY + awayY : sheet.top();
            const std::int32_t bottomLimit = row < l.cardsDown ? bottom + l.gapPxY - awayY : sheet.height();
            for (const std::int32_t y : {top, bottom}) {
                if (left - awayX > leftLimit)
                    add(QPointF(left - awayX, y), QPointF(along(left - awayX, leftLimit, lengthX), y), shortestX);
                if (right + awayX < rightLimit)
                    add(QPointF(right + awayX, y), QPointF(along(right + awayX, rightLimit, lengthX), y), shortestX);
            }
            for (const std::int32_t x : {left, right}) {
                if (top - awayY > topLimit)
                    add(QPointF(x, top - awayY), QPointF(x, along(top - awayY, topLimit, lengthY)), shortestY);
                if (bottom + awayY < bottomLimit)
                    add(QPointF(x, bottom + awayY), QPointF(x, along(bottom + awayY, bottomLimit, lengthY)), shortestY);
            }
        }
    }
    // Neighbours in a narrow gap make the same mark from both sides.
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    marks.cropMarks.reserve(found.size());
    for (const auto& [x1, y1, x2, y2] : found)
        marks.cropMarks.emplace_back(x1, y1, x2, y2);
    return marks;
}

} // namespace quillmark::output
