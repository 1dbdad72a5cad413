// The pictures of the panels' list entries come from the design's renderer: lines in their
// weight and dashes, swatches by the fill rule, the 3-D surface, shadows.
#include "document/Geometry.h"
#include "panels/ItemSample.h"
#include "panels/SampleList.h"
#include "settings/DropDownLists.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <vector>

namespace quillmark::test {

namespace {

// Every sample below is drawn at this size, except the shadow test's 40 by 40.
constexpr QSize kSize(44, 18);
// Colours are packed with red in the lowest byte and blue in the third, as the checks against
// Qt::red and Qt::blue require.
constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kBlue = 0xFF0000;

// Any pixel that is not pure white counts, so antialiased edges count as ink too.
bool ink(const QImage& image, int x, int y) { return image.pixelColor(x, y) != QColor(Qt::white); }

// Runs of ink along the middle row.
int inkRuns(const QImage& image)
{
    int runs = 0;
    bool in = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool now = ink(image, x, image.height() / 2);
        // Only a step from paper into ink adds a run: a solid line gives 1, a dashed one more than
        // 1, an empty row 0.
        runs += now && !in;
        in = now;
    }
    return runs;
}

// Counts inked pixels down one column, which measures how thick a horizontal line is drawn there.
int inkRows(const QImage& image, int x)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += ink(image, x, y);
    return rows;
}

const document::ScreenMetrics& metrics() { return document::screenMetrics(); }

} // namespace

TEST(ItemSample, LinesShowTheirDashesAndWeight)
{
    const std::vector<double> custom{2.0, 1.0};
    struct Case { std::int32_t pattern; bool dashed; };
    // Pattern 0 is the only solid case; -1 takes the two-segment custom list.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}, Case{-1, true}}) {
        const QImage image = panels::lineSample(kSize, 0.5, c.pattern, custom, kRed, metrics());
        EXPECT_EQ(inkRuns(image) > 1, c.dashed) << "pattern " << c.pattern;
        // Ink in the line's colour at x 3 shows that every pattern, dashed or not, starts with ink
        // at the left edge.
        EXPECT_EQ(image.pixelColor(3, kSize.height() / 2), QColor(Qt::red)) << "pattern " << c.pattern;
    }
    const QImage thin = panels::lineSample(kSize, 0.25, 0, {}, kRed, metrics());
    const QImage thick = panels::lineSample(kSize, 2.0, 0, {}, kRed, metrics());
    // Column 20 lies inside the line for both weights, so a heavier weight must cover more rows
    // there.
    EXPECT_LT(inkRows(thin, 20), inkRows(thick, 20));
    // A custom pattern without a gap draws solid rather than nothing.
    EXPECT_EQ(inkRuns(panels::lineSample(kSize, 0.5, -1, std::vector<double>{0, 0}, kRed, metrics())), 1);
}

TEST(ItemSample, SwatchesFollowTheFillRule)
{
    const QPoint centre(kSize.width() / 2, kSize.height() / 2);
    EXPECT_EQ(panels::swatchSample(kSize, kBlue, kRed, metrics()).pixelColor(centre), QColor(Qt::blue));
    // A fill of -2 paints with the line colour, and -1 leaves the centre white while the border
    // row at y 2 still has ink.
    EXPECT_EQ(panels::swatchSample(kSize, -2, kRed, metrics()).pixelColor(centre), QColor(Qt::red));
    const QImage clear = panels::swatchSample(kSize, -1, kRed, metrics());
    EXPECT_FALSE(ink(clear, centre.x(), centre.y()));
    EXPECT_TRUE(ink(clear, centre.x(), 2));
}

TEST(ItemSample, RoundSurfaceIsShadedAndFlatIsNot)
{
    // Counts the distinct non-white colours in column 20: a flat surface has one, and a shaded one
    // has a gradient of several.
    auto shades = [](const QImage& image) {
        std::vector<QRgb> seen;
        for (int y = 0; y < image.height(); ++y)
            if (const QRgb c = image.pixel(20, y); c != qRgb(255, 255, 255) && std::find(seen.begin(), seen.end(), c) == seen.end())
                seen.push_back(c);
        return seen.size();
    };
    EXPECT_EQ(shades(panels::surfaceSample(kSize, 0, kRed, metrics())), 1u);
    EXPECT_GT(shades(panels::surfaceSample(kSize, 127, kRed, metrics())), 3u);
}

TEST(ItemSample, ShadowFallsOutsideTheBoxOnlyWithElevation)
{
    const QSize size(40, 40);
    auto inkOutsideBox = [&](std::int32_t elevation) {
        const QImage image = panels::shadowBoxSample(size, elevation, 0, 128, 0, kRed, metrics());
        int n = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                n += !QRect(10, 10, 20, 20).contains(x, y) && ink(image, x, y);
        return n;
    };
    EXPECT_EQ(inkOutsideBox(0), 0);
    EXPECT_GT(inkOutsideBox(200), 0);
}

TEST(ItemSample, PatternListDrawsCustomEntriesFromTheirSegments)
{
    settings::CustomLists lists;
    // One custom pattern is put in use, with a 1 mm dash and a 1 mm gap.
    settings::custPatternRec_t& custom = lists.patterns[0];
    custom.inUse = 1;
    custom.segmentCount = 2;
    custom.segmentMm[0] = 1.0;
    custom.segmentMm[1] = 1.0;
    panels::SampleList list(QStringLiteral("Pattern"), settings::ListKind::LinePattern, nullptr);
    list.setCustomPatterns(lists.patterns);
    list.fill(settings::fillList(settings::ListKind::LinePattern, lists, -1));
    const int index = list.list().indexOfSlot(1);
    ASSERT_GE(index, 0);
    EXPECT_GT(inkRuns(list.sample(index, kSize)), 1);
    EXPECT_EQ(inkRuns(list.sample(0, kSize)), 1);   // solid
    // Entries marked customize draw no sample and give a null image; every other entry gives a
    // picture.
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.sample(i, kSize).isNull(), list.entry(i)->customize) << i;
}

} // namespace quillmark::test
