#include "editing/SmartGuides.h"

#include "document/Geometry.h"

#include <array>
#include <cmath>
#include <cstring>

namespace quillmark::editing {

using document::itemRec_t;

namespace {

// How far the pointer is moved to see how the unit's edges follow it. Wide enough that whole
// units of rounding do not hide a half-rate edge (a stretched centre).
constexpr int kProbeUnits = 16;
// An edge that moves less than this per unit of the pointer does not follow it: lining it up
// would need the pointer moved far beyond the reach.
constexpr double kLeastRate = 0.25;
// How near the moved edge must end to its line for the guide to count.
constexpr double kMetWithin = 1.0;

std::array<double, 3> features(const Extent& e, bool x)
{
    return x ? std::array{e.left, e.centreX(), e.right} : std::array{e.top, e.centreY(), e.bottom};
}

struct AxisMatch
{
    int feature = 0;
    double line = 0;
    double distance = 0;   // line − feature
    double rate = 1;
};

std::optional<AxisMatch> nearestLine(const Extent& now, const Extent& probed, bool x, const std::vector<double>& lines,
                                     double reach)
{
    const std::array<double, 3> at = features(now, x), moved = features(probed, x);
    std::optional<AxisMatch> best;
    for (int i = 0; i < 3; ++i) {
        const double rate = (moved[std::size_t(i)] - at[std::size_t(i)]) / kProbeUnits;
        if (!(std::fabs(rate) >= kLeastRate))
            continue;
        for (const double line : lines) {
            const double d = line - at[std::size_t(i)];
            if (std::fabs(d) <= reach && (!best || std::fabs(d) < std::fabs(best->distance)))
                best = AxisMatch{i, line, d, rate};
        }
    }
    return best;
}

void addExtent(GuideTargets& t, const Extent& e)
{
    for (const double v : features(e, true))
        t.x.push_back(v);
    for (const double v : features(e, false))
        t.y.push_back(v);
}

} // namespace

std::optional<Extent> GuideExtents::of(const itemRec_t& item)
{
    namespace kind = document::kind;
    switch (item.item.kind) {
    case kind::kEllipse:
    case kind::kCurve:
    case kind::kSpline:
    case kind::kPie:
    case kind::kArc:
    case kind::kStar:
    case kind::kPolygon:
        break;
    default:
        return drawnExtent(item);
    }
    Entry& e = m_entries[&item];
    const bool same = std::memcmp(e.block.data(), item.block, document::kBlockSize) == 0
        && e.points.size() == item.points.size()
        && (item.points.empty()
            || std::memcmp(e.points.data(), item.points.data(), item.points.size() * sizeof(document::pointRec_t)) == 0);
    if (!same) {
        std::memcpy(e.block.data(), item.block, document::kBlockSize);
        e.points = item.points;
        e.extent = drawnExtent(item);
    }
    e.met = true;
    return e.extent;
}

void GuideExtents::sweep()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->second.met) {
            it = m_entries.erase(it);
        } else {
            it->second.met = false;
            ++it;
        }
    }
}

GuideTargets guideTargets(const document::itemList_t& design, const std::optional<Extent>& card, GuideExtents* extents)
{
    GuideTargets t;
    if (card)
        addExtent(t, *card);
    for (const itemRec_t& r : design) {
        if (!r.isClass0() || !r.isLive() || r.item.extending || document::isSelected(&r)
            || !document::kind::isItem(r.item.kind))
            continue;
        if (const std::optional<Extent> e = extents ? extents->of(r) : drawnExtent(r))
            addExtent(t, *e);
    }
    if (extents)
        extents->sweep();
    return t;
}

GuidedPointer guidePointer(QPoint raw, QPoint gridded, bool snapX, bool snapY, const GuideTargets& targets,
                           double reach, const std::function<std::optional<Extent>(QPoint)>& extentAt)
{
    GuidedPointer out{gridded, std::nullopt, std::nullopt};
    const std::optional<Extent> now = extentAt(raw);
    if (!now)
        return out;
    std::optional<AxisMatch> match[2];
    for (const bool x : {true, false}) {
        const std::optional<Extent> probed = extentAt(raw + (x ? QPoint(kProbeUnits, 0) : QPoint(0, kProbeUnits)));
        if (!probed)
            continue;
        std::optional<AxisMatch> m = nearestLine(*now, *probed, x, x ? targets.x : targets.y, reach);
        if (!m)
            continue;
        // The grid's snap pulls the pointer as far as the nearest gridline; the nearer of the two wins.
        const bool snaps = x ? snapX : snapY;
        const int gridPull = x ? gridded.x() - raw.x() : gridded.y() - raw.y();
        if (snaps && std::fabs(m->distance) >= std::abs(gridPull))
            continue;
        const std::int32_t shift = document::roundToInt(m->distance / m->rate);
        if (x) {
            out.pointer.setX(document::saturatingAdd(raw.x(), shift));
            out.lineX = m->line;
        } else {
            out.pointer.setY(document::saturatingAdd(raw.y(), shift));
            out.lineY = m->line;
        }
        match[x ? 0 : 1] = m;
    }
    // What the estimate promised is checked on the result; an axis whose edge missed its line goes
    // back to the grid, which may move the other axis's edges too, so once more.
    for (int pass = 0; pass < 2 && (out.lineX || out.lineY); ++pass) {
        const std::optional<Extent> result = extentAt(out.pointer);
        bool gaveUp = false;
        for (const bool x : {true, false}) {
            std::optional<AxisMatch>& m = match[x ? 0 : 1];
            if (!m)
                continue;
            const double reached = result ? features(*result, x)[std::size_t(m->feature)] : m->line + 2 * kMetWithin;
            if (std::fabs(reached - m->line) < kMetWithin)
                continue;
            m.reset();
            gaveUp = true;
            if (x) {
                out.pointer.setX(gridded.x());
                out.lineX.reset();
            } else {
                out.pointer.setY(gridded.y());
                out.lineY.reset();
            }
        }
        if (!gaveUp)
            break;
    }
    return out;
}

} // namespace quillmark::editing
