#include "render/LabelGuides.h"

#include <algorithm>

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

} // namespace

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
