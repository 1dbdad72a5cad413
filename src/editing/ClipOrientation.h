#pragma once

#include "editing/Transforms.h"

#include <QPoint>
#include <QSize>

#include <cstdint>

namespace quillmark::editing {

// The orientation the clip editor gives a clip's decoded picture (`clipParamA`, `clipParamB`,
// `clipParamC`), as render::clip::orientPicture applies it: a quarter turn of 90 or 270 first
// drops the last column and row of an odd side and turns by a · b · q degrees, 180 negates both
// signs, then the signs mirror and flip. A clip's source region is measured in the picture so
// oriented.
struct ClipOrientation
{
    std::int32_t signA = 1;
    std::int32_t signB = 1;
    std::int32_t quarterTurn = 0;
    friend bool operator==(const ClipOrientation&, const ClipOrientation&) = default;
};

// The orientation that shows the oriented picture mirrored, flipped or turned by a quarter on
// screen. Several triples orient alike (a half turn is both signs negated): it keeps `before`'s
// quarter turn where one fits, so that a mirror or flip changes a sign only.
ClipOrientation orientationAfter(const ClipOrientation& before, SelectionTransform transform);

// A point of the source region (a corner, a round clip's centre or rim point, in pixels of the
// picture oriented by `before`) where it lies in the picture oriented by `after`. `pictureSize`
// is the picture as decoded, before any orientation. Exact: the point is taken back to the
// decoded picture and out again, so that a column dropped for a quarter turn shifts nothing.
QPoint sourcePointAfter(QPoint point, const ClipOrientation& before, const ClipOrientation& after, QSize pictureSize);

} // namespace quillmark::editing
