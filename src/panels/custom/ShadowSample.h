#pragma once

#include "document/Geometry.h"

#include <QImage>
#include <QSize>

#include <cstdint>

namespace quillmark::panels {

// The picture beside the shadow sliders: a filled box on white casting the shadow (elevation,
// fade and lightness 0..255) with the light from `lightDirection` 0..3, drawn the way a design
// draws it at zoom 1.
QImage shadowSample(QSize size, std::int32_t elevation, std::int32_t fade, std::int32_t lightness,
                    std::int32_t lightDirection, const document::ScreenMetrics& metrics);

} // namespace quillmark::panels
