#pragma once

#include "render/clip/ClipDrawing.h"

#include <QImage>

#include <cstdint>

namespace quillmark::render::clip {

// A clip's picture as its source holds it, for a page that scales pictures itself (a PDF page):
// decoded, oriented, cut to the source region (white where the region reaches past the picture),
// its colours adjusted, mirrored and flipped by the signs of clipScaleX and clipScaleY; no frame,
// no rotation. A region of more than `maxPixels` pixels is resampled down with the Mitchell filter
// to the largest size within that number that keeps its proportions (a JPEG decodes at a reduced
// scale when that still gives the size). Clips that would draw nothing on a bitmap (a side of 2
// pixels or less, a placed size beyond kMaxClipPixels, a picture that cannot be read) give the
// same status here.
ClipResult prepareSourcePicture(const document::itemRec_t& clip, const document::itemList_t& design,
                                const ClipPlacement& placement, std::int64_t maxPixels, QImage& bitmap);

} // namespace quillmark::render::clip
