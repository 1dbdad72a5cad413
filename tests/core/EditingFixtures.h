#pragma once

// Items for the editing tests, placed by hand in canvas units on a pixel design at 100 %.

#include "RenderFixtures.h"

#include "document/itemList.h"

#include <QFontDatabase>

#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace quillmark::testing {

// A shape outlined in black, not filled, with its reference positions on its vertices.
inline itemRec_t* addPoints(itemList_t& design, std::int32_t kind, const std::vector<std::pair<int, int>>& points,
                            std::int32_t stack, std::int32_t shapeState = 2)
{
    itemRec_t* r = design.append(kind);
    for (const auto& [x, y] : points) {
        document::pointRec_t p;
        p.x = p.refX = x;
        p.y = p.refY = y;
        r->points.push_back(p);
    }
    r->item.lineColor = 0;
    r->item.fill = -1;
    r->item.lineWeight = 0.1;
    r->item.shapeState = shapeState;
    r->item.sides = 5;
    r->setStackOrder(stack);
    fitBox(*r);
    return r;
}

inline itemRec_t* addText(itemList_t& design, int x1, int y1, int x2, int y2, std::int32_t stack,
                          std::int32_t angleTenths = 0)
{
    itemRec_t* r = design.append(document::kind::kText);
    document::setFontName(*r, "Liberation Sans");
    document::setText(r, u"Text");
    r->item.fontSize = 12;
    r->item.textAngle = angleTenths;
    r->item.x1 = x1;
    r->item.y1 = y1;
    r->item.x2 = x2;
    r->item.y2 = y2;
    r->setStackOrder(stack);
    document::deriveFields(*r);
    return r;
}

// clipShape 1 (rectangular) or 2 (round: (x1, y1) the centre, (x2, y2) on the rim).
inline itemRec_t* addClip(itemList_t& design, int x1, int y1, int x2, int y2, std::int32_t stack, std::int32_t shape = 1,
                          double rotation = 0)
{
    itemRec_t* r = design.append(document::kind::kPictureClip);
    r->item.clipShape = shape;
    r->item.clipRotation = rotation;
    r->item.x1 = x1;
    r->item.y1 = y1;
    r->item.x2 = x2;
    r->item.y2 = y2;
    r->setStackOrder(stack);
    document::deriveFields(*r);
    return r;
}

inline itemRec_t* addGroupRecord(itemList_t& design, std::int32_t groupId, int x, int y)
{
    itemRec_t* r = design.append(document::kind::kGroup);
    r->item.x1 = r->item.x2 = x;
    r->item.y1 = r->item.y2 = y;
    r->setGroupId(groupId);
    document::deriveFields(*r);
    return r;
}

} // namespace quillmark::testing
