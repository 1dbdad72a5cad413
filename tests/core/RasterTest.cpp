#include "render/CanvasView.h"
#include "render/FlatDrawing.h"
#include "render/FastFloor.h"
#include "render/Raster.h"

#include "RenderFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace quillmark;
using namespace quillmark::render;
using quillmark::testing::colorAt;
using quillmark::testing::kScreen96;
using quillmark::testing::rgbOf;

namespace {

constexpr std::int32_t kRed = 0x0000FF;     // red in the low byte
constexpr std::int32_t kGreen = 0x00FF00;
constexpr QRgb kWhite = 0xFFFFFF;

// Draws one item flat on a white canvas at a zoom and writes the picture beside the build when a
// test fails, so that it can be looked at.
class RasterTest : public ::testing::Test
{
protected:
    document::itemList_t design;
    QImage canvas{200, 200, kCanvasFormat};

    void SetUp() override { quillmark::testing::buildPixelDesign(design, 200, 200); }

    void draw(const document::itemRec_t& item, double zoom = 1.0)
    {
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        PainterRasteriser rasteriser(painter);
        rasteriser.draw(flatDrawing(item, DrawContext{CanvasMapping::screen(zoom, 0, 0), kScreen96, &design, QRect(0, 0, 200, 200)}));
    }

    int count(QRgb color) const
    {
        int n = 0;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                n += colorAt(canvas, x, y) == color;
        return n;
    }

    void TearDown() override
    {
        if (HasFailure())
            canvas.save(QStringLiteral("%1.png").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
};

} // namespace

TEST_F(RasterTest, FillRuleDecidesTheInterior)
{
    document::itemRec_t* box = quillmark::testing::addShape(design, document::kind::kRectangle,
                                                            {{20, 20}, {120, 20}, {120, 120}, {20, 120}}, 1, kRed, -2);
    draw(*box);
    EXPECT_EQ(colorAt(canvas, 70, 70), rgbOf(kRed));          // Solid: filled in the line colour

    box->item.fill = -1;
    draw(*box);
    EXPECT_EQ(colorAt(canvas, 70, 70), kWhite);               // Clear: the interior is left alone
    EXPECT_EQ(colorAt(canvas, 20, 70), rgbOf(kRed));
    EXPECT_EQ(colorAt(canvas, 120, 70), rgbOf(kRed));

    box->item.fill = kGreen;
    draw(*box);
    EXPECT_EQ(colorAt(canvas, 70, 70), rgbOf(kGreen));
    EXPECT_EQ(colorAt(canvas, 70, 20), rgbOf(kRed));
}

TEST_F(RasterTest, PenWidthZeroStillDrawsOnePixel)
{
    document::itemRec_t* circle = quillmark::testing::addShape(design, document::kind::kCircle,
                                                               {{400, 400}, {500, 400}}, 1, kRed, -1);
    circle->item.lineWeight = 0.1;
    ASSERT_EQ(shapePenWidth(*circle, DrawContext{CanvasMapping::screen(0.25, 0, 0), kScreen96}), 0);
    draw(*circle, 0.25);                                     // radius 25 around (100, 100)
    EXPECT_GT(count(rgbOf(kRed)), 120);                      // about 2π · 25 pixels
    EXPECT_LT(count(rgbOf(kRed)), 220);                      // and only the outline
    EXPECT_EQ(colorAt(canvas, 100, 100), kWhite);
}

TEST_F(RasterTest, ThinLineIsOnePixelPolylineWithoutItsLastPixel)
{
    document::itemRec_t* line = quillmark::testing::addLine(design, 10, 20, 60, 20, 1, kRed);
    draw(*line);
    for (int x = 10; x < 60; ++x) {
        EXPECT_EQ(colorAt(canvas, x, 20), rgbOf(kRed)) << x;
        EXPECT_EQ(colorAt(canvas, x, 19), kWhite) << x;
        EXPECT_EQ(colorAt(canvas, x, 21), kWhite) << x;
    }
    EXPECT_EQ(colorAt(canvas, 60, 20), kWhite);
    EXPECT_EQ(count(rgbOf(kRed)), 50);

    // A Dot line whose unit rounds to 0 at 25 %: dashes of one pixel and gaps of one pixel.
    document::itemRec_t* dots = quillmark::testing::addLine(design, 0, 400, 200, 400, 2, kRed);
    dots->item.linePattern = 1;
    dots->item.lineWeight = 0.26;
    draw(*dots, 0.25);
    for (int x = 0; x < 50; ++x)
        EXPECT_EQ(colorAt(canvas, x, 100), x % 2 == 0 ? rgbOf(kRed) : kWhite) << x;
    // Dotted at a weight of 1 pixel per unit: every other run of pixels is left out.
    line->item.linePattern = 1;
    line->item.lineWeight = 0.26;
    draw(*line);
    EXPECT_LT(count(rgbOf(kRed)), 40);
    EXPECT_GT(count(rgbOf(kRed)), 15);
}

TEST_F(RasterTest, ClearLineWithBandIsAHollowBox)
{
    document::itemRec_t* line = quillmark::testing::addLine(design, 20, 100, 180, 100, 1, kRed);
    line->item.lineWidthPx = 20;
    line->item.lineWeight = 5.3;       // pen width 20
    line->item.outlineWeight = 0.8;    // band 3
    line->item.fill = -1;
    draw(*line);
    EXPECT_EQ(colorAt(canvas, 100, 100), kWhite);            // hollow
    EXPECT_EQ(colorAt(canvas, 100, 91), rgbOf(kRed));        // upper band
    EXPECT_EQ(colorAt(canvas, 100, 108), rgbOf(kRed));       // lower band
    EXPECT_EQ(colorAt(canvas, 21, 100), rgbOf(kRed));        // the ends too
    EXPECT_EQ(colorAt(canvas, 178, 100), rgbOf(kRed));
    EXPECT_EQ(colorAt(canvas, 100, 80), kWhite);             // nothing outside

    line->item.fill = kGreen;
    draw(*line);
    EXPECT_EQ(colorAt(canvas, 100, 100), rgbOf(kGreen));
}

TEST_F(RasterTest, WidePensHaveRoundJoinsAndEnds)
{
    document::itemRec_t* box = quillmark::testing::addShape(design, document::kind::kSquare,
                                                            {{40, 40}, {140, 40}, {140, 140}, {40, 140}}, 1, kRed, -1);
    box->item.lineWeight = 2.65;                             // 10 pixels at 96 dpi
    draw(*box);
    EXPECT_EQ(colorAt(canvas, 90, 40), rgbOf(kRed));         // on the outline
    EXPECT_EQ(colorAt(canvas, 90, 36), rgbOf(kRed));         // half the width out
    EXPECT_EQ(colorAt(canvas, 90, 33), kWhite);
    EXPECT_EQ(colorAt(canvas, 36, 40), rgbOf(kRed));
    EXPECT_EQ(colorAt(canvas, 36, 36), kWhite);              // a mitred corner would fill this
    EXPECT_EQ(colorAt(canvas, 90, 90), kWhite);              // Clear inside

    // An open path ends in half discs.
    box->item.kind = document::kind::kSpline;
    box->item.shapeState = 0;
    box->points.pop_back();
    draw(*box);
    EXPECT_EQ(colorAt(canvas, 40, 36), rgbOf(kRed));         // beyond the start along its axis
    EXPECT_EQ(colorAt(canvas, 36, 36), kWhite);
    EXPECT_EQ(colorAt(canvas, 140, 144), rgbOf(kRed));
    EXPECT_EQ(colorAt(canvas, 40, 140), kWhite);             // the fourth side is gone
}

TEST_F(RasterTest, OutlinesAcrossTheWholeCoordinateRangeCostOnlyWhatShows)
{
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    PainterRasteriser rasteriser(painter);
    const int far = 2000000000;
    rasteriser.draw(Primitive{Primitive::Form::Polyline, {{-far, 50}, {far, 50}}, Pen{1, kRed}, std::nullopt});
    rasteriser.draw(Primitive{Primitive::Form::Polyline, {{-far, 100}, {far, 120}}, Pen{1, kGreen}, std::nullopt});
    rasteriser.draw(Primitive{Primitive::Form::Polyline, {{-far, 150}, {far, 150}}, Pen{6, kRed}, std::nullopt});
    rasteriser.draw(Primitive{Primitive::Form::Polygon, {{-far, -far}, {far, -far}, {far, 10}}, Pen{1, kGreen}, std::nullopt});
    painter.end();
    for (int x = 0; x < 200; ++x) {
        ASSERT_EQ(colorAt(canvas, x, 50), rgbOf(kRed)) << x;
        ASSERT_EQ(colorAt(canvas, x, 110), rgbOf(kGreen)) << x;   // slope 1/2e8: the middle row
        ASSERT_EQ(colorAt(canvas, x, 148), rgbOf(kRed)) << x;
        ASSERT_EQ(colorAt(canvas, x, 153), kWhite) << x;
    }
}

// Shapes that reach far beyond the bitmap are cut down before they are drawn; what shows must be
// what the same shape shows when it ends just beyond the bitmap, written into the bitmap (also
// under a painter clipped to a rectangle) or drawn by Qt (as on a bitmap of another layout). The
// strips run in direction (2, 7), so that no pixel centre lies on their edges and a cut edge
// cannot tip one over.
TEST_F(RasterTest, ShapesFarBeyondTheBitmapDrawAsTheirNearParts)
{
    const QPoint a(30, 40), b(150, 60), d(2, 7);
    const auto strip = [&](int k) { return std::vector<QPoint>{a - k * d, b - k * d, b + k * d, a + k * d}; };
    const auto ray = [&](int k) { return std::vector<QPoint>{a, a + k * d, b + k * d}; };
    enum class Way { Direct, Clipped, ByQt };
    const QRect clip(20, 30, 150, 120);
    const auto picture = [&clip](const Primitive& p, Way way) {
        QImage image(200, 200, way == Way::ByQt ? QImage::Format_RGB888 : kCanvasFormat);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (way == Way::Clipped)
            painter.setClipRect(clip);
        PainterRasteriser(painter).draw(p);
        painter.end();
        return image.convertToFormat(kCanvasFormat);
    };
    const struct
    {
        const char* what;
        Primitive::Form form;
        Pen pen;
        std::optional<std::int32_t> brush;
    } cases[] = {
        {"filled strip", Primitive::Form::Polygon, Pen{1, kRed}, kGreen},
        {"strip outline", Primitive::Form::Polygon, Pen{1, kRed}, std::nullopt},
        {"wide strip outline", Primitive::Form::Polygon, Pen{6, kRed}, kGreen},
        {"open path", Primitive::Form::Polyline, Pen{1, kRed}, std::nullopt},
        {"wide open path", Primitive::Form::Polyline, Pen{5, kRed}, std::nullopt},
    };
    for (const Way way : {Way::Direct, Way::Clipped, Way::ByQt}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::Message() << c.what << " drawn " << int(way));
            const bool closed = c.form == Primitive::Form::Polygon;
            const QImage near = picture(Primitive{c.form, closed ? strip(30) : ray(30), c.pen, c.brush}, way);
            const Primitive far{c.form, closed ? strip(100000000) : ray(100000000), c.pen, c.brush};
            canvas = picture(far, way);
            EXPECT_TRUE(canvas == near);
            EXPECT_GT(count(rgbOf(kRed)), 100);
            if (way == Way::Clipped) {
                // Inside the clip the pixels drawn without it, outside it nothing.
                const QImage whole = picture(far, Way::Direct);
                int wrong = 0;
                for (int y = 0; y < canvas.height(); ++y)
                    for (int x = 0; x < canvas.width(); ++x)
                        wrong += colorAt(canvas, x, y) != (clip.contains(x, y) ? colorAt(whole, x, y) : kWhite);
                EXPECT_EQ(wrong, 0);
            }
        }
    }

    // A circle of a billion pixels around the bitmap fills all of it; one beside it nothing.
    const int r = 1000000000;
    canvas = picture(Primitive{Primitive::Form::Ellipse, {{100 - r, 100 - r}, {100 + r, 100 + r}}, Pen{1, kRed}, kGreen}, Way::Direct);
    EXPECT_EQ(count(rgbOf(kGreen)), 200 * 200);
    canvas = picture(Primitive{Primitive::Form::Ellipse, {{300, -r}, {300 + 2 * r, r}}, Pen{3, kRed}, kGreen}, Way::Direct);
    EXPECT_EQ(count(kWhite), 200 * 200);
}

// Many wide segments over the same pixels are counted up and written once; the pixels are those
// of the segments drawn one by one.
TEST_F(RasterTest, ManyWideSegmentsAcrossTheBitmapCoverWhatEachCovers)
{
    std::vector<QPoint> zigzag;
    for (int i = 0; i < 300; ++i)
        zigzag.push_back(i % 2 ? QPoint(260, (i * 37) % 220 - 10) : QPoint(-60, (i * 53) % 220 - 10));
    const Pen pen{9, kRed};
    QImage oneByOne(200, 200, kCanvasFormat);
    oneByOne.fill(Qt::white);
    {
        QPainter painter(&oneByOne);
        PainterRasteriser rasteriser(painter);
        for (std::size_t i = 1; i < zigzag.size(); ++i)
            rasteriser.draw(Primitive{Primitive::Form::Polyline, {zigzag[i - 1], zigzag[i]}, pen, std::nullopt});
    }
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        PainterRasteriser(painter).draw(Primitive{Primitive::Form::Polyline, zigzag, pen, std::nullopt});
    }
    EXPECT_EQ(canvas, oneByOne);
    EXPECT_GT(count(kWhite), 0);
    EXPECT_GT(count(rgbOf(kRed)), 20000);
}

TEST_F(RasterTest, BezierEllipseAndClosedCurveFillByTheRule)
{
    document::itemRec_t* ellipse = quillmark::testing::addShape(design, document::kind::kEllipse,
                                                                {{100, 100}, {170, 100}, {100, 60}}, 1, kRed, kGreen);
    draw(*ellipse);
    EXPECT_EQ(colorAt(canvas, 100, 100), rgbOf(kGreen));
    EXPECT_EQ(colorAt(canvas, 100, 50), kWhite);             // outside the 40-pixel semi-axis
    ellipse->item.fill = -1;
    draw(*ellipse);
    EXPECT_EQ(colorAt(canvas, 100, 100), kWhite);
    EXPECT_GT(count(rgbOf(kRed)), 200);
}

TEST_F(RasterTest, EllipsesLeaveOutTheRightAndBottomEdgesOfTheirBoxOnEveryPath)
{
    // The pixels a primitive covers on a bitmap of some layout, through a painter that may clip.
    const auto drawn = [](const Primitive& p, QImage::Format format, bool clipped) {
        QImage image(60, 60, format);
        image.fill(Qt::white);
        QPainter painter(&image);
        if (clipped)
            painter.setClipRect(QRect(2, 2, 56, 56));
        PainterRasteriser rasteriser(painter);
        rasteriser.draw(p);
        painter.end();
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const auto covered = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) != kWhite)
                    box |= QRect(x, y, 1, 1);
        return box;
    };
    const struct {
        int width, height, pen;
        bool filled;
    } cases[] = {{20, 20, 1, false}, {21, 21, 1, false}, {20, 13, 1, true}, {7, 30, 1, false}, {2, 2, 1, false},
                 {24, 24, 5, true}, {15, 22, 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, pen %3").arg(c.width).arg(c.height).arg(c.pen).toStdString());
        const QPoint topLeft(10, 12);
        const Primitive ellipse{Primitive::Form::Ellipse, {topLeft, topLeft + QPoint(c.width, c.height)},
                                Pen{c.pen, kRed}, c.filled ? std::optional(kGreen) : std::nullopt};
        const QImage direct = drawn(ellipse, kCanvasFormat, false);
        // A painter clipped to a rectangle draws the very same pixels.
        EXPECT_EQ(direct, drawn(ellipse, kCanvasFormat, true));
        const int reach = c.pen / 2;
        const QRect box(topLeft - QPoint(reach, reach), QSize(c.width + 2 * reach, c.height + 2 * reach));
        if (c.pen == 1) {
            EXPECT_EQ(covered(direct), box);
            // Through Qt (a bitmap of another layout, a dotted pen) the box is the same.
            EXPECT_EQ(covered(drawn(ellipse, QImage::Format_RGB888, false)), box);
            Primitive dotted = ellipse;
            dotted.pen.dotted = true;
            dotted.pen.gapColor = kGreen;
            EXPECT_EQ(covered(drawn(dotted, kCanvasFormat, false)), box);
        } else {
            EXPECT_TRUE(box.adjusted(-1, -1, 1, 1).contains(covered(direct)));
        }
    }

    // A circle of radius r about c covers c − r .. c + r − 1 both ways.
    document::itemRec_t* circle =
        quillmark::testing::addShape(design, document::kind::kCircle, {{100, 100}, {130, 100}}, 1, kRed, -1);
    draw(*circle);
    EXPECT_EQ(covered(canvas), QRect(QPoint(70, 70), QPoint(129, 129)));
}

// The quick ways of working out a wide outline's rows (the disc table, the stepped band, the
// shifted shapes of short segments) against the plain measure, over random outlines of every pen
// up to well past the tables, short and long segments, on and off the bitmap.
TEST_F(RasterTest, WideOutlinesWorkedOutQuicklyAreThoseOfThePlainMeasure)
{
    std::mt19937 random(11);
    const auto roll = [&](int lo, int hi) { return lo + int(random() % unsigned(hi - lo + 1)); };
    QImage measured(200, 200, kCanvasFormat);
    for (int round = 0; round < 1500; ++round) {
        std::vector<QPoint> points{QPoint(roll(-40, 240), roll(-40, 240))};
        const int reach = round % 3 == 0 ? 300 : round % 3 == 1 ? 12 : 3;
        for (int n = roll(0, 12); n > 0; --n)
            points.push_back(points.back() + QPoint(roll(-reach, reach), roll(-reach, reach)));
        const Primitive outline{round % 2 ? Primitive::Form::Polygon : Primitive::Form::Polyline, points,
                                Pen{roll(2, round % 5 == 0 ? 40 : 17), kRed}, std::nullopt};
        const auto drawOn = [&](QImage& image, bool quick) {
            image.fill(Qt::white);
            quickWideRows = quick;
            QPainter painter(&image);
            PainterRasteriser(painter).draw(outline);
            quickWideRows = true;
        };
        drawOn(canvas, true);
        drawOn(measured, false);
        ASSERT_EQ(canvas, measured) << "round " << round << ", pen " << outline.pen.width;
    }
}

// The floor and ceiling the rasteriser takes instead of the library's.
TEST(FastFloor, IsTheLibrarysFloorAndCeiling)
{
    const double values[] = {0.0, -0.0, 0.5, -0.5, 1.0, -1.0, 1.5, -1.5, 2.999999999999, -2.999999999999,
                             0x1p-1074, -0x1p-1074, 1 - 0x1p-53, -(1 - 0x1p-53), 4503599627370495.5,
                             -4503599627370495.5, 0x1p52, 0x1p52 + 1, -0x1p52 - 1, 0x1p62 - 1024, -0x1p62 + 1024,
                             0x1p62, -0x1p62, 0x1p63, -0x1p63, 1e300, -1e300, INFINITY, -INFINITY, 123456.75,
                             -123456.75, 1.0 / 1024, -1.0 / 1024};
    for (const double v : values) {
        EXPECT_EQ(fastFloor(v), std::floor(v)) << v;
        EXPECT_EQ(fastCeil(v), std::ceil(v)) << v;
    }
    EXPECT_TRUE(std::isnan(fastFloor(NAN)));
    EXPECT_TRUE(std::isnan(fastCeil(NAN)));
    std::mt19937_64 random(3);
    for (int i = 0; i < 100000; ++i) {
        const double v = std::ldexp(double(std::int64_t(random())) / 0x1p63, int(random() % 80) - 10);
        ASSERT_EQ(fastFloor(v), std::floor(v)) << v;
        ASSERT_EQ(fastCeil(v), std::ceil(v)) << v;
    }
}
