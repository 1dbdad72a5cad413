/*
 * Tests drawing item shadows. shadowGeometry derives a shadow's pixel offset and direction from
 * the item's elevation, the canvas scale and the light direction; drawItemShadow paints the item's
 * silhouette moved by that offset, darkened by its lightness and softened by its fade;
 * drawTextLineShadow moves a text line's baseline and lets a callback paint it. Each test starts
 * from a 200 × 200 pixel design, adds a square, line, clip, polygon or text, draws into an
 * EffectCanvas and samples pixels of the finished image.
 */
#include "render/effects/Shadow.h"

#include "EffectFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmark;
using namespace quillmark::render;
using quillmark::testing::colorAt;
using quillmark::testing::EffectCanvas;
using quillmark::testing::keepOnFailure;

namespace {

// colorAt values carry no alpha, so white is 0xFFFFFF and black 0.
constexpr QRgb kWhite = 0xFFFFFF;

class ShadowTest : public ::testing::Test
{
protected:
    document::itemList_t design;

    // SetUp rebuilds the design for each test, so items added in one test never reach another.
    void SetUp() override { quillmark::testing::buildPixelDesign(design, 200, 200); }

    // A square from (60, 60) to (100, 100), floating at elevation 85 (10 pixels at 96 dpi).
    document::itemRec_t* square(std::int32_t fill = kFillSolid, std::uint8_t fade = 0, std::uint8_t lightness = 0)
    {
        document::itemRec_t* r = quillmark::testing::addShape(
            design, document::kind::kSquare, {{60, 60}, {100, 60}, {100, 100}, {60, 100}}, 1, 0x0000FF, fill);
        r->item.lineWeight = 0.8;   // a 3-pixel pen
        // At scale 1 this elevation gives an offset of 85 / 8.5 = 10 pixels.
        r->item.shadowElevation = 85;
        r->item.shadowFade = fade;
        r->item.shadowLightness = lightness;
        return r;
    }

    document::itemRec_t* clip(std::int32_t shape, double rotation)
    {
        document::itemRec_t* r = design.append(document::kind::kPictureClip);
        r->item.clipShape = shape;
        r->item.x1 = 50;
        r->item.y1 = 50;
        // Shape 2 is round: its second point lies 30 pixels right of (50, 50), giving radius 30.
        // Any other shape spans 50..150 × 50..110, a 100 × 60 box.
        r->item.x2 = shape == 2 ? 80 : 150;
        r->item.y2 = shape == 2 ? 50 : 110;
        r->item.clipRotation = rotation;
        r->item.shadowElevation = 85;
        r->item.shadowFade = 0;
        r->item.shadowLightness = 1;
        r->setStackOrder(1);
        return r;
    }
};

int countGreys(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = colorAt(image, x, y);
            n += c != kWhite && c != 0;
        }
    return n;
}

TEST_F(ShadowTest, OffsetFollowsElevationScaleAndLight)
{
    const document::itemRec_t* item = square();
    // Lights 0 to 3 each send the shadow to a different corner; the offset grows with the scale,
    // and outputScale is set only for output.
    const struct { double scale; bool output; std::uint8_t light; int offset; QPoint shift; } cases[] = {
        {1.0, false, 0, 10, {10, 10}},      // round(85 / 8.5) = 10 pixels at 96 dpi
        {1.0, false, 1, 10, {-10, 10}},
        {1.0, false, 2, 10, {10, -10}},
        {1.0, false, 3, 10, {-10, -10}},
        {1.0, false, 9, 10, {10, 10}},      // an unknown direction reads as from the top left
        {2.0, false, 0, 20, {20, 20}},
        {3.125, true, 0, 31, {31, 31}},     // 300 dpi output follows sy
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        SCOPED_TRACE(c.light);
        EffectCanvas canvas(design, 20, 20, c.scale, c.light, c.output);
        const ShadowGeometry g = shadowGeometry(*canvas.target, *item);
        EXPECT_EQ(g.offset, c.offset);
        EXPECT_EQ(g.shift, c.shift);
        EXPECT_EQ(g.outputScale, c.output ? c.scale : 0.0);
    }
}

TEST_F(ShadowTest, ShadowFallsAwayFromTheLight)
{
    const document::itemRec_t* item = square();
    // The shaded point lies just past the square's corner on the shadow's side; the clear point
    // lies just past the opposite corner.
    const struct { std::uint8_t light; QPoint shaded; QPoint clear; } cases[] = {
        {0, {105, 105}, {55, 55}},
        {1, {55, 105}, {105, 55}},
        {2, {105, 55}, {55, 105}},
        {3, {55, 55}, {105, 105}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        EffectCanvas canvas(design, 200, 200, 1.0, c.light);
        drawItemShadow(*canvas.target, *item);
        const QImage& image = canvas.done();
        EXPECT_EQ(colorAt(image, c.shaded.x(), c.shaded.y()), 0u);
        EXPECT_EQ(colorAt(image, c.clear.x(), c.clear.y()), kWhite);
        keepOnFailure(image, QStringLiteral("shadow-light-%1").arg(c.light));
    }
}

TEST_F(ShadowTest, SilhouetteIsTheItemMovedByTheOffset)
{
    // Solid shapes are drawn with a 1-pixel pen: 60..100, moved by 10 to 70..110.
    const document::itemRec_t* item = square();
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *item);
    const QImage& image = canvas.done();
    // The moved square spans 70..110 both ways, so pixel 110 is shadow and 111 is not.
    EXPECT_EQ(colorAt(image, 110, 90), 0u);
    EXPECT_EQ(colorAt(image, 111, 90), kWhite);
    EXPECT_EQ(colorAt(image, 90, 110), 0u);
    EXPECT_EQ(colorAt(image, 90, 111), kWhite);
    EXPECT_EQ(colorAt(image, 70, 70), 0u);
    EXPECT_EQ(colorAt(image, 69, 90), kWhite);
    EXPECT_EQ(countGreys(image), 0) << "a fade of 0 leaves a hard edge";
    keepOnFailure(image, QStringLiteral("shadow-silhouette"));
}

TEST_F(ShadowTest, LightnessSetsWhatTheShadowLeaves)
{
    const struct { std::uint8_t lightness; QRgb under; } cases[] = {
        {255, qRgb(200, 100, 50) & 0xFFFFFF},   // none at all
        {128, qRgb(100, 50, 25) & 0xFFFFFF},    // c · 128 / 255, rounded
        {0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lightness);
        const document::itemRec_t* item = square(kFillSolid, 0, c.lightness);
        EffectCanvas canvas(design);
        canvas.image.fill(qRgb(200, 100, 50));
        const QImage before = canvas.image.copy();
        drawItemShadow(*canvas.target, *item);
        const QImage& image = canvas.done();
        EXPECT_EQ(colorAt(image, 105, 105), c.under);
        // Outside the shadow the background is left as it was.
        EXPECT_EQ(colorAt(image, 30, 30), qRgb(200, 100, 50) & 0xFFFFFF);
        if (c.lightness == 255) {
            EXPECT_EQ(image, before);
        }
    }
}

TEST_F(ShadowTest, FadeSoftensTheEdgeWithoutMovingTheShadow)
{
    const document::itemRec_t* item = square(kFillSolid, 255, 0);
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *item);
    const QImage& image = canvas.done();
    EXPECT_GT(countGreys(image), 500);
    // Darkest where the hard shadow lay, lighter outwards along the diagonal.
    const int middle = qBlue(image.pixel(90, 90)), edge = qBlue(image.pixel(112, 112)), outside = qBlue(image.pixel(125, 125));
    EXPECT_LT(middle, edge);
    EXPECT_LT(edge, outside);
    EXPECT_LT(outside, 255) << "the soft edge reaches beyond the hard one";
    keepOnFailure(image, QStringLiteral("shadow-fade"));
}

TEST_F(ShadowTest, ClearShapeCastsAnOutlineShadow)
{
    const document::itemRec_t* item = square(kFillClear);
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *item);
    const QImage& image = canvas.done();
    // Only the moved outline is dark; the inside of a clear square casts no shadow.
    EXPECT_EQ(colorAt(image, 110, 90), 0u);
    EXPECT_EQ(colorAt(image, 90, 90), kWhite);
}

TEST_F(ShadowTest, DashedLineCastsADashedShadow)
{
    document::itemRec_t* line = quillmark::testing::addLine(design, 20, 50, 180, 50, 1);
    line->item.lineWidthPx = 6;
    line->item.lineWeight = 1.0;      // dashes of 6 · 4 = 24 pixels, gaps of 8
    line->item.linePattern = 2;
    line->item.shadowElevation = 85;
    line->item.shadowLightness = 0;
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *line);
    const QImage& image = canvas.done();
    int changes = 0;
    // Row 60 is the line at 50 moved by 10; at least eight changes of colour means at least four
    // separate dashes.
    for (int x = 31; x < 190; ++x)
        changes += colorAt(image, x, 60) != colorAt(image, x - 1, 60);
    EXPECT_GE(changes, 8);
    keepOnFailure(image, QStringLiteral("shadow-dashed"));
}

TEST_F(ShadowTest, ClipShadowLiesBesideTheClipAtAnyRotation)
{
    // A 100 × 60 clip at (50, 50): its shadow reaches 10 pixels past the right and bottom edges.
    for (const double rotation : {0.0, std::numbers::pi, std::numbers::pi / 2}) {
        SCOPED_TRACE(rotation);
        const document::itemRec_t* item = clip(1, rotation);
        EffectCanvas canvas(design);
        drawItemShadow(*canvas.target, *item);
        const QImage& image = canvas.done();
        if (rotation == std::numbers::pi / 2) {
            // Turned a quarter about its centre (100, 80) the clip covers 70..130 × 30..130.
            EXPECT_LT(qBlue(image.pixel(135, 135)), 10);
            EXPECT_EQ(colorAt(image, 145, 75), kWhite);
        } else {
            // The shadow box runs to (160, 120), so (155, 115) lies just inside it; (45, 45) and
            // (165, 90) lie outside.
            EXPECT_LT(qBlue(image.pixel(155, 115)), 10);
            EXPECT_EQ(colorAt(image, 45, 45), kWhite);
            EXPECT_EQ(colorAt(image, 165, 90), kWhite);
        }
        keepOnFailure(image, QStringLiteral("shadow-clip-%1").arg(rotation));
    }
}

TEST_F(ShadowTest, RoundClipCastsARoundShadow)
{
    const document::itemRec_t* item = clip(2, 0);      // radius 30 around (50, 50)
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *item);
    const QImage& image = canvas.done();
    // The moved centre is (60, 60); a point 26 to its right lies inside radius 30.
    EXPECT_LT(qBlue(image.pixel(60, 60)), 10);
    EXPECT_LT(qBlue(image.pixel(60 + 26, 60)), 10);
    // (87, 87) is about 38 pixels from the moved centre, beyond the radius.
    EXPECT_EQ(colorAt(image, 60 + 27, 60 + 27), kWhite) << "outside the circle, inside its square";
}

TEST_F(ShadowTest, TextLineShadowDrawsTheSilhouetteMoved)
{
    document::itemRec_t* text = design.append(document::kind::kText);
    text->item.x1 = 40;
    text->item.y1 = 100;
    text->item.x2 = 140;
    text->item.y2 = 100;
    text->item.shadowElevation = 85;
    text->item.shadowLightness = 0;
    QPoint drawnAt;
    const QPoint start(40, 100);
    EffectCanvas canvas(design);
    // The callback records where it is asked to draw and paints an 80 × 20 block above that
    // baseline in the given ink.
    drawTextLineShadow(*canvas.target, *text, start, 80, [&](QPainter& painter, QPoint baseline, QColor ink) {
        drawnAt = baseline;
        painter.fillRect(QRect(baseline - QPoint(0, 20), QSize(80, 20)), ink);
    });
    const QImage& image = canvas.done();
    // The mask, the square of side 2 · (100 + 10) around the baseline start, is cut to the canvas
    // at (0, 0); the silhouette goes 10 pixels down and right.
    EXPECT_EQ(drawnAt, QPoint(50, 110));
    // The block covers x 50..129 and y 90..109, so (125, 95) is shadow, (131, 95) is past its
    // right end and (45, 85) lies above and left of it.
    EXPECT_EQ(colorAt(image, 125, 95), 0u);
    EXPECT_EQ(colorAt(image, 131, 95), kWhite);
    EXPECT_EQ(colorAt(image, 45, 85), kWhite);
}

TEST_F(ShadowTest, ShadowCoversTheOutlineEvenWhereTheStoredBoxFallsShort)
{
    // A pentagon of radius 40 around (100, 100) whose stored box holds only its two defining
    // points (x 100..100): its left corner near (62, 88) still casts its shadow at (74, 100).
    document::itemRec_t* r = quillmark::testing::addShape(design, document::kind::kPolygon, {{100, 100}, {100, 60}}, 1);
    r->item.shadowElevation = 85;
    r->item.shadowLightness = 0;
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *r);
    const QImage& image = canvas.done();
    EXPECT_EQ(colorAt(image, 74, 100), 0u);
    keepOnFailure(image, QStringLiteral("shadow-stale-box"));
}

TEST_F(ShadowTest, AstronomicItemsCostNoMoreThanTheCanvas)
{
    // Corners near the 32-bit limit, with the largest elevation and fade; the test only requires
    // that both shadows draw and return.
    document::itemRec_t* r = quillmark::testing::addShape(
        design, document::kind::kRectangle, {{-2000000000, -2000000000}, {2000000000, -2000000000},
                                             {2000000000, 2000000000}, {-2000000000, 2000000000}}, 1);
    r->item.shadowElevation = 255;
    r->item.shadowFade = 255;
    r->item.shadowLightness = 0;
    // A clip a quarter of the 32-bit range wide on each side, turned one radian.
    document::itemRec_t* c = clip(1, 1.0);
    c->item.x1 = -2000000000;
    c->item.x2 = 2000000000;
    EffectCanvas canvas(design);
    drawItemShadow(*canvas.target, *r);
    drawItemShadow(*canvas.target, *c);
    SUCCEED();
}

} // namespace
