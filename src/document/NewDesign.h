#pragma once

#include "document/Geometry.h"
#include "document/itemList.h"

#include <cstdint>
#include <functional>

namespace quillmark::document {

// What a new design takes from the program's settings. factory() gives the values a first run
// has; the settings layer fills it from the user's settings instead.
struct NewDesignSettings
{
    std::int32_t unitsMode = 3;
    double scaleX = 96.0;
    double scaleY = 96.0;
    std::int32_t angleSetting = 1;
    // The default card area and grid steps of the unit, in that unit.
    double originX = 0.2, originY = 0.2, cardWidth = 8.5, cardHeight = 11.0;
    double gridStepX = 0.25, gridStepY = 0.25;
    std::int32_t lightDirection = 0;
    std::uint8_t gridFlags[6] = {0, 1, 0, 0, 1, 0};
    // Applies the remembered design type's page setup to the header (quietly), when one is set.
    std::function<void(itemList_t& design, itemRec_t& header)> applyPageSetup;

    static NewDesignSettings factory(const ScreenMetrics& metrics);
};

// Canvas-pixel scales of a unit: 1 for pixels, pixels per millimetre, pixels per inch.
void unitScales(std::int32_t unitsMode, const ScreenMetrics& metrics, double& scaleX,
                double& scaleY);

// Builds a new design in an empty list: the header, then the grid record with its gridlines.
void buildNewDesign(itemList_t& design, std::int32_t windowId, const NewDesignSettings& settings);

// The header's card rectangle in canvas pixels at its zoom (x1..y2, the box, width, height).
void recomputeCardRect(itemRec_t& header);

// Fills the grid record with gridlines every step across the card area, starting at its edge.
void fillGrid(itemRec_t& grid, const itemRec_t& header);

} // namespace quillmark::document
