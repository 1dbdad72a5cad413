#include "BenchDesigns.h"

#include "document/NewDesign.h"

#include <algorithm>
#include <cstdint>

namespace quillmark::bench {

using document::itemRec_t;
using document::pointRec_t;

void buildPixelDesign(document::itemList_t& design, const document::ScreenMetrics& screen, int cardWidth,
                      int cardHeight)
{
    document::NewDesignSettings s = document::NewDesignSettings::factory(screen);
    s.unitsMode = 1;
    s.scaleX = s.scaleY = 1;
    s.originX = s.originY = 0;
    s.cardWidth = cardWidth;
    s.cardHeight = cardHeight;
    document::buildNewDesign(design, 1, s);
}

void addPoint(itemRec_t* r, int x, int y)
{
    pointRec_t p;
    p.x = x;
    p.y = y;
    r->points.push_back(p);
}

void addAnchoredPoint(itemRec_t* r, int x, int y)
{
    addPoint(r, x, y);
    r->points.back().refX = x;
    r->points.back().refY = y;
}

void fitPointBox(itemRec_t* r)
{
    r->item.minX = r->item.minY = INT32_MAX;
    r->item.maxX = r->item.maxY = INT32_MIN;
    for (const pointRec_t& p : r->points) {
        r->item.minX = std::min(r->item.minX, p.x);
        r->item.maxX = std::max(r->item.maxX, p.x);
        r->item.minY = std::min(r->item.minY, p.y);
        r->item.maxY = std::max(r->item.maxY, p.y);
    }
}

} // namespace quillmark::bench
