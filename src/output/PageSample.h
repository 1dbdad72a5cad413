#pragma once

#include "settings/PageSetupRecord.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <optional>

namespace quillmark::output {

// A pixel sheet larger than this on either side is not drawn at its size: the sample keeps its
// last picture rather than allocate for a typing slip such as 350000.
inline constexpr int kMaxSamplePixels = 4000;

// The layout sample of the page-setup window: the sheet as a white picture, scaled to 90 % of the
// shorter side of `area` in millimetres and inches, at one pixel per pixel in pixels, with the
// type's margins, cells or panels drawn on it. Empty when the paper size does not give a sheet
// (the window then keeps the picture it showed).
std::optional<QImage> drawPageSample(std::int32_t designType, const settings::pageset_t& setup, QSize area);

} // namespace quillmark::output
