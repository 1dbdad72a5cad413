#include "RenderFixtures.h"
#include "render/PaintTarget.h"
#include "render/clip/ClipBitmap.h"
#include "render/clip/ClipCaches.h"
#include "render/clip/ClipDrawing.h"
#include "render/clip/ClipPicture.h"

#include <QCoreApplication>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmark;
using namespace quillmark::render::clip;
using document::itemRec_t;
using quillmark::testing::encoded;
using quillmark::testing::kScreen96;
using quillmark::testing::numbered;

namespace {

constexpr double kPi = std::numbers::pi;
constexpr QRgb kGrey = 0xFF808080;
constexpr QRgb kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kYellow = 0xFFFFFF00;

QImage filled(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Four quadrants: red, green / blue, yellow.
QImage quadrants(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, y < h / 2 ? (x < w / 2 ? kRed : kGreen) : (x < w / 2 ? kBlue : kYellow));
    return image;
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

} // namespace

TEST(ClipPixels, ColourAdjustmentsFollowTheirOrderAndLimits)
{
    const struct {
        int s, k, l;
        QRgb in, out;
    } cases[] = {
        {-128, 0, 0, qRgb(200, 100, 50), qRgb(125, 125, 125)},      // grey: the mean of max and min
        {0, 256, 0, qRgb(200, 100, 50), qRgb(255, 72, 0)},          // twice as far from 128, clamped
        {0, 0, 255, qRgb(200, 100, 50), qRgb(255, 255, 255)},       // white
        {0, 0, 255, qRgb(0, 0, 0), qRgb(255, 255, 255)},
        {0, 0, -128, qRgb(200, 100, 50), qRgb(72, 0, 0)},
        {64, 0, 0, qRgb(200, 100, 50), qRgb(237, 88, 13)},          // divisions truncate toward zero
        {0, -128, 0, qRgb(200, 100, 50), qRgb(164, 114, 89)},
        {0, 1, 0, qRgb(0, 255, 128), qRgb(0, 255, 128)},
        {-128, 256, 10, qRgb(200, 100, 50), qRgb(132, 132, 132)},   // saturation, then contrast, then lightness
        {512, 0, 0, qRgb(130, 128, 126), qRgb(138, 128, 118)},
        {INT32_MAX, INT32_MAX, 0, qRgb(200, 100, 50), qRgb(255, 0, 0)},
        {INT32_MIN, 0, INT32_MIN, qRgb(200, 100, 50), qRgb(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.s << " " << c.k << " " << c.l);
        QImage image = filled(3, 2, c.in);
        adjustColors(image, c.s, c.k, c.l);
        EXPECT_EQ(image.pixel(2, 1), c.out) << std::hex << image.pixel(2, 1);
    }
}

TEST(ClipPixels, MirrorReversesRowsAndFlipReversesTheirOrder)
{
    const QImage original = numbered(3, 2);
    const struct {
        double x, y;
        QImage expected;
    } cases[] = {
        {1, 1, original},
        {-1, 1, original.mirrored(true, false)},
        {1, -0.5, original.mirrored(false, true)},
        {-2, -3, original.mirrored(true, true)},
        {NAN, 1, original},
    };
    for (const auto& c : cases) {
        QImage image = original;
        mirrorAndFlip(image, c.x, c.y);
        EXPECT_EQ(image, c.expected) << c.x << " " << c.y;
    }
    QImage image = original;
    mirrorAndFlip(image, -1, 1);
    EXPECT_EQ(image.pixel(0, 0), original.pixel(2, 0));
}

TEST(ClipPixels, RotateIntoTurnsAboutTheCentreAndKeepsWhatItDoesNotCover)
{
    // No turn: a plain copy.
    const QImage source = numbered(6, 4);
    QImage same = filled(6, 4, kGrey);
    rotateInto(source, same, 0);
    EXPECT_EQ(same, source);

    // A quarter turn counter-clockwise: the top-right pixel goes to the top-left, every pixel
    // lands exactly once, and four turns give the picture back.
    QImage turned = filled(4, 6, kGrey);
    rotateInto(source, turned, kPi / 2);
    EXPECT_EQ(turned.pixel(0, 0), source.pixel(5, 0));
    EXPECT_EQ(turned.pixel(3, 5), source.pixel(0, 3));
    EXPECT_EQ(turned.pixel(0, 5), source.pixel(0, 0));
    std::vector<QRgb> seen;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            seen.push_back(turned.pixel(x, y));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), kGrey), 0);
    QImage back = turned;
    for (int i = 0; i < 3; ++i) {
        QImage next = filled(back.height(), back.width(), kGrey);
        rotateInto(back, next, kPi / 2);
        back = next;
    }
    EXPECT_EQ(back, source);

    // Into a bigger box at 45°: the picture sits in the middle, the corners keep the canvas.
    QImage box = filled(16, 16, kBlue);
    rotateInto(filled(10, 10, kRed), box, kPi / 4);
    EXPECT_EQ(box.pixel(8, 8), kRed);
    for (QPoint corner : {QPoint(0, 0), QPoint(15, 0), QPoint(0, 15), QPoint(15, 15), QPoint(2, 2)})
        EXPECT_EQ(box.pixel(corner), kBlue) << corner.x() << "," << corner.y();
    EXPECT_EQ(box.pixel(8, 1), kRed);   // a turned corner reaches towards the box's edge

    const struct {
        int w, h;
        double angle;
        std::int64_t a, b;
    } boxes[] = {{10, 4, 0, 10, 4}, {10, 4, kPi / 2, 4, 10}, {10, 10, kPi / 4, 14, 14}, {10, 4, kPi, 10, 4}, {10, 4, NAN, 10, 4}};
    for (const auto& c : boxes) {
        const BoxSize s = rotatedBox(c.w, c.h, c.angle);
        EXPECT_EQ(s.width, c.a) << c.angle;
        EXPECT_EQ(s.height, c.b) << c.angle;
    }
}

TEST(ClipPixels, QuarterTurnsDropTheLastColumnOfAnOddPicture)
{
    // Column 4 of a 5-wide picture is green and nothing else is: after the turn it is gone.
    QImage picture = numbered(5, 4);
    for (int y = 0; y < 4; ++y)
        picture.setPixel(4, y, kGreen);
    for (int quarter : {90, 270}) {
        SCOPED_TRACE(quarter);
        const QImage oriented = orientPicture(picture, 1, 1, quarter);
        EXPECT_EQ(oriented.size(), QSize(4, 4));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_NE(oriented.pixel(x, y), kGreen);
    }
    // Odd heights lose their last row the same way.
    EXPECT_EQ(orientPicture(numbered(6, 5), 1, 1, 90).size(), QSize(4, 6));
    // A line one pixel wide has none to lose: it turns whole, the way the first column of a
    // wider picture turns (to the bottom row counter-clockwise, to the top row clockwise).
    for (int quarter : {90, 270}) {
        SCOPED_TRACE(quarter);
        const QImage turnedWide = orientPicture(numbered(2, 4), 1, 1, quarter);
        EXPECT_EQ(orientPicture(numbered(1, 4), 1, 1, quarter), turnedWide.copy(0, quarter == 90 ? 1 : 0, 4, 1));
    }
    EXPECT_EQ(orientPicture(numbered(1, 1), 1, 1, 90).size(), QSize(1, 1));

    const QImage even = numbered(6, 4);
    EXPECT_EQ(orientPicture(even, 1, 1, 0), even);
    EXPECT_EQ(orientPicture(even, 1, 1, 180), even.mirrored(true, true));
    EXPECT_EQ(orientPicture(even, -1, 1, 0), even.mirrored(true, false));
    EXPECT_EQ(orientPicture(even, 1, -1, 180), even.mirrored(true, false));
    EXPECT_EQ(orientPicture(even, 1, 1, 45), even);      // not a quarter turn: no turn
    // The signs turn the other way and then mirror and flip: a half turn more.
    EXPECT_EQ(orientPicture(even, -1, -1, 90), orientPicture(even, 1, 1, 270));
}

TEST(ClipPixels, RoundMaskCopiesTheInscribedEllipseOnly)
{
    QImage destination = filled(9, 7, kBlue);
    EXPECT_EQ(roundMask(filled(9, 7, kRed), destination), QSize(8, 6));
    EXPECT_EQ(destination.pixel(4, 3), kRed);
    for (QPoint p : {QPoint(0, 0), QPoint(8, 0), QPoint(0, 6), QPoint(8, 6), QPoint(8, 3), QPoint(4, 6)})
        EXPECT_EQ(destination.pixel(p), kBlue) << p.x() << "," << p.y();
    // Symmetric about the centre of (0, 0)–(8, 6).
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(destination.pixel(x, y), destination.pixel(7 - x, y));
            EXPECT_EQ(destination.pixel(x, y), destination.pixel(x, 5 - y));
            EXPECT_EQ(destination.pixel(x, y) == kRed, insideRoundMask(x, y, 9, 7));
        }
}

TEST(ClipPixels, CutRegionIsWhiteBeyondThePicture)
{
    const QImage cut = cutRegion(filled(10, 10, kRed), QRect(-3, 8, 6, 4));
    ASSERT_EQ(cut.size(), QSize(6, 4));
    EXPECT_EQ(cut.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(cut.pixel(3, 0), kRed);
    EXPECT_EQ(cut.pixel(3, 2), 0xFFFFFFFFu);
}

// --- drawing clips on a canvas ----------------------------------------------------------------

class ClipDrawTest : public ::testing::Test
{
protected:
    itemRec_t* addPicture(const QByteArray& bytes, std::int32_t type, std::int32_t key = 7)
    {
        return quillmark::testing::addPictureData(design, bytes, type, key);
    }
    itemRec_t* addClip(QRect target, QRect source, std::int32_t key = 7)
    {
        return quillmark::testing::addClip(design, target, source, key);
    }
    ClipResult draw(const itemRec_t& clip, double zoom = 1.0, bool output = false)
    {
        QPainter painter(&canvas);
        render::PainterRasteriser rasteriser(painter);
        render::PaintTarget target{canvas, painter, rasteriser,
                                   render::DrawContext{render::CanvasMapping::screen(zoom, 0, 0), kScreen96, &design,
                                                       canvas.rect()},
                                   output, true, 0, &caches};
        return drawClip(target, clip);
    }

    document::itemList_t design;
    render::clip::ClipCaches caches;
    QImage canvas = filled(120, 100, kGrey);
};

TEST_F(ClipDrawTest, AClipAtItsOwnSizeShowsItsPictureAndIsCached)
{
    const QImage picture = quadrants(40, 30);
    addPicture(encoded(picture, "BMP"), 2);
    itemRec_t* clip = addClip(QRect(10, 20, 40, 30), QRect(0, 0, 40, 30));

    const ClipResult first = draw(*clip);
    EXPECT_EQ(first.status, ClipStatus::Drawn) << qPrintable(first.reason);
    EXPECT_FALSE(first.fromCache);
    EXPECT_EQ(canvas.copy(10, 20, 40, 30), picture);
    EXPECT_EQ(canvas.pixel(9, 19), kGrey);
    EXPECT_EQ(canvas.pixel(50, 50), kGrey);
    EXPECT_TRUE(caches.contains(clip->item.recordId));

    canvas.fill(kGrey);
    const ClipResult second = draw(*clip);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(canvas.copy(10, 20, 40, 30), picture);

    // What the bitmap was made from changed without a discard: it is made again.
    clip->item.saturation = -128;
    EXPECT_FALSE(draw(*clip).fromCache);
    EXPECT_EQ(qRed(canvas.pixel(10, 20)), qGreen(canvas.pixel(10, 20)));
    EXPECT_FALSE(draw(*clip, 2.0).fromCache);

    // Print and export leave the cache alone.
    caches.discard(clip->item.recordId);
    EXPECT_EQ(draw(*clip, 1.0, true).status, ClipStatus::Drawn);
    EXPECT_EQ(caches.size(), 0u);
}

TEST_F(ClipDrawTest, ZoomResamplesMirrorsAndFrames)
{
    addPicture(encoded(quadrants(40, 30), "BMP"), 2);
    itemRec_t* clip = addClip(QRect(5, 5, 40, 30), QRect(0, 0, 40, 30));
    clip->item.clipScaleX = -1;      // mirrored: green and red change places
    clip->item.frameOn = 1;
    clip->item.lineColor = render::colorRef(0, 0, 255);
    clip->item.lineWeight = 0.5;     // pen width at zoom 2: max(2, round(2 · 0.5 · 96 / 25.4)) = 4

    ASSERT_EQ(draw(*clip, 2.0).status, ClipStatus::Drawn);
    // The target is 80 x 60 at (10, 10); quadrant centres keep their colours within the
    // filter's ringing.
    const struct {
        QPoint at;
        QRgb colour;
    } expected[] = {{{30, 25}, kGreen}, {{70, 25}, kRed}, {{30, 55}, kYellow}, {{70, 55}, kBlue}};
    for (const auto& e : expected)
        EXPECT_LE(channelDistance(canvas.pixel(e.at), e.colour), 8) << e.at.x() << "," << e.at.y();
    // The frame: 4 pixels of blue around the picture, the canvas beyond.
    for (QPoint p : {QPoint(6, 6), QPoint(9, 40), QPoint(93, 73), QPoint(50, 72)})
        EXPECT_EQ(canvas.pixel(p), kBlue) << p.x() << "," << p.y();
    for (QPoint p : {QPoint(5, 5), QPoint(94, 74), QPoint(50, 74)})
        EXPECT_EQ(canvas.pixel(p), kGrey) << p.x() << "," << p.y();
}

TEST_F(ClipDrawTest, ARotatedClipTurnsInItsBoxOverTheCanvas)
{
    addPicture(encoded(quadrants(40, 30), "BMP"), 2);
    itemRec_t* clip = addClip(QRect(30, 30, 40, 30), QRect(0, 0, 40, 30));
    clip->item.clipRotation = kPi / 2;
    ASSERT_EQ(draw(*clip).status, ClipStatus::Drawn);
    // Turned a quarter counter-clockwise about the centre (50, 45): 30 wide and 40 high from
    // (35, 25); the right half of the picture is now on top.
    EXPECT_EQ(canvas.pixel(36, 26), kGreen);
    EXPECT_EQ(canvas.pixel(63, 26), kYellow);
    EXPECT_EQ(canvas.pixel(36, 63), kRed);
    EXPECT_EQ(canvas.pixel(63, 63), kBlue);
    EXPECT_EQ(canvas.pixel(32, 45), kGrey);
    EXPECT_EQ(canvas.pixel(50, 24), kGrey);
    EXPECT_EQ(canvas.pixel(50, 65), kGrey);

    // At 45° the corners of the turned box keep the canvas, and the cached bitmap turns the
    // same way on the next paint.
    clip->item.clipRotation = kPi / 4;
    canvas.fill(kGrey);
    ASSERT_EQ(draw(*clip).status, ClipStatus::Drawn);
    const QImage first = canvas;
    EXPECT_EQ(canvas.pixel(26, 21), kGrey);
    EXPECT_EQ(canvas.pixel(74, 69), kGrey);
    EXPECT_NE(canvas.pixel(50, 45), kGrey);
    canvas.fill(kGrey);
    EXPECT_TRUE(draw(*clip).fromCache);
    EXPECT_EQ(canvas, first);
}

TEST_F(ClipDrawTest, ARoundClipIsWhiteWherePastThePictureAndShowsTheCanvasOutsideItsCircle)
{
    addPicture(encoded(filled(20, 20, kRed), "BMP"), 2);
    itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 2;
    clip->item.pictureKey = 7;
    clip->item.x1 = 50;                      // centre and a point on the circle: radius 8
    clip->item.y1 = 50;
    clip->item.x2 = 50;
    clip->item.y2 = 58;
    clip->item.minX = 42;
    clip->item.minY = 42;
    clip->item.srcLeft = 2;                  // the source circle reaches 6 pixels past the left edge
    clip->item.srcTop = 10;
    clip->item.srcRight = 10;
    clip->item.srcBottom = 10;

    ASSERT_EQ(draw(*clip).status, ClipStatus::Drawn);
    EXPECT_EQ(canvas.pixel(42 + 2, 50), 0xFFFFFFFFu);   // past the picture: white
    EXPECT_EQ(canvas.pixel(42 + 5, 50), 0xFFFFFFFFu);
    EXPECT_EQ(canvas.pixel(42 + 6, 50), kRed);
    EXPECT_EQ(canvas.pixel(42 + 12, 50), kRed);
    EXPECT_EQ(canvas.pixel(42, 42), kGrey);             // outside the circle: the canvas
    EXPECT_EQ(canvas.pixel(42 + 15, 50), kGrey);
    EXPECT_EQ(canvas.pixel(42 + 14, 42 + 1), kGrey);

    // A frame is an ellipse around the masked picture.
    clip->item.frameOn = 1;
    clip->item.lineColor = render::colorRef(0, 0, 255);
    clip->item.lineWeight = 0.1;
    canvas.fill(kGrey);
    ASSERT_EQ(draw(*clip).status, ClipStatus::Drawn);
    EXPECT_EQ(canvas.pixel(42 + 7, 42), kBlue);
    EXPECT_EQ(canvas.pixel(42 + 7, 50), kRed);
}

TEST_F(ClipDrawTest, DegenerateOrFailingClipsDrawNothingAndSayWhy)
{
    addPicture(encoded(quadrants(40, 30), "BMP"), 2);
    const QImage untouched = canvas;
    const struct {
        const char* name;
        QRect target, source;
        ClipStatus status;
    } cases[] = {
        {"2 x 100 target", QRect(10, 10, 2, 100), QRect(0, 0, 40, 30), ClipStatus::NothingToDraw},
        {"100 x 2 target", QRect(10, 10, 100, 2), QRect(0, 0, 40, 30), ClipStatus::NothingToDraw},
        {"2-pixel source", QRect(10, 10, 50, 50), QRect(0, 0, 2, 30), ClipStatus::NothingToDraw},
        {"astronomic target", QRect(10, 10, 2000000000, 2000000000), QRect(0, 0, 40, 30), ClipStatus::TooLarge},
        {"astronomic source", QRect(10, 10, 50, 50), QRect(-2000000000, 0, 2000000000, 2000000000), ClipStatus::TooLarge},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ClipResult r = draw(*addClip(c.target, c.source));
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(canvas, untouched);
    }

    // A frame weight from a damaged file would grow a small clip into gigabytes on every side.
    itemRec_t* framed = addClip(QRect(10, 10, 1000, 1000), QRect(0, 0, 40, 30));
    framed->item.frameOn = 1;
    framed->item.lineWeight = 1e6;
    EXPECT_EQ(draw(*framed).status, ClipStatus::TooLarge);
    EXPECT_EQ(canvas, untouched);

    // The picture is missing, not decodable, or of a type that does not exist.
    const ClipResult missing = draw(*addClip(QRect(10, 10, 40, 30), QRect(0, 0, 40, 30), 99));
    EXPECT_EQ(missing.status, ClipStatus::PictureFailed);
    EXPECT_TRUE(missing.reason.contains(QStringLiteral("99"))) << qPrintable(missing.reason);

    addPicture(QByteArray::fromHex("FFD8FFE0") + QByteArray(" not really a JPEG"), 4, 8);
    const ClipResult broken = draw(*addClip(QRect(10, 10, 40, 30), QRect(0, 0, 40, 30), 8));
    EXPECT_EQ(broken.status, ClipStatus::PictureFailed);
    EXPECT_FALSE(broken.reason.isEmpty());

    addPicture(encoded(quadrants(40, 30), "BMP"), 9, 9);
    EXPECT_EQ(draw(*addClip(QRect(10, 10, 40, 30), QRect(0, 0, 40, 30), 9)).status, ClipStatus::PictureFailed);

    addPicture(encoded(filled(1, 1, kRed), "BMP"), 2, 10);
    const ClipPicture tiny = decodeClipPicture(*addClip(QRect(10, 10, 40, 30), QRect(0, 0, 40, 30), 10), design);
    EXPECT_FALSE(tiny.ok());
    EXPECT_TRUE(tiny.error.contains(QStringLiteral("1 x 1"))) << qPrintable(tiny.error);
    EXPECT_EQ(canvas, untouched);
}

TEST_F(ClipDrawTest, AJpegDecodedAtAReducedScaleLooksLikeTheFullDecode)
{
    if (!QImageWriter::supportedImageFormats().contains("jpeg"))
        GTEST_SKIP() << "Qt has no JPEG writer here to make the test picture";
    QImage picture(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            picture.setPixel(x, y, qRgb(x * 255 / 799, y * 255 / 599, 128));
    addPicture(encoded(picture, "JPG"), 4);
    itemRec_t* clip = addClip(QRect(0, 0, 90, 70), QRect(0, 0, 800, 600));
    const ClipPlacement placement = clipPlacement(*clip, render::CanvasMapping::screen(1, 0, 0), kScreen96);

    EXPECT_EQ(decodeClipPicture(*clip, design, 8).scale, 8);
    EXPECT_EQ(decodeClipPicture(*clip, design, 8).image.size(), QSize(100, 75));
    QImage reduced, full;
    ASSERT_EQ(preparePicture(*clip, design, placement, reduced, true).status, ClipStatus::Drawn);
    ASSERT_EQ(preparePicture(*clip, design, placement, full, false).status, ClipStatus::Drawn);
    ASSERT_EQ(reduced.size(), QSize(90, 70));
    ASSERT_EQ(full.size(), QSize(90, 70));
    int worst = 0;
    for (int y = 0; y < 70; ++y)
        for (int x = 0; x < 90; ++x)
            worst = std::max(worst, channelDistance(reduced.pixel(x, y), full.pixel(x, y)));
    EXPECT_LE(worst, 12);
}
