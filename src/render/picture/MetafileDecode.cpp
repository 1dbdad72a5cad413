/*
 * Draws a Windows metafile onto a white RGB32 picture. decodeMetafile picks the player from the
 * first 32-bit value: 1, the EMF header record type, goes to decodeEmf, and anything else goes to
 * decodeWmf. Each decoder reads its frame from the header and works out a pixel size. whitePicture
 * checks that size against the limits before allocating, and the records are then played onto a
 * GdiCanvas aimed at that picture. The image is handed back only when playing reports no error.
 */
#include "render/picture/MetafileDecode.h"

#include "document/Geometry.h"
#include "render/picture/ByteReader.h"
#include "render/picture/GdiCanvas.h"
#include "render/picture/MetafilePlayers.h"
#include "render/picture/PictureMemory.h"

#include <algorithm>
#include <cmath>

namespace quillmark::render::picture {

namespace {

// The size check runs before newPicture, so a declared size beyond the limits never allocates.
// Both failures leave a message in `error` and return a null image, which is what the callers
// test.
QImage whitePicture(std::int64_t width, std::int64_t height, const PictureLimits& limits, QString& error)
{
    error = checkPictureSize(width, height, limits);
    if (!error.isEmpty())
        return {};
    QImage image = newPicture(int(width), int(height));
    if (image.isNull()) {
        error = QStringLiteral("not enough memory for a %1 x %2 picture").arg(width).arg(height);
        return image;
    }
    image.fill(Qt::white);
    return image;
}

DecodedPicture decodeEmf(QByteArrayView bytes, const PictureLimits& limits)
{
    DecodedPicture result;
    result.format = PictureFormat::Emf;
    EmfFrame frame;
    result.error = readEmfFrame(bytes, frame);
    if (!result.error.isEmpty())
        return result;
    if (frame.bounds.isNull()) {
        result.error = QStringLiteral("the EMF header reports a picture too large to draw");
        return result;
    }
    QImage image = whitePicture(frame.bounds.width(), frame.bounds.height(), limits, result.error);
    if (image.isNull())
        return result;
    {
        // Records are in logical units that map to the reference device's pixels; the picture
        // shows that device's rectangle of the header bounds.
        GdiCanvas canvas(&image, QTransform::fromTranslate(-frame.bounds.left(), -frame.bounds.top()), frame.pixelsPerMm);
        result.error = playEmf(bytes, canvas, limits);
    }
    // A picture whose playing stopped with an error is dropped entirely, even if part of it was
    // drawn; the braces above have already ended the canvas's life before the image is moved.
    if (result.error.isEmpty())
        result.image = std::move(image);
    return result;
}

DecodedPicture decodeWmf(QByteArrayView bytes, const PictureLimits& limits)
{
    DecodedPicture result;
    result.format = PictureFormat::Wmf;
    WmfFrame frame;
    result.error = readWmfFrame(bytes, frame);
    if (!result.error.isEmpty())
        return result;

    const document::ScreenMetrics& screen = document::screenMetrics();
    const QPointF pixelsPerMm(screen.pixelsPerMmX(), screen.pixelsPerMmY());
    QRectF window;
    double width, height;
    if (frame.placeable) {
        if (frame.box.width() <= 0 || frame.box.height() <= 0) {
            result.error = QStringLiteral("the WMF placeable header gives an empty box");
            return result;
        }
        // Some writers leave the units per inch at 0; 1440 (twips) is what most write.
        const double unitsPerInch = frame.unitsPerInch > 0 ? frame.unitsPerInch : 1440;
        window = frame.box;
        // The box is converted from the file's units to screen pixels: a box 2880 units wide at
        // 1440 units per inch on a 96-dpi screen gives 192 pixels.
        width = std::round(frame.box.width() * screen.dpiX / unitsPerInch);
        height = std::round(frame.box.height() * screen.dpiY / unitsPerInch);
    } else {
        if (frame.window) {
            window = *frame.window;
        } else {
            // Neither a box nor a window: the picture is what its records draw.
            GdiCanvas measure(nullptr, QTransform(), pixelsPerMm);
            measure.setMapMode(gdi::MM_ANISOTROPIC);
            playWmf(bytes, frame, measure, limits);
            window = measure.drawnBounds();
            if (!(window.width() > 0 && window.height() > 0)) {
                result.error = QStringLiteral("the WMF file neither gives its size nor draws anything");
                return result;
            }
        }
        // abs is needed because a window extent may be negative (a flipped axis). Both sides
        // shrink by the same factor so the longer one becomes kDefaultWmfSide: a 3000 x 1500
        // window becomes 1024 x 512.
        width = std::abs(window.width());
        height = std::abs(window.height());
        const double longer = std::max(width, height);
        if (longer > kDefaultWmfSide) {
            width = width * kDefaultWmfSide / longer;
            height = height * kDefaultWmfSide / longer;
        }
        width = std::round(width);
        height = std::round(height);
    }
    // A window smaller than one pixel would round to 0; it is kept at 1. The negated comparison
    // also rejects NaN, which fails every comparison, before the cast to int64.
    width = std::max(1.0, width);
    height = std::max(1.0, height);
    if (!(width < 1e9 && height < 1e9)) {
        result.error = QStringLiteral("the WMF file reports a picture too large to draw");
        return result;
    }
    QImage image = whitePicture(std::int64_t(width), std::int64_t(height), limits, result.error);
    if (image.isNull())
        return result;
    {
        // As a program places a WMF: its window onto the whole picture.
        GdiCanvas canvas(&image, QTransform(), pixelsPerMm);
        // The window set by the records is stretched over the whole picture, so record coordinates
        // map onto 0..width and 0..height.
        canvas.setMapMode(gdi::MM_ANISOTROPIC);
        canvas.setWindowOrg(window.topLeft());
        canvas.setWindowExt(window.size());
        canvas.setViewportOrg(QPointF(0, 0));
        canvas.setViewportExt(QSizeF(width, height));
        result.error = playWmf(bytes, frame, canvas, limits);
    }
    if (result.error.isEmpty())
        result.image = std::move(image);
    return result;
}

} // namespace

DecodedPicture decodeMetafile(QByteArrayView bytes, const PictureLimits& limits)
{
    const ByteReader in(bytes);
    if (in.u32(0) == 1)
        return decodeEmf(bytes, limits);
    DecodedPicture result = decodeWmf(bytes, limits);
    // If the first bytes match neither the placeable key nor a standard header of type 1 or 2, the
    // WMF error is replaced by a plain "not a metafile". A file that did look like a WMF keeps the
    // decoder's own reason.
    if (!result.ok() && in.u32(0) != 0x9AC6CDD7u && !(in.u16(0) == 1 || in.u16(0) == 2))
        result.error = QStringLiteral("not a metafile (neither EMF nor WMF)");
    return result;
}

} // namespace quillmark::render::picture
