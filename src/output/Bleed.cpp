#include "output/Bleed.h"

#include "document/itemList.h"
#include "document/itemRec.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quillmark::output {

namespace {

namespace kind = document::kind;

// Canvas units within which an edge counts as reaching the card's edge: a card of 89 mm is
// 336.4 canvas units, and a rectangle snapped to its edge ends at 336.
constexpr double kReach = 1.5;

struct Edges
{
    bool left = false, top = false, right = false, bottom = false;
    bool any() const { return left || top || right || bottom; }
};

// Which of the card's edges a box reaches or crosses; none when it does not meet the card.
Edges edgesReached(double minX, double minY, double maxX, double maxY, const QRectF& card)
{
    Edges e;
    if (maxX < card.left() - kReach || minX > card.right() + kReach || maxY < card.top() - kReach
        || minY > card.bottom() + kReach)
        return e;
    e.left = minX <= card.left() + kReach;
    e.right = maxX >= card.right() - kReach;
    e.top = minY <= card.top() + kReach;
    e.bottom = maxY >= card.bottom() - kReach;
    return e;
}

// Whether a box lies at least in part on the card.
bool meets(double minX, double minY, double maxX, double maxY, const QRectF& card)
{
    return maxX >= card.left() && minX <= card.right() && maxY >= card.top() && minY <= card.bottom();
}

std::int32_t outward(double edge, double by, bool up)
{
    return std::int32_t(up ? std::ceil(edge + by) + 1 : std::floor(edge - by) - 1);
}

// A rectangle or square whose four vertices lie on two x and two y values.
bool isAxisAligned(const document::itemRec_t& r)
{
    if (r.points.size() != 4)
        return false;
    std::vector<std::int32_t> xs, ys;
    for (const document::pointRec_t& p : r.points) {
        xs.push_back(p.x);
        ys.push_back(p.y);
    }
    std::sort(xs.begin(), xs.end());
    std::sort(ys.begin(), ys.end());
    return xs[0] == xs[1] && xs[2] == xs[3] && ys[0] == ys[1] && ys[2] == ys[3] && xs[1] != xs[2] && ys[1] != ys[2];
}

void extendRectangle(document::itemRec_t& r, const Edges& e, const QRectF& card, QSizeF bleed)
{
    const std::int32_t minX = r.item.minX, minY = r.item.minY, maxX = r.item.maxX, maxY = r.item.maxY;
    for (document::pointRec_t& p : r.points) {
        if (e.left && p.x == minX)
            p.x = std::min(p.x, outward(card.left(), bleed.width(), false));
        if (e.right && p.x == maxX)
            p.x = std::max(p.x, outward(card.right(), bleed.width(), true));
        if (e.top && p.y == minY)
            p.y = std::min(p.y, outward(card.top(), bleed.height(), false));
        if (e.bottom && p.y == maxY)
            p.y = std::max(p.y, outward(card.bottom(), bleed.height(), true));
    }
    r.item.minX = r.item.maxX = r.points.front().x;
    r.item.minY = r.item.maxY = r.points.front().y;
    for (const document::pointRec_t& p : r.points) {
        r.item.minX = std::min(r.item.minX, p.x);
        r.item.maxX = std::max(r.item.maxX, p.x);
        r.item.minY = std::min(r.item.minY, p.y);
        r.item.maxY = std::max(r.item.maxY, p.y);
    }
}

// A clip shows its source region over its target at one scale along each axis: its target grows
// by the bleed where it reaches the card's edge and its source by as much of the picture, as far
// as the picture goes.
void extendClip(document::itemRec_t& r, const Edges& e, const QRectF& card, QSizeF bleed)
{
    document::itemBlock_t& b = r.item;
    if (b.clipShape != 1 || b.clipRotation != 0 || b.clipParamC != 0 || b.clipParamA < 0 || b.clipParamB < 0
        || b.clipScaleX < 0 || b.clipScaleY < 0 || b.x2 <= b.x1 || b.y2 <= b.y1 || b.srcRight <= b.srcLeft
        || b.srcBottom <= b.srcTop)
        return;
    const double sx = double(b.srcRight - b.srcLeft) / double(b.x2 - b.x1);
    const double sy = double(b.srcBottom - b.srcTop) / double(b.y2 - b.y1);
    const std::int32_t pictureW = b.pictureWidth > 0 ? b.pictureWidth : b.srcRight;
    const std::int32_t pictureH = b.pictureHeight > 0 ? b.pictureHeight : b.srcBottom;
    // Whole canvas units of the target whose source stays within the picture, at most what the
    // bleed asks.
    const auto grow = [](double want, double room, double scale) {
        return std::int32_t(std::max(0.0, std::min(std::ceil(want) + 1, std::floor(room / scale))));
    };
    if (e.left) {
        const std::int32_t d = grow(b.x1 - card.left() + bleed.width(), b.srcLeft, sx);
        b.x1 -= d;
        b.srcLeft -= std::int32_t(std::lround(d * sx));
    }
    if (e.right) {
        const std::int32_t d = grow(card.right() + bleed.width() - b.x2, pictureW - b.srcRight, sx);
        b.x2 += d;
        b.srcRight += std::int32_t(std::lround(d * sx));
    }
    if (e.top) {
        const std::int32_t d = grow(b.y1 - card.top() + bleed.height(), b.srcTop, sy);
        b.y1 -= d;
        b.srcTop -= std::int32_t(std::lround(d * sy));
    }
    if (e.bottom) {
        const std::int32_t d = grow(card.bottom() + bleed.height() - b.y2, pictureH - b.srcBottom, sy);
        b.y2 += d;
        b.srcBottom += std::int32_t(std::lround(d * sy));
    }
    document::deriveFields(r);
}

} // namespace

document::itemList_t bleedDesign(const document::itemList_t& design, const QRectF& card, QSizeF bleed)
{
    document::itemList_t copy = document::liveCopy(design, design.shownSide());
    std::vector<document::itemRec_t*> leave;
    for (document::itemRec_t& r : copy) {
        if (!r.isClass0() || !r.isLive() || r.item.kind == kind::kGroup)
            continue;
        const Edges e = edgesReached(r.item.minX, r.item.minY, r.item.maxX, r.item.maxY, card);
        if (!e.any()) {
            if (!meets(r.item.minX, r.item.minY, r.item.maxX, r.item.maxY, card))
                leave.push_back(&r);
            continue;
        }
        if ((r.item.kind == kind::kRectangle || r.item.kind == kind::kSquare) && isAxisAligned(r))
            extendRectangle(r, e, card, bleed);
        else if (r.item.kind == kind::kPictureClip)
            extendClip(r, e, card, bleed);
    }
    for (document::itemRec_t* r : leave)
        copy.remove(r);
    copy.invalidateCaches();
    return copy;
}

BleedStandIns::BleedStandIns(const document::itemList_t& design, const document::itemList_t& bleed)
{
    std::unordered_map<std::int32_t, const document::itemRec_t*> byId;
    for (const document::itemRec_t& r : design)
        if (r.isClass0() && r.isLive())
            byId.emplace(r.item.recordId, &r);
    for (const document::itemRec_t& r : bleed)
        if (r.isClass0() && r.isLive())
            if (const auto it = byId.find(r.item.recordId); it != byId.end() && it->second->item.kind == r.item.kind)
                m_original.emplace(&r, it->second);
}

const document::itemRec_t* BleedStandIns::standInFor(const document::itemRec_t& item)
{
    if (!m_standIns)
        return nullptr;
    const auto it = m_original.find(&item);
    return it != m_original.end() ? m_standIns->standInFor(*it->second) : nullptr;
}

} // namespace quillmark::output
