/*
 * Finds the picture record behind a picture clip, decodes or draws that picture, and turns and
 * mirrors it by the clip's parameters A, B and C. orientPicture turns pixels, orientedSize gives
 * the size that turn yields and orientation gives the same mapping as a transform, so the three
 * must change together. Raster pictures go through decodeClipPicture. SVG pictures go through
 * showVector, which places them, and renderClipRegion, which draws them. Drawn regions are kept in
 * a shared, mutex-guarded list, most recent first, that holds its pictures only weakly.
 */
#include "render/clip/ClipPicture.h"

#include "document/itemList.h"
#include "render/clip/ClipBitmap.h"
#include "render/clip/FieldPictures.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgPicture.h"

#include <QTransform>

#include <list>
#include <map>
#include <mutex>
#include <numbers>

namespace quillmark::render::clip {

using document::itemRec_t;

// Returns the first picture data record in the design whose key matches the clip and whose stream
// is not empty, or null when there is none.
const itemRec_t* pictureRecordOf(const itemRec_t& clip, const document::itemList_t& design)
{
    // A clip standing in for one on a merged label shows the picture its record names; whoever
    // made the clip holds the picture while it is drawn.
    if (clip.item.pictureKey < 0) {
        // A negative key names a held field picture instead of a record in the design.
        const std::shared_ptr<const FieldPicture> held = heldFieldPicture(clip.item.pictureKey);
        return held ? &held->record() : nullptr;
    }
    for (const itemRec_t& r : design)
        if (r.item.kind == document::kind::kPictureData && r.picture.pictureKey == clip.item.pictureKey &&
            !r.pictureStream.isEmpty())
            return &r;
    return nullptr;
}

// Turns a picture by a quarter-turn count in degrees (0, 90, 180 or 270) and then mirrors it by
// the signs of signA and signB; any other turn only mirrors.
QImage orientPicture(QImage picture, std::int32_t signA, std::int32_t signB, std::int32_t quarterTurn)
{
    // Only the signs count: any negative value is -1, anything else including zero is 1.
    std::int32_t a = signA < 0 ? -1 : 1;
    std::int32_t b = signB < 0 ? -1 : 1;
    // The turn direction is the product a*b*quarterTurn, so one mirrored axis reverses it.
    if ((quarterTurn == 90 || quarterTurn == 270) && (picture.width() == 1 || picture.height() == 1)) {
        // A line of single pixels has no pixel to spare for an even side: it turns whole.
        picture = picture.transformed(QTransform().rotate(-double(a * b * quarterTurn)));
    } else if (quarterTurn == 90 || quarterTurn == 270) {
        const QImage even = evenSized(picture);
        const bool transparent = picture.hasAlphaChannel();
        QImage turned(even.height(), even.width(), transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        // A failed allocation yields a null image, which callers take as a failure.
        if (turned.isNull())
            return {};
        // The turned bitmap is filled first so that pixels rotateInto leaves untouched stay white,
        // or clear on a transparent picture.
        turned.fill(transparent ? QColor(Qt::transparent) : QColor(Qt::white));
        rotateInto(even, turned, a * b * quarterTurn * std::numbers::pi / 180.0);
        picture = std::move(turned);
    } else if (quarterTurn == 180) {
        // A half turn equals mirroring and flipping at once, so it only negates both signs. For
        // example, signs 1 and 1 become -1 and -1.
        a = -a;
        b = -b;
    }
    mirrorAndFlip(picture, a, b);
    return picture;
}

// Must give the size orientPicture produces. For example, 101 x 50 at 90 gives 50 x 100, because
// the odd side loses a pixel; a 1 x 40 strip just swaps to 40 x 1.
QSize orientedSize(QSize size, std::int32_t quarterTurn)
{
    if (quarterTurn != 90 && quarterTurn != 270)
        return size;
    // `side & ~1` clears the low bit, rounding an odd side down; a side of 1 stays as it is.
    const auto even = [](int side) { return side > 1 ? side & ~1 : side; };
    if (size.width() == 1 || size.height() == 1)
        return size.transposed();
    return {even(size.height()), even(size.width())};
}

// Maps a point of the unturned picture to where orientPicture puts it. The mirror matrices are
// multiplied after the turn, so they act on the turned size, just as mirrorAndFlip acts on the
// turned bitmap.
QTransform orientation(QSize size, std::int32_t signA, std::int32_t signB, std::int32_t quarterTurn)
{
    std::int32_t a = signA < 0 ? -1 : 1;
    std::int32_t b = signB < 0 ? -1 : 1;
    QTransform transform;
    QSize oriented = size;
    if (quarterTurn == 90 || quarterTurn == 270) {
        // The pixel turn works on even sides about the centre between pixels; a turn by 90 (or
        // -270) is a quarter counter-clockwise on the screen.
        oriented = orientedSize(size, quarterTurn);
        // Adding 360 keeps the remainder non-negative. For example, a = -1, b = 1 and turn 270
        // give -270 + 360 = 90, which is counter-clockwise.
        const bool counterClockwise = (a * b * quarterTurn + 360) % 360 == 90;
        // The first matrix takes (x, y) to (y, h - x) and the second takes (x, y) to (w - y, x),
        // with w and h the turned size.
        transform = counterClockwise ? QTransform(0, -1, 1, 0, 0, oriented.height())
                                     : QTransform(0, 1, -1, 0, oriented.width(), 0);
    } else if (quarterTurn == 180) {
        a = -a;
        b = -b;
    }
    if (a < 0)
        transform *= QTransform(-1, 0, 0, 1, oriented.width(), 0);
    if (b < 0)
        transform *= QTransform(1, 0, 0, -1, 0, oriented.height());
    return transform;
}

namespace {

// The regions of vector pictures drawn last, by picture, orientation, region and size, so that
// zooming back to where the canvas was a moment ago costs a copy instead of a drawing (and a
// clip that spans two bands of a printed sheet is drawn once). Up to 4 megapixels each: one
// poster-sized render would push out everything else.
struct VectorRender
{
    // Held weakly, so an entry does not keep its picture alive; entries whose picture has gone are
    // dropped when the list is searched.
    std::weak_ptr<const picture::SvgPicture> picture;
    std::int32_t signA = 1, signB = 1, quarterTurn = 0;
    QRectF region;
    QSize size;
    picture::SvgResolution resolution = picture::SvgResolution::WithinTime;
    QImage image;
};

// Total bytes the list may hold; a single image over the second limit (16 MiB, which is 4
// megapixels at 4 bytes each) is never kept.
constexpr std::int64_t kVectorRenderBytes = std::int64_t(64) << 20;
constexpr std::int64_t kLargestVectorRender = std::int64_t(16) << 20;

std::mutex& vectorRenderMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::list<VectorRender>& vectorRenders()
{
    static std::list<VectorRender> renders;   // most recently used first
    return renders;
}

// Returns a copy of the matching image and moves its entry to the front, or a null image when
// nothing matches. Region and size must match exactly.
QImage findVectorRender(const VectorRender& key)
{
    const std::lock_guard lock(vectorRenderMutex());
    std::list<VectorRender>& renders = vectorRenders();
    // Expired entries are erased before any comparison, so a key whose own picture has expired
    // matches nothing.
    const std::shared_ptr<const picture::SvgPicture> picture = key.picture.lock();
    for (auto it = renders.begin(); it != renders.end();) {
        if (it->picture.expired()) {
            it = renders.erase(it);
            continue;
        }
        if (it->picture.lock() == picture && it->signA == key.signA && it->signB == key.signB
            && it->quarterTurn == key.quarterTurn && it->region == key.region && it->size == key.size
            && it->resolution == key.resolution) {
            // splice moves the node without copying, so the image is returned from the new front.
            renders.splice(renders.begin(), renders, it);
            return renders.front().image;
        }
        ++it;
    }
    return {};
}

// Puts a new render first, then walks from newest to oldest adding up sizes. Every entry from the
// first one that passes 64 MiB onward is erased, because the running total keeps its size. The new
// entry is never dropped.
void storeVectorRender(VectorRender render)
{
    if (render.image.sizeInBytes() > kLargestVectorRender)
        return;
    const std::lock_guard lock(vectorRenderMutex());
    std::list<VectorRender>& renders = vectorRenders();
    renders.push_front(std::move(render));
    std::int64_t total = 0;
    // Older entries here may include expired ones; those still count until a search erases them.
    for (auto it = renders.begin(); it != renders.end();) {
        total += it->image.sizeInBytes();
        if (total > kVectorRenderBytes)
            it = renders.erase(it);
        else
            ++it;
    }
}

} // namespace

void clearVectorRenders()
{
    const std::lock_guard lock(vectorRenderMutex());
    vectorRenders().clear();
}

bool isVectorPicture(const itemRec_t& clip, const document::itemList_t& design)
{
    const itemRec_t* data = pictureRecordOf(clip, design);
    return data && data->picture.pictureType == std::int32_t(picture::PictureType::Svg);
}

// Errors come back in `error` with no SVG picture set: record missing, unreadable picture, a side
// of 1 pixel or less, or an empty region or size.
VectorShowing showVector(const itemRec_t& clip, const document::itemList_t& design, const QRectF& region, QSizeF size)
{
    VectorShowing showing;
    const itemRec_t* data = pictureRecordOf(clip, design);
    if (!data) {
        showing.error = QStringLiteral("The picture of this clip (key %1) is not in the design.").arg(clip.item.pictureKey);
        return showing;
    }
    QString error;
    std::shared_ptr<const picture::SvgPicture> svg = picture::sharedSvgPicture(QByteArrayView(data->pictureStream), {}, &error);
    if (!svg) {
        showing.error = QStringLiteral("The picture of this clip cannot be read: %1.").arg(error);
        return showing;
    }
    const QSize natural = svg->size();
    if (natural.width() <= 1 || natural.height() <= 1) {
        showing.error = QStringLiteral("The picture of this clip is too small to show (%1 x %2 pixels).")
                            .arg(natural.width())
                            .arg(natural.height());
        return showing;
    }
    if (region.isEmpty() || size.isEmpty()) {
        showing.error = QStringLiteral("The clip shows nothing of its picture.");
        return showing;
    }
    // `place` orients the picture, moves the region's corner to the origin and scales the region
    // to the size. For example, region (20, 10, 100 x 50) into 200 x 100 sends (20, 10) to (0, 0)
    // and (120, 60) to (200, 100).
    const std::int32_t turn = clip.item.clipParamC;
    showing.place = orientation(natural, clip.item.clipParamA, clip.item.clipParamB, turn)
                    * QTransform::fromTranslate(-region.x(), -region.y())
                    * QTransform::fromScale(size.width() / region.width(), size.height() / region.height());
    // What the pixel turn drops of an odd side is not drawn either.
    const bool turned = turn == 90 || turn == 270;
    // For example, a picture 101 wide that is turned by 90 keeps 100 columns, so as to match
    // orientPicture.
    const QSizeF kept(turned && natural.width() > 1 ? natural.width() & ~1 : natural.width(),
                      turned && natural.height() > 1 ? natural.height() & ~1 : natural.height());
    showing.shown = QRectF(0, 0, std::min(kept.width(), svg->exactSize().width()),
                           std::min(kept.height(), svg->exactSize().height()));
    showing.svg = std::move(svg);
    return showing;
}

// Looks in the shared list first and draws only on a miss; a fresh image is then stored, unless it
// is over the size limit.
ClipPicture renderClipRegion(const itemRec_t& clip, const document::itemList_t& design, const QRectF& region, QSize size,
                             picture::SvgResolution resolution)
{
    ClipPicture result;
    const VectorShowing showing = showVector(clip, design, region, QSizeF(size));
    if (!showing.svg) {
        result.error = showing.error;
        return result;
    }
    QString error;
    // The cache key holds the raw clip parameters, so two clips that differ only by the magnitude
    // of their signs are kept apart.
    VectorRender render{showing.svg, clip.item.clipParamA, clip.item.clipParamB, clip.item.clipParamC, region, size,
                        resolution, {}};
    result.image = findVectorRender(render);
    if (!result.image.isNull())
        return result;
    result.image = showing.svg->renderWithin(size, showing.place, showing.shown, &error, resolution);
    if (result.image.isNull()) {
        result.error = QStringLiteral("The picture of this clip cannot be drawn: %1.").arg(error);
        return result;
    }
    render.image = result.image;
    storeVectorRender(std::move(render));
    return result;
}

// Returns one line for each picture key that live clips show but that cannot be drawn, in
// ascending key order, with the clip count folded into the wording.
QStringList refusedPictures(const document::itemList_t& design)
{
    std::map<std::int32_t, const itemRec_t*> pictures;   // by key
    // try_emplace keeps the first record of each key, as pictureRecordOf finds it.
    for (const itemRec_t& r : design)
        if (r.item.kind == document::kind::kPictureData && !r.pictureStream.isEmpty())
            pictures.try_emplace(r.picture.pictureKey, &r);
    std::map<std::int32_t, int> clips;                   // by key: how many live clips show it
    for (const itemRec_t& r : design)
        if (r.isLive() && r.item.kind == document::kind::kPictureClip)
            ++clips[r.item.pictureKey];
    QStringList lines;
    for (const auto& [key, count] : clips) {
        QString why;
        const auto it = pictures.find(key);
        if (it == pictures.end()) {
            why = QStringLiteral("its picture (key %1) is not in the design").arg(key);
        } else if (it->second->picture.pictureType == std::int32_t(picture::PictureType::Svg)) {
            // Only SVG pictures are read here; other types are checked only for being in the
            // design.
            if (!picture::sharedSvgPicture(QByteArrayView(it->second->pictureStream), {}, &why))
                why = why.isEmpty() ? QStringLiteral("the picture cannot be read") : why;
        }
        if (!why.isEmpty())
            lines << (count == 1 ? QStringLiteral("A picture clip cannot be drawn: %1.").arg(why)
                                 : QStringLiteral("%1 picture clips of one picture cannot be drawn: %2.").arg(count).arg(why));
    }
    return lines;
}

// Returns the decoded, oriented picture. `scale` is the reduction a JPEG may be decoded at, and
// `result.scale` is the factor actually used.
ClipPicture decodeClipPicture(const itemRec_t& clip, const document::itemList_t& design, std::int32_t scale)
{
    ClipPicture result;
    if (clip.item.pictureKey < 0) {
        // Decoded once for every label that shows it.
        const std::shared_ptr<const FieldPicture> held = heldFieldPicture(clip.item.pictureKey);
        if (!held) {
            result.error = QStringLiteral("The picture that the record names cannot be read.");
            return result;
        }
        // A held field picture is turned as it is; the size check, the decode scale and
        // toClipFormat below do not apply to it.
        result.image = orientPicture(held->image(), clip.item.clipParamA, clip.item.clipParamB, clip.item.clipParamC);
        return result;
    }
    const itemRec_t* data = pictureRecordOf(clip, design);
    if (!data) {
        result.error = QStringLiteral("The picture of this clip (key %1) is not in the design.").arg(clip.item.pictureKey);
        return result;
    }
    const std::int32_t type = data->picture.pictureType;
    picture::DecodeOptions options;
    // Picks the largest power of two not over `scale`, up to 8. For example, a scale of 5 gives
    // decodeScale 2, and `result.scale` becomes 1 << 2 = 4.
    if (type == std::int32_t(picture::PictureType::Jpeg))
        options.decodeScale = scale >= 8 ? 3 : scale >= 4 ? 2 : scale >= 2 ? 1 : 0;
    options.keepTransparency = true;
    picture::DecodedPicture decoded = picture::decodePicture(type, QByteArrayView(data->pictureStream), options);
    if (!decoded.ok()) {
        result.error = QStringLiteral("The picture of this clip cannot be read: %1.").arg(decoded.error);
        return result;
    }
    if (decoded.image.width() <= 1 || decoded.image.height() <= 1) {
        result.error = QStringLiteral("The picture of this clip is too small to show (%1 x %2 pixels).")
                           .arg(decoded.image.width())
                           .arg(decoded.image.height());
        return result;
    }
    result.scale = 1 << options.decodeScale;
    result.image = orientPicture(std::move(decoded.image), clip.item.clipParamA, clip.item.clipParamB, clip.item.clipParamC);
    // A null image at this point, whether from the turn or from the conversion, is reported as
    // lack of memory.
    toClipFormat(result.image);
    if (result.image.isNull())
        result.error = QStringLiteral("There is not enough memory to prepare the picture of this clip.");
    return result;
}

// Decodes the whole stream at full size with default options only to learn its size, before any
// turn. Returns an empty size when the record is missing or cannot be decoded.
QSize decodedPictureSize(const itemRec_t& clip, const document::itemList_t& design)
{
    const itemRec_t* data = pictureRecordOf(clip, design);
    if (!data)
        return {};
    const picture::DecodedPicture decoded = picture::decodePicture(data->picture.pictureType, QByteArrayView(data->pictureStream));
    return decoded.ok() ? decoded.image.size() : QSize();
}

} // namespace quillmark::render::clip
