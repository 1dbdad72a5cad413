/*
 * Tests for the text fit: a record of its own, stored after a fitted text, that asks for the text
 * to be shrunk or wrapped within a width. The fixture loads a test font once per suite and builds
 * a business-card preset design with one 12 pt Liberation Sans text whose first line starts at x
 * 20 on the baseline y 100. The tests check, in turn, the bytes written and read back, refusal of
 * out-of-range fits, the glyphs laid out by fitText, font fallback and shaping, and pixels drawn
 * at several resolutions, always with kScreen96 metrics.
 */
#include "DesignBytes.h"
#include "SheetFixtures.h"

#include "document/DesignFile.h"
#include "document/TextFit.h"
#include "render/PaintTarget.h"
#include "render/StandardEffects.h"
#include "render/text/TextFit.h"
#include "render/text/TextLayout.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <cstring>

namespace quillmark::testing {
namespace {

using document::FitMode;
using document::itemRec_t;
using document::TextFit;
using namespace render::text;

// One character of document::kTextSeparator; the Shrink case that puts it between "Flat 3" and the
// street expects two lines, so it works as an embedded line break.
std::u16string sep()
{
    return std::u16string(1, document::kTextSeparator);
}

// Takes the bytes by value so the QBuffer points at a local copy; reads with the same kScreen96
// metrics the fits are laid out with, and returns only whether readDesign reported ok.
bool readBytes(QByteArray bytes, document::itemList_t& design)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    document::ReadOptions options;
    options.metrics = kScreen96;
    return document::readDesign(buffer, design, options).ok();
}

// The first class-0 text record, or nullptr; the tests assert it once and then dereference it
// directly.
const itemRec_t* firstText(const document::itemList_t& design)
{
    for (const itemRec_t& r : design)
        if (r.isClass0() && r.item.kind == document::kind::kText)
            return &r;
    return nullptr;
}

class TextFitTest : public ::testing::Test
{
protected:
    // The font is loaded once for the whole suite; SetUp asserts it so that no test measures
    // glyphs with some other font.
    static void SetUpTestSuite() { fontLoaded = loadTestFont(); }
    void SetUp() override
    {
        ASSERT_TRUE(fontLoaded);
        // The geometry matters below: the drawing test expects ink from x 20 to 20 + width, and
        // the rows above y 100 to hold only the first line.
        buildPresetDesign(design, settings::designType::kBusinessCards, settings::units::kMillimeters, 0);
        text = design.append(document::kind::kText);
        document::setFontName(*text, "Liberation Sans");
        text->item.fontSize = 12;
        text->item.x1 = 20;
        text->item.y1 = 100;
        text->item.x2 = 220;
        text->item.y2 = 100;
    }
    // Static so SetUpTestSuite can set it before any SetUp reads it.
    static inline bool fontLoaded = false;
    document::itemList_t design;
    itemRec_t* text = nullptr;
};

} // namespace

TEST_F(TextFitTest, TheFitIsARecordOfItsOwnThatOnlyAFittedTextHasAndItComesBackWhole)
{
    document::setText(text, u"Name");
    const QByteArray before = writeToBytes(design);
    EXPECT_FALSE(document::textFit(*text));

    // Any fit with a mode, width, smallest size and line count that setTextFit accepts.
    const TextFit fit{FitMode::Wrap, 180, 7, 3};
    ASSERT_TRUE(document::setTextFit(*text, fit));
    const QByteArray with = writeToBytes(design);
    // Adding a fit must add exactly one block of kBlockSize bytes and change nothing else.
    ASSERT_EQ(with.size(), before.size() + qsizetype(document::kBlockSize)) << "one record more, nothing else";
    // Record class then kind, as two int32s in host byte order, searched as an 8-byte pattern.
    const std::int32_t head[2] = {document::recordClass::kTextFit, document::kind::kTextFit};
    const qsizetype fitAt = with.indexOf(QByteArray(reinterpret_cast<const char*>(head), 8));
    // Found at size - kBlockSize, so the fit record is the last block, after its text.
    ASSERT_EQ(fitAt, with.size() - qsizetype(document::kBlockSize)) << "after the text, the last record";
    std::int32_t payloadSize = -1;
    // The int32 at offset 112 of the record is its payload size.
    std::memcpy(&payloadSize, with.constData() + fitAt + 112, 4);
    EXPECT_EQ(payloadSize, 0) << "a reader that does not know the kind must find no payload to skip";

    document::itemList_t read;
    ASSERT_TRUE(readBytes(with, read));
    ASSERT_TRUE(firstText(read));
    // The fit must survive a read, a second write and read, and copyRecord unchanged.
    EXPECT_EQ(document::textFit(*firstText(read)), fit);
    document::itemList_t again;
    ASSERT_TRUE(readBytes(writeToBytes(read), again));
    EXPECT_EQ(document::textFit(*firstText(again)), fit) << "read and written again";
    itemRec_t* copy = document::copyRecord(&read, const_cast<itemRec_t*>(firstText(read)));
    EXPECT_EQ(document::textFit(*copy), fit) << "a copy keeps the fit";

    // Without its record (a reader that dropped it) the text is printed at its own size.
    QByteArray orphan = with;
    orphan.remove(fitAt, qsizetype(document::kBlockSize));
    document::itemList_t alone;
    ASSERT_TRUE(readBytes(orphan, alone));
    EXPECT_FALSE(document::textFit(*firstText(alone)));
    // A damaged fit record (no width) gives no fit either.
    QByteArray damaged = with;
    // Zeroing the four bytes at offset 128 gives a zero width, the same value setTextFit refuses
    // in AFitOutOfRangeIsRefused.
    std::memset(damaged.data() + fitAt + 128, 0, 4);
    document::itemList_t hurt;
    ASSERT_TRUE(readBytes(damaged, hurt));
    EXPECT_FALSE(document::textFit(*firstText(hurt)));

    // Clearing the fit must remove the record so the bytes match the ones written before any fit.
    ASSERT_TRUE(document::setTextFit(*text, std::nullopt));
    EXPECT_EQ(writeToBytes(design), before) << "the fit taken away: the bytes of before";
}

TEST_F(TextFitTest, AFitOutOfRangeIsRefused)
{
    // One bad field each: width 0, width past kMaxFitWidthUnits, smallest size 0, lines past
    // kMaxFitLines, and a mode value outside the enum.
    const TextFit bad[] = {{FitMode::Shrink, 0, 6, 0},
                           {FitMode::Shrink, document::kMaxFitWidthUnits + 1, 6, 0},
                           {FitMode::Wrap, 100, 0, 0},
                           {FitMode::Wrap, 100, 6, document::kMaxFitLines + 1},
                           {FitMode(9), 100, 6, 0}};
    for (const TextFit& f : bad) {
        // After each refusal the text still has no fit, so a refused value is never stored.
        EXPECT_FALSE(document::setTextFit(*text, f));
        EXPECT_FALSE(document::textFit(*text));
    }
    itemRec_t* line = design.append(document::kind::kLine);
    // The same valid fit is refused for a line item, since setTextFit only accepts texts.
    EXPECT_FALSE(document::setTextFit(*line, TextFit{FitMode::Shrink, 100, 6, 0})) << "only texts fit a width";
}

// Every case is checked by the glyphs as laid out: each ink box within the width (a design unit
// of slack for antialiased edges), nothing lost unless the text was cut, the size never above the
// text's own.
TEST_F(TextFitTest, LaidOutGlyphsStayWithinTheWidthInEveryScript)
{
    const struct Case
    {
        const char* what;
        std::u16string text;
        FitMode mode;
        std::int32_t width;
        std::int32_t smallest;
        std::int32_t mostLines;
        std::uint8_t justification;   // 1 left, 2 centre, 3 right
        std::size_t lines;            // expected; 0 any
        bool smaller;                 // shrunk below 12 pt
        bool cut;
    } cases[] = {
        {"German compounds wrap at their spaces", u"Donaudampfschifffahrtsgesellschaft Rindfleischetikettierung Überwachungsaufgaben",
         FitMode::Wrap, 260, 6, 0, 1, 3, false, false},
        {"a word longer than the width shrinks first", u"Rindfleischetikettierungsüberwachungsaufgabenübertragungsgesetz",
         FitMode::Wrap, 250, 6, 0, 1, 1, true, false},
        {"a word too long even at the smallest size breaks", u"Rindfleischetikettierungsüberwachungsaufgabenübertragungsgesetz",
         FitMode::Wrap, 120, 10, 0, 1, 0, true, false},
        {"a CJK address breaks between characters", u"北京市朝阳区建国门外大街1号国贸大厦A座二十层", FitMode::Wrap, 120, 6, 0, 1, 0,
         false, false},
        {"an Arabic name shrinks", u"محمد بن عبد الله الأنصاري القرطبي", FitMode::Shrink, 120, 6, 0, 3, 1, true, false},
        {"an embedded line break keeps its lines", u"Flat 3" + sep() + u"The Long Street Industrial Estate", FitMode::Shrink, 150,
         6, 0, 1, 2, true, false},
        {"wrapped lines shrink to the most lines", u"12 Rue de la Grande Chaumière Paris", FitMode::Wrap, 150, 6, 1, 2, 1, true,
         false},
        {"centred within the width", u"Hi", FitMode::Shrink, 200, 6, 0, 2, 1, false, false},
        {"the smallest size reached: cut at the width", u"An Extremely Long Avenue Name That Cannot Fit", FitMode::Shrink, 60,
         9, 0, 1, 1, true, true},
        {"the most lines reached at the smallest size: the rest cut", u"Flat 3, The Long Street Industrial Estate, Northampton",
         FitMode::Wrap, 120, 9, 1, 1, 1, true, true},
        {"an empty field draws nothing", u"", FitMode::Wrap, 100, 6, 0, 1, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document::setText(text, c.text);
        // textOptions[3] holds the justification, which fitText reads to place each line's offset.
        text->item.textOptions[3] = c.justification;
        ASSERT_TRUE(document::setTextFit(*text, TextFit{c.mode, c.width, c.smallest, c.mostLines}));
        const FittedText f = fitText(*text, *document::textFit(*text), kScreen96);
        EXPECT_LE(f.sizePt, 12);
        // The size never goes below the fit's smallest size, for example at least 10 pt in the
        // 120-unit case that must break the long word rather than shrink further.
        EXPECT_GE(f.sizePt, std::min(12, c.smallest));
        EXPECT_EQ(f.sizePt < 12, c.smaller) << f.sizePt;
        EXPECT_EQ(f.cut, c.cut);
        if (c.lines) {
            EXPECT_EQ(f.lines.size(), c.lines);
        }
        if (c.text.empty()) {
            EXPECT_TRUE(f.lines.empty());
        }

        std::u16string joined;
        for (const FittedLine& line : f.lines) {
            joined += line.text;
            std::size_t inked = 0;
            // inked counts ink boxes, so a line with no ink can only be empty or a lone space.
            for (const QRectF& box : glyphBoxes(*text, f.sizePt, line, kScreen96)) {
                ++inked;
                EXPECT_GE(box.left(), -1.0) << QString::fromStdU16String(line.text).toStdString();
                EXPECT_LE(box.right(), c.width + 1.0) << QString::fromStdU16String(line.text).toStdString();
            }
            EXPECT_EQ(inked == 0, line.text.empty() || line.text == u" ");
        }
        // Only the spaces at the breaks go, unless the text was cut.
        std::u16string unbroken = c.text;
        std::erase(unbroken, u' ');
        std::erase(unbroken, document::kTextSeparator);
        std::erase(joined, u' ');
        if (c.cut) {
            // A cut text must still be a prefix of the source: lines lose only their tail.
            EXPECT_TRUE(unbroken.starts_with(joined));
        } else {
            EXPECT_EQ(joined, unbroken);
        }
        if (c.justification == 2 && !f.lines.empty()) {
            // Centred: for "Hi" of line width w in a width of 200, the offset is (200 - w) / 2.
            EXPECT_NEAR(f.lines[0].offset, (c.width - f.lines[0].width) / 2, 1e-6);
        }
        if (c.justification == 3 && !f.lines.empty()) {
            // Right-justified: the line ends exactly at the fit width.
            EXPECT_NEAR(f.lines[0].offset + f.lines[0].width, c.width, 1e-6);
        }
    }
}

// Characters the chosen font lacks come from the desktop's fonts, shaped: no missing glyph, and
// Arabic letters take their joined forms from right to left.
TEST_F(TextFitTest, OtherScriptsDrawFromTheDesktopsFontsShaped)
{
    for (const QString& s : {QStringLiteral("王小明"), QStringLiteral("محمد"), QStringLiteral("שלום")}) {
        SCOPED_TRACE(s.toStdString());
        // Liberation Sans has Hebrew of its own.
        const bool fallsBack = !s.startsWith(QChar(0x05E9));
        // A single-line layout with the font used for drawing at 12 pt, so the glyph runs show
        // which fonts supplied the glyphs.
        QTextLayout layout(s, itemFont(*text, 12, kScreen96, FontUse::Drawing));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun& run : layout.glyphRuns()) {
            if (fallsBack)
                EXPECT_NE(run.rawFont().familyName(), QStringLiteral("Liberation Sans"));
            // Glyph index 0 is a font's missing-glyph shape, so any 0 means no font covered the
            // character.
            for (quint32 g : run.glyphIndexes())
                EXPECT_NE(g, 0u) << "a glyph the fonts lack";
        }
    }
    // The same letter alone and joined on both sides is drawn with different glyphs.
    const auto glyphsOf = [&](const QString& s) {
        QTextLayout layout(s, itemFont(*text, 12, kScreen96, FontUse::Drawing));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        std::vector<std::pair<double, quint32>> placed;
        for (const QGlyphRun& run : layout.glyphRuns())
            for (qsizetype i = 0; i < run.glyphIndexes().size(); ++i)
                placed.emplace_back(run.positions()[i].x(), run.glyphIndexes()[i]);
        std::sort(placed.begin(), placed.end());
        return placed;
    };
    const auto alone = glyphsOf(QStringLiteral("ه"));
    const auto joined = glyphsOf(QStringLiteral("ههه"));
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_NE(joined[1].second, alone[0].second) << "the middle form";
    // Right-to-left, the leftmost glyph is the final form and the rightmost the initial form, so
    // they differ.
    EXPECT_NE(joined[0].second, joined[2].second) << "final on the left, initial on the right";
}

// The fitted text drawn as the canvas and the outputs draw it: its ink within the width box at
// every resolution, and each line as long, in design units, at all of them.
TEST_F(TextFitTest, DrawnLinesKeepTheirLengthAndStayInsideAtEveryResolution)
{
    document::setText(text, u"Quillmark keeps every line of this paragraph inside its label at any resolution");
    // A 300-unit wrap; the sentence is long enough to need at least two lines at 12 pt.
    ASSERT_TRUE(document::setTextFit(*text, TextFit{FitMode::Wrap, 300, 6, 0}));
    const FittedText f = fitText(*text, *document::textFit(*text), kScreen96);
    ASSERT_GE(f.lines.size(), 2u);
    const int lineCount = int(f.lines.size());
    std::vector<double> firstLine;
    for (const double dpi : {96.0, 150.0, 300.0, 600.0}) {
        SCOPED_TRACE(dpi);
        // z scales design units to pixels, 1 at 96 dpi and 6.25 at 600 dpi; the 360 by 200 canvas
        // covers the same design area at each resolution.
        const double z = dpi / 96.0;
        QImage canvas(int(360 * z), int(200 * z), QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            QPainter painter(&canvas);
            render::PainterRasteriser rasteriser(painter);
            render::PaintTarget target{canvas, painter, rasteriser,
                                       render::DrawContext{render::CanvasMapping::output(z, z, 0, 0), kScreen96, &design,
                                                           canvas.rect()}};
            target.output = true;
            // Drawn through the same standard effect, with output set, that the canvas and outputs
            // draw with.
            render::standardEffects().drawText(target, *text, false, 0);
        }
        // The ink's extent, row by row, in design units.
        int left = canvas.width(), right = -1, top = canvas.height(), bottom = -1;
        for (int y = 0; y < canvas.height(); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (qGray(canvas.pixel(x, y)) < 160) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(right, 0);
        // Pixel columns divided by z give design units: ink must lie between 19 and 321, the width
        // box with one unit of slack.
        EXPECT_GE(left / z, 20 - 1.0);
        EXPECT_LE((right + 1) / z, 20 + 300 + 1.0);
        // The first line's top stays at the text's own line; the rest go below it.
        EXPECT_LT(top / z, 100);
        // The lowest ink must fall at least 0.8 line spacings per extra line below the first
        // baseline.
        EXPECT_GT(bottom / z, 100 + (lineCount - 1) * lineSpacing(*text, kScreen96) * 0.8);
        // The first line alone: the rows above the first baseline.
        int lineRight = -1;
        // Rows above int(100 * z) are above the first baseline, where only the first line has ink.
        for (int y = 0; y < int(100 * z); ++y)
            for (int x = 0; x < canvas.width(); ++x)
                if (qGray(canvas.pixel(x, y)) < 160)
                    lineRight = std::max(lineRight, x);
        // The first line's drawn length in design units, from the ink's left edge to the line's
        // rightmost ink column.
        firstLine.push_back((lineRight + 1 - left) / z);
    }
    // Each resolution is compared with the last, 600 dpi, measurement.
    for (const double w : firstLine)
        EXPECT_NEAR(w, firstLine.back(), firstLine.back() * 0.002 + 1.0) << "within 0.2 % and a pixel at 96 dpi";
}

} // namespace quillmark::testing
