#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "render/Units.h"

#include <QImage>
#include <QPoint>
#include <QString>

#include <cstdint>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::render {
struct PaintTarget;
}

namespace quillmark::render::clip {

using document::ClipShape;

// No clip is prepared beyond this many pixels (256 MiB as a bitmap): a sheet at 600 dpi is
// about half of it, and a damaged file must not be able to ask for more.
inline constexpr std::int64_t kMaxClipPixels = std::int64_t(1) << 26;

// Where a clip goes on a bitmap and what it shows, at the mapping's scale.
struct ClipPlacement
{
    ClipShape shape = ClipShape::Rectangle;
    // Rectangles: the top-left of the target rectangle. Round clips: canvas(minX, minY), the
    // top-left of the square around the circle.
    QPoint anchor;
    std::int64_t width = 0;           // the target's size in bitmap pixels
    std::int64_t height = 0;
    // The source region in pixels of the (oriented) picture at full size; for a round clip the
    // square around its circle.
    std::int64_t sourceLeft = 0, sourceTop = 0, sourceWidth = 0, sourceHeight = 0;
    bool framed = false;
    std::int32_t frameWidth = 0;      // f = pen width of lineWeight; 0 without a frame
    double rotation = 0;              // clipRotation, 0 when not a finite number
};
ClipPlacement clipPlacement(const document::itemRec_t& clip, const CanvasMapping& mapping,
                            const document::ScreenMetrics& metrics);

enum class ClipStatus {
    Drawn,            // drawn (or lying wholly outside the target, which needs nothing)
    NothingToDraw,    // source or target of 2 pixels or less along a side
    PictureFailed,    // the picture is missing or cannot be decoded; `reason` says why
    TooLarge,         // beyond kMaxClipPixels; `reason` says so
};
struct ClipResult
{
    ClipStatus status = ClipStatus::Drawn;
    QString reason;
    bool fromCache = false;
};

// The picture of a clip at its placed size: decoded (a JPEG at a reduced scale when that still
// gives at least the placed size), cut to the source region, resampled with the Mitchell filter,
// its colours adjusted, mirrored and flipped by the signs of clipScaleX and clipScaleY. No
// frame, no rotation. Parts of the region beyond the picture are white, or clear for a
// transparent picture. For `output` an SVG picture is drawn at the placed size whatever it
// costs; the screen may draw one that would take long softer.
ClipResult preparePicture(const document::itemRec_t& clip, const document::itemList_t& design,
                          const ClipPlacement& placement, QImage& bitmap, bool reducedDecode = true, bool output = false);

// Draws a clip's picture and frame onto the target (its shadow is drawn before, elsewhere).
// On screen the prepared bitmap is kept in the clip's cache records; print and export prepare
// it afresh. A clip that cannot be drawn leaves the target as it was and says why.
ClipResult drawClip(PaintTarget& target, const document::itemRec_t& clip);

// The frame of a rectangular clip: the bitmap enlarged by f on every side, the border in the
// line colour or, with the 3-D condition, the lit frame.
QImage framedBitmap(const QImage& bitmap, std::int32_t frameWidth, const document::itemRec_t& clip,
                    const PaintTarget& target);

} // namespace quillmark::render::clip
