#pragma once

#include "render/picture/PictureDecode.h"

namespace quillmark::render::picture {

// The largest image of an icon file (by its directory entry, deeper colour first on a tie), as
// a bitmap or PNG entry, drawn over white through its mask or alpha. When that image cannot be
// decoded the next largest is tried.
DecodedPicture decodeIcon(QByteArrayView bytes, const PictureLimits& limits);

} // namespace quillmark::render::picture
