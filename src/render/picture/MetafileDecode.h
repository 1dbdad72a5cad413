#pragma once

#include "render/picture/PictureDecode.h"

namespace quillmark::render::picture {

// An EMF or WMF (told apart by its first bytes) drawn onto a white RGB32 picture at the size it
// reports: an EMF's header bounds (device pixels of the device it was made for, both edges
// inside), a placeable WMF's box at the screen's resolution. A WMF without that header is drawn
// at the extent of its window, or of its drawing, in logical units, reduced to fit
// kDefaultWmfSide.
DecodedPicture decodeMetafile(QByteArrayView bytes, const PictureLimits& limits);

// The longest side of a WMF that does not say its size.
constexpr int kDefaultWmfSide = 1024;

} // namespace quillmark::render::picture
