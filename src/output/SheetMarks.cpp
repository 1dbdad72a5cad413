#include "output/SheetMarks.h"

#include "document/Geometry.h"
#include "output/SheetLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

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

// The cards' clearances, found by where they lie: a bucket per area the size of one, so that a
// mark looks at the few cards near it, however many the sheet holds.
class Clearances
{
public:
    Clearances(std::vector<QRect> rects, QSize size) : m_rects(std::move(rects)), m_size(size.expandedTo(QSize(1, 1)))
    {
        for (std::size_t i = 0; i < m_rects.size(); ++i)
            forBuckets(m_rects[i], [&](std::int64_t key) { m_buckets[key].push_back(i); });
    }

    // The mark from `from` along one axis towards `to` (a horizontal mark when `across`), ended
    // where it would enter another card's clearance; none when it starts inside one.
    std::optional<std::int32_t> trim(QPoint from, std::int32_t to, bool across, std::size_t own) const
    {
        const std::int32_t at = across ? from.x() : from.y();
        const std::int32_t line = across ? from.y() : from.x();
        const QRect reach = across ? QRect(QPoint(std::min(at, to), line), QPoint(std::max(at, to), line))
                                   : QRect(QPoint(line, std::min(at, to)), QPoint(line, std::max(at, to)));
        std::int32_t end = to;
        bool inside = false;
        forBuckets(reach, [&](std::int64_t key) {
            const auto bucket = m_buckets.find(key);
            if (bucket == m_buckets.end())
                return;
            for (const std::size_t i : bucket->second) {
                const QRect& r = m_rects[i];
                // Ends exclusive: a mark may run up to a clearance, not into it.
                const std::int32_t low = across ? r.left() : r.top(), high = low + (across ? r.width() : r.height());
                const std::int32_t sideLow = across ? r.top() : r.left();
                const std::int32_t sideHigh = sideLow + (across ? r.height() : r.width());
                if (i == own || line < sideLow || line > sideHigh)
                    continue;
                if (at > low && at < high)
                    inside = true;
                else if (to < at && high <= at)
                    end = std::max(end, high);
                else if (to > at && low >= at)
                    end = std::min(end, low);
            }
        });
        if (inside)
            return std::nullopt;
        return end;
    }

private:
    template <class Visit>
    void forBuckets(const QRect& r, Visit&& visit) const
    {
        const auto bucket = [](std::int32_t v, std::int32_t size) { return std::int64_t(std::floor(double(v) / size)); };
        for (std::int64_t x = bucket(r.left(), m_size.width()); x <= bucket(r.left() + r.width(), m_size.width()); ++x)
            for (std::int64_t y = bucket(r.top(), m_size.height()); y <= bucket(r.top() + r.height(), m_size.height()); ++y)
                visit((x << 32) ^ (y & 0xFFFFFFFF));
    }

    std::vector<QRect> m_rects;
    QSize m_size;
    std::unordered_map<std::int64_t, std::vector<std::size_t>> m_buckets;
};

} // namespace

SheetMarks sheetMarks(const SheetLayout& l, const QString& selection)
{
    SheetMarks marks;
    if (!l.copiesCards() || !l.problem.isEmpty())
        return marks;
    const QRect sheet(QPoint(0, 0), l.picture);
    const QRect firstCard(l.originX, l.originY, l.cardPxW, l.cardPxH);

    // Every card that starts on the sheet, the further grids' after the grid's, and whether it
    // is printed.
    struct Card
    {
        QRect rect;                     // where it is cut
        QRect pixels;                   // what it covers
        bool printed;
        bool ofGrid;
        QRect withBleed;                // what it covers with the band that goes with it
    };
    std::vector<Card> cards;
    const std::int64_t columns = l.columnsStartingOnPicture(), rows = l.rowsStartingOnPicture();
    // Marks show where to cut: the cards' exact edges, which cards that touch share.
    for (std::int32_t row = 1; row <= rows; ++row)
        for (std::int32_t column = 1; column <= columns; ++column) {
            const QRect pixels = firstCard.translated(l.cardShift(row, column));
            const bool printed = isCardSelected(row, column, selection, l.cardsAcross) && pixels.intersects(sheet);
            cards.push_back({l.cardEdges(row, column), pixels, printed, true,
                             l.cardPart(row, column).translated(l.cardShift(row, column))});
        }
    const std::int64_t gridCards = std::int64_t(l.cardsAcross) * l.cardsDown;
    for (std::size_t k = 0; k < l.extraCards.size(); ++k) {
        const QRect pixels = firstCard.translated(l.extraCards[k]);
        const bool printed = isCardSelected(gridCards + std::int64_t(k) + 1, selection) && pixels.intersects(sheet);
        cards.push_back({l.extraCardEdges(k), pixels, printed, false, pixels});
    }
    for (const Card& card : cards)
        if (card.printed && card.ofGrid)
            marks.bleedAreas.push_back(card.withBleed);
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
    // Every card keeps its clearance free of marks, printed or not: whoever cuts the sheet cuts
    // along every card.
    std::vector<QRect> clear;
    clear.reserve(cards.size());
    for (const Card& card : cards)
        clear.push_back(card.rect.adjusted(-awayX, -awayY, awayX, awayY));
    const Clearances clearances(clear, QSize(l.cardPxW + 2 * awayX, l.cardPxH + 2 * awayY));

    using Segment = std::tuple<double, double, double, double>;
    std::vector<Segment> found;
    // A mark from `from` along one axis, away from the card (towards the sheet's far edge when
    // `forward`), as long as the sheet and the other cards' clearances leave room.
    const auto mark = [&](std::size_t own, QPoint from, bool across, bool forward) {
        const std::int32_t at = across ? from.x() : from.y();
        const std::int32_t length = across ? lengthX : lengthY;
        const std::int32_t edge = forward ? (across ? sheet.width() : sheet.height()) : 0;
        if (forward ? at >= edge : at <= edge)
            return;
        const std::int32_t to = forward ? std::min(at + length, edge) : std::max(at - length, edge);
        const std::optional<std::int32_t> end = clearances.trim(from, to, across, own);
        if (!end || std::abs(*end - at) < (across ? shortestX : shortestY))
            return;
        const QPoint p2 = across ? QPoint(*end, from.y()) : QPoint(from.x(), *end);
        const QRectF span = QRectF(QPointF(from), QPointF(p2)).normalized();
        found.emplace_back(span.left(), span.top(), span.right(), span.bottom());
    };
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (!cards[i].printed)
            continue;
        const QRect& card = cards[i].rect;
        const std::int32_t left = card.left(), right = card.left() + card.width();
        const std::int32_t top = card.top(), bottom = card.top() + card.height();
        for (const std::int32_t y : {top, bottom}) {
            mark(i, QPoint(left - awayX, y), true, false);
            mark(i, QPoint(right + awayX, y), true, true);
        }
        for (const std::int32_t x : {left, right}) {
            mark(i, QPoint(x, top - awayY), false, false);
            mark(i, QPoint(x, bottom + awayY), false, true);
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

QString cropMarksProblem(const SheetLayout& l, const QString& selection)
{
    if (!l.cropMarks || !l.copiesCards() || !l.problem.isEmpty())
        return {};
    const SheetMarks marks = sheetMarks(l, selection);
    if (!marks.cropMarks.empty() || marks.bleedAreas.empty())
        return {};
    return QStringLiteral("the paper leaves no room around the cards for crop marks: widen the margins or gaps, "
                          "or export the cards for a print shop, which makes the room");
}

} // namespace quillmark::output
