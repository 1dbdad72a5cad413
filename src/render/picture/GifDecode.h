#pragma once

#include "render/picture/PictureDecode.h"

namespace quillmark::render::picture {

// The first image of a GIF through giflib, placed on the logical screen: the result has the
// screen's size, parts of the image outside the screen are cut off, and the screen's uncovered
// and transparent pixels are white.
DecodedPicture decodeGif(QByteArrayView bytes, const PictureLimits& limits);

} // namespace quillmark::render::picture
