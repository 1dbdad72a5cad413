/*
 * Tests the relief shading that gives shapes, lines, text and picture frames a raised look. A
 * surface profile is a table of colours that runs from brightest in the middle to the relief level
 * at the ends, and every shaded pixel is expected to take one of its rows. The fixture tests build
 * a 200 × 200 design, add one item, and compare its shaded drawing with its flat drawing or with
 * the profile's colours. Light index 0 lights from the top left, 1 from the top right, 2 from the
 * bottom left and 3 from the bottom right.
 */
#include "render/effects/Profile.h"
#include "render/effects/Surface3D.h"

#include "EffectFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace quillmark;
using namespace quillmark::render;
using quillmark::testing::colorAt;
using quillmark::testing::EffectCanvas;
using quillmark::testing::keepOnFailure;
namespace kind = document::kind;

namespace {

constexpr QRgb kWhite = 0xFFFFFF;
// The int32 colours are in the document's own byte order, unlike kWhite, which is compared against
// pixels read back from the canvas.
constexpr std::int32_t kBlue = 0xC00000;     // red in the low byte
constexpr std::int32_t kGreen = 0x00A000;
constexpr std::int32_t kGrey = 0x808080;

// The set of colours a profile of this length, level and colour can give, with alpha masked off,
// so a pixel can be checked against the profile without knowing which row it took.
std::set<QRgb> profileColours(std::int32_t length, std::int32_t level, std::int32_t colour)
{
    std::set<QRgb> out;
    for (const QRgb c : surfaceProfile(length, level, colour))
        out.insert(c & 0xFFFFFF);
    return out;
}

TEST(SurfaceProfile, FallsFromTheMiddleToTheLevelAtTheEnds)
{
    // A 9-row profile puts its middle at index 4 and its end at index 8; each expected red allows
    // ±3 for rounding.
    const struct { std::int32_t colour; std::int32_t level; int middleRed; int endRed; } cases[] = {
        // Black is lifted by round(0.75 · 128) = 96: a grey highlight.
        {0x000000, 127, 94, 48},
        // Saturated red is not lifted; level 0 runs from full to nothing.
        {0x0000FF, 0, 244, 0},
        // White with level 127: about half brightness at the edges.
        {0xFFFFFF, 127, 250, 127},
        // Level 255: no relief at all.
        {0x336699, 255, 0x99, 0x99},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        const std::vector<QRgb> p = surfaceProfile(9, c.level, c.colour);
        ASSERT_EQ(p.size(), 9u);
        EXPECT_NEAR(qRed(p[4]), c.middleRed, 3);
        EXPECT_NEAR(qRed(p[8]), c.endRed, 3);
        EXPECT_EQ(qRed(*std::max_element(p.begin(), p.end(), [](QRgb a, QRgb b) { return qRed(a) < qRed(b); })), qRed(p[4]))
            << "brightest in the middle";
        // Black has no hue, so its lifted highlight must stay grey with all three channels equal.
        if (c.colour == 0) {
            EXPECT_TRUE(qRed(p[4]) == qGreen(p[4]) && qGreen(p[4]) == qBlue(p[4]));
        }
    }
    // Rows past the table are computed as asked, the same as tabulated ones would be.
    const SurfaceProfile huge(SurfaceProfile::kTabulatedRows * 4, 100, kGrey);
    const SurfaceProfile table(SurfaceProfile::kTabulatedRows, 100, kGrey);
    // wrappedRow(-1) wraps to the last row, so a negative index never reads outside the profile.
    EXPECT_EQ(huge.wrappedRow(-1), huge.row(huge.length() - 1));
    EXPECT_NEAR(qRed(huge.row(huge.length() / 2)), qRed(table.row(table.length() / 2)), 1);
}

class Surface3DTest : public ::testing::Test
{
protected:
    document::itemList_t design;

    // Each test starts from a fresh 200 × 200 design, so items added by one test never reach
    // another.
    void SetUp() override { quillmark::testing::buildPixelDesign(design, 200, 200); }

    document::itemRec_t* shape(std::int32_t k, std::initializer_list<std::pair<int, int>> points,
                               std::int32_t fill = kGreen)
    {
        document::itemRec_t* r = quillmark::testing::addShape(design, k, points, 1, kBlue, fill);
        r->item.lineWeight = 1.1;   // a 4-pixel pen
        // 127 is the relief level; a level of 0 turns the effect off, as the frame tests show.
        r->item.plastic = 127;
        return r;
    }

    document::itemRec_t* line(std::int32_t width, std::int32_t colour = kBlue)
    {
        // A horizontal line at y = 100 from x = 20 to 180, centred on the row that
        // HighlightOfALineMovesWithTheLight splits into halves.
        document::itemRec_t* r = quillmark::testing::addLine(design, 20, 100, 180, 100, 1, colour);
        r->item.lineWidthPx = width;
        r->item.plastic = 127;
        return r;
    }

    QImage flat(const document::itemRec_t& item)
    {
        EffectCanvas canvas(design);
        canvas.target->rasteriser.draw(flatDrawing(item, canvas.target->context));
        // done() is read through a reference while the canvas lives in the text test, so the image
        // is copied here before the local canvas goes away.
        return canvas.done().copy();
    }

    QImage shaded(const document::itemRec_t& item, std::uint8_t light = 0)
    {
        EffectCanvas canvas(design, 200, 200, 1.0, light);
        drawItem3D(*canvas.target, item, item.item.plastic);
        return canvas.done().copy();
    }
};

// Rows (x fixed) of the brightest pixel down a column.
int brightestRow(const QImage& image, int x, int from, int to)
{
    // Brightness is the sum of the three channels; on a tie the first row wins, and an empty range
    // returns from.
    int best = from, bestValue = -1;
    for (int y = from; y < to; ++y) {
        const QRgb c = image.pixel(x, y);
        const int v = qRed(c) + qGreen(c) + qBlue(c);
        if (v > bestValue) {
            best = y;
            bestValue = v;
        }
    }
    return best;
}

TEST_F(Surface3DTest, EveryKindShadesExactlyThePixelsOfItsFlatDrawing)
{
    const struct { std::int32_t kind; std::initializer_list<std::pair<int, int>> points; } cases[] = {
        {kind::kTriangle, {{30, 160}, {100, 30}, {170, 150}}},
        {kind::kSquare, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}},
        {kind::kRectangle, {{30, 60}, {170, 60}, {170, 140}, {30, 140}}},
        {kind::kCircle, {{100, 100}, {160, 100}}},
        {kind::kEllipse, {{100, 100}, {170, 120}, {100, 60}}},
        {kind::kPolygon, {{100, 100}, {100, 30}}},
        {kind::kStar, {{100, 100}, {100, 60}, {120, 20}}},
        {kind::kPie, {{100, 100}, {170, 100}, {100, 30}}},
        {kind::kArc, {{100, 100}, {170, 100}, {100, 30}}},
        {kind::kSpline, {{20, 20}, {180, 60}, {40, 180}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        document::itemRec_t* item = shape(c.kind, c.points);
        const QImage plain = flat(*item);
        const QImage relief = shaded(*item);
        std::set<QRgb> colours;
        int mismatches = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) {
                // Coverage only: a shaded pixel must lie exactly where the flat drawing put a
                // non-white pixel, and nowhere else.
                const bool inFlat = colorAt(plain, x, y) != kWhite, in3D = colorAt(relief, x, y) != kWhite;
                mismatches += inFlat != in3D;
                if (in3D)
                    colours.insert(colorAt(relief, x, y));
            }
        EXPECT_EQ(mismatches, 0);
        // More than ten distinct colours shows the pixels were shaded, not filled with one flat
        // colour.
        EXPECT_GT(colours.size(), 10u) << "shaded, not flat";
        keepOnFailure(relief, QStringLiteral("surface-kind-%1").arg(c.kind));
    }
}

TEST_F(Surface3DTest, LinesNarrowerThanFourPixelsStayFlat)
{
    // Below four pixels there is no room for a relief, so the shaded drawing must equal the flat
    // one pixel for pixel.
    for (const std::int32_t width : {1, 2, 3}) {
        SCOPED_TRACE(width);
        const document::itemRec_t* item = line(width);
        EXPECT_EQ(shaded(*item), flat(*item));
    }
    const document::itemRec_t* wide = line(4);
    EXPECT_NE(shaded(*wide), flat(*wide));
}

TEST_F(Surface3DTest, HighlightOfALineMovesWithTheLight)
{
    // A 20-pixel stroke across y = 90..109: lit from above, its highlight lies in the upper half.
    const struct { std::uint8_t light; bool upper; } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}};
    const document::itemRec_t* item = line(20, 0x000000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        const QImage image = shaded(*item, c.light);
        // Rows 90 to 109 hold the stroke; a brightest row below 100 lies in its upper half.
        const int row = brightestRow(image, 100, 90, 110);
        EXPECT_EQ(row < 100, c.upper) << row;
        // A black tube shows a grey highlight.
        const QRgb top = image.pixel(100, row);
        // The black profile is lifted to about 94 in the middle, so more than 80 shows the grey
        // highlight rather than black.
        EXPECT_GT(qRed(top), 80);
        EXPECT_EQ(qRed(top), qBlue(top));
        keepOnFailure(image, QStringLiteral("surface-line-%1").arg(c.light));
    }
}

TEST_F(Surface3DTest, FillDecidesWhichProfileTheInteriorTakes)
{
    const struct { std::int32_t fill; bool interiorShaded; std::int32_t interiorColour; } cases[] = {
        {kFillClear, false, 0},
        {kFillSolid, true, kBlue},
        {kGreen, true, kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fill);
        const document::itemRec_t* item = shape(kind::kRectangle, {{40, 40}, {160, 40}, {160, 120}, {40, 120}}, c.fill);
        const QImage image = shaded(*item);
        // The band is as wide as the second side: 80 pixels.
        const std::set<QRgb> outline = profileColours(80, 127, kBlue);
        // Points on the left edge and just inside the top edge lie in the outline band.
        EXPECT_TRUE(outline.count(colorAt(image, 40, 80)));
        EXPECT_TRUE(outline.count(colorAt(image, 100, 41)));
        if (!c.interiorShaded) {
            // With a clear fill, even (45, 80), five pixels inside the left edge, stays white.
            EXPECT_EQ(colorAt(image, 100, 80), kWhite);
            EXPECT_EQ(colorAt(image, 45, 80), kWhite);
        } else {
            const std::set<QRgb> inside = profileColours(80, 127, c.interiorColour);
            // A solid fill takes the outline colour, an explicit fill its own colour.
            EXPECT_TRUE(inside.count(colorAt(image, 100, 80)));
            EXPECT_TRUE(inside.count(colorAt(image, 45, 100)));
        }
    }
}

TEST_F(Surface3DTest, RectangleIsLitAlikeWhicheverWayItWasDrawn)
{
    const document::itemRec_t* clockwise = shape(kind::kRectangle, {{40, 40}, {160, 40}, {160, 120}, {40, 120}});
    const document::itemRec_t* anticlockwise = shape(kind::kRectangle, {{40, 120}, {160, 120}, {160, 40}, {40, 40}});
    const QImage a = shaded(*clockwise), b = shaded(*anticlockwise);
    int worst = 0;
    // Only the column through the middle is compared, two pixels inside each edge; up to 8 per
    // channel is allowed for rounding.
    for (int y = 42; y < 119; ++y) {
        const QRgb p = a.pixel(100, y), q = b.pixel(100, y);
        worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
    }
    EXPECT_LE(worst, 8);
    // The rectangle spans y = 40 to 120, so a brightest row above 80 lies in its upper half.
    EXPECT_LT(brightestRow(a, 100, 42, 119), 80) << "lit from the top left";
}

TEST_F(Surface3DTest, DomeHighlightFacesTheLight)
{
    const document::itemRec_t* circle = shape(kind::kCircle, {{100, 100}, {160, 100}}, kGrey);
    // Diameter 120: the light point lies 120 / 6 = 20 pixels from the centre towards the light.
    const struct { std::uint8_t light; QPoint point; } cases[] = {
        {0, {80, 80}}, {1, {120, 80}}, {2, {80, 120}}, {3, {120, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        const QImage image = shaded(*circle, c.light);
        QPoint best;
        int bestValue = -1;
        // Only non-white pixels count, so the white around the circle can never win; the first
        // brightest pixel found wins a tie.
        for (int y = 45; y < 155; ++y)
            for (int x = 45; x < 155; ++x)
                if (const int v = qRed(image.pixel(x, y)); colorAt(image, x, y) != kWhite && v > bestValue) {
                    bestValue = v;
                    best = {x, y};
                }
        // The found highlight may lie within 6 pixels, counted along x plus y, of the expected
        // point.
        EXPECT_LE((best - c.point).manhattanLength(), 6) << best.x() << "," << best.y();
    }
}

TEST_F(Surface3DTest, EllipseIsShadedAlikeWhicheverAxisWasDrawnFirst)
{
    // The same 120 × 60 ellipse, once from its long axis and once from its short one.
    const document::itemRec_t* wide = shape(kind::kEllipse, {{100, 100}, {160, 100}, {100, 70}}, kGrey);
    const document::itemRec_t* turned = shape(kind::kEllipse, {{100, 100}, {100, 70}, {160, 100}}, kGrey);
    const QImage a = shaded(*wide), b = shaded(*turned);
    int differing = 0, shadedPixels = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Shaded pixels are counted from the first drawing only; fewer than 2 % of them may
            // differ by more than 6 in red.
            shadedPixels += (p & 0xFFFFFF) != kWhite;
            differing += std::abs(qRed(p) - qRed(q)) > 6;
        }
    EXPECT_GT(shadedPixels, 4000);
    EXPECT_LT(differing, shadedPixels / 50);
    keepOnFailure(b, QStringLiteral("surface-ellipse-turned"));
}

TEST_F(Surface3DTest, DegenerateShapesLeaveTheCanvasAlone)
{
    const QImage blank = [] { QImage i(200, 200, kCanvasFormat); i.fill(Qt::white); return i; }();
    // Second and third corners on one spot: the band has no width.
    EXPECT_EQ(shaded(*shape(kind::kRectangle, {{40, 40}, {160, 40}, {160, 40}, {40, 120}})), blank);
    EXPECT_EQ(shaded(*shape(kind::kCircle, {{100, 100}, {100, 100}})), blank);
    // Astronomic sizes cost what the canvas costs.
    const QImage huge = shaded(*shape(kind::kCircle, {{100, 100}, {2000000000, 100}}));
    // The 2 000 000 000-pixel radius must still return an image the size of the canvas.
    EXPECT_EQ(huge.size(), blank.size());
}

TEST_F(Surface3DTest, TextLineIsLitAcrossItsBaseline)
{
    document::itemRec_t* text = design.append(kind::kText);
    text->item.textColor = 0x000000;
    const auto silhouette = [](QPainter& painter, QPoint baseline, QColor ink) {
        // With the baseline at (50, 130) this covers x = 50 to 149 and y = 100 to 139: 40 rows, as
        // in the profile checked below.
        painter.fillRect(QRect(baseline.x(), baseline.y() - 30, 100, 40), ink);   // ascent 30, descent 10
    };
    for (const std::uint8_t light : {std::uint8_t(0), std::uint8_t(3)}) {
        SCOPED_TRACE(light);
        EffectCanvas canvas(design, 200, 200, 1.0, light);
        drawTextLine3D(*canvas.target, *text, QPoint(50, 130), 100, 30, 10, 127, silhouette);
        const QImage& image = canvas.done();
        const int row = brightestRow(image, 100, 100, 140);
        // Row 120 is the middle of rows 100 to 139, so light 0 puts the highlight above it and
        // light 3 below.
        EXPECT_EQ(row < 120, light == 0) << row;
        // Pixels left of and above the silhouette stay white: the relief never spreads past the
        // ink.
        EXPECT_EQ(colorAt(image, 45, 120), kWhite);
        EXPECT_EQ(colorAt(image, 100, 95), kWhite);
        EXPECT_TRUE(profileColours(40, 127, 0).count(colorAt(image, 100, 110)));
    }
}

// --- clip frames -----------------------------------------------------------------------------

class Frame3DTest : public ::testing::Test
{
protected:
    document::itemRec_t clip;

    void SetUp() override
    {
        // A picture clip with a blue frame at relief level 127 and no rotation, the shape every
        // frame test starts from.
        clip.item.kind = kind::kPictureClip;
        clip.item.lineColor = kBlue;
        clip.item.plastic = 127;
        clip.item.clipRotation = 0;
    }
};

TEST_F(Frame3DTest, ShownFromFourPixelsWithALevel)
{
    document::itemList_t design;
    EffectCanvas canvas(design, 10, 10);
    EXPECT_FALSE(wants3DFrame(*canvas.target, clip, 3));
    EXPECT_TRUE(wants3DFrame(*canvas.target, clip, 4));
    // With the screen setting off, the frame is shown only when drawing for output.
    canvas.target->show3DEffects = false;
    EXPECT_FALSE(wants3DFrame(*canvas.target, clip, 10));
    canvas.target->output = true;
    EXPECT_TRUE(wants3DFrame(*canvas.target, clip, 10));
    // Level 0 turns the frame off even at a width of ten pixels.
    clip.item.plastic = 0;
    EXPECT_FALSE(wants3DFrame(*canvas.target, clip, 10));
}

TEST_F(Frame3DTest, RectangularFrameMitresAtTheCorners)
{
    // From the top right (light 1) the sides take row i − 1 and the bands row j + 1 of a
    // 10-row profile: the two meet on the diagonals.
    QImage framed(60, 40, kCanvasFormat);
    // The red fill stands for the picture, so any pixel the frame leaves alone stays red.
    framed.fill(Qt::red);
    draw3DRectFrame(framed, 10, clip, 1);
    const std::vector<QRgb> p = surfaceProfile(10, 127, kBlue);
    // Indices wrap as wrappedRow does: row(-1) is row 9 and row(10) is row 0.
    const auto row = [&](int r) { return p[static_cast<std::size_t>((r + 10) % 10)] & 0xFFFFFF; };
    EXPECT_EQ(colorAt(framed, 2, 5), row(2 - 1));      // left side, below the diagonal
    EXPECT_EQ(colorAt(framed, 5, 2), row(2 + 1));      // top band, right of it
    EXPECT_EQ(colorAt(framed, 55, 2), row(2 + 1));
    // x = 57 is column 7 from x = 50, where the 10-pixel right side starts, so it takes row 7 − 1
    // = 6.
    EXPECT_EQ(colorAt(framed, 57, 5), row(7 - 1));     // right side, column 7 from its left edge
    EXPECT_EQ(colorAt(framed, 30, 39), row(9 + 1));    // bottom band, last row
    EXPECT_EQ(colorAt(framed, 2, 35), row(2 - 1));     // bottom-left: row 5 of the band starts at column 4
    EXPECT_EQ(colorAt(framed, 4, 35), row(5 + 1));
    EXPECT_EQ(colorAt(framed, 30, 20), qRgb(255, 0, 0) & 0xFFFFFF) << "the picture keeps its place";
}

TEST_F(Frame3DTest, WideFramesSoftenTheCornersWhereLightMeetsShade)
{
    // From the top left the top-right and bottom-left corners are softened; the others keep the
    // exact profile rows.
    QImage framed(80, 80, kCanvasFormat);
    framed.fill(Qt::red);
    draw3DRectFrame(framed, 16, clip, 0);
    const std::vector<QRgb> p = surfaceProfile(16, 127, kBlue);
    std::set<QRgb> rows;
    for (const QRgb c : p)
        rows.insert(c & 0xFFFFFF);
    // Counts the pixels of a 16 × 16 corner square whose colour is none of the profile's rows,
    // that is, softened blends.
    const auto foreign = [&](QPoint corner) {
        int n = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                n += !rows.count(colorAt(framed, corner.x() + x, corner.y() + y));
        return n;
    };
    // The top-left corner faces the light and the bottom-right lies fully in shade, so both keep
    // exact profile rows.
    EXPECT_EQ(foreign({0, 0}), 0);
    EXPECT_EQ(foreign({64, 64}), 0);
    EXPECT_GT(foreign({64, 0}), 0);
    EXPECT_GT(foreign({0, 64}), 0);
}

TEST_F(Frame3DTest, RoundFrameIsARingAroundThePicture)
{
    QImage canvas(120, 120, kCanvasFormat);
    canvas.fill(Qt::white);
    // A 60 × 60 picture at (30, 30): centre (59, 59), inner radius 28, ring 28 < ρ ≤ 36.
    draw3DRoundFrame(canvas, QRect(30, 30, 60, 60), 8, clip, 0);
    // The centre and the pixel 28 to the right lie on the picture, inside the inner radius, and
    // stay white.
    EXPECT_EQ(colorAt(canvas, 59, 59), kWhite);
    EXPECT_EQ(colorAt(canvas, 59 + 28, 59), kWhite);
    EXPECT_NE(colorAt(canvas, 59 + 29, 59), kWhite);
    EXPECT_NE(colorAt(canvas, 59, 59 - 36), kWhite);
    EXPECT_EQ(colorAt(canvas, 59, 59 - 37), kWhite);
    // 26 · √2 ≈ 36.8, past the outer radius of 36, so the diagonal point stays white.
    EXPECT_EQ(colorAt(canvas, 59 + 26, 59 + 26), kWhite) << "ρ ≈ 36.8, outside";
    const std::set<QRgb> rows = profileColours(8, 127, kBlue);
    // ρ = 32 lies within the ring, so the pixel must take one of the 8 profile rows.
    EXPECT_TRUE(rows.count(colorAt(canvas, 59 - 32, 59)));
    keepOnFailure(canvas, QStringLiteral("frame-round"));
}

} // namespace
