#include "render/LayoutGuides.h"
#include "render/OutputRender.h"
#include "render/PaintPipeline.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"

#include "RenderFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <thread>

using namespace quillmark;
using namespace quillmark::render;
using document::itemRec_t;
using quillmark::testing::addBox;
using quillmark::testing::colorAt;
using quillmark::testing::rgbOf;

namespace {

constexpr std::int32_t kRed = 0x0000FF;
constexpr std::int32_t kGreen = 0x00FF00;
constexpr std::int32_t kBlue = 0xFF0000;
constexpr QRgb kWhite = 0xFFFFFF;

// Notes what the pipeline asks of the parts that are drawn elsewhere, item by stacking position.
struct Recorder : WindowChores, EditingOverlays, ItemEffects
{
    std::vector<std::string> calls;

    static std::string tag(const itemRec_t& r) { return std::to_string(r.item.stackOrder); }
    void drawText(PaintTarget&, const itemRec_t& t, bool shadow, std::int32_t level) override
    {
        calls.push_back("text " + tag(t) + (shadow ? " shadow" : "") + " level " + std::to_string(level));
    }
    void drawShadow(PaintTarget&, const itemRec_t& r) override { calls.push_back("shadow " + tag(r)); }
    void draw3D(PaintTarget&, const itemRec_t& r, std::int32_t level) override
    {
        calls.push_back("3d " + tag(r) + " " + std::to_string(level));
    }
    void drawClip(PaintTarget&, const itemRec_t& r) override { calls.push_back("clip " + tag(r)); }
    std::int32_t averageCharWidth(const itemRec_t&, std::int32_t) override { return 6; }

    void drawGridlines(PaintTarget&) override { calls.push_back("gridlines"); }
    void drawSelectionMarks(QImage&) override { calls.push_back("marks"); }
    void restoreHandlePatches(QImage&) override { calls.push_back("restore patches"); }
    void discardHandlePatches() override { ++patchesDiscarded; }
    int patchesDiscarded = 0;
    void startTimer(PaintTimer t) override
    {
        calls.push_back(t == PaintTimer::PostPaint ? "Timer3" : t == PaintTimer::ProgressivePaint ? "Timer7" : "slice");
    }
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// Pixels where two pictures of the same size differ.
int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// A line of text in the bundled font along its baseline from x1 to x2, laid out as typing leaves it.
itemRec_t* addTextLine(document::itemList_t& design, const char16_t* words, std::int32_t fontSize, int x1, int x2,
                       int baseline, std::int32_t stack)
{
    itemRec_t* text = design.append(document::kind::kText);
    document::setFontName(*text, "Liberation Sans");
    document::setText(text, words);
    text->item.fontSize = fontSize;
    text->item.x1 = x1;
    text->item.y1 = baseline;
    text->item.x2 = x2;
    text->item.y2 = baseline;
    text::computeTextBox(*text, quillmark::testing::kScreen96);
    text->setStackOrder(stack);
    return text;
}

class PaintPipelineTest : public ::testing::Test
{
protected:
    document::itemList_t design;
    CanvasView view;
    Recorder recorder;
    std::unique_ptr<PaintPipeline> pipeline;

    void SetUp() override
    {
        quillmark::testing::buildPixelDesign(design, 400, 300);
        pipeline = std::make_unique<PaintPipeline>(design, view, quillmark::testing::kScreen96);
        pipeline->setChores(&recorder);
        pipeline->setOverlays(&recorder);
        pipeline->setEffects(&recorder);
        pipeline->layOut(QSize(600, 500));
        recorder.take();
    }

    const QImage& canvas() const { return view.bitmap(); }

    // Pixels that a full repaint changes on the canvas as it stands: none where what was painted
    // before (in parts, quickly, scrolled) is what a full repaint paints.
    int pixelsAFullRepaintChanges()
    {
        const QImage shown = canvas().copy();
        pipeline->fullRepaint(false);
        return differingPixels(shown, canvas());
    }

    void TearDown() override
    {
        if (HasFailure())
            canvas().save(QStringLiteral("%1.png").arg(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    }
};

} // namespace

TEST_F(PaintPipelineTest, PaintOrderIsStackingOrderWithTheFirstRecordPerPosition)
{
    itemRec_t* third = addBox(design, 0, 0, 10, 10, 3, kRed);
    itemRec_t* first = addBox(design, 0, 0, 10, 10, 1, kRed);
    itemRec_t* second = addBox(design, 0, 0, 10, 10, 2, kRed);
    addBox(design, 0, 0, 10, 10, 2, kGreen);                 // same position, later in the list
    itemRec_t* hidden = addBox(design, 0, 0, 10, 10, 4, kRed);
    hidden->item.hidden = 1;
    itemRec_t* hiddenFive = addBox(design, 0, 0, 10, 10, 5, kRed);
    hiddenFive->item.hidden = 1;
    itemRec_t* five = addBox(design, 0, 0, 10, 10, 5, kRed);  // the first live one of its position
    itemRec_t* extending = addBox(design, 0, 0, 10, 10, 7, kRed);
    extending->item.extending = 1;

    EXPECT_EQ(paintOrder(design), (std::vector<itemRec_t*>{first, second, third, five, extending}));
    EXPECT_FALSE(isPaintable(*extending));

    // On the canvas the later stacking position covers the earlier one, whatever the list order.
    document::itemList_t pair;
    quillmark::testing::buildPixelDesign(pair, 100, 100);
    addBox(pair, 10, 10, 60, 60, 2, kRed);
    addBox(pair, 40, 40, 90, 90, 1, kGreen);
    CanvasView pairView;
    PaintPipeline p(pair, pairView, quillmark::testing::kScreen96);
    p.layOut(QSize(300, 300));
    EXPECT_EQ(colorAt(pairView.bitmap(), 50, 50), rgbOf(kRed));
    EXPECT_EQ(colorAt(pairView.bitmap(), 80, 80), rgbOf(kGreen));
}

TEST_F(PaintPipelineTest, RepaintRegionGrowsOnlyForwardsInPaintOrder)
{
    itemRec_t* early = addBox(design, 150, 10, 190, 40, 1, kBlue);   // meets only the grown part
    itemRec_t* painted = addBox(design, 50, 50, 120, 120, 2, kRed);
    itemRec_t* late = addBox(design, 110, 30, 180, 60, 3, kGreen);   // outside the first rectangle
    const std::vector<itemRec_t*> result = pipeline->repaintRegion({40, 40, 60, 60}, RepaintMode::All);
    EXPECT_EQ(result, (std::vector<itemRec_t*>{painted, late}));
    (void)early;

    // Mode 4 leaves the selection out, and what it would have reached.
    painted->item.selected = 1;
    EXPECT_TRUE(pipeline->repaintRegion({40, 40, 60, 60}, RepaintMode::SkipSelected).empty());
    // Hidden and extending items are never shown on screen.
    painted->item.selected = 0;
    painted->item.extending = 1;
    EXPECT_TRUE(pipeline->repaintRegion({40, 40, 60, 60}, RepaintMode::All).empty());
}

TEST_F(PaintPipelineTest, FullRepaintErasesDrawsGridThenItemsAndDropsPatches)
{
    addBox(design, 20, 20, 60, 60, 1, kRed);
    pipeline->selectionPatch().valid = true;
    recorder.patchesDiscarded = 0;
    pipeline->fullRepaint(true);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"gridlines", "gridlines", "Timer3"}));
    EXPECT_EQ(recorder.patchesDiscarded, 1);
    EXPECT_EQ(colorAt(canvas(), 40, 40), rgbOf(kRed));
    EXPECT_EQ(colorAt(canvas(), 100, 100), kWhite);
    EXPECT_FALSE(pipeline->selectionPatch().valid);
}

TEST_F(PaintPipelineTest, EffectsFollowTheEffectArgumentQuickPaintAndSpeedOptions)
{
    itemRec_t* box = addBox(design, 20, 20, 60, 60, 1, kRed);
    box->item.plastic = 127;
    box->item.shadowElevation = 85;
    pipeline->paintItem(*box, 0);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"shadow 1", "3d 1 127"}));
    pipeline->paintItem(*box, 1);                                    // sketch: flat, no shadow
    EXPECT_TRUE(recorder.take().empty());

    pipeline->applySpeedOptions({true, false, true});
    recorder.take();
    pipeline->paintItem(*box, 0);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"3d 1 127"}));
    pipeline->applySpeedOptions({true, false, false});
    recorder.take();
    pipeline->paintItem(*box, 0);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(colorAt(canvas(), 40, 40), rgbOf(kRed));               // drawn flat instead

    // Print keeps every shadow and every 3-D surface whatever the screen shows.
    QImage sheet(200, 200, kCanvasFormat);
    sheet.fill(Qt::white);
    renderDesignForOutput(sheet, design, CanvasMapping::output(2, 2, 0, 0), &recorder, quillmark::testing::kScreen96);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"shadow 1", "3d 1 127"}));

    // Text goes to the text drawing, with its shadow decided here.
    itemRec_t* text = design.append(document::kind::kText);
    text->setStackOrder(2);
    text->item.shadowElevation = 10;
    pipeline->applySpeedOptions({true, true, true});
    recorder.take();
    pipeline->paintItem(*text, 0);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"text 2 shadow level 0"}));
}

TEST_F(PaintPipelineTest, ClipsShowAsOutlinesWhenNotDrawnInFull)
{
    itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->setStackOrder(1);
    clip->item.clipShape = 2;
    clip->item.minX = 50;
    clip->item.minY = 50;
    clip->item.maxX = 150;
    clip->item.maxY = 150;
    clip->item.shadowElevation = 85;
    clip->item.shadowLightness = 100;
    const auto count = [&](QRgb color) {
        int n = 0;
        for (int y = 40; y < 160; ++y)
            for (int x = 40; x < 160; ++x)
                n += colorAt(canvas(), x, y) == color;
        return n;
    };

    pipeline->paintItem(*clip, 0);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"shadow 1", "clip 1"}));

    // Show pictures off: a dotted ellipse, black with yellow gaps, and no shadow.
    pipeline->applySpeedOptions({false, true, true});
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"gridlines", "gridlines", "Timer3"}));
    EXPECT_GT(count(0x000000), 50);
    EXPECT_GT(count(0xFFFF00), 50);
    EXPECT_EQ(colorAt(canvas(), 100, 100), kWhite);
    EXPECT_EQ(colorAt(canvas(), 52, 52), kWhite);                    // round, not the box

    // Sketch: red dots over yellow.
    pipeline->eraseRegion(QRect(0, 0, 400, 300));
    pipeline->paintItem(*clip, 1);
    EXPECT_GT(count(0xFF0000), 50);
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(PaintPipelineTest, QuickRepaintThenProgressivePaintAddsTheEffectsInOrder)
{
    for (int k = 1; k <= 4; ++k) {
        itemRec_t* box = addBox(design, 10 * k, 10, 10 * k + 30, 40, k, kRed);
        box->item.plastic = 50;
    }
    pipeline->quickRepaint();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"gridlines", "gridlines", "Timer7"}));
    EXPECT_EQ(colorAt(canvas(), 30, 30), rgbOf(kRed));               // flat for now

    // The pass is a full repaint of its own, erased and gridded first.
    pipeline->progressiveFullPaint();
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"gridlines", "gridlines", "3d 1 50", "3d 2 50", "3d 3 50",
                                                         "3d 4 50", "Timer3"}));
    EXPECT_FALSE(pipeline->progressivePaintRunning());

    const auto paintedByPass = [&] {
        while (pipeline->continueProgressivePaint(std::chrono::milliseconds(0))) {
        }
        const std::vector<std::string> calls = recorder.take();
        std::vector<std::string> painted;
        for (const std::string& c : calls)
            if (c.rfind("3d", 0) == 0)
                painted.push_back(c);
        EXPECT_EQ(calls.back(), "Timer3");
        return std::pair(painted, std::count(calls.begin(), calls.end(), std::string("slice")));
    };

    // One item per slice: the window gets its input handled in between, and an item appended
    // meanwhile is painted in its place.
    pipeline->quickRepaint();
    recorder.take();
    pipeline->progressiveFullPaint(std::chrono::milliseconds(0));
    pipeline->continueProgressivePaint(std::chrono::milliseconds(0));
    EXPECT_TRUE(pipeline->progressivePaintRunning());
    addBox(design, 100, 100, 120, 120, 5, kGreen)->item.plastic = 50;
    const std::vector<std::string> all{"3d 1 50", "3d 2 50", "3d 3 50", "3d 4 50", "3d 5 50"};
    EXPECT_EQ(paintedByPass(), std::pair(all, std::ptrdiff_t(4)));

    // A full repaint meanwhile has painted what the pass would have: the pass ends.
    pipeline->quickRepaint();
    pipeline->progressiveFullPaint(std::chrono::milliseconds(0));
    pipeline->fullRepaint(false);
    recorder.take();
    EXPECT_FALSE(pipeline->continueProgressivePaint(std::chrono::milliseconds(0)));
    EXPECT_TRUE(recorder.take().empty());

    // Any other painting of the canvas starts it again from the bottom of the stack.
    pipeline->quickRepaint();
    pipeline->progressiveFullPaint(std::chrono::milliseconds(0));
    pipeline->continueProgressivePaint(std::chrono::milliseconds(0));
    pipeline->repaintRegion({0, 0, 5, 5}, RepaintMode::All);
    recorder.take();
    EXPECT_EQ(paintedByPass().first, all);

    // An edit under way keeps what it drew over its save-under patch; the rest is the new picture.
    for (itemRec_t& r : design)
        r.item.plastic = 0;
    pipeline->quickRepaint();
    pipeline->saveUnder(pipeline->secondPatch(), QRect(QPoint(200, 200), QPoint(215, 215)));
    {
        QPainter painter(&view.bitmap());
        painter.fillRect(200, 200, 16, 16, Qt::blue);
        painter.fillRect(300, 250, 10, 10, Qt::blue);
    }
    recorder.patchesDiscarded = 0;
    pipeline->progressiveFullPaint();
    EXPECT_EQ(recorder.patchesDiscarded, 1);                         // the handles went with the old picture
    EXPECT_EQ(colorAt(canvas(), 215, 215), 0x0000FFu);
    EXPECT_EQ(colorAt(canvas(), 216, 216), kWhite);
    EXPECT_EQ(colorAt(canvas(), 305, 255), kWhite);
    EXPECT_EQ(colorAt(canvas(), 30, 30), rgbOf(kRed));
}

TEST_F(PaintPipelineTest, QuickThenProgressivePaintEndsAsOneFullRepaint)
{
    ASSERT_TRUE(quillmark::testing::loadTestFont());
    pipeline->setEffects(&standardEffects());
    QImage picture(80, 60, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 3, y * 4, 200 - x));
    quillmark::testing::addPictureData(design, quillmark::testing::encoded(picture, "BMP"), 2);
    quillmark::testing::addClip(design, QRect(20, 20, 120, 90), QRect(0, 0, 80, 60))->setStackOrder(1);
    itemRec_t* turned = quillmark::testing::addClip(design, QRect(220, 30, 100, 60), QRect(0, 0, 80, 60));
    turned->item.clipRotation = 0.5;
    turned->item.shadowElevation = 40;
    turned->item.shadowLightness = 100;
    turned->setStackOrder(2);
    itemRec_t* round = design.append(document::kind::kPictureClip);
    round->item.clipShape = 2;
    round->item.pictureKey = 7;
    round->item.x1 = round->item.y1 = 190;                           // centre, and a point at radius 50
    round->item.x2 = 240;
    round->item.y2 = 190;
    round->item.minX = round->item.minY = 140;
    round->item.maxX = round->item.maxY = 240;
    round->item.srcLeft = 40;
    round->item.srcTop = 30;
    round->item.srcRight = 65;
    round->item.srcBottom = 30;
    round->setStackOrder(3);
    // Over the first clip's right edge.
    itemRec_t* text = addTextLine(design, u"Quick and full paint", 20, 60, 300, 70, 4);
    text->item.textColor = 0x800000;

    pipeline->quickRepaint();
    const QImage quick = canvas().copy();
    pipeline->progressiveFullPaint(std::chrono::milliseconds(0));
    while (pipeline->continueProgressivePaint(std::chrono::milliseconds(0))) {
    }
    const QImage progressive = canvas().copy();
    EXPECT_EQ(pixelsAFullRepaintChanges(), 0);
    // The quick outlines reach a pixel past the pictures (the rectangle's right edge at x = 140,
    // the circle's), which nothing of the full picture covers.
    EXPECT_EQ(colorAt(quick, 140, 100), 0xC0C0C0u);
    EXPECT_EQ(colorAt(canvas(), 140, 100), kWhite);
    if (HasFailure())
        progressive.save(QStringLiteral("QuickThenProgressivePaintEndsAsOneFullRepaint-progressive.png"));
}

// Items are painted whole; a repaint of part of the canvas must still leave every pixel as a
// full repaint leaves it, where an item reaches out of the part too: antialiased text blended
// twice looks bold, a soft shadow darkened twice turns solid.
TEST_F(PaintPipelineTest, PartialRepaintsLeaveTheCanvasAsAFullRepaint)
{
    ASSERT_TRUE(quillmark::testing::loadTestFont());
    pipeline->setEffects(&standardEffects());
    itemRec_t* text = addTextLine(design, u"Partly repainted", 22, 40, 320, 120, 1);
    itemRec_t* box = addBox(design, 150, 140, 260, 220, 2, kBlue);

    for (const bool shadow : {false, true}) {
        SCOPED_TRACE(shadow ? "with a shadow" : "without shadows");
        box->item.shadowElevation = shadow ? 85 : 0;
        box->item.shadowFade = 85;
        box->item.shadowLightness = 60;
        pipeline->fullRepaint(false);
        // Through the middle of the text and the corner of the box, twice.
        pipeline->repaintArea(QRect(100, 100, 80, 60));
        pipeline->repaintArea(QRect(100, 100, 80, 60));
        EXPECT_EQ(pixelsAFullRepaintChanges(), 0) << "an area";
        // Beside the box, where only its shadow falls.
        pipeline->repaintArea(QRect(268, 150, 20, 80));
        EXPECT_EQ(pixelsAFullRepaintChanges(), 0) << "an area in the shadow";
        // The box lifted, moved and put down: the text beneath it is repainted under the extent.
        box->item.selected = 1;
        const QRect extent = pipeline->liftSelection(false);
        for (document::pointRec_t& p : box->points)
            p.x += 20;
        quillmark::testing::fitBox(*box);
        pipeline->finishSelectionEdit(extent.united(pipeline->itemReach(*box)));
        box->item.selected = 0;
        EXPECT_EQ(pixelsAFullRepaintChanges(), 0) << "a lifted selection";
        pipeline->repaintVersions({text});
        EXPECT_EQ(pixelsAFullRepaintChanges(), 0) << "a restyled text";
        pipeline->repaintVersions({box});
        EXPECT_EQ(pixelsAFullRepaintChanges(), 0) << "a restyled box";
    }
}

// A box just off the canvas casts its soft shadow onto it. A full repaint draws that shadow as a
// repaint of the area does, whether or not other items reach from the canvas to the box.
TEST_F(PaintPipelineTest, AShadowCastFromOffTheCanvasIsPaintedByEveryRepaint)
{
    pipeline->setEffects(&standardEffects());
    itemRec_t* box = addBox(design, 100, -90, 220, -12, 1, kBlue);
    box->item.shadowElevation = 85;
    box->item.shadowFade = 40;
    box->item.shadowLightness = 60;
    design.invalidateCaches();
    pipeline->fullRepaint(false);
    const QImage full = canvas().copy();
    int shaded = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 400; ++x)
            shaded += colorAt(full, x, y) != kWhite;
    ASSERT_GT(shaded, 0) << "the shadow reaches onto the canvas";
    pipeline->repaintArea(QRect(0, 0, 400, 60));
    EXPECT_EQ(differingPixels(full, canvas()), 0);
    pipeline->quickRepaint();
    pipeline->progressiveFullPaint(std::chrono::milliseconds(0));
    while (pipeline->continueProgressivePaint(std::chrono::milliseconds(0))) {
    }
    EXPECT_EQ(differingPixels(full, canvas()), 0) << "the progressive pass";
}

// Scrolling over a card larger than the bitmap: every step must leave the canvas as a full
// repaint at the new place (the check a scroll that moves what is drawn must pass), and so must
// areas that reach partly off the canvas.
TEST_F(PaintPipelineTest, ScrolledAndPartlyExposedCanvasIsAFullRepaint)
{
    ASSERT_TRUE(quillmark::testing::loadTestFont());
    pipeline->setEffects(&standardEffects());
    design.clear();
    quillmark::testing::buildPixelDesign(design, 3000, 2600);
    std::int32_t stack = 0;
    std::vector<itemRec_t*> shadowed;
    for (int i = 0; i < 40; ++i) {
        const int x = 60 + (i * 677) % 2800, y = 50 + (i * 431) % 2400;
        itemRec_t* box = addBox(design, x, y, x + 90 + i % 5 * 20, y + 70, ++stack, 0x203080 + i * 0x10305);
        if (i % 3 == 0)
            shadowed.push_back(box);
        itemRec_t* line = quillmark::testing::addLine(design, x - 40, y + 100, x + 260, y + 20, ++stack, 0x008000);
        line->item.lineWidthPx = 1 + i % 6;
        line->item.linePattern = i % 4;
        document::deriveFields(*line);
    }
    addTextLine(design, u"Scrolled into view", 28, 1500, 1900, 900, ++stack);
    pipeline->layOut(QSize(900, 700));

    for (const bool shadows : {false, true}) {
        SCOPED_TRACE(shadows ? "with shadows" : "without shadows");
        for (itemRec_t* box : shadowed) {
            box->item.shadowElevation = shadows ? 60 : 0;
            box->item.shadowFade = 40;
            box->item.shadowLightness = 90;
        }
        design.invalidateCaches();   // changed in place, outside any step
        pipeline->fullRepaint(false);
        int moved = 0;
        for (const bool horizontal : {true, false}) {
            const ScrollBarLayout& bar = horizontal ? view.layout().scrollX : view.layout().scrollY;
            ASSERT_TRUE(bar.visible);
            // Forwards in steps of 100 to the end, then back in larger ones.
            std::vector<std::int32_t> positions;
            for (std::int32_t p = 0; p <= bar.maximum; p += 100)
                positions.push_back(p);
            for (std::int32_t p = bar.maximum; p >= 0; p -= 370)
                positions.push_back(p);
            for (const std::int32_t p : positions) {
                const QPoint before = view.tileOrigin();
                if (horizontal)
                    pipeline->scrollX(p);
                else
                    pipeline->scrollY(p);
                moved += view.tileOrigin() != before;
                ASSERT_EQ(pixelsAFullRepaintChanges(), 0) << (horizontal ? "x " : "y ") << p;
            }
        }
        EXPECT_GT(moved, 8);
        // Areas reaching off the canvas on every side.
        for (const QRect area : {QRect(-40, -30, 200, 150), QRect(canvas().width() - 90, 300, 300, 80),
                                 QRect(500, canvas().height() - 20, 120, 400), QRect(-10, -10, 5000, 5000)}) {
            pipeline->repaintArea(area);
            EXPECT_EQ(pixelsAFullRepaintChanges(), 0) << area.x() << "," << area.y();
        }
    }
}

// A full repaint of flat items, texts, shadows and 3-D surfaces is shared between two threads,
// each clipped to its half: the canvas must come out as one thread paints it, where items and
// their effects cross the split, at every zoom, and when a picture clip sends the repaint back to
// one thread.
TEST_F(PaintPipelineTest, RepaintInHalvesIsTheOneThreadRepaint)
{
    ASSERT_TRUE(quillmark::testing::loadTestFont());
    // The standard effects, noting the threads that draw texts.
    struct NotingEffects : StandardEffects
    {
        std::mutex mutex;
        std::set<std::thread::id> threads;
        void drawText(PaintTarget& target, const itemRec_t& text, bool withShadow, std::int32_t level3D) override
        {
            {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
            }
            StandardEffects::drawText(target, text, withShadow, level3D);
        }
    } effects;
    pipeline->setEffects(&effects);
    design.clear();
    quillmark::testing::buildPixelDesign(design, 900, 800);
    const std::int32_t kinds[] = {document::kind::kTriangle, document::kind::kRectangle, document::kind::kCircle,
                                  document::kind::kEllipse, document::kind::kPolygon, document::kind::kStar,
                                  document::kind::kPie, document::kind::kArc, document::kind::kSpline,
                                  document::kind::kCurve};
    std::int32_t stack = 0;
    for (int i = 0; i < 300; ++i) {
        // Spread over the card and crowded about its middle row, where the halves meet.
        const int x = (i * 131) % 800, y = i % 3 == 0 ? 360 + (i * 17) % 80 : (i * 97) % 720;
        const int w = 12 + (i * 37) % 120, h = 12 + (i * 53) % 110;
        if (i % 4 == 0) {
            itemRec_t* line = quillmark::testing::addLine(design, x, y, x + w, y + (i % 8 ? h : 0), ++stack,
                                                          0x102030 * (i % 7));
            line->item.lineWidthPx = 1 + i % 12;
            line->item.linePattern = i % 5;
            document::deriveFields(*line);
            continue;
        }
        const std::int32_t k = kinds[i % 10];
        itemRec_t* r = quillmark::testing::addShape(design, k, {{x + w / 2, y + h / 2}, {x + w, y + h / 3}, {x + w / 3, y},
                                                                  {x, y + h}, {x + w, y + h}, {x + w / 4, y + h / 2}},
                                                    ++stack, 0x405060 * (i % 5), i % 3 == 0 ? -1 : 0x00A0F0 + i);
        r->item.lineWeight = (i % 10) / 10.0;
        r->item.shapeState = i % 3;
        r->item.sides = 5 + i % 4;
        quillmark::testing::fitBox(*r);
    }
    // Texts among them, each thread laying out its own: across the middle, turned, italic and
    // underlined, of two lines, under and over shapes.
    for (int i = 0; i < 24; ++i) {
        const int x = 20 + (i * 83) % 700, y = i % 2 ? 330 + (i * 13) % 120 : 60 + (i * 71) % 700;
        itemRec_t* t = addTextLine(design, i % 3 ? u"Halves of the canvas" : u"Two lines\nacross", 10 + (i * 7) % 40,
                                   x, x + 180, y, ++stack);
        t->item.textAngle = i % 4 == 0 ? 900 : i % 4 == 1 ? 250 : 0;
        t->item.textOptions[0] = i % 5 == 0;
        t->item.textOptions[1] = i % 6 == 0;
        t->item.textColor = 0x302010 * (i % 5);
        text::computeTextBox(*t, quillmark::testing::kScreen96);
    }
    itemRec_t* shadowed = addBox(design, 300, 380, 420, 430, ++stack, 0x00C000);
    // Shadows of every weight cast over the split by shapes, lines and texts.
    std::vector<itemRec_t*> casting{shadowed};
    itemRec_t* clip = quillmark::testing::addClip(design, QRect(500, 300, 100, 120), QRect(0, 0, 10, 10));
    clip->setStackOrder(++stack);
    clip->setHidden(255);
    for (itemRec_t& r : design)
        if (r.isClass0() && r.item.stackOrder % 9 == 4)
            casting.push_back(&r);

    const auto oneThread = [&] {
        paintInBands = false;
        pipeline->fullRepaint(false);
        paintInBands = true;
        return canvas().copy();
    };
    for (const double zoom : {1.0, 0.5, 2.0}) {
        SCOPED_TRACE(zoom);
        design.header()->header.zoom = zoom;
        document::recomputeCardRect(*design.header());
        pipeline->layOut(QSize(900 + int(zoom * 10), 820));
        for (const int elevation : {0, 60}) {
            for (std::size_t n = 0; n < casting.size(); ++n) {
                casting[n]->item.shadowElevation = std::uint8_t(elevation ? elevation - int(n % 4) * 12 : 0);
                casting[n]->item.shadowLightness = std::uint8_t(90 + n % 3 * 40);
                casting[n]->item.shadowFade = std::uint8_t(n % 5 * 20);
            }
            design.invalidateCaches();
            const QImage expected = oneThread();
            effects.threads.clear();
            pipeline->fullRepaint(false);
            EXPECT_EQ(effects.threads.size(), 2u);
            int differing = differingPixels(expected, canvas());
            EXPECT_EQ(differing, 0) << "shadow elevation " << elevation;
            if (differing)
                expected.save(QStringLiteral("RepaintInHalvesIsTheOneThreadRepaint-expected.png"));
            // Surfaces of every level on shapes, lines and texts.
            for (std::size_t n = 0; n < casting.size(); ++n)
                casting[n]->item.plastic = std::uint8_t(1 + n % 3);
            design.invalidateCaches();
            const QImage lit = oneThread();
            effects.threads.clear();
            pipeline->fullRepaint(false);
            EXPECT_EQ(effects.threads.size(), 2u);
            differing = differingPixels(lit, canvas());
            EXPECT_EQ(differing, 0) << "3-D, shadow elevation " << elevation;
            if (differing)
                lit.save(QStringLiteral("RepaintInHalvesIsTheOneThreadRepaint-lit.png"));
            // A picture clip is drawn on one thread, and everything with it.
            clip->setHidden(0);
            design.invalidateCaches();
            const QImage withClip = oneThread();
            effects.threads.clear();
            pipeline->fullRepaint(false);
            EXPECT_EQ(effects.threads.size(), 1u);
            EXPECT_EQ(differingPixels(withClip, canvas()), 0);
            clip->setHidden(255);
            for (itemRec_t* r : casting)
                r->item.plastic = 0;
            if (differing)
                expected.save(QStringLiteral("RepaintInHalvesIsTheOneThreadRepaint-expected.png"));
        }
    }
}

TEST_F(PaintPipelineTest, LiftAndFinishTakeTheSelectionOffAndPutItBack)
{
    addBox(design, 10, 10, 50, 50, 1, kRed);
    itemRec_t* moving = addBox(design, 30, 30, 80, 80, 2, kGreen);
    moving->item.selected = 1;
    pipeline->fullRepaint(false);
    ASSERT_EQ(colorAt(canvas(), 40, 40), rgbOf(kGreen));
    recorder.take();

    const QRect extent = pipeline->liftSelection(true);
    EXPECT_EQ(extent, QRect(QPoint(30 - 4, 30 - 4), QPoint(80 + 5, 80 + 5)));   // lineWidthPx 1 < handles
    EXPECT_TRUE(pipeline->selectionPatch().valid);
    EXPECT_EQ(pipeline->selectionPatch().destination, extent);
    // The patch holds the canvas without the selection: the item beneath shows where it was.
    EXPECT_EQ(colorAt(pipeline->selectionPatch().pixels, 40 - 26, 40 - 26), rgbOf(kRed));
    EXPECT_EQ(colorAt(pipeline->selectionPatch().pixels, 70 - 26, 70 - 26), kWhite);

    for (document::pointRec_t& p : moving->points)
        p.x += 200;
    quillmark::testing::fitBox(*moving);
    pipeline->finishSelectionEdit(extent);
    EXPECT_EQ(colorAt(canvas(), 70, 70), kWhite);
    EXPECT_EQ(colorAt(canvas(), 40, 40), rgbOf(kRed));
    EXPECT_FALSE(pipeline->selectionPatch().valid);
    EXPECT_EQ(recorder.take().back(), "Timer3");
    // The item's new place lay outside the lifted extent; a full repaint shows it there.
    pipeline->fullRepaint(false);
    EXPECT_EQ(colorAt(canvas(), 270, 70), rgbOf(kGreen));

    // With a shadow anywhere, the whole bitmap is lifted.
    addBox(design, 300, 200, 310, 210, 3, kBlue)->item.shadowElevation = 20;
    EXPECT_EQ(pipeline->liftSelection(false), QRect(QPoint(0, 0), canvas().size()));
}

TEST_F(PaintPipelineTest, SaveUnderPutsTheCanvasBack)
{
    addBox(design, 20, 20, 60, 60, 1, kRed);
    pipeline->fullRepaint(false);
    const QImage before = canvas().copy();
    SaveUnderPatch& patch = pipeline->secondPatch();
    pipeline->saveUnder(patch, QRect(QPoint(50, 50), QPoint(10, 10)));   // corners either way round
    ASSERT_TRUE(patch.valid);
    EXPECT_EQ(patch.destination, QRect(QPoint(10, 10), QPoint(50, 50)));
    EXPECT_EQ(patch.pixels.size(), QSize(43, 43));
    {
        QPainter painter(&view.bitmap());
        painter.fillRect(0, 0, 100, 100, Qt::blue);
    }
    pipeline->restore(patch);
    EXPECT_FALSE(patch.valid);
    EXPECT_EQ(canvas().copy(10, 10, 41, 41), before.copy(10, 10, 41, 41));
    EXPECT_NE(colorAt(canvas(), 5, 5), colorAt(before, 5, 5));          // outside was not saved

    // A rectangle wider than the bitmap is held to it.
    pipeline->saveUnder(patch, QRect(-5000, 0, 20000, 10));
    EXPECT_EQ(patch.destination, QRect(0, 0, 400, 10));
}

TEST_F(PaintPipelineTest, SpeedOptionsDropClipCachesOnlyForThe3DOption)
{
    itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->setStackOrder(1);
    const auto cache = [&] {
        pipeline->clipCaches().store(clip->item.recordId, 1, {QImage(4, 4, QImage::Format_RGB32), {}, {}});
    };
    cache();
    pipeline->applySpeedOptions({true, false, true});
    EXPECT_TRUE(pipeline->clipCaches().contains(clip->item.recordId));
    pipeline->applySpeedOptions({true, false, false});
    EXPECT_EQ(pipeline->clipCaches().size(), 0u);
    cache();
    recorder.take();
    pipeline->applySpeedOptions({true, false, false});                 // nothing changed: nothing done
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(pipeline->clipCaches().contains(clip->item.recordId));
}

TEST_F(PaintPipelineTest, ApplyZoomRescalesTheCardAndRepaintsQuicklyFirst)
{
    itemRec_t* box = addBox(design, 20, 20, 60, 60, 1, kRed);
    box->item.plastic = 30;
    itemRec_t* clip = design.append(document::kind::kPictureClip);
    pipeline->clipCaches().store(clip->item.recordId, 1, {QImage(4, 4, QImage::Format_RGB32), {}, {}});
    pipeline->fullRepaint(false);
    recorder.take();

    pipeline->applyZoom(2.0);
    EXPECT_EQ(design.header()->header.zoom, 2.0);
    EXPECT_EQ(design.header()->header.width, 800);
    EXPECT_EQ(canvas().size(), QSize(800, 600));
    EXPECT_EQ(pipeline->clipCaches().size(), 0u);
    EXPECT_EQ(colorAt(canvas(), 100, 100), rgbOf(kRed));             // (50, 50) at 200 %
    const std::vector<std::string> calls = recorder.take();
    EXPECT_EQ(calls.front(), "restore patches");     // before the canvas is rescaled
    EXPECT_EQ(std::count(calls.begin(), calls.end(), std::string("3d 1 30")), 0);   // quick: flat
    EXPECT_EQ(calls.back(), "Timer7");
}

TEST_F(PaintPipelineTest, OutputMapsByTheScalePairAndOffset)
{
    addBox(design, 10, 10, 20, 20, 1, kRed);
    itemRec_t* extending = addBox(design, 30, 10, 40, 20, 2, kGreen);
    extending->item.extending = 1;
    QImage sheet(200, 200, kCanvasFormat);
    sheet.fill(Qt::white);
    renderDesignForOutput(sheet, design, CanvasMapping::output(2.0, 3.0, 5, 7), nullptr, quillmark::testing::kScreen96);
    EXPECT_EQ(colorAt(sheet, 5 + 30, 7 + 45), rgbOf(kRed));            // centre (15, 15)
    EXPECT_EQ(colorAt(sheet, 5 + 19, 7 + 29), kWhite);
    EXPECT_EQ(colorAt(sheet, 5 + 70, 7 + 45), rgbOf(kGreen));          // items in edit are printed
}

// --- guide lines of the layouts -------------------------------------------------------------------

namespace {

document::headerBlock_t brochureHeader(int columns, int rows)
{
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design, 400, 300);
    document::headerBlock_t h = design.header()->header;
    h.pageSetupType = 10;
    const double values[] = {400, 300, 100, 80, 20, 10, 20, 10};
    std::copy(std::begin(values), std::end(values), h.pageSetupValues);
    h.columns = columns;
    h.rows = rows;
    h.columnFold = 1;
    h.rowFold = 1;
    return h;
}

} // namespace

TEST(LayoutGuides, SheetOfCardsHasMarginsEdgesAndDividers)
{
    const CanvasMapping m = CanvasMapping::screen(1.0, 0, 0);
    using G = std::vector<GuideLine>;
    const G margins{{{{20, 10}, {380, 10}}, true}, {{{380, 10}, {380, 290}}, true},
                    {{{380, 290}, {20, 290}}, true}, {{{20, 290}, {20, 10}}, true}};
    const GuideLine edges{{{400, 0}, {400, 300}, {0, 300}}, false};

    G expected = margins;
    expected.push_back(edges);
    expected.push_back({{{120, 0}, {120, 300}}, true});
    expected.push_back({{{220, 0}, {220, 300}}, true});
    expected.push_back({{{0, 90}, {400, 90}}, true});
    EXPECT_EQ(layoutGuideLines(brochureHeader(3, 2), m, QSize(400, 300)), expected);

    // One column, one row: no dividers at all.
    expected = margins;
    expected.push_back(edges);
    EXPECT_EQ(layoutGuideLines(brochureHeader(1, 1), m, QSize(400, 300)), expected);

    // A damaged count costs no more than the bitmap can show.
    EXPECT_LE(layoutGuideLines(brochureHeader(2000000000, 1), m, QSize(400, 300)).size(), 10u);
}

TEST(LayoutGuides, FoldedCardAndMarginSidesAtTheCanvasEdge)
{
    const CanvasMapping m = CanvasMapping::screen(1.0, 0, 0);
    document::headerBlock_t h = brochureHeader(2, 2);
    h.pageSetupType = -2;                       // readers take the absolute value
    h.rowFold = 0;
    EXPECT_EQ(layoutGuideLines(h, m, QSize(400, 300)),
              (std::vector<GuideLine>{{{{200, 0}, {200, 80}, {0, 80}}, false}, {{{100, 0}, {100, 80}}, true}}));

    h.pageSetupType = 1;
    h.pageSetupValues[4] = 0;                   // left and top margins on the canvas edge
    h.pageSetupValues[5] = 0;
    const std::vector<GuideLine> lines = layoutGuideLines(h, m, QSize(400, 300));
    ASSERT_EQ(lines.size(), 3u);                // right and bottom sides, then the sheet edges
    EXPECT_EQ(lines[0], (GuideLine{{{380, 0}, {380, 290}}, true}));

    // A tile below and right of the sheet: its edges run from the tile's edges only where they
    // reach into it, so no stray pixel is left at the tile's top or left edge.
    h.pageSetupType = -2;
    EXPECT_EQ(layoutGuideLines(h, CanvasMapping::screen(1.0, 0, 500), QSize(400, 300)).front(),
              (GuideLine{{{200, -420}, {200, -420}, {0, -420}}, false}));
    EXPECT_EQ(layoutGuideLines(h, CanvasMapping::screen(1.0, 700, 0), QSize(400, 300)).front(),
              (GuideLine{{{-500, 0}, {-500, 80}, {-500, 80}}, false}));
}

TEST_F(PaintPipelineTest, EraseDrawsGuidesOnlyInsideTheErasedRectangle)
{
    design.header()->header = brochureHeader(3, 2);
    document::recomputeCardRect(*design.header());
    addBox(design, 100, 100, 140, 140, 1, kRed);
    pipeline->fullRepaint(false);
    int silver = 0;                                                  // dotted divider at x = 120
    for (int y = 0; y < 100; ++y)
        silver += colorAt(canvas(), 120, y) == 0xC0C0C0u;
    EXPECT_GT(silver, 30);
    EXPECT_EQ(colorAt(canvas(), 120, 120), rgbOf(kRed));             // the item covers it

    pipeline->eraseRegion(QRect(QPoint(0, 0), QPoint(60, 60)));
    EXPECT_EQ(colorAt(canvas(), 120, 120), rgbOf(kRed));             // no guide drawn over it
    EXPECT_EQ(colorAt(canvas(), 40, 40), kWhite);
}
