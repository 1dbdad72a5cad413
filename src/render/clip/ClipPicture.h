#pragma once

#include "document/itemRec.h"
#include "render/picture/PictureDecode.h"

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <cstdint>
#include <memory>

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render::picture {
class SvgPicture;
}

namespace quillmark::render::clip {

// The picture data record (kind 5000000) that holds a clip's picture: the one with the clip's
// `pictureKey` and a stream. Null when there is none.
const document::itemRec_t* pictureRecordOf(const document::itemRec_t& clip, const document::itemList_t& design);

// A clip's source picture, decoded and turned the way the clip editor oriented it, or why it
// cannot be had. The reason is plain text for the message the picture-insertion window shows.
struct ClipPicture
{
    QImage image;                 // Format_RGB32; null on failure
    QString error;
    std::int32_t scale = 1;       // 1, 2, 4 or 8: the picture was decoded at 1/scale of its size
    bool ok() const { return !image.isNull(); }
};

// Decodes the clip's picture. `scale` 2, 4 or 8 asks a JPEG picture for a reduced decode (the
// cheap DCT scales); other types always decode at full size and report scale 1.
ClipPicture decodeClipPicture(const document::itemRec_t& clip, const document::itemList_t& design,
                              std::int32_t scale = 1);

// The size of the clip's picture as decoded at full size, before its orientation: what its source
// region is measured against. Empty when the picture cannot be decoded.
QSize decodedPictureSize(const document::itemRec_t& clip, const document::itemList_t& design);

// The orientation the clip editor gave the picture: signs a and b (1 or -1: mirror along x and
// along y) and a quarter turn q of 0, 90, 180 or 270 degrees. A quarter turn of 90 or 270 first
// makes both sides even (dropping the last column or row) and turns by a · b · q degrees; 180
// negates both signs; then the picture is mirrored and flipped by the signs.
// A picture one pixel wide or high turns whole: it has no pixel to spare.
QImage orientPicture(QImage picture, std::int32_t signA, std::int32_t signB, std::int32_t quarterTurn);
// The size orientPicture() gives a picture of `size`.
QSize orientedSize(QSize size, std::int32_t quarterTurn);
// orientPicture() as a transformation of the plane of a picture of `size` (pixel (x, y) covers
// x..x + 1, y..y + 1), for pictures drawn from vectors straight into their oriented place. What
// a quarter turn drops (the last column or row of an odd side) lands outside orientedSize().
QTransform orientation(QSize size, std::int32_t signA, std::int32_t signB, std::int32_t quarterTurn);

// Whether the clip's picture is drawn from vectors (an SVG) rather than decoded into pixels.
bool isVectorPicture(const document::itemRec_t& clip, const document::itemList_t& design);

// How a clip shows its vector picture: `region` is in pixels of the oriented picture at its
// natural size (as the clip's source region is) and is shown at `size` (any unit): `place` maps
// picture pixels there, and only `shown` (picture pixels) may show. No picture and the reason
// when it cannot be shown.
struct VectorShowing
{
    std::shared_ptr<const picture::SvgPicture> svg;
    QTransform place;
    QRectF shown;
    QString error;
};
VectorShowing showVector(const document::itemRec_t& clip, const document::itemList_t& design, const QRectF& region,
                         QSizeF size);

// The region of a vector picture that a clip shows, drawn at `size` from its vectors: `region`
// is in pixels of the oriented picture at its natural size (as the clip's source region is) and
// may reach past the picture, which is white there. The result is oriented like
// decodeClipPicture()'s picture; `scale` is 1.
// The last regions drawn are kept (by picture, orientation, region and size, up to 64 MiB),
// so that the canvas going back to a zoom it just showed draws nothing again.
// Print and export ask for the full resolution; the screen may have a picture that would take
// long drawn softer (SvgPicture::renderWithin).
ClipPicture renderClipRegion(const document::itemRec_t& clip, const document::itemList_t& design, const QRectF& region,
                             QSize size, picture::SvgResolution resolution = picture::SvgResolution::WithinTime);
// Forgets the regions kept.
void clearVectorRenders();

// The pictures of the design's live clips that cannot be drawn at all (a picture missing from
// the design, an SVG picture that is refused), one line each with how many clips show it and
// why. Print and export leave those clips out and tell the user first. Raster pictures are not
// decoded to find out.
QStringList refusedPictures(const document::itemList_t& design);

} // namespace quillmark::render::clip
