#include "editing/ClipEditor.h"

#include "document/itemList.h"
#include "document/itemRec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

using namespace quillmark;
using namespace quillmark::editing;
using document::itemRec_t;

namespace {

// A picture written into a temporary folder, with a gradient so that a wrong decode scale or a
// wrong orientation shows in its pixels.
QString writePicture(const QTemporaryDir& dir, const QString& name, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

struct Box
{
    int x1, y1, x2, y2;
    friend bool operator==(const Box&, const Box&) = default;
};
std::ostream& operator<<(std::ostream& out, const Box& b)
{
    return out << '(' << b.x1 << ',' << b.y1 << ")-(" << b.x2 << ',' << b.y2 << ')';
}

// The whole shown picture, with the overlay or without.
QImage wholeView(const ClipEditor& editor, bool overlay = true)
{
    const QRect all(QPoint(), editor.shownSize());
    return overlay ? editor.viewImage(all) : editor.pictureImage(all);
}

std::vector<Box> liveOutlines(const ClipEditor& editor)
{
    std::vector<Box> boxes;
    for (const itemRec_t& r : editor.outlines())
        if (r.isLive() && r.item.kind != document::kind::kDeadCopy)
            boxes.push_back({r.item.x1, r.item.y1, r.item.x2, r.item.y2});
    return boxes;
}

void clickClick(ClipEditor& editor, QPoint a, QPoint b)
{
    editor.press(a);
    editor.release(a);
    editor.move(b);
    editor.press(b);
    editor.release(b);
}

class ClipEditorFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // A 200 x 100 bitmap shown at 100 %.
    std::unique_ptr<ClipEditor> bitmapEditor(int w = 200, int h = 100)
    {
        auto editor = std::make_unique<ClipEditor>(writePicture(dir, QStringLiteral("p%1x%2.bmp").arg(w).arg(h), w, h));
        EXPECT_TRUE(editor->read(3).ok());
        return editor;
    }

    QTemporaryDir dir;
};

} // namespace

TEST(ClipEditorZoom, ButtonTablesLabelAndSlider)
{
    const struct { double zoom, out, in; } cases[] = {
        {0.125, 0.125, 0.25}, {0.25, 0.125, 0.5}, {0.26, 0.25, 0.5},  {0.5, 0.25, 1.0},   {0.99, 0.5, 1.0},
        {1.0, 0.5, 1.25},     {1.25, 1.0, 1.5},   {1.5, 1.25, 1.75},  {1.75, 1.5, 2.0},   {2.0, 1.75, 3.0},
        {3.0, 2.0, 3.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zoom);
        EXPECT_EQ(ClipEditor::zoomOutFrom(c.zoom), c.out);
        EXPECT_EQ(ClipEditor::zoomInFrom(c.zoom), c.in);
    }
    EXPECT_EQ(ClipEditor::zoomLabel(0.125), QStringLiteral("12%"));
    EXPECT_EQ(ClipEditor::sliderValue(0.125), 12);
    EXPECT_EQ(ClipEditor::sliderValue(0.29), 29);
    EXPECT_EQ(ClipEditor::sliderDragLabel(0), QStringLiteral("1%"));
    EXPECT_EQ(ClipEditor::sliderZoom(0), 0.01);
}

TEST(ClipEditorZoom, FirstDisplayScaleByHowOftenTheEighthFits)
{
    // Eighth-size 100 x 50 in a view with 17-pixel scroll bars.
    const struct { int fits; int scale; } cases[] = {{0, 3}, {1, 3}, {2, 2}, {3, 2}, {4, 1}, {7, 1}, {8, 0}, {20, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fits);
        EXPECT_EQ(ClipEditor::firstDisplayScale({100, 50}, {100 * c.fits + 17 + 99, 50 * 30 + 17}, 17, 17), c.scale);
    }
    // The tighter direction decides.
    EXPECT_EQ(ClipEditor::firstDisplayScale({100, 50}, {1000 + 17, 100 + 17}, 17, 17), 2);
    EXPECT_EQ(ClipEditor::firstDisplayScale({0, 0}, {1000, 1000}, 17, 17), 3);
}

TEST_F(ClipEditorFixture, JpegOpensCoarseAndDecodesFinerOnlyWhenZoomingIn)
{
    ClipEditor editor(writePicture(dir, QStringLiteral("photo.JPG"), 1600, 1200));
    // The eighth (200 x 150) fits the view twice: a quarter decode, shown as it is.
    ASSERT_TRUE(editor.openFirstDisplay({417 + 17, 300 + 17}, 17, 17).ok());
    EXPECT_EQ(editor.decodeScale(), 2);
    EXPECT_EQ(editor.zoom(), 0.25);
    EXPECT_EQ(editor.shownSize(), QSize(400, 300));
    EXPECT_EQ(editor.zoomLabel(), QStringLiteral("25%"));

    // Zooming out keeps the finer decode and resamples it.
    editor.applyZoom(0.125);
    EXPECT_EQ(editor.decodeScale(), 2);
    EXPECT_EQ(editor.shownSize(), QSize(200, 150));

    const struct { double zoom; int scale; QSize shown; } steps[] = {
        {0.5, 1, {800, 600}},     // exact decode at a half
        {0.75, 1, {1200, 900}},   // a half is the finest not above 75 %: resampled from it
        {0.3, 1, {480, 360}},
        {1.0, 0, {1600, 1200}},   // exact full decode
        {3.0, 0, {4800, 3600}},   // past any view: drawn where the view scrolls to
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.zoom);
        editor.applyZoom(s.zoom);
        EXPECT_EQ(editor.decodeScale(), s.scale);
        EXPECT_EQ(editor.shownSize(), s.shown);
        EXPECT_EQ(editor.zoom(), s.zoom);
    }
}

TEST_F(ClipEditorFixture, JpegThatFitsTheViewOnceOpensAtAnEighth)
{
    ClipEditor editor(writePicture(dir, QStringLiteral("photo.jpeg"), 1600, 1200));
    ASSERT_TRUE(editor.openFirstDisplay({300, 300}, 17, 17).ok());
    EXPECT_EQ(editor.decodeScale(), 3);
    EXPECT_EQ(editor.zoomLabel(), QStringLiteral("12%"));
    EXPECT_EQ(editor.shownSize(), QSize(200, 150));
    // 12.5 % to 25 %: decoded again at a quarter, not resampled.
    editor.applyZoom(0.25);
    EXPECT_EQ(editor.decodeScale(), 2);
    EXPECT_EQ(editor.shownSize(), QSize(400, 300));
}

// Only the view is limited: a picture wider than any view keeps the zoom of the tables.
TEST_F(ClipEditorFixture, ZoomKeepsItsTableValuesForPicturesWiderThanTheView)
{
    auto editor = bitmapEditor(1700, 12);
    EXPECT_EQ(editor->zoom(), 1.0);
    EXPECT_EQ(editor->shownSize(), QSize(1700, 12));
    const struct { bool in; double zoom; QSize shown; } steps[] = {
        {true, 1.25, {2125, 15}}, {true, 1.5, {2550, 18}}, {false, 1.25, {2125, 15}}, {false, 1.0, {1700, 12}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.zoom);
        editor->applyZoom(s.in ? ClipEditor::zoomInFrom(editor->zoom()) : ClipEditor::zoomOutFrom(editor->zoom()));
        EXPECT_EQ(editor->zoom(), s.zoom);
        EXPECT_EQ(editor->shownSize(), s.shown);
    }
    editor->applyZoom(ClipEditor::sliderZoom(300));
    EXPECT_EQ(editor->zoomLabel(), QStringLiteral("300%"));
    EXPECT_EQ(editor->shownSize(), QSize(5100, 36));
    // The view scrolls over all of it.
    const ClipViewLayout layout = ClipEditor::layoutView(editor->shownSize(), {1000, 1000}, 17, 17);
    EXPECT_EQ(layout.panel, QRect(0, 482, 5100, 36));
    EXPECT_TRUE(layout.horizontalBar);
    EXPECT_FALSE(layout.verticalBar);
    EXPECT_EQ(layout.horizontalRange, 4100);
}

// Zoomed in past what the editor holds whole, the picture is drawn wherever the view scrolls to,
// and outlines drawn there are still picture pixels at the zoom.
TEST_F(ClipEditorFixture, APictureZoomedInPastTheLimitIsDrawnWhereverTheViewScrolls)
{
    auto editor = bitmapEditor(1000, 900);
    editor->applyZoom(3.0);
    EXPECT_EQ(editor->zoom(), 3.0);
    ASSERT_EQ(editor->shownSize(), QSize(3000, 2700));
    // The gradient: red x * 255 / 1000 and green y * 255 / 900.
    const auto near = [](QRgb pixel, int red, int green) {
        return std::abs(qRed(pixel) - red) <= 2 && std::abs(qGreen(pixel) - green) <= 2;
    };
    EXPECT_TRUE(near(editor->pictureImage(QRect(2990, 2690, 10, 10)).pixel(9, 9), 254, 254));
    EXPECT_TRUE(near(editor->pictureImage(QRect(1500, 1350, 1, 1)).pixel(0, 0), 127, 127));

    editor->chooseTool(ClipTool::Rectangle);
    clickClick(*editor, {2700, 2400}, {2970, 2670});
    EXPECT_EQ(liveOutlines(*editor), (std::vector<Box>{{900, 800, 990, 890}}));
    const QRgb corner = editor->viewImage(QRect(2700, 2400, 1, 1)).pixel(0, 0);
    EXPECT_TRUE(corner == qRgb(255, 0, 0) || corner == qRgb(255, 255, 0));

    // A clockwise turn takes the picture's far corner to the bottom left.
    editor->turnClockwise();
    ASSERT_EQ(editor->shownSize(), QSize(2700, 3000));
    EXPECT_TRUE(near(editor->pictureImage(QRect(0, 2990, 10, 10)).pixel(0, 9), 254, 254));
}

// An eighth of a picture this small is a pixel or less on a side: the first read falls back to
// the full size.
TEST_F(ClipEditorFixture, TinyJpegsOpenAtFullSize)
{
    for (const QSize size : {QSize(8, 8), QSize(5, 40), QSize(40, 5)}) {
        SCOPED_TRACE(size.width());
        ClipEditor editor(writePicture(dir, QStringLiteral("tiny%1x%2.jpg").arg(size.width()).arg(size.height()),
                                       size.width(), size.height()));
        ASSERT_TRUE(editor.openFirstDisplay({800, 600}, 17, 17).ok());
        EXPECT_EQ(editor.decodeScale(), 0);
        EXPECT_EQ(editor.zoom(), 1.0);
        EXPECT_EQ(editor.shownSize(), size);
    }
}

TEST_F(ClipEditorFixture, ReadFailuresSayWhetherTheUserIsTold)
{
    ClipEditor missing(dir.filePath(QStringLiteral("missing.bmp")));
    EXPECT_EQ(missing.read(0).error, ClipReadResult::Error::CannotOpen);
    EXPECT_TRUE(missing.read(0).showsMessage());
    writePicture(dir, QStringLiteral("picture.bmp"), 10, 10);
    QFile::copy(dir.filePath(QStringLiteral("picture.bmp")), dir.filePath(QStringLiteral("picture.tif")));
    ClipEditor tif(dir.filePath(QStringLiteral("picture.tif")));
    EXPECT_EQ(tif.read(0).error, ClipReadResult::Error::UnknownExtension);
    EXPECT_FALSE(tif.read(0).showsMessage());

    // A bitmap behind a JPEG name: the JPEG decoder refuses it.
    QFile::copy(dir.filePath(QStringLiteral("picture.bmp")), dir.filePath(QStringLiteral("fake.jpg")));
    ClipEditor fake(dir.filePath(QStringLiteral("fake.jpg")));
    const ClipReadResult result = fake.read(3);
    EXPECT_EQ(result.error, ClipReadResult::Error::InvalidPicture);
    EXPECT_TRUE(result.showsMessage());
    EXPECT_FALSE(fake.hasPicture());
    EXPECT_TRUE(fake.pictureBytes().isEmpty());
}

TEST_F(ClipEditorFixture, TurnsAndMirrorsTransformOutlinesAndRestoreThem)
{
    auto editor = bitmapEditor(201, 101);   // odd sides: a quarter turn trims them
    editor->chooseTool(ClipTool::Rectangle);
    clickClick(*editor, {10, 20}, {60, 50});
    editor->chooseTool(ClipTool::Round);
    clickClick(*editor, {100, 40}, {110, 40});
    const std::vector<Box> before = liveOutlines(*editor);

    editor->turnCounterClockwise();
    EXPECT_EQ(editor->shownSize(), QSize(100, 200));
    EXPECT_EQ(liveOutlines(*editor)[0], (Box{20, 141, 50, 191}));

    std::vector<int> turns{editor->quarterTurn()};
    for (int i = 0; i < 3; ++i) {
        editor->turnCounterClockwise();
        turns.push_back(editor->quarterTurn());
    }
    EXPECT_EQ(turns, (std::vector<int>{90, 180, 270, 360}));
    EXPECT_EQ(liveOutlines(*editor), before);
    EXPECT_EQ(editor->shownSize(), QSize(201, 101));
    editor->turnCounterClockwise();
    EXPECT_EQ(editor->quarterTurn(), 90);

    const std::vector<Box> turned = liveOutlines(*editor);
    for (int i = 0; i < 4; ++i)
        editor->turnClockwise();
    EXPECT_EQ(editor->quarterTurn(), 90);
    EXPECT_EQ(liveOutlines(*editor), turned);
    editor->turnClockwise();
    EXPECT_EQ(editor->quarterTurn(), 0);
    editor->turnClockwise();
    EXPECT_EQ(editor->quarterTurn(), 270);

    // After a quarter turn, Mirror negates the other sign and still mirrors the view left to right.
    const std::vector<Box> beforeMirrors = liveOutlines(*editor);
    const QImage shown = wholeView(*editor, false);
    editor->mirror();
    EXPECT_EQ(editor->mirrorY(), -1);
    EXPECT_EQ(wholeView(*editor, false), shown.mirrored(true, false));
    editor->mirror();
    editor->flip();
    EXPECT_EQ(editor->mirrorX(), -1);
    EXPECT_EQ(wholeView(*editor, false), shown.mirrored(false, true));
    editor->flip();
    EXPECT_EQ(liveOutlines(*editor), beforeMirrors);
}

TEST_F(ClipEditorFixture, OutlinesByClickClickAndByHoldDrag)
{
    auto editor = bitmapEditor();
    editor->applyZoom(2.0);
    editor->chooseTool(ClipTool::Rectangle);
    EXPECT_EQ(editor->insertMode(), ClipInsertMode::Clips);

    // Corners given the wrong way round come out normalised, in picture pixels.
    editor->press({100, 80});
    EXPECT_TRUE(editor->holdTimerRunning());
    editor->release({100, 80});
    EXPECT_FALSE(editor->holdTimerRunning());
    EXPECT_TRUE(editor->move({40, 20}).repaint);
    editor->press({40, 20});
    const ClipEditorOutcome made = editor->release({40, 20});
    EXPECT_TRUE(made.outlineMade);
    EXPECT_EQ(editor->state(), ClipEditorState::RectangleTool);

    // Hold, drag, release: one press makes the outline.
    editor->chooseTool(ClipTool::Round);
    editor->press({100, 100});
    editor->holdTimerFired();
    editor->move({120, 100});
    EXPECT_TRUE(editor->release({130, 100}).outlineMade);

    // A quick click without the hold only sets the first point.
    editor->press({10, 10});
    EXPECT_FALSE(editor->release({30, 30}).outlineMade);
    EXPECT_TRUE(editor->release({10, 10}).outlineMade);   // the same point: a zero-size outline

    EXPECT_EQ(liveOutlines(*editor), (std::vector<Box>{{20, 10, 50, 40}, {50, 50, 65, 50}, {5, 5, 5, 5}}));
    EXPECT_EQ(editor->summary().rectangular, 1);
    EXPECT_EQ(editor->summary().round, 2);

    // Undo takes back the last outline only.
    editor->undo();
    EXPECT_EQ(liveOutlines(*editor).size(), 2u);
    EXPECT_TRUE(editor->canRedo());
    editor->redo();
    EXPECT_EQ(liveOutlines(*editor).size(), 3u);
}

TEST_F(ClipEditorFixture, EscCancelsAHalfMadeRectangle)
{
    auto editor = bitmapEditor();
    editor->chooseTool(ClipTool::Rectangle);
    editor->press({10, 10});
    editor->release({10, 10});
    editor->move({50, 50});
    EXPECT_TRUE(editor->keyPress(Qt::Key_Escape));
    EXPECT_EQ(editor->state(), ClipEditorState::Pointer);
    editor->release({50, 50});
    EXPECT_TRUE(liveOutlines(*editor).empty());
    EXPECT_FALSE(editor->keyPress(Qt::Key_A));
}

TEST_F(ClipEditorFixture, PickByEdge)
{
    auto editor = bitmapEditor();
    editor->chooseTool(ClipTool::Rectangle);
    clickClick(*editor, {20, 20}, {80, 80});
    clickClick(*editor, {27, 30}, {90, 70});
    editor->chooseTool(ClipTool::Round);
    clickClick(*editor, {150, 50}, {170, 50});   // radius 20
    editor->chooseTool(ClipTool::Pointer);

    const struct { QPoint at; int picked; } cases[] = {
        {{23, 50}, 0},    // 3 from the first, 4 from the second
        {{31, 50}, 1},    // 4 from the second, 11 from the first
        {{50, 50}, -1},   // inside, far from every side
        {{15, 50}, -1},   // 5 away
        {{50, 84}, 0},    // below the bottom side
        {{50, 95}, -1},   // too far below
        {{173, 50}, 2},   // 3 outside the circle
        {{150, 50}, -1},  // the centre is 20 from the circle
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picked);
        SCOPED_TRACE(c.at.x());
        editor->release(c.at);
        const itemRec_t* selected = editor->selectedOutline();
        int index = -1;
        int i = 0;
        for (const itemRec_t& r : editor->outlines()) {
            if (&r == selected)
                index = i;
            ++i;
        }
        EXPECT_EQ(index, c.picked);
        EXPECT_EQ(editor->eraseButtonVisible(), c.picked >= 0);
    }
}

TEST_F(ClipEditorFixture, HandleDragsAreOneUndoStepEach)
{
    auto editor = bitmapEditor();
    editor->chooseTool(ClipTool::Rectangle);
    clickClick(*editor, {20, 20}, {80, 60});
    editor->chooseTool(ClipTool::Pointer);
    editor->release({20, 40});   // the left side
    ASSERT_NE(editor->selectedOutline(), nullptr);

    const struct { QPoint grab; Qt::CursorShape cursor; QPoint to; Box after; } drags[] = {
        {{20, 20}, Qt::SizeFDiagCursor, {10, 15}, {10, 15, 80, 60}},   // top-left corner
        {{80, 37}, Qt::SizeHorCursor, {100, 0}, {10, 15, 100, 60}},    // right side: x only
        {{55, 37}, Qt::SizeAllCursor, {65, 47}, {20, 25, 110, 70}},    // centre: the whole outline
        {{110, 25}, Qt::SizeBDiagCursor, {5, 80}, {5, 70, 20, 80}},    // top-right past the left: normalised
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.grab.x());
        EXPECT_EQ(editor->cursorAt(d.grab), d.cursor);
        editor->press(d.grab);
        EXPECT_NE(editor->state(), ClipEditorState::Pointer);
        editor->move((d.grab + d.to) / 2);
        editor->release(d.to);
        EXPECT_EQ(editor->state(), ClipEditorState::Pointer);
        EXPECT_EQ(liveOutlines(*editor), std::vector<Box>{d.after});
        // The outline stays selected with its handles for the next drag.
        editor->release(QPoint(d.after.x1, (d.after.y1 + d.after.y2) / 2));
    }
    editor->undo();
    EXPECT_EQ(liveOutlines(*editor), (std::vector<Box>{{20, 25, 110, 70}}));
    editor->undo();
    editor->undo();
    editor->undo();
    EXPECT_EQ(liveOutlines(*editor), (std::vector<Box>{{20, 20, 80, 60}}));

    // A round outline's edge handles move its circle point to the pointer.
    editor->chooseTool(ClipTool::Round);
    clickClick(*editor, {150, 50}, {160, 50});
    editor->chooseTool(ClipTool::Pointer);
    editor->release({140, 50});
    EXPECT_EQ(editor->cursorAt({150, 40}), Qt::SizeVerCursor);
    editor->press({150, 40});
    editor->release({150, 20});
    EXPECT_EQ(liveOutlines(*editor).back(), (Box{150, 50, 150, 20}));
}

TEST_F(ClipEditorFixture, EraseAndDeleteTakeTheSelectedOutlineAndUndoBringsItBack)
{
    auto editor = bitmapEditor();
    editor->chooseTool(ClipTool::Rectangle);
    clickClick(*editor, {20, 20}, {80, 60});
    clickClick(*editor, {100, 20}, {150, 60});
    editor->chooseTool(ClipTool::Pointer);
    editor->release({20, 40});
    editor->erase();
    EXPECT_EQ(liveOutlines(*editor), (std::vector<Box>{{100, 20, 150, 60}}));
    EXPECT_FALSE(editor->eraseButtonVisible());

    editor->release({100, 40});
    EXPECT_TRUE(editor->keyPress(Qt::Key_Delete));
    EXPECT_TRUE(liveOutlines(*editor).empty());
    EXPECT_TRUE(editor->summary().empty());
    // Delete with nothing selected changes nothing.
    editor->keyPress(Qt::Key_Delete);
    editor->undo();
    editor->undo();
    EXPECT_EQ(liveOutlines(*editor).size(), 2u);
}

TEST_F(ClipEditorFixture, OverlayDrawsDottedOutlinesAndHandles)
{
    auto editor = bitmapEditor();
    editor->chooseTool(ClipTool::Rectangle);
    clickClick(*editor, {20, 20}, {80, 60});
    QImage view = wholeView(*editor);
    const QRgb a = view.pixel(40, 20), b = view.pixel(41, 20);
    EXPECT_TRUE((a == qRgb(255, 0, 0) && b == qRgb(255, 255, 0)) || (a == qRgb(255, 255, 0) && b == qRgb(255, 0, 0)));
    EXPECT_EQ(view.pixel(50, 40), wholeView(*editor, false).pixel(50, 40));

    editor->chooseTool(ClipTool::Pointer);
    editor->release({20, 40});
    view = wholeView(*editor);
    EXPECT_EQ(view.pixel(50, 40), qRgb(255, 255, 0));   // the centre handle's fill
    EXPECT_EQ(view.pixel(54, 44), qRgb(128, 128, 128)); // its frame
}

TEST_F(ClipEditorFixture, CorpusOfInvalidPicturesFailsWithoutCrashing)
{
    const QString folder = QStringLiteral(QUILLMARK_SHARED_TESTDATA "/pictures");
    QFile manifest(folder + QStringLiteral("/manifest.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no picture corpus at " << folder.toStdString();
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    int invalid = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].split('\t');
        if (fields.size() < 3 || fields[2] == "valid")
            continue;
        SCOPED_TRACE(fields[0].toStdString());
        ClipEditor editor(folder + QLatin1Char('/') + QString::fromUtf8(fields[0]));
        // "either" files may decode; only the invalid ones must fail.
        const ClipReadResult result = editor.openFirstDisplay({800, 600}, 17, 17);
        if (fields[2] == "invalid") {
            ++invalid;
            EXPECT_FALSE(result.ok());
            EXPECT_TRUE(result.showsMessage());
            EXPECT_FALSE(editor.hasPicture());
        }
    }
    EXPECT_GT(invalid, 0);
}
