/*
 * Builds a new design's header and grid record from NewDesignSettings and keeps the header's
 * derived geometry in step. unitScales turns a unit into canvas-pixel scales. recomputeCardRect
 * derives the card rectangle in pixels from the origin, size, scales and zoom held in unit values.
 * fillGrid reads that rectangle, so it must run after recomputeCardRect.
 */
#include "document/NewDesign.h"

#include <algorithm>
#include <cmath>

namespace quillmark::document {

NewDesignSettings NewDesignSettings::factory(const ScreenMetrics& metrics)
{
    NewDesignSettings s;
    // The default unitsMode is 3, so the scales come from the screen's dpi rather than from the 96
    // written as defaults.
    unitScales(s.unitsMode, metrics, s.scaleX, s.scaleY);   // s is not packed
    return s;
}

void unitScales(std::int32_t unitsMode, const ScreenMetrics& metrics, double& scaleX,
                double& scaleY)
{
    // Unit 1 is pixels (scale 1), 2 is millimetres, 3 is inches.
    switch (unitsMode) {
    case 1: scaleX = scaleY = 1.0; break;
    case 2: scaleX = metrics.pixelsPerMmX(); scaleY = metrics.pixelsPerMmY(); break;
    case 3: scaleX = metrics.dpiX; scaleY = metrics.dpiY; break;
    default: break;   // an unknown unit keeps the scales it has
    }
}

void recomputeCardRect(itemRec_t& record)
{
    headerBlock_t& h = record.header;
    const double z = h.zoom;
    // Example: originX 0.2, scaleX 96, zoom 1 gives x1 = round(19.2) = 19; a cardWidth of 8.5 then
    // gives x2 = 816 + 19 = 835.
    h.x1 = roundToInt(h.originX * h.scaleX * z);
    h.y1 = roundToInt(z * (h.originY * h.scaleY));
    h.x2 = saturatingAdd(roundToInt(z * (h.scaleX * h.cardWidth)), h.x1);
    h.y2 = saturatingAdd(roundToInt(z * (h.scaleY * h.cardHeight)), h.y1);
    // The box takes the min and max, so a negative size or scale still gives minX <= maxX.
    h.minX = std::min(h.x1, h.x2);
    h.maxX = std::max(h.x1, h.x2);
    h.minY = std::min(h.y1, h.y2);
    h.maxY = std::max(h.y1, h.y2);
    h.width = roundToInt(h.cardWidth * h.scaleX * z);
    h.height = roundToInt(z * (h.cardHeight * h.scaleY));
}

namespace {

// A step of zero or less, or a card thousands of steps wide, would ask for an unbounded number
// of gridlines; such a grid stops at the most a design may hold.
constexpr double kMaxGridSteps = double(kMaxGridlinesPerAxis - 1);

// Example: a card 8.5 wide with a step of 0.25 gives 34 steps and 35 lines, including both edges.
int gridlineCount(double cardSize, double step)
{
    // A step of 0, a negative or NaN step, or a card size that is not finite yields one line, at
    // the edge.
    if (!(step > 0) || !std::isfinite(cardSize))
        return 1;
    const double n = std::trunc(cardSize / step);
    // A negative card size gives a negative n, and a NaN quotient fails the test too; both yield
    // one line.
    if (!(n >= 0))
        return 1;
    // Capping at kMaxGridSteps keeps the result at most kMaxGridlinesPerAxis.
    return static_cast<int>(std::min(n, kMaxGridSteps)) + 1;
}

} // namespace

void fillGrid(itemRec_t& grid, const itemRec_t& record)
{
    const headerBlock_t& h = record.header;
    grid.gridlinesX.clear();
    grid.gridlinesY.clear();
    const std::int32_t stepX = roundToInt(h.gridStepX * h.scaleX);
    const std::int32_t stepY = roundToInt(h.gridStepY * h.scaleY);
    // The counts use the unit values, so rounding the pixel step does not change how many lines
    // there are.
    const int countX = gridlineCount(h.cardWidth, h.gridStepX);
    const int countY = gridlineCount(h.cardHeight, h.gridStepY);
    for (int k = 0; k < countX; ++k)
        grid.gridlinesX.push_back(verticalGridline(roundToInt(h.minX + double(k) * stepX)));
    for (int k = 0; k < countY; ++k)
        grid.gridlinesY.push_back(horizontalGridline(roundToInt(h.minY + double(k) * stepY)));
}

void buildNewDesign(itemList_t& design, std::int32_t windowId, const NewDesignSettings& s)
{
    itemRec_t* header = design.append(kind::kHeader);
    header->setRecordClass(recordClass::kHeader);
    headerBlock_t& h = header->header;
    h.windowId = windowId;
    h.unitsMode = s.unitsMode;
    h.scaleX = s.scaleX;
    h.scaleY = s.scaleY;
    h.angleSetting = s.angleSetting;
    h.zoom = 1.0;
    h.pageSetupType = 0;
    h.originX = s.originX;
    h.originY = s.originY;
    h.cardWidth = s.cardWidth;
    h.cardHeight = s.cardHeight;
    h.gridStepX = s.gridStepX;
    h.gridStepY = s.gridStepY;
    // A light direction outside 0..3 leaves the header's own value in place.
    if (s.lightDirection >= 0 && s.lightDirection <= 3)
        h.lightDirection = static_cast<std::uint8_t>(s.lightDirection);
    switch (h.unitsMode) {
    // The page values default by unit: 200 by 200 for unit 1, 210 by 297 for unit 2, and 8.5 by 11
    // otherwise.
    case 1: h.pageSetupValues[0] = 200; h.pageSetupValues[1] = 200; break;
    case 2: h.pageSetupValues[0] = 210; h.pageSetupValues[1] = 297; break;
    default: h.pageSetupValues[0] = 8.5; h.pageSetupValues[1] = 11; break;
    }
    // Offsets 231..320: the other page-setup values, rows, columns and folds.
    std::fill(header->block + 231, header->block + 321, std::uint8_t{0});
    // The remembered page setup runs after the defaults, so it overrides them, and before
    // recomputeCardRect, so the rectangle reflects it.
    if (s.applyPageSetup)
        s.applyPageSetup(design, *header);
    std::copy(std::begin(s.gridFlags), std::end(s.gridFlags), h.gridFlags);
    h.modified = 0;
    recomputeCardRect(*header);

    itemRec_t* grid = design.append(kind::kGrid);
    grid->setHistoryState(0);
    fillGrid(*grid, *header);

    // The header is cleared again after the grid record is added, so the new design starts
    // unmodified.
    h.modified = 0;
    h.reserved322 = 0;
}

} // namespace quillmark::document
