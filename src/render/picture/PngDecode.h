#pragma once

#include "render/picture/PictureDecode.h"

namespace quillmark::render::picture {

// A PNG stream (a PNG file, or one inside an icon or a bitmap), through libpng. RGB32 when the
// picture has no transparency, ARGB32 (alpha kept, not premultiplied) when it has; on failure a
// null image and libpng's reason. Nothing is printed: libpng's errors end up in the result and
// its warnings (damage it recovers from) are dropped.
DecodedPicture decodePng(QByteArrayView bytes, const PictureLimits& limits);

} // namespace quillmark::render::picture
