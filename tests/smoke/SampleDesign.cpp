/*
 * Builds test designs item by item. shape, line and text each append one item, set its points or
 * box, colours and style, and place it above every item already in the design. They then derive
 * the item's remaining fields from canvas pixels at a fixed 96 dpi. Because each call stacks on
 * top, writeSampleCard adds the card's items back to front. It clears the modified mark and writes
 * the file last.
 */
#include "SampleDesign.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/itemList.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <initializer_list>
#include <utility>

namespace quillmark::test {

using namespace quillmark::document;

namespace {

// Packs red into the low byte and blue into the third, so rgb(40, 60, 110) is 0x6E3C28.
constexpr std::int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

} // namespace

itemRec_t* shape(itemList_t& design, std::int32_t kind, std::initializer_list<std::pair<int, int>> points,
                 std::int32_t outline, std::int32_t fill, double weightMm)
{
    itemRec_t* r = design.append(kind);
    // The bounds start inverted so the first point sets all four. If no point is given they stay
    // inverted.
    std::int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (const auto& [x, y] : points) {
        pointRec_t p;
        p.x = x;
        p.y = y;
        p.refX = x;   // where a change would begin: the centre handle is laid out from these
        p.refY = y;
        r->points.push_back(p);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    r->item.lineColor = outline;
    r->item.fill = fill;
    r->item.lineWeight = weightMm;
    r->item.shapeState = 2;
    r->item.sides = 5;
    r->setStackOrder(design.topStackPosition() + 1);
    // Round shapes reach as far from their centre as their radius point.
    if (kind == kind::kCircle || kind == kind::kStar || kind == kind::kPolygon) {
        // Round shapes take their centre from the first point and their radius from the second, so
        // they need at least two points.
        const auto [cx, cy] = *points.begin();
        const auto [rx, ry] = *(points.begin() + 1);
        // The larger of the two offsets plus 2. For the sun, (620, 220) and (700, 220) give 80 + 2
        // = 82, so its box is 538..702 × 138..302.
        const int radius = std::max(std::abs(rx - cx), std::abs(ry - cy)) + 2;
        minX = cx - radius, maxX = cx + radius, minY = cy - radius, maxY = cy + radius;
    }
    // The item's corners and its bounds get the same box.
    r->item.x1 = minX, r->item.y1 = minY, r->item.x2 = maxX, r->item.y2 = maxY;
    r->item.minX = minX, r->item.maxX = maxX, r->item.minY = minY, r->item.maxY = maxY;
    deriveFromCanvasUnits(r, 96, 96);
    return r;
}

itemRec_t* line(itemList_t& design, int x1, int y1, int x2, int y2, std::int32_t color, double weightMm)
{
    itemRec_t* r = design.append(kind::kLine);
    r->item.x1 = x1, r->item.y1 = y1, r->item.x2 = x2, r->item.y2 = y2;
    r->item.lineColor = color;
    r->item.lineWeight = weightMm;
    // Converts millimetres to pixels at 96 dpi, rounds, and keeps at least 1. A 1.0 mm line gives
    // 3.78 + 0.5, so 4; 0.2 mm or 0 mm gives 1.
    r->item.lineWidthPx = std::max(1, int(weightMm * 96 / 25.4 + 0.5));
    r->setStackOrder(design.topStackPosition() + 1);
    deriveFields(*r);
    deriveFromCanvasUnits(r, 96, 96);
    return r;
}

itemRec_t* text(itemList_t& design, int x, int y, int width, std::u16string_view words, int sizePt,
                std::int32_t color)
{
    itemRec_t* r = design.append(kind::kText);
    setFontName(*r, "Liberation Serif");
    r->item.fontSize = sizePt;
    r->item.fontWeight = 700;
    r->item.textColor = color;
    // y2 equals y, so the box is a baseline segment of the given width rather than a height.
    r->item.x1 = x, r->item.y1 = y, r->item.x2 = x + width, r->item.y2 = y;
    setText(r, words);
    r->item.shadowElevation = 60;
    r->item.shadowFade = 120;
    r->item.shadowLightness = 150;
    r->setStackOrder(design.topStackPosition() + 1);
    deriveFields(*r);
    deriveFromCanvasUnits(r, 96, 96);
    return r;
}

void writeSampleCard(const QString& path)
{
    itemList_t design;
    // Fixed 96 × 96 metrics make the card the same on every screen.
    buildNewDesign(design, 1, NewDesignSettings::factory(ScreenMetrics{96, 96}));

    // The sky frame is added first and therefore lies lowest; the ground rectangle and everything
    // after it paint over it.
    shape(design, kind::kRectangle, {{60, 60}, {794, 60}, {794, 1034}, {60, 1034}}, rgb(40, 60, 110), rgb(214, 232, 250), 1.2);
    shape(design, kind::kRectangle, {{60, 640}, {794, 640}, {794, 1034}, {60, 1034}}, rgb(70, 120, 60), rgb(150, 200, 120), 0.3);
    itemRec_t* sun = shape(design, kind::kCircle, {{620, 220}, {700, 220}}, rgb(220, 150, 20), rgb(250, 205, 70), 0.8);
    sun->item.shadowElevation = 50;
    sun->item.shadowFade = 100;
    sun->item.shadowLightness = 170;
    for (int i = 0; i < 12; ++i) {
        // Twelve rays in 30° steps from radius 100 to 130 around the sun's centre. The first runs
        // from (720, 220) to (750, 220), 20 px beyond the sun's rim point.
        const double a = i * 3.14159265358979 / 6;
        line(design, 620 + int(100 * std::cos(a)), 220 + int(100 * std::sin(a)), 620 + int(130 * std::cos(a)),
             220 + int(130 * std::sin(a)), rgb(230, 160, 30), 1.0);
    }
    for (const auto& [x, h] : {std::pair{140, 170}, std::pair{230, 220}, std::pair{320, 150}}) {
        // The apex sits h above y 640 and the base spans x ± 60 at y 660. For x = 230 and h = 220
        // the apex is at (230, 420). Each trunk below runs from 660 to 700.
        itemRec_t* tree = shape(design, kind::kTriangle, {{x, 640 - h}, {x + 60, 660}, {x - 60, 660}},
                                rgb(30, 90, 40), rgb(60, 140, 70), 0.4);
        tree->item.plastic = 127;
        shape(design, kind::kRectangle, {{x - 10, 660}, {x + 10, 660}, {x + 10, 700}, {x - 10, 700}},
              rgb(90, 60, 30), rgb(130, 90, 50), 0.3);
    }
    itemRec_t* star = shape(design, kind::kStar, {{190, 170}, {190, 110}, {190, 145}}, rgb(170, 30, 40), rgb(225, 60, 70), 0.5);
    star->item.plastic = 90;
    shape(design, kind::kEllipse, {{560, 700}, {700, 700}, {560, 750}}, rgb(40, 90, 150), rgb(110, 170, 225), 0.4);
    text(design, 150, 840, 560, u"Happy Birthday!", 48, rgb(150, 20, 60));
    text(design, 250, 930, 360, u"with love from all of us", 20, rgb(40, 60, 110));
    // The modified mark is cleared before writing.
    design.setModified(0);
    writeDesign(design, path);
}

} // namespace quillmark::test
