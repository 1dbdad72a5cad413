#pragma once

#include "document/Geometry.h"
#include "render/Primitive.h"

#include <QPoint>
#include <QRect>

#include <algorithm>
#include <cstdint>

namespace quillmark::render {

// A half-open pixel rectangle in 64-bit coordinates. Effect areas are grown from item sizes that
// a damaged file can make astronomic; they are worked out here without overflow and only become
// a QRect once cut to something a bitmap can hold.
struct Span
{
    std::int64_t left = 0, top = 0, right = 0, bottom = 0;   // right and bottom exclusive

    // The pixels from one corner to the other, both included, in either order.
    static Span corners(QPoint a, QPoint b)
    {
        return {std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::int64_t(std::max(a.x(), b.x())) + 1,
                std::int64_t(std::max(a.y(), b.y())) + 1};
    }
    static Span of(const QRect& r) { return {r.left(), r.top(), std::int64_t(r.left()) + r.width(), std::int64_t(r.top()) + r.height()}; }

    std::int64_t width() const { return right - left; }
    std::int64_t height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    Span widened(std::int64_t m) const { return {left - m, top - m, right + m, bottom + m}; }
    Span moved(std::int64_t dx, std::int64_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // The smallest span holding both; an empty span adds nothing.
    Span united(const Span& o) const
    {
        if (o.isEmpty())
            return *this;
        if (isEmpty())
            return o;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
    }
    Span intersected(const Span& o) const
    {
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }

    // Held within ±2^29, far beyond any bitmap, so that QRect arithmetic cannot overflow; empty
    // spans give an empty QRect.
    QRect clamped() const
    {
        static constexpr std::int64_t kLimit = std::int64_t(1) << 29;
        const auto c = [](std::int64_t v) { return static_cast<int>(std::clamp(v, -kLimit, kLimit)); };
        if (isEmpty())
            return {};
        return QRect(QPoint(c(left), c(top)), QPoint(c(right) - 1, c(bottom) - 1));
    }
};

// The pixels spanned by a drawing's points, and the largest pen width among its primitives.
inline Span pointExtent(const Drawing& drawing, std::int64_t* widestPen = nullptr)
{
    std::int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN, bottom = INT64_MIN, pen = 1;
    for (const Primitive& p : drawing) {
        for (const QPoint& q : p.points) {
            left = std::min<std::int64_t>(left, q.x());
            top = std::min<std::int64_t>(top, q.y());
            right = std::max<std::int64_t>(right, q.x());
            bottom = std::max<std::int64_t>(bottom, q.y());
        }
        pen = std::max<std::int64_t>(pen, p.pen.width);
    }
    if (widestPen)
        *widestPen = pen;
    if (left > right)
        return {};
    return Span{left, top, right + 1, bottom + 1};
}

// The pixels a drawing can cover: its points, with room for round pens and rounding.
inline Span drawingExtent(const Drawing& drawing)
{
    std::int64_t pen = 1;
    const Span points = pointExtent(drawing, &pen);
    return points.isEmpty() ? points : points.widened(pen / 2 + 2);
}

// Moves a primitive by whole pixels, which leaves its aliased coverage as it is. The points
// themselves move rather than the painter, so that any rasteriser draws the same pixels.
inline void moveBy(Primitive& p, QPoint delta)
{
    for (QPoint& q : p.points)
        q = QPoint(document::saturatingAdd(q.x(), delta.x()), document::saturatingAdd(q.y(), delta.y()));
}

} // namespace quillmark::render
