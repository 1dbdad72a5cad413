#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>

namespace quillmark::panels {

// The small picture the design-type list shows while the pointer is over a type: a sheet with
// the way that type uses it (the whole sheet, a grid of cards, folded panels, a screen picture).
QImage designTypePicture(std::int32_t designType, QSize size);

} // namespace quillmark::panels
