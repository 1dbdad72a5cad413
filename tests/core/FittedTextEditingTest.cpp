// Editing a text that keeps within a width. The side handle of its box, driven through the design
// editor as the canvas drives it: it sits on the far side of the box, a drag along the baseline
// sets the fit width, and one undo takes the drag back. The caret while typing: on the line the
// fit draws, where the next character goes.
#include "EditingFixtures.h"

#include "document/History.h"
#include "document/TextFit.h"
#include "editing/DesignEditor.h"
#include "editing/FontCellCache.h"
#include "editing/Handles.h"
#include "editing/ItemOutline.h"
#include "editing/Selection.h"
#include "editing/TextTyping.h"
#include "render/text/TextFit.h"
#include "render/text/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quillmark::editing {
namespace {

using document::itemRec_t;
using quillmark::testing::kScreen96;
namespace kind = document::kind;

class FittedTextEditingTest : public ::testing::Test
{
protected:
    DesignEditor editor{kScreen96};
    document::itemList_t& design = editor.design();

    void SetUp() override { quillmark::testing::loadTestFont(); }

    // A selected text at (100, 300), free to turn and turned by `tenths`, shrinking within
    // `width` when given one, shown as an opened design.
    void openText(std::int32_t tenths, std::optional<std::int32_t> width, std::int32_t sizePt = 12)
    {
        design.clear();
        quillmark::testing::buildPixelDesign(design, 800, 700);
        itemRec_t* text = quillmark::testing::addText(design, 100, 300, 200, 300, 1, tenths);
        text->item.textDirection = -1;
        text->item.fontSize = sizePt;
        document::setText(text, u"Long street name");
        if (width) {
            ASSERT_TRUE(document::setTextFit(*text, document::TextFit{document::FitMode::Shrink, *width, 6, 0}));
        }
        fitTextToItsLines(*text, kScreen96);
        document::clearHistory(design);
        editor.designChanged();
        editor.pipeline().layOut(QSize(900, 800));
        editor.pipeline().fullRepaint(false);
        editor.selectAll();
    }

    const itemRec_t* liveText() const
    {
        for (const itemRec_t& r : design)
            if (r.isClass0() && r.isLive() && r.item.kind == kind::kText)
                return &r;
        return nullptr;
    }

    std::optional<QPoint> handleAt(HandleRole role)
    {
        for (const HandleMark& m : handleLayout(*liveText(), editor.pipeline().mapping(), true, kScreen96))
            if (m.role == role)
                return m.at;
        return std::nullopt;
    }

    void drag(QPoint from, QPoint to)
    {
        editor.press({from, Qt::LeftButton, {}});
        editor.move({(from + to) / 2, Qt::NoButton, {}});
        editor.move({to, Qt::NoButton, {}});
        editor.release({to, Qt::LeftButton, {}});
    }
};

TEST_F(FittedTextEditingTest, TheSideHandleSitsHalfwayUpTheFarSideOfTheFitBoxAndOnlyAFittedTextHasIt)
{
    openText(0, std::nullopt);
    EXPECT_FALSE(handleAt(HandleRole::FitWidth)) << "a text without a fit";

    // A box tall enough has the handle halfway up; a low one keeps it clear of the end handle.
    for (const std::int32_t sizePt : {36, 8}) {
        SCOPED_TRACE(sizePt);
        openText(0, 300, sizePt);
        const std::optional<QPoint> side = handleAt(HandleRole::FitWidth);
        ASSERT_TRUE(side);
        FontCellCache fonts;
        const std::array<QPointF, 4> box = textBoxCorners(*liveText(), editor.pipeline().mapping(), kScreen96, fonts);
        const QPoint end = *handleAt(HandleRole::Second);
        EXPECT_NEAR(box[1].x() - box[0].x(), 300, 1) << "the box is as wide as the fit";
        EXPECT_EQ(side->x(), end.x());
        if (sizePt == 36) {
            EXPECT_NEAR(side->y(), (box[1].y() + box[2].y()) / 2, 1);
        } else {
            EXPECT_EQ(end.y() - side->y(), 2 * kHandleHalfSize + 2);
        }
        // The handle is drawn where it is laid out: its inside shows the handle's yellow.
        EXPECT_EQ(editor.view().bitmap().pixel(*side + QPoint(1, 1)) & 0xFFFFFF, 0xFFFF00u);
    }
}

TEST_F(FittedTextEditingTest, DraggingTheSideHandleInwardsNarrowsTheFitByTheWayAlongTheBaselineAndOneUndoRestoresIt)
{
    const struct
    {
        const char* name;
        std::int32_t tenths;
        QPoint by;                  // image pixels, the same as canvas units here
        std::int32_t narrower;      // the fit width lost
    } cases[] = {
        {"level, straight in", 0, {-60, 0}, 60},
        {"level, across the baseline too", 0, {-40, 25}, 40},
        {"turned by 30 degrees", 300, {-52, 30}, 60},   // (-52, 30) lies along the baseline, inwards
        {"below the smallest width", 0, {-400, 0}, 300 - 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openText(c.tenths, 300);
        const QPoint start(liveText()->item.x1, liveText()->item.y1);
        const std::optional<QPoint> side = handleAt(HandleRole::FitWidth);
        ASSERT_TRUE(side);
        drag(*side, *side + c.by);

        const itemRec_t* after = liveText();
        ASSERT_TRUE(document::textFit(*after));
        EXPECT_NEAR(document::textFit(*after)->widthUnits, 300 - c.narrower, 1);
        EXPECT_EQ(QPoint(after->item.x1, after->item.y1), start) << "the start stays";
        const double length = std::hypot(after->item.x2 - after->item.x1, after->item.y2 - after->item.y1);
        EXPECT_NEAR(length, document::textFit(*after)->widthUnits, 1) << "the baseline is the fit width";
        EXPECT_EQ(after->item.textAngle, c.tenths);

        ASSERT_TRUE(editor.undo());
        EXPECT_EQ(document::textFit(*liveText())->widthUnits, 300);
        EXPECT_FALSE(editor.commands().canUndo) << "the drag was one step";
    }
}

TEST_F(FittedTextEditingTest, TheEndHandleOfAFittedTextStillMovesItsEnd)
{
    openText(0, 300);
    const QPoint end = *handleAt(HandleRole::Second);
    drag(end, end + QPoint(0, -100));
    const itemRec_t* after = liveText();
    EXPECT_NE(after->item.textAngle, 0) << "the end handle turns the text about its start";
    EXPECT_EQ(document::textFit(*after)->widthUnits, 300);
}

TEST_F(FittedTextEditingTest, TheCaretOfAFittedTextSitsOnTheDrawnLineAfterTheCharactersBeforeIt)
{
    // Level texts at (100, 300), 12 points, one of them 12 characters too long for its width.
    const struct
    {
        const char* name;
        document::FitMode mode;
        std::int32_t width;
        std::u16string typed;
        Caret caret;
        std::int32_t drawnLine;           // where the caret goes among the drawn lines, from 1
        std::size_t charactersBefore;     // of that line, before the caret
    } cases[] = {
        {"wrapped, at the end", document::FitMode::Wrap, 120, u"Long street name here", {1, 22}, 0, 0},
        {"wrapped, at the start of the second line", document::FitMode::Wrap, 120, u"Long street name here", {1, 0}, 2, 0},
        {"wrapped, within the second line", document::FitMode::Wrap, 120, u"Long street name here", {1, 0}, 2, 2},
        {"shrunk, second line", document::FitMode::Shrink, 100, u"Short\rA much longer line", {2, 8}, 2, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        design.clear();
        itemRec_t* text = quillmark::testing::addText(design, 100, 300, 200, 300, 1);
        ASSERT_TRUE(document::setTextFit(*text, document::TextFit{c.mode, c.width, 4, 0}));
        document::setText(text, u"");
        TextTyping typing(*text, kScreen96);
        typing.type(c.typed);

        render::text::FittedText fitted;
        const std::unique_ptr<itemRec_t> copy = render::text::fittedCopy(*text, kScreen96, &fitted);
        ASSERT_TRUE(copy);
        ASSERT_GE(fitted.lines.size(), 2u);
        // The caret of a case given by drawn line: the own line's column of that drawn position.
        const std::int32_t drawnLine = c.drawnLine == 0 ? std::int32_t(fitted.lines.size()) : c.drawnLine;
        const render::text::FittedLine& line = fitted.lines[std::size_t(drawnLine - 1)];
        const std::size_t before = c.drawnLine == 0 ? line.text.size() : c.charactersBefore;
        Caret caret = c.caret;
        if (c.mode == document::FitMode::Wrap) {
            const std::size_t at = c.typed.find(line.text);
            ASSERT_NE(at, std::u16string::npos);
            caret = {1, std::int32_t(at + before) + 1};
        }
        typing.placeCaret(caret);

        const double x = copy->item.x1 + line.offset
                         + render::text::designWidth(*copy, copy->item.fontSize, std::u16string_view(line.text).substr(0, before), kScreen96);
        const double baseline =
            copy->item.y1 - double(fitted.lines.size() - std::size_t(drawnLine)) * render::text::lineSpacing(*copy, kScreen96);
        const render::text::FontMetrics m = render::text::fontMetrics(
            render::text::itemFont(*copy, copy->item.fontSize, kScreen96, render::text::FontUse::Measuring));
        const auto [bottom, top] = typing.caretSegment();
        EXPECT_NEAR(bottom.x(), x, 1.5);
        EXPECT_NEAR(top.x(), x, 1.5);
        EXPECT_NEAR(bottom.y(), baseline + m.descent, 1.5);
        EXPECT_NEAR(top.y(), baseline - m.ascent, 1.5) << "the caret is as tall as the drawn size";
    }
}

} // namespace
} // namespace quillmark::editing
