#include "render/PolygonFill.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillmark::render {

namespace {

// Qt's scan converter takes the vertices in 26.6 fixed point and steps along each edge in 16.16,
// cutting edges at the sides of the clip with a division in floating point. Every figure here is
// worked out the same way, truncations included: an edge stepped any more exactly would still be
// a pixel off Qt's now and then, and Qt fills whatever this leaves to it (far-off outlines, other
// bitmap layouts), so the two must never tell apart.
using Fixed = std::int64_t;
constexpr Fixed kOne = Fixed(1) << 16;

// An edge over the rows top..bottom: where it crosses each row's centre, plus half a pixel (so
// that flooring gives the first column whose centre lies right of it), and its step a row.
struct Edge
{
    Fixed x;
    Fixed step;
    int top, bottom;
};

class EdgeList
{
public:
    // Rows top..bottom and columns left..right are the clip.
    EdgeList(int top, int bottom, int left, int right, std::vector<Edge>& edges)
        : m_top(top), m_bottom(bottom), m_leftColumn(left), m_rightColumn(right), m_left(Fixed(left) * kOne),
          m_right((Fixed(right) + 1) * kOne), m_edges(edges)
    {
    }

    // An edge between two vertices in 26.6 fixed point. Parts beyond the clip's left and right
    // become vertical edges along those sides: the odd-even count stays as it was inside.
    void add(std::int32_t ax, std::int32_t ay, std::int32_t bx, std::int32_t by)
    {
        if (ay > by) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        int top = std::max(m_top, (ay + 32) >> 6);
        int bottom = std::min(m_bottom, (by - 32) >> 6);
        if (top > bottom)
            return;
        const Fixed start = kOne / 2 + Fixed(ax) * 1024;
        if (bx == ax) {
            m_edges.push_back({std::max(m_left, std::min(start, m_right)), 0, top, bottom});
            return;
        }
        const double slope = (bx - ax) / double(by - ay);
        const Fixed step = static_cast<Fixed>(slope * 65536.0);
        // The product is at most the edge's width times 2^32, well inside 64 bits; the shift
        // floors, as Qt's does.
        Fixed x = start + ((step * (Fixed(top) * kOne + kOne / 2 - Fixed(ay) * 1024)) >> 16);
        // On its rows the edge lies within half a pixel of its ends' columns, give or take the
        // truncation of its step (under 2^-16 a row): an edge that far inside the sides leaves
        // clip() nothing to cut.
        const std::int32_t margin = (((by - ay) >> 6) >> 16) + 1;
        const std::int32_t least = std::min(ax, bx) >> 6, most = std::max(ax, bx) >> 6;
        if (least - margin < m_leftColumn || most + margin > m_rightColumn) {
            if (clip(x, top, bottom, step, m_left) || clip(x, top, bottom, step, m_right))
                return;
        }
        m_edges.push_back({x, step, top, bottom});
    }

private:
    // Cuts off the rows of the edge beyond one side as a vertical edge along it; true when
    // nothing of the edge is left.
    bool clip(Fixed& x, int& top, int& bottom, Fixed step, Fixed side)
    {
        const bool right = side == m_right;
        if (x == side) {
            if ((step > 0) ^ right)
                return false;
            m_edges.push_back({side, 0, top, bottom});
            return true;
        }
        const Fixed last = x + step * (bottom - top);
        if (last == side) {
            if ((step < 0) ^ right)
                return false;
            m_edges.push_back({side, 0, top, bottom});
            return true;
        }
        if ((last < side) ^ (x < side)) {
            const Fixed rows = static_cast<Fixed>(double(side - x) / (double(step) * (1.0 / 65536.0)));
            if ((x < side) ^ right) {
                const int height = static_cast<int>((rows + 1) >> 16);
                const int middle = top + height;
                m_edges.push_back({side, 0, top, middle});
                if (middle == bottom)
                    return true;
                x += step * (height + 1);
                top = middle + 1;
            } else {
                const int height = static_cast<int>(rows >> 16);
                const int middle = top + height;
                if (middle != bottom) {
                    m_edges.push_back({side, 0, middle + 1, bottom});
                    bottom = middle;
                }
            }
            return false;
        }
        if ((x < side) ^ right) {
            m_edges.push_back({side, 0, top, bottom});
            return true;
        }
        return false;
    }

    int m_top, m_bottom;
    int m_leftColumn, m_rightColumn;
    Fixed m_left, m_right;   // the clip's sides, the right one past its last column
    std::vector<Edge>& m_edges;
};

} // namespace

bool fillPolygon(uchar* bits, qsizetype bytesPerLine, const QRect& bounds, QRgb color, const QPoint* points,
                 std::size_t count)
{
    std::int32_t least = 0, most = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const QPoint& p = points[i];
        if (p.x() < -kMostFillCoordinate || p.x() > kMostFillCoordinate || p.y() < -kMostFillCoordinate
            || p.y() > kMostFillCoordinate)
            return false;
        least = i == 0 ? p.y() : std::min(least, p.y());
        most = i == 0 ? p.y() : std::max(most, p.y());
    }
    // Fewer than three points, counting the one that closes the outline, fill nothing.
    const bool closes = count > 0 && points[count - 1] != points[0];
    if (count + (closes ? 1 : 0) < 3 || bounds.isEmpty())
        return true;
    // The rows whose centres lie between the highest and lowest vertex, within the clip.
    const int top = std::max(bounds.top(), least);
    const int bottom = std::min(bounds.bottom(), most - 1);
    if (top > bottom)
        return true;

    // Kept a thread, so that a repaint of thousands of polygons allocates once.
    thread_local std::vector<Edge> edges;
    thread_local std::vector<Edge*> active;
    thread_local std::vector<int> crossings;
    edges.clear();
    EdgeList list(top, bottom, bounds.left(), bounds.right(), edges);
    for (std::size_t i = 0; i + 1 < count; ++i)
        list.add(points[i].x() * 64, points[i].y() * 64, points[i + 1].x() * 64, points[i + 1].y() * 64);
    if (closes)
        list.add(points[count - 1].x() * 64, points[count - 1].y() * 64, points[0].x() * 64, points[0].y() * 64);
    if (edges.empty())
        return true;

    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.top < b.top; });
    const QRgb pixel = color | 0xFF000000u;
    // Odd-even: inside from each crossing to the next, up to the column before it. The clip keeps
    // every crossing within left..right + 1; the clamps only guard the bitmap.
    const auto span = [&](QRgb* row, int from, int to) {
        from = std::max(from, bounds.left());
        to = std::min(to - 1, bounds.right());
        if (from <= to)
            fillRow(row, from, to, pixel);
    };
    active.clear();
    std::size_t next = 0;
    int y = edges.front().top;
    while (next < edges.size() || !active.empty()) {
        if (active.empty())
            y = edges[next].top;
        for (; next < edges.size() && edges[next].top == y; ++next)
            active.push_back(&edges[next]);
        // Rows y..last cross the same edges: none starts after y or ends before last.
        int last = next < edges.size() ? edges[next].top - 1 : bottom;
        for (const Edge* e : active)
            last = std::min(last, e->bottom);
        auto* row = reinterpret_cast<QRgb*>(bits + qsizetype(y) * bytesPerLine);
        if (active.size() == 2) {
            // Most rows of most outlines: two crossings, kept in registers.
            Edge& a = *active[0];
            Edge& b = *active[1];
            for (int r = y; r <= last; ++r, row = reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(row) + bytesPerLine)) {
                const int xa = static_cast<int>(a.x >> 16), xb = static_cast<int>(b.x >> 16);
                span(row, std::min(xa, xb), std::max(xa, xb));
                a.x += a.step;
                b.x += b.step;
            }
        } else {
            for (int r = y; r <= last; ++r, row = reinterpret_cast<QRgb*>(reinterpret_cast<uchar*>(row) + bytesPerLine)) {
                crossings.clear();
                for (Edge* e : active) {
                    crossings.push_back(static_cast<int>(e->x >> 16));
                    e->x += e->step;
                }
                if (crossings.size() <= 16) {
                    for (std::size_t i = 1; i < crossings.size(); ++i)
                        for (std::size_t j = i; j > 0 && crossings[j] < crossings[j - 1]; --j)
                            std::swap(crossings[j], crossings[j - 1]);
                } else {
                    std::sort(crossings.begin(), crossings.end());
                }
                for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
                    span(row, crossings[k], crossings[k + 1]);
            }
        }
        y = last + 1;
        active.erase(std::remove_if(active.begin(), active.end(), [last](const Edge* e) { return e->bottom <= last; }),
                     active.end());
    }
    return true;
}

} // namespace quillmark::render
