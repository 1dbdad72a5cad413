// The path of a picture clip from a large JPEG: decode, cut, Mitchell resample to the placed
// size, colour adjustment; once with a full decode and once with the reduced decode that the
// clip drawing chooses, then the repaint from the clip's cache.
#include "Bench.h"

#include "document/itemList.h"
#include "render/PaintTarget.h"
#include "render/Resample.h"
#include "render/clip/ClipBitmap.h"
#include "render/clip/ClipCaches.h"
#include "render/clip/ClipDrawing.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/PictureDecode.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace quillmark;
using namespace quillmark::render;

namespace {

// Appends a clip of the given size at the origin that shows the whole picture (source right and
// bottom set to its size) and names picture key 1, the record the section stores; the colour
// values match those the section prints, and deriveFields runs once all are set.
document::itemRec_t* addClip(document::itemList_t& design, int width, int height, int pictureWidth, int pictureHeight)
{
    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 0;
    clip->item.pictureKey = 1;
    clip->item.x1 = 0;
    clip->item.y1 = 0;
    clip->item.x2 = width;
    clip->item.y2 = height;
    clip->item.srcRight = pictureWidth;
    clip->item.srcBottom = pictureHeight;
    clip->item.saturation = 40;
    clip->item.contrast = 30;
    clip->item.lightness = 10;
    document::deriveFields(*clip);
    return clip;
}

} // namespace

QUILLMARK_BENCH_SECTION(clipPath, "clip-path")
{
    constexpr int kWidth = 6000, kHeight = 4000;
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("clip.jpg"));
    // Without the test JPEG nothing can be timed, so the section prints why and stops.
    if (QString error; !bench::writeTestPhotoJpeg(path, kWidth, kHeight, &error)) {
        std::printf("cannot write the test JPEG: %s\n", qPrintable(error));
        return;
    }
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    document::itemList_t design;
    // The picture data record keyed 1 that every clip here names; its type, 4, is the same one
    // passed to decodePicture below.
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->picture.pictureType = 4;
    data->picture.pictureKey = 1;
    data->pictureStream = file.readAll();
    std::printf("%d x %d JPEG clip (%.1f MB), whole picture, saturation 40, contrast 30, lightness 10; medians\n",
                kWidth, kHeight, data->pictureStream.size() / 1e6);

    // The steps of a full-size preparation on their own.
    {
        const QByteArrayView bytes(data->pictureStream);
        QImage picture;
        const double decodeMs = bench::medianMs(5, [&] { picture = picture::decodePicture(4, bytes).image; });
        QImage placed;
        const double resampleMs = bench::medianMs(5, [&] { placed = resampled(picture, QSize(600, 400), ResampleFilter::Mitchell); });
        QImage adjusted;
        const double adjustMs = bench::medianMs(9, [&] {
            // Each run adjusts a fresh copy, so the adjustments never pile up on pixels adjusted
            // before.
            adjusted = placed.copy();
            clip::adjustColors(adjusted, 40, 30, 10);
        });
        QImage big;
        // The 3000 x 2000 result is kept in big so that the large adjustment below starts from it.
        const double resampleBigMs = bench::medianMs(3, [&] { big = resampled(picture, QSize(3000, 2000), ResampleFilter::Mitchell); });
        const double adjustBigMs = bench::medianMs(5, [&] {
            QImage a = big.copy();
            clip::adjustColors(a, 40, 30, 10);
        });
        std::printf("steps: decode %.1f ms; Mitchell to 600x400 %.1f ms, to 3000x2000 %.1f ms; adjust 600x400 %.2f ms, "
                    "3000x2000 %.1f ms\n",
                    decodeMs, resampleMs, resampleBigMs, adjustMs, adjustBigMs);
    }

    std::printf("%-12s %16s %16s\n", "placed size", "full decode", "reduced decode");
    const struct {
        int w, h;
    } sizes[] = {{600, 400}, {1500, 1000}, {3000, 2000}};
    for (const auto& s : sizes) {
        // Each size appends another clip to the same design; the earlier ones stay in it.
        document::itemRec_t* clip = addClip(design, s.w, s.h, kWidth, kHeight);
        // The placement is worked out once, outside the timing, with the screen mapping at scale 1
        // and 96 dpi.
        const clip::ClipPlacement placement =
            clip::clipPlacement(*clip, CanvasMapping::screen(1, 0, 0), document::ScreenMetrics{96, 96});
        QImage bitmap;
        const double full = bench::medianMs(5, [&] { clip::preparePicture(*clip, design, placement, bitmap, false); });
        // The same clip and placement with only the last argument changed, so the two columns
        // differ just in the decode.
        const double reduced = bench::medianMs(5, [&] { clip::preparePicture(*clip, design, placement, bitmap, true); });
        std::printf("%-12s %13.1f ms %13.1f ms\n", qPrintable(QStringLiteral("%1x%2").arg(s.w).arg(s.h)), full, reduced);
        // Flushed so that each row shows as soon as it is measured, before the slower sizes
        // follow.
        std::fflush(stdout);
    }

    // A repaint after the first: the cached bitmap drawn once.
    {
        document::itemRec_t* clip = addClip(design, 1200, 800, kWidth, kHeight);
        QImage canvas(1600, 1600, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        PainterRasteriser rasteriser(painter);
        clip::ClipCaches caches;
        PaintTarget target{canvas, painter, rasteriser,
                           DrawContext{CanvasMapping::screen(1, 0, 0), document::ScreenMetrics{96, 96}, &design, canvas.rect()},
                           false, true, 0, &caches};
        // The cache is emptied at the start of each run, so all three runs are first paints.
        const double first = bench::medianMs(3, [&] {
            caches.clear();
            clip::drawClip(target, *clip);
        });
        // Nothing is cleared here: these 21 draws run with the cache as the last first paint left
        // it.
        const double cached = bench::medianMs(21, [&] { clip::drawClip(target, *clip); });
        clip->item.clipRotation = 0.3;
        // One untimed draw after the rotation is set, so that the timed rotated repaints follow a
        // rotated paint rather than an unrotated one.
        clip::drawClip(target, *clip);
        const double rotated = bench::medianMs(9, [&] { clip::drawClip(target, *clip); });
        std::printf("1200x800 clip on the canvas: first paint %.1f ms, repaint from cache %.2f ms, rotated repaint "
                    "from cache %.1f ms\n",
                    first, cached, rotated);
    }
    // The peak is the process's so far; nothing in this section resets it.
    std::printf("peak memory %.0f MiB\n", bench::peakMemoryMiB());
}
