#pragma once

#include "render/picture/PictureDecode.h"

namespace quillmark::render::picture {

// JPEG through libjpeg at 1/2^decodeScale of the full size (scale 0 to 3). Baseline,
// progressive, grayscale, RGB, YCbCr, CMYK and YCCK pictures; libjpeg's warnings about damaged
// scan data are tolerated (the damaged part comes out grey, as other viewers show it), its
// errors fail with libjpeg's own message.
DecodedPicture decodeJpeg(QByteArrayView bytes, int decodeScale, const PictureLimits& limits);

} // namespace quillmark::render::picture
