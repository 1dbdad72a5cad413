/*
 * Tests how a text item is turned into lines, positions, fonts, boxes and pixels, plus the
 * charset, OS/2 and font-list helpers behind the font choice. The fixture loads the bundled font
 * once for the whole suite. Each test then gets a fresh 12-point text item whose baseline runs 200
 * units from (100, 200) to (300, 200). Most tests change one field of that item (angle,
 * justification, size, options) and compare the layout functions' results with values rebuilt from
 * the same font metrics. A test therefore checks how the pieces combine rather than fixed pixel
 * numbers.
 */
#include "RenderFixtures.h"
#include "render/PaintTarget.h"
#include "render/StandardEffects.h"
#include "render/text/FontList.h"
#include "render/text/TextDrawing.h"
#include "render/text/TextFont.h"
#include "render/text/TextLayout.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace quillmark;
using namespace quillmark::render::text;
using document::itemRec_t;
using quillmark::testing::kScreen96;

namespace {

// Text is laid out with the bundled font, so that metrics and pixels do not depend on the
// fonts of the machine.
class TextTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Runs once per suite; the result is kept in a static so that every SetUp can refuse to
        // run against a fallback font.
        fontLoaded = quillmark::testing::loadTestFont();
    }
    void SetUp() override
    {
        // An assertion in SetUp ends the test before its body, so no measurement is ever taken
        // with another font.
        ASSERT_TRUE(fontLoaded) << "tests/data/fonts/LiberationSans-Regular.ttf could not be loaded";
        text = design.append(document::kind::kText);
        document::setFontName(*text, "Liberation Sans");
        text->item.fontSize = 12;
        text->item.textColor = 0;
        // Several tests rely on this default: a horizontal baseline 200 units long.
        setBaseline(100, 200, 300, 200);
    }
    void setBaseline(int x1, int y1, int x2, int y2)
    {
        text->item.x1 = x1;
        text->item.y1 = y1;
        text->item.x2 = x2;
        text->item.y2 = y2;
    }
    void setText(std::u16string_view s) { document::setText(text, s); }
    // Defaults give zoom 1 with no scroll, so canvas points equal item points.
    TextContext screen(double zoom = 1.0, int originX = 0, int originY = 0) const
    {
        return TextContext{render::CanvasMapping::screen(zoom, originX, originY), kScreen96, false};
    }
    // Uses the same Measuring font that the layout functions measure with, so expected values come
    // from identical metrics.
    FontMetrics metricsAt(double zoom) const
    {
        return fontMetrics(itemFont(*text, zoomedPointSize(*text, zoom), kScreen96, FontUse::Measuring));
    }

    static inline bool fontLoaded = false;
    document::itemList_t design;
    itemRec_t* text = nullptr;
};

// A one-unit string holding the separator code, to splice between line texts.
std::u16string sep()
{
    return std::u16string(1, document::kTextSeparator);
}

} // namespace

TEST_F(TextTest, LinesSplitOnTheSeparatorCodeOnly)
{
    const struct {
        std::u16string payload;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"", {}},
        {u"one", {u"one"}},
        {u"one" + sep() + u"two", {u"one", u"two"}},
        {u"one\u2028two", {u"one\u2028two"}},                   // U+2028 is drawn as a character
        {u"one" + sep(), {u"one", u""}},
        {sep() + sep(), {u"", u"", u""}},
        {std::u16string(u"one\0two", 7) + sep() + u"x", {u"one"}},   // the text ends at its first zero
    };
    for (const auto& c : cases) {
        // Each UTF-16 unit is narrowed to a char for the trace, which reads well only for the
        // ASCII cases.
        SCOPED_TRACE(std::string(c.payload.begin(), c.payload.end()));
        setText(c.payload);
        EXPECT_EQ(textLines(*text), c.lines);
    }
    // Clearing the stored text outright gives no lines, just like the empty payload.
    text->wideText.clear();
    EXPECT_TRUE(textLines(*text).empty());
}

TEST_F(TextTest, ThreeLinesArePlacedFromTheLastUpOneSpacingApart)
{
    setText(u"first" + sep() + u"second" + sep() + u"third");
    const std::int32_t spacing = lineSpacing(*text, kScreen96);
    const FontMetrics m = metricsAt(1.0);
    // At zoom 1 the line spacing is the sum of ascent, descent and external leading of the
    // measuring font.
    EXPECT_EQ(spacing, m.ascent + m.descent + m.externalLeading);
    // Guards against a zero or tiny spacing that would let the position checks below pass
    // trivially.
    ASSERT_GT(spacing, 10);

    // Zoom 1.5 with the canvas scrolled: positions follow the mapping, the step the zoom.
    const TextContext context = screen(1.5, 40, 30);
    // Lines come back last first: index 0 is the last line, which sits on the baseline.
    const std::vector<PlacedLine> lines = placeLines(*text, context);
    ASSERT_EQ(lines.size(), 3u);
    const QPoint p = context.mapping.toCanvas(100, 200);
    // The step is the zoom-1 spacing scaled and rounded once; a spacing of 14 would give a step of
    // 21 at zoom 1.5.
    const int step = document::roundToInt(spacing * 1.5);
    const struct {
        int number;
        std::u16string text;
        int above;
    } expected[] = {{3, u"third", 0}, {2, u"second", 1}, {1, u"first", 2}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].number, expected[i].number);
        EXPECT_EQ(lines[i].text, expected[i].text);
        // The scroll reaches the result only through the mapped start p; each line above moves up
        // by one whole step.
        EXPECT_EQ(lines[i].baselineStart, p - QPoint(0, expected[i].above * step));
        // Every line keeps the mapped length and direction of the whole baseline.
        EXPECT_EQ(lines[i].baselineEnd - lines[i].baselineStart, context.mapping.toCanvas(300, 200) - p);
    }
}

TEST_F(TextTest, LinesOfATurnedTextStepAlongTheTurnedNormal)
{
    setText(u"a" + sep() + u"b");
    const std::int32_t s = lineSpacing(*text, kScreen96);
    // Angles are in tenths of a degree; the step is from the last line to the one above it, so at
    // 0° it points up (0, -s).
    const struct {
        int tenths;
        QPoint step;
    } cases[] = {
        {0, {0, -s}}, {900, {-s, 0}}, {1800, {0, s}}, {2700, {s, 0}}, {-900, {s, 0}}, {4500, {-s, 0}},
        {450, {document::roundToInt(-s * std::sqrt(0.5)), -document::roundToInt(s * std::sqrt(0.5))}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenths);
        // -900 must match 2700, and 4500 must match 900, so the angle is taken modulo a full turn;
        // at 450 each component is rounded on its own.
        text->item.textAngle = c.tenths;
        const std::vector<PlacedLine> lines = placeLines(*text, screen());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].baselineStart - lines[0].baselineStart, c.step);
    }
}

// Justification lives in textOptions[3]: 1 left, 2 centre, 3 right, and any other value reads as
// left.
TEST_F(TextTest, JustificationShiftsAlongTheBaselineOnlyWhenTheLineFits)
{
    setText(u"Hi");
    const std::int32_t w = textWidth(u"Hi", *text, 1.0, kScreen96);
    ASSERT_GT(w, 5);
    const std::int32_t boxLength = 200;   // (100, 200) to (300, 200)
    // The free length of the box; centring shifts by half of it, rounded, and right justification
    // by all of it.
    const int gap = boxLength - w;
    const struct {
        std::uint8_t justification;
        QPoint shift;
    } cases[] = {
        {1, {0, 0}},
        {2, {document::roundToInt(gap / 2.0), 0}},
        {3, {gap, 0}},
        {0, {0, 0}},       // anything else reads as left
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.justification));
        text->item.textOptions[3] = c.justification;
        const LineGeometry g = lineGeometry(*text, u"Hi", QPoint(100, 200), screen());
        EXPECT_EQ(g.boxLength, boxLength);
        EXPECT_EQ(g.width, w);
        EXPECT_EQ(g.start, QPoint(100, 200) + c.shift);
        // On an unturned line the top of the character cell is the start raised by the ascent.
        EXPECT_EQ(g.cellTop, g.start - QPoint(0, g.fontMetrics.ascent));
    }

    // A right-justified line longer than its box starts at the start of the baseline.
    setBaseline(100, 200, 110, 200);
    text->item.textOptions[3] = 3;
    const std::u16string longLine = u"A line much longer than ten pixels";
    const LineGeometry g = lineGeometry(*text, longLine, QPoint(100, 200), screen());
    EXPECT_GT(g.width, g.boxLength);
    EXPECT_EQ(g.start, QPoint(100, 200));
}

TEST_F(TextTest, CentringOnAnAxisMovesAlongThatAxisOnly)
{
    // Half a gap of an odd number of pixels is a half: it rounds to even along one axis and
    // leaves the other exactly where it was.
    const struct {
        int tenths;
        // Builds the expected point from a distance along the axis; canvas y grows downward, so
        // 90° moves to negative y.
        QPoint (*shift)(double d);
    } cases[] = {
        {0, [](double d) { return QPoint(document::roundToInt(d), 0); }},
        {900, [](double d) { return QPoint(0, -document::roundToInt(d)); }},
        {1800, [](double d) { return QPoint(-document::roundToInt(d), 0); }},
        {2700, [](double d) { return QPoint(0, document::roundToInt(d)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tenths);
        // Box 101 and width 20 leave a gap of 81: centre expects 40.5 and right expects 81; tenths
        // are turned into radians by pi/1800.
        EXPECT_EQ(justificationShift(Justification::Centre, 101, 20, c.tenths * std::numbers::pi / 1800), c.shift(40.5));
        EXPECT_EQ(justificationShift(Justification::Right, 101, 20, c.tenths * std::numbers::pi / 1800), c.shift(81));
    }
    const double a = 30 * std::numbers::pi / 180;
    // Gap 100 at 30° gives (round(86.6), -round(50)) = (87, -50): the shift follows the turned
    // baseline.
    EXPECT_EQ(justificationShift(Justification::Right, 120, 20, a),
              QPoint(document::roundToInt(100 * std::cos(a)), -document::roundToInt(100 * std::sin(a))));

    // A centred line of a text turned by 90° is moved straight up.
    text->item.textAngle = 900;
    text->item.textOptions[3] = 2;
    // A baseline running straight up, 200 units long, as a 90° text has.
    setBaseline(100, 300, 100, 100);
    const LineGeometry g = lineGeometry(*text, u"Hi", QPoint(100, 300), screen());
    EXPECT_EQ(g.boxLength, 200);
    EXPECT_EQ(g.start.x(), 100);
    EXPECT_EQ(g.start.y(), 300 - document::roundToInt((200 - g.width) / 2.0));
    // Turned by 90°, the ascent lies to the left of the baseline, so the cell top is offset in x.
    EXPECT_EQ(g.cellTop, g.start - QPoint(g.fontMetrics.ascent, 0));
}

TEST_F(TextTest, OutputMeasuresTheBoxBetweenTheMappedBaselinePoints)
{
    text->item.textOptions[3] = 3;
    // Item-unit length is 5 (a 3-4-5 triangle), but the box is measured after mapping.
    setBaseline(10, 10, 13, 14);   // length 5
    const TextContext output{render::CanvasMapping::output(3.125, 3.125, 7, 9), kScreen96, true};
    const LineGeometry g = lineGeometry(*text, u"i", output.mapping.toCanvas(10, 10), output);
    const QPoint a = output.mapping.toCanvas(10, 10), b = output.mapping.toCanvas(13, 14);
    // The box length is the rounded distance between the two mapped points, not the item-unit
    // length.
    EXPECT_EQ(g.boxLength, document::roundToInt(std::hypot(b.x() - a.x(), b.y() - a.y())));
}

TEST_F(TextTest, FontFollowsTheItem)
{
    const struct {
        double zoom;
        int fontSize;
        int pixels;
    } sizes[] = {{1.0, 12, 16}, {1.5, 12, 24}, {0.25, 12, 4}, {2.0, 9, 24}, {0.25, 1, 1}, {1.0, 0, 1}, {1.0, -12, 16}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.zoom);
        text->item.fontSize = c.fontSize;
        EXPECT_EQ(itemFont(*text, zoomedPointSize(*text, c.zoom), kScreen96, FontUse::Drawing).pixelSize(), c.pixels);
    }
    // A huge point size is clamped to kMaxFontPixels rather than overflowing.
    EXPECT_EQ(fontPixelSize(std::int64_t(1) << 40, 96), kMaxFontPixels);

    // Weight 700 reads as bold; textOptions 0 to 2 switch on italic, underline and strike-out.
    text->item.fontWeight = 700;
    text->item.textOptions[0] = 1;
    text->item.textOptions[1] = 1;
    text->item.textOptions[2] = 1;
    const QFont drawn = itemFont(*text, 12, kScreen96, FontUse::Drawing);
    EXPECT_EQ(drawn.weight(), QFont::Bold);
    EXPECT_TRUE(drawn.italic());
    EXPECT_TRUE(drawn.underline());
    EXPECT_TRUE(drawn.strikeOut());
    // The Measuring font keeps italic, which changes widths, but drops underline and strike-out.
    const QFont measured = itemFont(*text, 12, kScreen96, FontUse::Measuring);
    EXPECT_TRUE(measured.italic());
    EXPECT_FALSE(measured.underline());
    EXPECT_FALSE(measured.strikeOut());
    text->item.fontWeight = 0;
    EXPECT_EQ(itemFont(*text, 12, kScreen96, FontUse::Drawing).weight(), QFont::Normal);

    // The default font of new text is found on a desktop without it.
    document::setFontName(*text, "Arial");
    // Checked only where Arial is missing: the substitution must land on the bundled Liberation
    // Sans.
    if (!QFontDatabase::hasFamily(QStringLiteral("Arial"))) {
        EXPECT_EQ(QFontInfo(itemFont(*text, 12, kScreen96, FontUse::Drawing)).family(), QStringLiteral("Liberation Sans"));
    }
}

TEST_F(TextTest, WidthIsMeasuredAtTheZoomAndGivenAtZoomOne)
{
    setText(u"Quillmark");
    for (double zoom : {0.5, 1.0, 2.0, 3.0}) {
        SCOPED_TRACE(zoom);
        const QFont font = itemFont(*text, zoomedPointSize(*text, zoom), kScreen96, FontUse::Measuring);
        // The width is measured at the zoomed font size, then divided by the zoom and rounded, so
        // it is given in zoom-1 units.
        EXPECT_EQ(textWidth(u"Quillmark", *text, zoom, kScreen96), document::roundToInt(measureText(font, u"Quillmark") / zoom));
    }
    EXPECT_EQ(textWidth(u"", *text, 1.0, kScreen96), 0);
}

TEST_F(TextTest, BoxCoversTheLinesAboveTheBaselineAndTheDescentBelow)
{
    setText(u"one" + sep() + u"two");
    const FontMetrics m = metricsAt(1.0);
    // Two lines stack above the baseline, so the box rises two spacings; the descent hangs below
    // it.
    const int d = m.descent, h = 2 * m.lineSpacing();

    TextBox box = textBox(*text, kScreen96);
    // Each edge is padded by 3; top = baseline + descent - two spacings, and bottom = baseline +
    // descent.
    EXPECT_EQ(box.bounds, (document::rect_t{100 - 3, 200 + d - h - 3, 300 + 3, 200 + d + 3}));
    // Width, height and length describe the baseline itself: 200 across, 0 high.
    EXPECT_EQ(box.width, 200);
    EXPECT_EQ(box.height, 0);
    EXPECT_EQ(box.length, 200);

    // Turned by 90°: the baseline runs up, the lines lie to its left, the descent to its right.
    text->item.textAngle = 900;
    setBaseline(100, 300, 100, 100);
    box = textBox(*text, kScreen96);
    // For the upward baseline the lines extend to smaller x, and the descent to larger x.
    EXPECT_EQ(box.bounds, (document::rect_t{100 + d - h - 3, 100 - 3, 100 + d + 3, 300 + 3}));

    // An empty text keeps the box of one line; computeTextBox stores it.
    setText(u"");
    computeTextBox(*text, kScreen96);
    // An empty text counts as one line, so only one spacing is taken off.
    EXPECT_EQ(text->item.minX, 100 + d - m.lineSpacing() - 3);
    // 303 is the lower end of the baseline, 300, plus the padding of 3.
    EXPECT_EQ(text->item.maxY, 303);
    EXPECT_EQ(text->item.length, 200);
}

TEST_F(TextTest, ThreeLinesAreDrawnOneSpacingApartWithTheLastOnTheBaseline)
{
    // Capital H has no descender, so each line's ink ends right at its baseline.
    setText(u"HHH" + sep() + u"HHH" + sep() + u"HHH");
    setBaseline(20, 150, 200, 150);
    QImage canvas(240, 200, QImage::Format_RGB32);
    canvas.fill(Qt::white);
    {
        QPainter painter(&canvas);
        render::PainterRasteriser rasteriser(painter);
        render::PaintTarget target{canvas, painter, rasteriser,
                                   render::DrawContext{render::CanvasMapping::screen(1, 0, 0), kScreen96, &design, canvas.rect()}};
        // The shadow flag is off and the 3-D level is 0: plain text only.
        render::standardEffects().drawText(target, *text, false, 0);
    }
    const int s = lineSpacing(*text, kScreen96);
    const FontMetrics m = metricsAt(1.0);
    // Capital H stands on the baseline: each line's ink ends within a pixel above it (the glyphs
    // are antialiased) and reaches up most of the ascent.
    const auto inked = [&](int y) {
        for (int x = 0; x < canvas.width(); ++x)
            if (qGray(canvas.pixel(x, y)) < 128)
                return true;
        return false;
    };
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const int baseline = 150 - line * s;
        EXPECT_TRUE(inked(baseline - 1));
        EXPECT_TRUE(inked(baseline - m.ascent / 2));
        EXPECT_FALSE(inked(baseline + 1));
    }
    // This row is the top baseline minus one spacing plus the descent, which lies above the ascent
    // of the top line, so it must be blank.
    EXPECT_FALSE(inked(150 - 3 * s + m.descent));
    // Columns 0 to 18, left of the baseline start at x 20, must stay white.
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(canvas.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu) << x << "," << y;
}

TEST(CharsetTest, AFontOffersTheCharacterSetsOfItsCodePageBits)
{
    // With no bits set, the only choice is "n/a" with code 0, and the codes list ends with -1.
    const CharsetChoices none = charsetsOfBitfield(0);
    ASSERT_EQ(none.names.size(), 1u);
    EXPECT_EQ(none.names[0], QStringLiteral("n/a"));
    EXPECT_EQ(none.codes[0], 0);
    EXPECT_EQ(none.codes[1], -1);

    // Code page 932 (bit 17) offers Japanese; Western (bit 0) comes first, in table order.
    const CharsetChoices japanese = charsetsOfBitfield((1u << 17) | (1u << 0) | (1u << 16));
    ASSERT_EQ(japanese.names.size(), 4u);
    EXPECT_EQ(japanese.names[1], QStringLiteral("Western"));
    EXPECT_EQ(japanese.names[2], QStringLiteral("Japanese (shift-jis)"));
    EXPECT_EQ(japanese.names[3], QStringLiteral("Thai"));
    EXPECT_EQ((std::vector<int>(japanese.codes.begin(), japanese.codes.begin() + 5)), (std::vector<int>{0, 1, 128, 222, -1}));
    // indexOfCode gives the list position, and a code that is not offered falls back to 0.
    EXPECT_EQ(japanese.indexOfCode(128), 2);
    EXPECT_EQ(japanese.indexOfCode(204), 0);   // not offered: the first entry

    // With every bit set there are 14 names; the codes list still ends with -1 after the last one,
    // 136.
    const CharsetChoices all = charsetsOfBitfield(0xFFFFFFFFu);
    EXPECT_EQ(all.names.size(), 14u);
    EXPECT_EQ(all.codes[13], 136);
    EXPECT_EQ(all.codes[14], -1);

    EXPECT_EQ(writingSystemOfCharset(128), QFontDatabase::Japanese);
    EXPECT_EQ(writingSystemOfCharset(204), QFontDatabase::Cyrillic);
    // Codes 0 and 1 both map to Any, with no specific writing system.
    EXPECT_EQ(writingSystemOfCharset(0), QFontDatabase::Any);
    EXPECT_EQ(writingSystemOfCharset(1), QFontDatabase::Any);   // the platform's default
}

TEST(CharsetTest, CodePageBitsComeFromTheOs2Table)
{
    // The buffer starts zeroed; the version is a big-endian 16-bit value at offset 0, and the
    // range a big-endian 32-bit value at offset 78.
    QByteArray os2(96, '\0');
    qToBigEndian<quint16>(4, os2.data());
    qToBigEndian<quint32>(0x600001BFu, os2.data() + 78);
    EXPECT_EQ(codePageRangeOfOs2Table(os2), 0x600001BFu);
    // Version 0 has no range, even though the bytes are still present.
    qToBigEndian<quint16>(0, os2.data());                       // version 0 has no ranges
    EXPECT_EQ(codePageRangeOfOs2Table(os2), 0u);
    qToBigEndian<quint16>(1, os2.data());
    // 80 bytes end before the 4-byte field at 78 does, which needs 82, so the result is 0.
    EXPECT_EQ(codePageRangeOfOs2Table(os2.left(80)), 0u);      // cut short
    EXPECT_EQ(codePageRangeOfOs2Table(QByteArray()), 0u);
}

TEST_F(TextTest, FontListHoldsInstalledOutlineFontsSortedAndFindsSubstitutes)
{
    FontList list;
    list.rebuild();
    // The lower-case name must still find the entry, so the lookup ignores case.
    const FontListEntry* sans = list.find(u"liberation sans");
    ASSERT_NE(sans, nullptr);
    EXPECT_EQ(sans->name, QStringLiteral("Liberation Sans"));
    EXPECT_TRUE(sans->codePages & 1u) << "Western";
    // The same pointer comes back: Arial resolves to the Liberation Sans entry.
    EXPECT_EQ(list.find(u"Arial"), sans);
    EXPECT_EQ(list.find(u"No Such Font"), nullptr);
    EXPECT_TRUE(list.charsets(u"No Such Font").empty());
    EXPECT_GE(list.charsets(u"Arial").names.size(), 2u);
    // Every listed name is at most 32 units long, trimmed, and free of a bracketed suffix.
    for (const FontListEntry& e : list.entries()) {
        EXPECT_LE(e.name.size(), 32);
        EXPECT_EQ(e.name, e.name.trimmed());
        EXPECT_FALSE(e.name.endsWith(QLatin1Char(']'))) << qPrintable(e.name);
    }
    // Neighbouring entries must be in locale-aware order.
    for (std::size_t i = 1; i < list.entries().size(); ++i)
        EXPECT_LE(QString::localeAwareCompare(list.entries()[i - 1].name, list.entries()[i].name), 0);

    // fontListName trims the name and drops a trailing bracketed tag; the next call shows the cut
    // at 32 units.
    EXPECT_EQ(fontListName(QStringLiteral("  Nimbus Sans [UKWN]")), QStringLiteral("Nimbus Sans"));
    EXPECT_EQ(fontListName(QStringLiteral("A Family Name Far Longer Than Thirty-Two")).size(), 32);
}

TEST_F(TextTest, ShadowAndSurfaceOfALineFollowItsGlyphs)
{
    setText(u"H");
    // At 36 points the stems are several pixels wide, so offsets of a few pixels fall on clear ink
    // or clear background.
    text->item.fontSize = 36;
    setBaseline(20, 80, 200, 80);
    const auto paint = [&](bool shadow, int level) {
        QImage canvas(160, 120, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        render::PainterRasteriser rasteriser(painter);
        render::PaintTarget target{canvas, painter, rasteriser,
                                   render::DrawContext{render::CanvasMapping::screen(1, 0, 0), kScreen96, &design, canvas.rect()},
                                   false, true, 0};
        render::standardEffects().drawText(target, *text, shadow, level);
        // Painting is ended before the image is returned, so every stroke is in it.
        painter.end();
        return canvas;
    };
    const QImage flat = paint(false, 0);
    int stem = -1;   // the first column of the left stem
    // Row 70 is above the baseline at 80 and crosses the left stem; its first dark pixel marks the
    // stem.
    for (int x = 0; x < flat.width() && stem < 0; ++x)
        if (qGray(flat.pixel(x, 70)) < 64)
            stem = x;
    ASSERT_GE(stem, 20);

    // Elevation 85 lifts the text 10 pixels; the light from the top left throws the shadow
    // right and down: below the baseline, where the glyph has no ink, the stem's shadow shows.
    text->item.shadowElevation = 85;
    // With fade and lightness at 0, the shadow is expected to be nearly black, below gray 32.
    text->item.shadowFade = 0;
    text->item.shadowLightness = 0;
    const QImage shadowed = paint(true, 0);
    // Row 85, below the baseline, has no ink in the flat drawing.
    EXPECT_EQ(flat.pixel(stem + 2, 85), 0xFFFFFFFFu);
    EXPECT_LT(qGray(shadowed.pixel(stem + 12, 85)), 32);
    // Right under the stem there is no shadow; it lies some 12 pixels to the right, and none falls
    // to the stem's left.
    EXPECT_EQ(shadowed.pixel(stem + 2, 85), 0xFFFFFFFFu);
    EXPECT_EQ(shadowed.pixel(stem - 2, 70), 0xFFFFFFFFu);

    // With a 3-D level the same glyphs are shaded: ink where the flat text has ink, none where
    // it has none.
    const QImage round = paint(false, 127);
    EXPECT_NE(round, flat);
    // Every white pixel of the flat text must stay white when shaded: shading never adds ink
    // outside the glyphs.
    for (int y = 0; y < flat.height(); ++y)
        for (int x = 0; x < flat.width(); ++x)
            if (flat.pixel(x, y) == 0xFFFFFFFFu) {
                ASSERT_EQ(round.pixel(x, y), 0xFFFFFFFFu) << x << "," << y;
            }
    // Inside the stem the shaded text still has ink.
    EXPECT_NE(round.pixel(stem + 1, 70), 0xFFFFFFFFu);
}
