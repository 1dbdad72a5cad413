/*
 * Tests for turning a picture opened in a ClipEditor into design records through insertFromEditor,
 * and for reopening a selected clip with ClipEditor::forClip. Each fixture test writes a
 * solid-colour BMP into a temporary directory and opens it in an editor. Some tests then draw
 * outlines as press and release pairs, and all insert into the fixture's item list and inspect the
 * records that come out. A first insert stores one picture-data record under the key
 * drawPictureKey returns, and later inserts from that picture reuse it. Edits, refusals and undo
 * are checked against the list's size, its selection and the clips still live.
 */
#include "editing/ClipInsert.h"

#include "document/History.h"
#include "document/itemList.h"
#include "document/itemRec.h"
#include "editing/ClipEditor.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace quillmark;
using namespace quillmark::editing;
using document::itemRec_t;
namespace kind = document::kind;

namespace {

// The six coordinates a clip is placed by, compared as one value so that a failed expectation
// prints all of them through the operator below.
struct Placement
{
    // The first pair, the second pair and the top-left of the box; for a round clip the first pair
    // is the centre and the second a point on the circle.
    int x1, y1, x2, y2, minX, minY;
    friend bool operator==(const Placement&, const Placement&) = default;
};
// Lets gtest print a Placement in a failure message instead of its raw bytes.
std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    return out << '(' << p.x1 << ',' << p.y1 << ")-(" << p.x2 << ',' << p.y2 << ") box at " << p.minX << ',' << p.minY;
}

// Copies the placement fields of a record's item block into a Placement for comparison.
Placement placementOf(const itemRec_t& r)
{
    return {r.item.x1, r.item.y1, r.item.x2, r.item.y2, r.item.minX, r.item.minY};
}

// Collects live picture-clip records in list order. The pointers point into the design; tests
// const_cast them where they must select a clip.
std::vector<const itemRec_t*> liveClips(const document::itemList_t& design)
{
    std::vector<const itemRec_t*> clips;
    for (const itemRec_t& r : design)
        if (r.isLive() && r.item.kind == kind::kPictureClip)
            clips.push_back(&r);
    return clips;
}

// Counts records of one kind whether or not they are live, so a second picture-data record would
// show even after undo.
int countKind(const document::itemList_t& design, std::int32_t k)
{
    int n = 0;
    for (const itemRec_t& r : design)
        n += r.item.kind == k;
    return n;
}

// Chooses the tool, then clicks twice: press and release at a, then press and release at b. A
// zero-size outline is both clicks at the same point.
void outline(ClipEditor& editor, ClipTool tool, QPoint a, QPoint b)
{
    editor.chooseTool(tool);
    editor.press(a);
    editor.release(a);
    editor.press(b);
    editor.release(b);
}

// Owns a temporary directory for the test pictures and an empty design that each test inserts
// into.
class ClipInsertFixture : public ::testing::Test
{
protected:
    // Every bitmap is written into dir, so a failed temporary directory stops the test before any
    // file is made.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Writes a w x h picture of one colour as a BMP named after its size and returns its path.
    QString bitmap(int w, int h)
    {
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(qRgb(10, 200, 30));
        const QString path = dir.filePath(QStringLiteral("p%1x%2.bmp").arg(w).arg(h));
        EXPECT_TRUE(image.save(path));
        return path;
    }

    // Reads the picture at once so the editor has it before insertion; read with 0 is expected to
    // succeed for a freshly written bitmap.
    std::unique_ptr<ClipEditor> opened(int w, int h)
    {
        auto editor = std::make_unique<ClipEditor>(bitmap(w, h));
        EXPECT_TRUE(editor->read(0).ok());
        return editor;
    }

    // Every test inserts with these settings. The style values are distinct so that each can be
    // found again on the clip: clframe as frameOn, frcolor as lineColor, frwidth as lineWeight,
    // shpict as the shadow fields and frplas as plastic.
    ClipInsertSettings settings()
    {
        ClipInsertSettings s;
        // A fixed key, so the tests can look the stored picture up by 4242.
        s.drawPictureKey = [] { return 4242; };
        s.style.clframe = 1;
        s.style.frcolor = 0x0000FF;
        s.style.frwidth = 0.5;
        s.style.shpict[0] = 3;
        s.style.shpict[1] = 4;
        s.style.shpict[2] = 5;
        s.style.frplas = 2;
        return s;
    }

    QTemporaryDir dir;
    document::itemList_t design;
};

} // namespace

// The source rectangle for a whole picture ends on odd right and bottom bounds. An even side in
// picture pixels loses one (800 gives 799), an odd side keeps its length as the bound (801 gives
// 801). At zoom 0.5 a 400 x 300 view is 800 x 600 picture pixels; at 0.25 a 200 x 151 view is 800
// x 604, hence 799 x 603.
TEST(ClipInsertSource, WholePictureSidesAreMadeOdd)
{
    const struct { int w, h; double zoom; ClipSourceRect source; } cases[] = {
        {800, 600, 1.0, {0, 0, 799, 599}},
        {801, 601, 1.0, {0, 0, 801, 601}},
        {400, 300, 0.5, {0, 0, 799, 599}},
        {200, 151, 0.25, {0, 0, 799, 603}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.w);
        EXPECT_EQ(wholePictureSource(c.w, c.h, c.zoom), c.source);
    }
}

TEST_F(ClipInsertFixture, NewPictureStoresItOnceWithAWholePictureClip)
{
    auto editor = opened(800, 600);
    // No outlines were drawn, so the whole picture becomes one clip.
    const ClipInsertResult result = insertFromEditor(*editor, design, settings());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result.pictureKey, 4242);
    EXPECT_EQ(result.page, PageCode(1077));

    // The stored picture is found by the key the settings returned.
    const itemRec_t* data = design.findPictureData(4242);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->item.recordClass, document::recordClass::kPictureData);
    // The BMP is stored as picture type 2, with width and maxY taken from its size.
    EXPECT_EQ(data->picture.pictureType, 2);
    // The picture data carries history state 0 while the clip carries 1.
    EXPECT_EQ(data->item.historyState, 0);
    EXPECT_EQ(data->picture.width, 800);
    EXPECT_EQ(data->picture.maxY, 600);
    QFile file(editor->pictureFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file's bytes are stored unchanged, and the record's text holds the file path.
    EXPECT_EQ(data->pictureStream, file.readAll());
    EXPECT_EQ(QString::fromStdU16String(document::getText(data)), editor->pictureFile());

    const std::vector<const itemRec_t*> clips = liveClips(design);
    ASSERT_EQ(clips.size(), 1u);
    const document::itemBlock_t& c = clips[0]->item;
    // The clip sits at (20, 20) and spans the picture's 800 x 600 pixels at zoom 1.
    EXPECT_EQ(placementOf(*clips[0]), (Placement{20, 20, 820, 620, 20, 20}));
    // The source is the whole picture with the odd bounds wholePictureSource gives for 800 x 600.
    EXPECT_EQ((std::vector<int>{c.srcLeft, c.srcTop, c.srcRight, c.srcBottom}), (std::vector<int>{0, 0, 799, 599}));
    EXPECT_EQ(c.clipShape, 0);
    EXPECT_EQ(c.pictureKey, 4242);
    EXPECT_EQ(c.pictureWidth, 800);
    EXPECT_EQ(c.historyState, 1);
    EXPECT_EQ(c.frameOn, 1);
    EXPECT_EQ(c.lineColor, 0x0000FF);
    EXPECT_EQ(c.lineWeight, 0.5);
    EXPECT_EQ((std::vector<int>{c.shadowElevation, c.shadowFade, c.shadowLightness, c.plastic}), (std::vector<int>{3, 4, 5, 2}));
    EXPECT_EQ(c.startX2, 820);
    EXPECT_EQ(c.selected, 0);

    // Undo takes the clip away; the picture data stays outside the history until it is purged.
    document::undo(design);
    EXPECT_TRUE(liveClips(design).empty());
}

// Wider than any view, zoomed in, inserted and then edited: the clip keeps the size it was given.
TEST_F(ClipInsertFixture, PicturesWiderThanTheViewKeepTheirSizeFromEditorToDesign)
{
    // 1700 x 12 at zoom 2 shows 3400 x 24 pixels, so the clip runs from (20, 20) to (3420, 44).
    auto editor = opened(1700, 12);
    editor->applyZoom(2.0);
    ASSERT_TRUE(insertFromEditor(*editor, design, settings()).ok());
    itemRec_t* clip = const_cast<itemRec_t*>(liveClips(design)[0]);
    EXPECT_EQ(placementOf(*clip), (Placement{20, 20, 3420, 44, 20, 20}));
    // The source still counts picture pixels, and the zoom is kept on the clip as clipParamScale.
    EXPECT_EQ(clip->item.srcRight, 1699);
    EXPECT_EQ(clip->item.clipParamScale, 2.0);

    // forClip opens the selected clip, so the selection must be set first.
    design.selectOnly(clip);
    auto edit = ClipEditor::forClip(ClipEditorMode::EditClip, design);
    ASSERT_NE(edit, nullptr);
    // Reopening restores the zoom from clipParamScale, and inserting again reproduces the same
    // placement.
    EXPECT_EQ(edit->zoom(), 2.0);
    const ClipInsertResult result = insertFromEditor(*edit, design, settings());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(placementOf(*result.select), (Placement{20, 20, 3420, 44, 20, 20}));
}

// Outlines are given in screen pixels at zoom 2. The zero-size rectangle is dropped, leaving three
// clips in the order they were outlined, all from one stored picture.
TEST_F(ClipInsertFixture, EveryOutlineOfPositiveSizeBecomesAClipInARow)
{
    auto editor = opened(200, 100);
    editor->applyZoom(2.0);
    outline(*editor, ClipTool::Rectangle, {20, 20}, {80, 60});    // 30 x 20 picture pixels
    outline(*editor, ClipTool::Rectangle, {90, 90}, {90, 90});    // zero size: ignored
    outline(*editor, ClipTool::Round, {200, 100}, {200, 140});     // radius 20
    outline(*editor, ClipTool::Rectangle, {100, 20}, {120, 30});
    editor->turnClockwise();   // clips keep the orientation they were outlined in
    const ClipInsertResult result = insertFromEditor(*editor, design, settings());
    ASSERT_TRUE(result.ok());

    const std::vector<const itemRec_t*> clips = liveClips(design);
    ASSERT_EQ(clips.size(), 3u);
    // The first outline spans 60 x 40 screen pixels; its clip runs 40 wide and 60 high from (20,
    // 20), with clipParamC 270 and clipScaleX 2.
    EXPECT_EQ(placementOf(*clips[0]), (Placement{20, 20, 60, 80, 20, 20}));
    // The round clip has centre (70, 70) and a point on the circle at (110, 70): radius 40, so the
    // box starts at (30, 30) and width is the diameter, 80.
    EXPECT_EQ(placementOf(*clips[1]), (Placement{70, 70, 110, 70, 30, 30}));
    EXPECT_EQ(placementOf(*clips[2]), (Placement{40, 40, 50, 60, 40, 40}));
    EXPECT_EQ(clips[1]->item.clipShape, 2);
    EXPECT_EQ(clips[1]->item.width, 80);
    EXPECT_EQ(clips[0]->item.clipParamC, 270);
    EXPECT_EQ(clips[0]->item.clipScaleX, 2.0);
    EXPECT_EQ(countKind(design, kind::kPictureData), 1);
    // Each clip is a step of its own, stacked above the one before.
    for (std::size_t k = 1; k < clips.size(); ++k) {
        EXPECT_EQ(clips[k]->item.editStep, clips[k - 1]->item.editStep + 1);
        EXPECT_EQ(clips[k]->item.stackOrder, clips[k - 1]->item.stackOrder + 1);
    }
}

// At 1 % a picture is a pixel or two: a quarter turn keeps a pixel, and no clip comes out empty,
// neither the whole picture nor outlines smaller than a pixel at that zoom.
TEST_F(ClipInsertFixture, AtTheLowestZoomNoClipComesOutEmpty)
{
    // Runs once with the whole picture and once with two outlines, each on a fresh editor and into
    // the same design.
    for (const bool outlines : {false, true}) {
        SCOPED_TRACE(outlines);
        auto editor = opened(100, 60);
        if (outlines) {
            outline(*editor, ClipTool::Rectangle, {10, 10}, {20, 20});
            outline(*editor, ClipTool::Round, {50, 30}, {50, 50});
        }
        // sliderZoom(1) is the lowest zoom the slider gives, applied after the outlines were drawn
        // at zoom 1.
        editor->applyZoom(ClipEditor::sliderZoom(1));
        editor->turnClockwise();
        EXPECT_FALSE(editor->shownSize().isEmpty());
        const ClipInsertResult result = insertFromEditor(*editor, design, settings());
        ASSERT_TRUE(result.ok());
        // One clip for the whole picture, or one per outline, and each is at least one unit wide
        // and high.
        ASSERT_EQ(result.appended.size(), outlines ? 2u : 1u);
        for (const itemRec_t* clip : result.appended) {
            EXPECT_GE(clip->item.maxX - clip->item.minX, 1);
            EXPECT_GE(clip->item.maxY - clip->item.minY, 1);
        }
    }
}

// An 801 x 601 picture with only a zero-size round outline: the outline is ignored and the whole
// picture goes in as a rectangular clip, with odd sides kept as the bounds.
TEST_F(ClipInsertFixture, OnlyZeroSizeOutlinesInsertTheWholePicture)
{
    auto editor = opened(801, 601);
    outline(*editor, ClipTool::Round, {50, 50}, {50, 50});
    ASSERT_TRUE(insertFromEditor(*editor, design, settings()).ok());
    const std::vector<const itemRec_t*> clips = liveClips(design);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->item.clipShape, 0);
    EXPECT_EQ(clips[0]->item.srcRight, 801);
    EXPECT_EQ(clips[0]->item.srcBottom, 601);
}

// Inserts a picture first, then reopens its clip in the mode for new clips.
TEST_F(ClipInsertFixture, NewClipsFromAStoredPictureAddNoPictureData)
{
    ASSERT_TRUE(insertFromEditor(*opened(300, 200), design, settings()).ok());
    design.selectOnly(const_cast<itemRec_t*>(liveClips(design)[0]));

    // Opened from a stored picture, the editor starts with no outlines and in whole-picture mode.
    auto editor = ClipEditor::forClip(ClipEditorMode::NewClips, design);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->outlines().empty());
    EXPECT_EQ(editor->insertMode(), ClipInsertMode::EntireImage);
    // The rectangle from (10, 10) to (50, 40) at zoom 1 becomes a second clip with srcRight 50,
    // keyed to the picture already stored.
    outline(*editor, ClipTool::Rectangle, {10, 10}, {50, 40});
    const ClipInsertResult result = insertFromEditor(*editor, design, settings());
    ASSERT_TRUE(result.ok());
    EXPECT_EQ(countKind(design, kind::kPictureData), 1);
    const std::vector<const itemRec_t*> clips = liveClips(design);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[1]->item.pictureKey, 4242);
    EXPECT_EQ(clips[1]->item.srcRight, 50);
}

TEST_F(ClipInsertFixture, EditingARoundClipIntoARectangleCentresIt)
{
    // Two round clips: one in the open, one near the corner, where the edge limit holds it.
    auto editor = opened(300, 200);
    // Both clips are centred at (100, 100) in the picture; the first has radius 30, the second
    // radius 10.
    outline(*editor, ClipTool::Round, {100, 100}, {100, 130});
    outline(*editor, ClipTool::Round, {100, 100}, {100, 110});
    ASSERT_TRUE(insertFromEditor(*editor, design, settings()).ok());
    std::vector<const itemRec_t*> clips = liveClips(design);
    ASSERT_EQ(clips.size(), 2u);
    // Each case replaces a round clip with a rectangle of the given size centred where the round
    // clip was. Centred on (40, 40), the 100 x 100 rectangle would start at (-10, -10); it is held
    // at (10, 10) instead.
    const struct { std::size_t clip; QPoint size; Placement after; } cases[] = {
        {0, {60, 40}, {50 - 30, 50 - 20, 50 - 30 + 60, 50 - 20 + 40, 20, 30}},   // centre (50, 50)
        {1, {100, 100}, {10, 10, 110, 110, 10, 10}},                             // centre (40, 40)
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clip);
        itemRec_t* clip = const_cast<itemRec_t*>(clips[c.clip]);
        design.selectOnly(clip);
        // Taken before the edit, so the single record the edit adds can be counted.
        const std::size_t before = design.size();
        auto edit = ClipEditor::forClip(ClipEditorMode::EditClip, design);
        ASSERT_NE(edit, nullptr);
        ASSERT_EQ(edit->outlines().size(), 1u);   // made from the clip's source region
        EXPECT_EQ(edit->insertMode(), ClipInsertMode::RoundClips);
        // Clears the outline made from the clip before drawing the rectangle that replaces it.
        edit->erase();
        outline(*edit, ClipTool::Rectangle, {0, 0}, c.size);
        const ClipInsertResult result = insertFromEditor(*edit, design, settings());
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(result.page, PageCode::SelectedClip);
        ASSERT_NE(result.select, nullptr);
        // The new record names the clip it replaces by recordId, becomes the selection and is
        // reported with the selected-clip page code.
        EXPECT_EQ(result.select->item.replacesId, clip->item.recordId);
        EXPECT_EQ(result.select->item.clipShape, 1);
        EXPECT_EQ(placementOf(*result.select), c.after);
        EXPECT_EQ(design.size(), before + 1);   // the lifted version, nothing more
        EXPECT_EQ(countKind(design, kind::kPictureData), 1);
    }
    // The edit is undone as one step.
    document::undo(design);
    // One undo reverts only the last edit, so one clip is round again (shape 2) and the other
    // stays a rectangle (shape 1).
    clips = liveClips(design);
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_EQ(clips[0]->item.clipShape, 2);
    EXPECT_EQ(clips[1]->item.clipShape, 1);
}

// The editor was opened on one clip; meanwhile the user selected a clip of another picture.
// Its outlines would be cut from the wrong picture.
TEST_F(ClipInsertFixture, InsertIsRefusedWhenTheSelectedClipShowsAnotherPicture)
{
    ASSERT_TRUE(insertFromEditor(*opened(300, 200), design, settings()).ok());
    ASSERT_TRUE(insertFromEditor(*opened(100, 80), design, settings()).ok());
    const std::vector<const itemRec_t*> clips = liveClips(design);
    ASSERT_NE(clips[0]->item.pictureKey, clips[1]->item.pictureKey);
    // Both editor modes are opened on the first picture's clip, then the selection moves to the
    // second picture's clip before inserting.
    for (const ClipEditorMode mode : {ClipEditorMode::EditClip, ClipEditorMode::NewClips}) {
        SCOPED_TRACE(int(mode));
        design.selectOnly(const_cast<itemRec_t*>(clips[0]));
        auto editor = ClipEditor::forClip(mode, design);
        ASSERT_NE(editor, nullptr);
        outline(*editor, ClipTool::Rectangle, {10, 10}, {50, 40});
        design.selectOnly(const_cast<itemRec_t*>(clips[1]));
        const std::size_t before = design.size();
        // checkInsertTarget reports the refusal without inserting; insertFromEditor then refuses
        // the same way, leaving the list's size and the selection as they were.
        EXPECT_EQ(checkInsertTarget(*editor, design), ClipInsertResult::Failure::OtherPicture);
        const ClipInsertResult result = insertFromEditor(*editor, design, settings());
        EXPECT_EQ(result.failure, ClipInsertResult::Failure::OtherPicture);
        EXPECT_EQ(design.size(), before);
        EXPECT_EQ(design.firstSelected(), clips[1]);
    }
}

TEST_F(ClipInsertFixture, NothingIsInsertedWithoutAPictureOrAClip)
{
    // The file does not exist, so reading fails and inserting reports NoPicture without adding
    // anything.
    ClipEditor unread(dir.filePath(QStringLiteral("missing.jpg")));
    EXPECT_FALSE(unread.read(3).ok());
    ClipInsertResult result = insertFromEditor(unread, design, settings());
    EXPECT_EQ(result.failure, ClipInsertResult::Failure::NoPicture);
    EXPECT_EQ(design.size(), 0u);

    // A picture that stopped decoding on a second read keeps the one the user saw.
    auto editor = opened(100, 80);
    // Cutting the file to 10 bytes makes the second read fail, yet the insert uses the 100 x 80
    // picture already read: x2 is 20 + 100.
    QFile::resize(editor->pictureFile(), 10);
    EXPECT_FALSE(editor->read(0).ok());
    EXPECT_TRUE(insertFromEditor(*editor, design, settings()).ok());
    EXPECT_EQ(liveClips(design)[0]->item.x2, 120);

    // The selection is no longer a clip: modes 503 and 510 leave the design alone.
    auto fromClip = [&] {
        design.selectOnly(const_cast<itemRec_t*>(liveClips(design)[0]));
        return ClipEditor::forClip(ClipEditorMode::EditClip, design);
    }();
    ASSERT_NE(fromClip, nullptr);
    // The editor was opened while a clip was selected; clearing the selection afterwards makes the
    // insert fail with NoClip, and forClip in new-clips mode returns null with nothing selected.
    design.selectOnly(nullptr);
    const std::size_t before = design.size();
    result = insertFromEditor(*fromClip, design, settings());
    EXPECT_EQ(result.failure, ClipInsertResult::Failure::NoClip);
    EXPECT_EQ(design.size(), before);
    EXPECT_EQ(ClipEditor::forClip(ClipEditorMode::NewClips, design), nullptr);
}

// Writes out-of-range values straight into a stored clip and checks what the editor opens with.
TEST_F(ClipInsertFixture, AClipWithHostileFieldsOpensWithSaneValues)
{
    ASSERT_TRUE(insertFromEditor(*opened(100, 80), design, settings()).ok());
    itemRec_t* clip = const_cast<itemRec_t*>(liveClips(design)[0]);
    // A NaN scale opens at zoom 1. clipParamA 7 and clipParamB -9 come back as mirror signs 1 and
    // -1, and clipParamC 45, not a quarter turn, opens unturned.
    clip->item.clipParamScale = std::numeric_limits<double>::quiet_NaN();
    clip->item.clipParamA = 7;
    clip->item.clipParamB = -9;
    clip->item.clipParamC = 45;
    clip->item.clipShape = 1;
    // Source bounds at the ends of the int32 range still give an outline whose maxX stays within 1
    // << 18.
    clip->item.srcLeft = std::numeric_limits<std::int32_t>::min();
    clip->item.srcRight = std::numeric_limits<std::int32_t>::max();
    design.selectOnly(clip);

    auto editor = ClipEditor::forClip(ClipEditorMode::EditClip, design);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->zoom(), 1.0);
    EXPECT_EQ(editor->mirrorX(), 1);
    EXPECT_EQ(editor->mirrorY(), -1);
    EXPECT_EQ(editor->quarterTurn(), 0);
    ASSERT_NE(editor->selectedOutline(), nullptr);
    EXPECT_LE(editor->selectedOutline()->item.maxX, 1 << 18);
    // Turning and inserting the clip opened from these values still succeeds.
    editor->turnClockwise();
    EXPECT_TRUE(insertFromEditor(*editor, design, settings()).ok());
}
