/*
 * Checks fillPolygon against Qt's own aliased odd-even polygon fill. fillBothWays draws one
 * outline both ways onto two white 32-bit bitmaps under the same clip, and every comparison
 * demands identical pixels and a true answer from fillPolygon. Hand-picked hard outlines run under
 * each clip in kClips, and a seeded generator supplies thousands more. Outlines with a vertex past
 * kMostFillCoordinate must be refused with the bitmap left white. describe sits in the streamed
 * failure message, so its pictures are saved only when a check fails.
 */
#include "render/PolygonFill.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

using namespace quillmark::render;

namespace {

// filledPixels counts every pixel other than kWhite as filled, so kFill must differ from it. Both
// carry full alpha because QImage::pixel returns Format_RGB32 pixels with an alpha of 0xFF.
constexpr QRgb kWhite = 0xFFFFFFFF;
constexpr QRgb kFill = 0xFF2060A0;
const QSize kBitmap(160, 120);

// The same polygon filled by Qt's aliased painter and by fillPolygon, each on a white 32-bit
// bitmap, under the same clip (none: the whole bitmap).
struct Fills
{
    QImage byQt, byUs;
    bool filled = true;   // what fillPolygon answered
};

Fills fillBothWays(const std::vector<QPoint>& points, std::optional<QRect> clip)
{
    // Both bitmaps use Format_RGB32, so fillPolygon writes the same 32-bit pixel layout and row
    // stride that Qt paints into.
    Fills f{QImage(kBitmap, QImage::Format_RGB32), QImage(kBitmap, QImage::Format_RGB32)};
    f.byQt.fill(kWhite);
    f.byUs.fill(kWhite);
    {
        // The painter lives in its own block, so it ends and its drawing is finished before
        // fillPolygon runs and the images are compared.
        QPainter painter(&f.byQt);
        // With antialiasing off, every pixel is either kFill or white, which is what makes exact
        // equality with fillPolygon possible.
        painter.setRenderHint(QPainter::Antialiasing, false);
        if (clip)
            painter.setClipRect(*clip);
        // A pen would stroke the outline's edges, and fillPolygon draws no such pixels.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(kFill));
        // Under odd-even filling, overlapped regions such as the bow tie's crossing or the
        // pentagram's centre stay unfilled, and fillPolygon must agree.
        painter.drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
    }
    // Qt's clip may reach past the bitmap (QRect(-30, 40, 120, 200)) or lie wholly outside it
    // (QRect(200, 10, 30, 30)). Intersecting it with rect() keeps fillPolygon's bounds inside the
    // bitmap, and the outside clip gives an empty rectangle.
    const QRect bounds = clip ? (*clip & f.byUs.rect()) : f.byUs.rect();
    f.filled = fillPolygon(f.byUs.bits(), f.byUs.bytesPerLine(), bounds, kFill, points.data(), points.size());
    return f;
}

int filledPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != kWhite;
    return n;
}

// Saves both pictures beside the build and says where the polygon lies, for a failure.
std::string describe(const std::vector<QPoint>& points, std::optional<QRect> clip, const Fills& f, const std::string& name)
{
    // Files go to the working directory under a fixed prefix, so each failure overwrites the
    // previous pictures of the same name.
    f.byQt.save(QString::fromStdString(name + "-qt.png"));
    f.byUs.save(QString::fromStdString(name + "-fill.png"));
    std::string s = "clip ";
    s += clip ? QStringLiteral("%1,%2 %3x%4").arg(clip->x()).arg(clip->y()).arg(clip->width()).arg(clip->height()).toStdString()
              : std::string("none");
    s += ", points";
    for (const QPoint& p : points)
        s += " " + std::to_string(p.x()) + "," + std::to_string(p.y());
    return s;
}

// Clips a polygon is checked under: none, inside, over the edges, a single column, outside.
const std::optional<QRect> kClips[] = {std::nullopt, QRect(17, 9, 101, 77), QRect(-30, 40, 120, 200),
                                       QRect(60, 0, 1, 120), QRect(200, 10, 30, 30)};

} // namespace

// The outlines where a fill goes wrong first, each under every clip.
TEST(PolygonFill, HardOutlinesGiveQtsPixels)
{
    // Each case pairs a caption for the failure message with its outline.
    const struct
    {
        const char* what;
        std::vector<QPoint> points;
    } cases[] = {
        {"rectangle, which Qt fills as a rectangle", {{10, 10}, {50, 10}, {50, 40}, {10, 40}}},
        {"rectangle closed by its first point", {{10, 10}, {50, 10}, {50, 40}, {10, 40}, {10, 10}}},
        {"rectangle the other way round", {{10, 10}, {10, 40}, {50, 40}, {50, 10}}},
        {"rectangle over the whole bitmap", {{-5, -5}, {170, -5}, {170, 130}, {-5, 130}}},
        {"horizontal top and bottom edges", {{20, 10}, {90, 10}, {60, 50}, {30, 50}}},
        {"diamond with edges through pixel corners", {{40, 0}, {80, 40}, {40, 80}, {0, 40}}},
        {"sliver a pixel wide", {{30, 5}, {31, 5}, {91, 100}, {90, 100}}},
        {"steep edges", {{50, -10}, {51, 130}, {52, -10}}},
        {"shallow edges", {{-100, 20}, {260, 21}, {-100, 23}}},
        {"collinear and repeated points", {{10, 10}, {10, 10}, {30, 10}, {50, 10}, {50, 30}, {50, 30}, {50, 60}, {10, 60}, {10, 35}}},
        {"bow tie", {{10, 10}, {100, 80}, {100, 10}, {10, 80}}},
        {"pentagram, its centre left out", {{80, 5}, {105, 95}, {30, 40}, {130, 40}, {55, 95}}},
        {"outline doubling back over itself", {{10, 10}, {120, 10}, {120, 90}, {10, 90}, {10, 10}, {60, 30}, {140, 30}, {140, 110}, {60, 110}}},
        {"leaving the bitmap on every side", {{-40, 60}, {80, -50}, {210, 60}, {80, 170}}},
        {"crossing the left and right sides steeply", {{-3, -20}, {163, 140}, {170, -20}, {-9, 140}}},
        {"vertices as far off as the cut allows", {{-34000, -33000}, {34500, 60}, {120, 34200}, {-20, 64}}},
        {"vertices at the fill's limit", {{-kMostFillCoordinate, 3}, {kMostFillCoordinate, 50}, {40, kMostFillCoordinate}, {70, -kMostFillCoordinate}}},
        {"many edges: a comb of 24 teeth", [] {
             // The comb starts at (2, 100). Each tooth adds three points: up at x = 2 + 6t to y =
             // 10 + t, across 3 pixels, and down to y = 90. t = 0 gives (2, 10), (5, 10), (5, 90);
             // t = 23 gives (140, 33), (143, 33), (143, 90). The point (150, 100) then closes
             // along the bottom, 74 points in all.
             std::vector<QPoint> comb{{2, 100}};
             for (int t = 0; t < 24; ++t)
                 comb.insert(comb.end(), {QPoint(2 + 6 * t, 10 + t), QPoint(5 + 6 * t, 10 + t), QPoint(5 + 6 * t, 90)});
             comb.push_back({150, 100});
             return comb;
         }()},
        {"many short edges of a circle", [] {
             std::vector<QPoint> circle;
             // Ninety points at 4-degree steps on a circle of radius 55.5 around (80, 60), rounded
             // to whole pixels. k = 0 gives 135.5, which lround takes to (136, 60).
             for (int k = 0; k < 90; ++k)
                 circle.emplace_back(std::lround(80 + 55.5 * std::cos(k * M_PI / 45)), std::lround(60 + 55.5 * std::sin(k * M_PI / 45)));
             return circle;
         }()},
        {"two points", {{10, 10}, {90, 70}}},
        {"a point", {{10, 10}}},
        {"all on one line", {{10, 10}, {50, 50}, {90, 90}}},
    };
    // 22 outlines times 5 clips makes 110 comparisons.
    for (const auto& c : cases) {
        for (const std::optional<QRect>& clip : kClips) {
            const Fills f = fillBothWays(c.points, clip);
            // Even the degenerate outlines (two points, one point, a straight line) must be
            // accepted rather than handed back.
            EXPECT_TRUE(f.filled) << c.what;
            EXPECT_TRUE(f.byQt == f.byUs) << c.what << ": " << describe(c.points, clip, f, "hard");
        }
    }
}

// Random outlines of every sort against Qt, pixel for pixel: small and large, convex and not,
// with horizontal and vertical runs and repeated points, around and far beyond the bitmap.
TEST(PolygonFill, RandomOutlinesGiveQtsPixels)
{
    // The fixed seed makes every run draw the same 6000 outlines, so a reported round number
    // reproduces.
    std::mt19937 random(7);
    // Inclusive range by remainder: roll(3, 40) takes random() % 38, giving 0 to 37, and adds 3.
    const auto roll = [&](int lo, int hi) { return lo + int(random() % unsigned(hi - lo + 1)); };
    int compared = 0, withPixels = 0;
    for (int round = 0; round < 6000; ++round) {
        // Reach cycles with round % 5, shape with round % 4 and clipping with round % 3, so every
        // combination of the three recurs once in 60 rounds.
        const int reach = std::array{8, 40, 200, 3000, 40000}[round % 5];
        // The centre may lie off the 160 x 120 bitmap on any side.
        const QPoint centre(roll(-60, 220), roll(-60, 180));
        const int n = roll(3, 40);
        std::vector<QPoint> points;
        switch (round % 4) {
        case 0:   // anywhere within reach: self-intersecting as often as not
            for (int i = 0; i < n; ++i)
                points.push_back(centre + QPoint(roll(-reach, reach), roll(-reach, reach)));
            break;
        case 1: {   // convex: around an ellipse, rounded
            // Radii start at 1, so no ellipse collapses to a point.
            const double rx = roll(1, reach), ry = roll(1, reach), turn = roll(0, 359) * M_PI / 180;
            for (int i = 0; i < n; ++i) {
                const double a = turn + 2 * M_PI * i / n;
                points.push_back(centre + QPoint(int(std::lround(rx * std::cos(a))), int(std::lround(ry * std::sin(a)))));
            }
            break;
        }
        case 2:   // horizontal and vertical runs only
            points.push_back(centre);
            for (int i = 1; i < n; ++i)
                points.push_back(points.back() + (i % 2 ? QPoint(roll(-reach, reach), 0) : QPoint(0, roll(-reach, reach))));
            break;
        default:   // a star, with some points repeated
            for (int i = 0; i < n; ++i) {
                // Odd points lie at full reach and even ones at a random radius, giving spikes of
                // uneven depth.
                const double a = 2 * M_PI * i / n, r = i % 2 ? reach : roll(0, reach);
                points.push_back(centre + QPoint(int(std::lround(r * std::cos(a))), int(std::lround(r * std::sin(a)))));
                // Roughly one point in six is doubled.
                if (roll(0, 5) == 0)
                    points.push_back(points.back());
            }
            break;
        }
        const std::optional<QRect> clip =
            round % 3 == 0 ? std::optional<QRect>(QRect(roll(-20, 150), roll(-20, 110), roll(1, 120), roll(1, 100))) : std::nullopt;
        const Fills f = fillBothWays(points, clip);
        // ASSERT stops at the first failing round, so only its pictures are left on disk.
        ASSERT_TRUE(f.filled);
        ASSERT_TRUE(f.byQt == f.byUs) << "round " << round << ", " << describe(points, clip, f, "random");
        ++compared;
        // Counts the rounds in which Qt drew at least one pixel.
        withPixels += filledPixels(f.byQt) > 0;
    }
    // The comparison means something only if most polygons show.
    EXPECT_GT(withPixels, compared / 2);
}

// Beyond the limit Qt cuts the outline by its path clipper first; the fill leaves those to it.
TEST(PolygonFill, OutlinesBeyondTheLimitAreLeftToQt)
{
    // One vertex lies just past the limit in x, just past it in negative y, or at the int
    // extremes.
    for (const QPoint far : {QPoint(kMostFillCoordinate + 1, 50), QPoint(40, -kMostFillCoordinate - 1), QPoint(INT_MAX, INT_MIN)}) {
        const std::vector<QPoint> points{{10, 10}, far, {100, 100}};
        QImage image(kBitmap, QImage::Format_RGB32);
        image.fill(kWhite);
        EXPECT_FALSE(fillPolygon(image.bits(), image.bytesPerLine(), image.rect(), kFill, points.data(), points.size()));
        // A refused outline must leave the bitmap untouched, so the caller can hand it to Qt
        // unchanged.
        EXPECT_EQ(filledPixels(image), 0);
    }
}
