#pragma once

#include "document/Geometry.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <span>

namespace quillmark::panels {

// The pictures of the panels' list entries, drawn by the design's own renderer at zoom 1 on
// white, so that a list shows what the canvas will show. Colours are COLORREFs.

// A horizontal line across the picture in a weight (millimetres) and pattern: 0 solid, 1..4 the
// built-in ones, anything else the custom pattern `customMm` (drawn, skipped, ... in mm).
QImage lineSample(QSize size, double weightMm, std::int32_t pattern, std::span<const double> customMm,
                  std::int32_t color, const document::ScreenMetrics& metrics);

// A box filled by the fill code (-2 solid, -1 clear, else a colour) and outlined in `lineColor`.
QImage swatchSample(QSize size, std::int32_t fill, std::int32_t lineColor, const document::ScreenMetrics& metrics);

// A thick line in `color` with the 3-D surface of `level` (0 flat).
QImage surfaceSample(QSize size, std::int32_t level, std::int32_t color, const document::ScreenMetrics& metrics);

// A filled box casting the shadow of the elevation, fade and lightness (0..255) with the light
// from `lightDirection` 0..3.
QImage shadowBoxSample(QSize size, std::int32_t elevation, std::int32_t fade, std::int32_t lightness,
                       std::int32_t lightDirection, std::int32_t color, const document::ScreenMetrics& metrics);

} // namespace quillmark::panels
