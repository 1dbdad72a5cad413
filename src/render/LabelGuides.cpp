#include "render/LabelGuides.h"

#include "document/itemRec.h"

#include <QTransform>

#include <algorithm>
#include <cmath>

namespace quillmark::render {

namespace {

// A circle about the card's centre, cut to `clip` when it reaches past it.
QPainterPath disc(QPointF centre, double radius, const QRectF& clip)
{
    QPainterPath circle;
    if (radius <= 0)
        return circle;
    circle.addEllipse(centre, radius, radius);
    if (clip.contains(circle.boundingRect()))
        return circle;
    QPainterPath box;
    box.addRect(clip);
    return circle.intersected(box);
}

// Indices of the header's page-setup values, and its unit codes.
constexpr int kCellWidth = 2, kCellHeight = 3;
constexpr std::int32_t kPixels = 1, kInches = 3;

// Millimetres per unit of the design along one axis; pixel designs count at the screen's
// resolution.
double mmPerUnit(std::int32_t unit, double dpi)
{
    switch (unit) {
    case kPixels: return 25.4 / dpi;
    case kInches: return 25.4;
    default: return 1.0;
    }
}

// Flattened at the canvas's own scale, so a circle at 6400 % stays round and one at 10 % costs a
// handful of points.
void addPolylines(std::vector<GuideLine>& lines, const QPainterPath& path, const QTransform& toBitmap, bool dotted)
{
    for (const QPolygonF& polygon : path.toSubpathPolygons(toBitmap)) {
        GuideLine line{{}, dotted};
        line.points.reserve(std::size_t(polygon.size()) + 1);
        for (const QPointF& p : polygon) {
            const QPoint at(document::roundToInt(p.x()), document::roundToInt(p.y()));
            if (line.points.empty() || line.points.back() != at)
                line.points.push_back(at);
        }
        if (line.points.size() > 1 && line.points.front() != line.points.back())
            line.points.push_back(line.points.front());
        if (line.points.size() > 1)
            lines.push_back(std::move(line));
    }
}

} // namespace

bool cardIsLabel(const document::headerBlock_t& h, const document::StockRecord& stock,
                 const document::ScreenMetrics& metrics)
{
    const std::int64_t type = std::llabs(std::int64_t(h.pageSetupType));
    const bool cardFamily = (type >= 2 && type <= 5) || type == 11;
    if (!cardFamily || h.rowFold || h.columnFold)
        return false;
    // The card of the page setup, not the card area: dragging the ruler ends changes the latter.
    const double widthMm = h.pageSetupValues[kCellWidth] * mmPerUnit(h.unitsMode, metrics.dpiX);
    const double heightMm = h.pageSetupValues[kCellHeight] * mmPerUnit(h.unitsMode, metrics.dpiY);
    constexpr double kToleranceMm = 0.01;
    // NaN is never near.
    return std::abs(widthMm - stock.widthMm) <= kToleranceMm && std::abs(heightMm - stock.heightMm) <= kToleranceMm;
}

std::vector<GuideLine> labelGuideLines(const document::headerBlock_t& h, const document::StockRecord& stock,
                                       const CanvasMapping& mapping, const document::ScreenMetrics& metrics)
{
    std::vector<GuideLine> lines;
    if (!cardIsLabel(h, stock, metrics))
        return lines;
    const double pxPerMmX = mapping.scaleX * h.scaleX / mmPerUnit(h.unitsMode, metrics.dpiX);
    const double pxPerMmY = mapping.scaleY * h.scaleY / mmPerUnit(h.unitsMode, metrics.dpiY);
    if (!std::isfinite(pxPerMmX) || !std::isfinite(pxPerMmY) || pxPerMmX <= 0 || pxPerMmY <= 0)
        return lines;
    const QTransform toBitmap(pxPerMmX, 0, 0, pxPerMmY, mapping.offsetX, mapping.offsetY);
    const LabelGuides g = labelGuides(stock);
    addPolylines(lines, g.outline, toBitmap, false);
    addPolylines(lines, g.safeArea, toBitmap, true);
    return lines;
}

LabelGuides labelGuides(const document::StockRecord& s)
{
    using document::LabelShape;
    LabelGuides g;
    const double w = s.widthMm;
    const double h = s.heightMm;
    const double m = s.safeMarginMm;
    const QRectF card(0, 0, w, h);
    const QRectF inner = card.adjusted(m, m, -m, -m);
    const QPointF centre = card.center();
    const double radius = s.radiusMm > 0 ? s.radiusMm : std::min(w, h) / 2;
    switch (s.shape) {
    case LabelShape::Rectangle: {
        const double r = std::clamp(s.cornerRadiusMm, 0.0, std::min(w, h) / 2);
        g.outline.addRoundedRect(card, r, r);
        if (inner.isValid())
            g.safeArea.addRoundedRect(inner, std::max(r - m, 0.0), std::max(r - m, 0.0));
        break;
    }
    case LabelShape::Round:
        g.outline = disc(centre, radius, card);
        g.safeArea = disc(centre, radius - m, card);
        break;
    case LabelShape::Ellipse:
        g.outline.addEllipse(card);
        if (inner.isValid())
            g.safeArea.addEllipse(inner);
        break;
    case LabelShape::Disc: {
        g.outline = disc(centre, radius, card);
        g.safeArea = inner.isValid() ? disc(centre, radius - m, inner) : QPainterPath();
        const double hole = std::min(s.holeRadiusMm, radius);
        if (hole > 0)
            g.outline.addEllipse(centre, hole, hole);
        // The safe ring lies between the outer circle less the margin and the hole plus it.
        if (hole + m >= radius - m)
            g.safeArea = QPainterPath();
        else if (!g.safeArea.isEmpty() && hole + m > 0)
            g.safeArea.addEllipse(centre, hole + m, hole + m);
        break;
    }
    }
    g.outline.setFillRule(Qt::OddEvenFill);
    g.safeArea.setFillRule(Qt::OddEvenFill);
    return g;
}

} // namespace quillmark::render
