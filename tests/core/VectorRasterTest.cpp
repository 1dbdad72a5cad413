// The vector drawing of primitives covers what the bitmap rasteriser covers: drawn with
// antialiasing onto a bitmap of the same pixels, the paths may only soften edges, never move or
// thicken them.

#include "render/Raster.h"
#include "render/VectorRaster.h"

#include "EffectFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace quillmark::testing {
namespace {

using render::Pen;
using render::Primitive;
using Form = render::Primitive::Form;

constexpr std::int32_t kBlue = 0xFF0000;   // red in the low byte

QImage drawn(const Primitive& p, bool vector)
{
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    if (vector) {
        render::VectorRasteriser rasteriser(painter, QRectF(image.rect()));
        rasteriser.draw(p);
    } else {
        render::PainterRasteriser rasteriser(painter);
        rasteriser.draw(p);
    }
    return image;
}

// How much ink a pixel holds, 0 (white) to 255 (blue).
int ink(const QImage& image, int x, int y)
{
    return 255 - qRed(image.pixel(x, y));
}

struct Comparison
{
    int strayPixels = 0;     // differing by more than a corner or a round end can
    double inkBitmap = 0;    // total ink, in pixels
    double inkVector = 0;
    QPointF centreBitmap;    // where the ink lies on average
    QPointF centreVector;
};

Comparison compare(const QImage& bitmap, const QImage& vector)
{
    Comparison c;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const int a = ink(bitmap, x, y), b = ink(vector, x, y);
            c.strayPixels += std::abs(a - b) > 80;
            c.inkBitmap += a / 255.0;
            c.inkVector += b / 255.0;
            c.centreBitmap += QPointF(x + 0.5, y + 0.5) * (a / 255.0);
            c.centreVector += QPointF(x + 0.5, y + 0.5) * (b / 255.0);
        }
    c.centreBitmap /= std::max(c.inkBitmap, 1e-9);
    c.centreVector /= std::max(c.inkVector, 1e-9);
    return c;
}

TEST(VectorRaster, AxisAlignedOutlinesAndFillsAreThePixelsThemselves)
{
    // Edges on pixel boundaries stay sharp: only the round ends of wide pens and the joins of
    // one-pixel outlines (which antialiased bitmaps draw as bevels) are partly covered.
    const struct { const char* what; Primitive p; int roundEnds; } cases[] = {
        {"one-pixel run, its last pixel left out", {Form::Polyline, {{5, 10}, {40, 10}, {40, 30}}, Pen{1, kBlue}, std::nullopt}, 0},
        {"one-pixel dash of one pixel", {Form::Polyline, {{7, 7}, {8, 7}}, Pen{1, kBlue}, std::nullopt}, 0},
        {"one-pixel closed outline", {Form::Polygon, {{10, 10}, {30, 10}, {30, 25}, {10, 25}}, Pen{1, kBlue}, std::nullopt}, 0},
        {"filled with a one-pixel outline", {Form::Polygon, {{10, 10}, {30, 10}, {30, 25}, {10, 25}}, Pen{1, kBlue}, kBlue}, 0},
        {"filled in another colour", {Form::Polygon, {{12, 8}, {50, 8}, {50, 40}, {12, 40}}, Pen{0, kBlue}, 0x00FF00}, 0},
        {"an even wide pen", {Form::Polyline, {{10, 20}, {50, 20}}, Pen{4, kBlue}, std::nullopt}, 2},
        {"an odd wide pen", {Form::Polyline, {{10, 20}, {10, 50}}, Pen{5, kBlue}, std::nullopt}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage bitmap = drawn(c.p, false), vector = drawn(c.p, true);
        const Comparison d = compare(bitmap, vector);
        EXPECT_LE(d.strayPixels, 3 * c.roundEnds);
        EXPECT_NEAR(d.inkVector, d.inkBitmap, 1.5 + c.roundEnds);
        keepOnFailure(bitmap, QStringLiteral("vector-raster-bitmap"));
        keepOnFailure(vector, QStringLiteral("vector-raster-vector"));
    }
}

TEST(VectorRaster, SlantedAndCurvedOutlinesOnlySoftenTheirEdges)
{
    // The bitmap flattens curves to whole pixels, so single pixels of an edge may go either way;
    // half a pixel off along a whole outline would move its ink by half a pixel or change its
    // amount by half the outline's length.
    const struct { const char* what; Primitive p; } cases[] = {
        {"slanted one-pixel run", {Form::Polyline, {{5, 5}, {50, 30}}, Pen{1, kBlue}, std::nullopt}},
        {"slanted wide pen", {Form::Polyline, {{5, 50}, {50, 12}, {55, 40}}, Pen{5, kBlue}, std::nullopt}},
        {"filled triangle", {Form::Polygon, {{5, 55}, {30, 4}, {55, 50}}, Pen{1, kBlue}, kBlue}},
        {"filled circle", {Form::Ellipse, {{10, 10}, {51, 51}}, Pen{1, kBlue}, kBlue}},
        {"wide ellipse outline", {Form::Ellipse, {{6, 14}, {54, 46}}, Pen{3, kBlue}, std::nullopt}},
        {"closed filled curve", {Form::ClosedBezier, {{10, 30}, {10, 0}, {50, 0}, {50, 30}, {50, 60}, {10, 60}, {10, 30}},
                                  Pen{2, kBlue}, kBlue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage bitmap = drawn(c.p, false), vector = drawn(c.p, true);
        const Comparison d = compare(bitmap, vector);
        EXPECT_NEAR(d.inkVector, d.inkBitmap, 2 + 0.03 * d.inkBitmap);
        EXPECT_NEAR(d.centreVector.x(), d.centreBitmap.x(), 0.15);
        EXPECT_NEAR(d.centreVector.y(), d.centreBitmap.y(), 0.15);
        keepOnFailure(bitmap, QStringLiteral("vector-raster-bitmap"));
        keepOnFailure(vector, QStringLiteral("vector-raster-vector"));
    }
}

TEST(VectorRaster, OutlinesFarBeyondThePageAreCutToIt)
{
    // A hostile file's curve with points at the ends of int32 still draws what shows, nothing else.
    const Primitive far{Form::Polygon, {{-2147483000, 20}, {2147483000, 20}, {2147483000, 40}, {-2147483000, 40}},
                        Pen{1, kBlue}, kBlue};
    const QImage vector = drawn(far, true);
    EXPECT_EQ(ink(vector, 30, 30), 255);
    EXPECT_EQ(ink(vector, 30, 10), 0);
}

} // namespace
} // namespace quillmark::testing
