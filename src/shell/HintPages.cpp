/*
 * Supplies the hint panel of each page code: its four texts, the layout of their boxes, what each
 * link runs and what the page goes on to. Texts are written once per family of four rules. kPages
 * pairs a page with a family and a word, and hintTexts puts the word into each rule's text and
 * link and picks the closed-shape variant from the page's closing kind and the context. hintLayout
 * starts from one fixed arrangement and grows boxes from kGrowths. hintLink matches a box either
 * to a fixed action or, through the link texts, to a visible next-action button, and hintMoveOn
 * answers from fixed cases before the shape page table.
 */
#include "shell/HintPages.h"

#include "shell/PageCodes.h"

#include <algorithm>
#include <vector>

namespace quillmark::shell {

namespace {

// A text as written once for a whole family of pages: the page's word takes the place of
// `replaced` (in the text and in the link), then `thenFrom` becomes `thenTo` in the result.
struct TextRule
{
    // Null leaves the box without text, and hintTexts skips the rule entirely.
    const char* text = nullptr;
    // Up to two key words, copied as written: the page word replaces nothing in them.
    std::array<const char*, 2> keyWords{};
    // The part of the text that acts as a link, rewritten by the same rule as the text. An absent
    // link becomes an empty one, which hintLink reads as no link.
    const char* link = nullptr;
    const char* replaced = nullptr;
    // Applied after the page word, and even on rows that have no word.
    const char* thenFrom = nullptr;
    const char* thenTo = nullptr;
    const char* whenClosed = nullptr;   // the text instead when the page's tool draws closed shapes
};
using Family = std::array<TextRule, 4>;

// Which tool's closedness picks a turning-point page's fourth text.
enum class Closing { None, SplineTool, CurveTool, Always };

struct PageRow
{
    int page;
    const Family* family;
    const char* word;            // the page's word W, where the family replaces one
    // Only turning-point rows set this; on every other row the closed variant is never chosen.
    Closing closing = Closing::None;
};

// Written for a triangle. Rules that use it replace "triangle" with the page's word, so the clip
// page reads "To move the clip, drag its center point."
constexpr const char* kMoveW = "To move the triangle, drag its center point.";
constexpr const char* kSelectItem =
    "To select another item, click on its edge. Hold down the Shift key to select more than one item.";
constexpr const char* kSizeW = "To change the size of the circle, drag one of its edge points.";
constexpr const char* kAreaSelect = "Hold down the Ctrl key and move the mouse to select items inside an area.";
constexpr const char* kMovedGridline = "When you move a gridline, the objects that are snapped to it move with it.";

// Families with no replaced word show the same texts whatever the page.
const Family kLineDrawn = {{
    {"Click where you want to start another line, or..."},
    {"Click on Draw next line to set the color and thickness of the next line, or...", {}, "Draw next line"},
    {"Click on Fine-tune this line to change the color or thickness of this line.", {}, "Fine-tune this line"},
    {"Click on Move this line to adjust the position of this line. Then, move the line by dragging its center "
     "point, or change the angle by moving the end points.",
     {}, "Move this line"},
}};
const Family kMoveLine = {{
    {"To move the line, drag its center point (place the cursor over it, hold down the mouse key and move the "
     "mouse).",
     {"move"}},
    {"To stretch the line, drag its edge points.", {"stretch"}},
    {"To select another line, click on it. Hold down the Shift key to select more than one line.", {"select"}},
    {"Any line that has a pre-set direction maintains that direction until you change the value in the Fine-tune "
     "menu."},
}};
const Family kGridOn = {{
    {"Horizontal grid makes vertical lines to guide you in horizontal direction.",
     {"Horizontal grid", "vertical gridlines"}},
    {"When Snap is on, objects snap to the nearest gridline. Tools|Snap menu turns Snap on.", {"Snap"}},
    {"Each gridline has an Anchor that you can move. Tools|Grid|Anchors turns Anchors on.", {"anchor"}},
    {kMovedGridline, {"move"}},
}};
const Family kSnapOn = {{
    {"If Snap is on, objects snap to the nearest gridline when you move their markers"},
    {"You can turn Snap on even when the gridlines are not visible."},
    {kMovedGridline},
    {"You can turn Snap on in only one direction, horizontal or vertical. Tools|Snap menu turns Snap on."},
}};
const Family kTextEntered = {{
    {"Enter the text. Then, click where you want to start another line of text."},
    {"Click on Start new text to set the color, size and font of the next line of text.", {}, "Start new text"},
    {"Click on Fine-tune this text to change the color, size or font of this text.", {}, "Fine-tune this text"},
    {"Click on Move this text to adjust the position of this text. Or, click on the pointer button (the button "
     "with the hand picture) when done editing the text.",
     {}, "Move this text"},
}};
const Family kMoveText = {{
    {"To move the text, drag its center point (place the cursor over it, hold down the mouse key and move the "
     "mouse).",
     {"move"}},
    {"To stretch the text box, drag its edge points.", {"stretch"}},
    {"To select another line of text, click on it. Hold down the Shift key to select more than one item.",
     {"select"}},
    {"Any line of text, that has a pre-set angle, is rotated until you change the value in the Fine-tune menu.",
     {"rotated"}},
}};
const Family kErased = {{
    {"You can restore any deleted object by clicking on the Undo button.", {}, "Undo"},
    {"You can step back through all the work that you have done so far."},
    {"You can then step forward all the way to this point by clicking on the Redo button.", {}, "Redo"},
    {"But, as soon as you make any edits, all the remaining Redo steps are cleared."},
}};
const Family kAnchorsOn = {{
    {"Grid anchors are the starting points of gridlines, small blue cylinders that appear next to the rulers.",
     {"Grid Anchors"}},
    {"You can move any gridline - place the cursor over its anchor, hold down the mouse button and move it.",
     {"move"}},
    {"You can delete any gridline - place the cursor over its anchor, and press the 'Delete' key.", {"delete"}},
    {"You can insert a new gridline - hold down the Shift key and click between any two anchors.", {"insert"}},
}};
// The fourth rule is empty, so page 1076 gets three texts, and its layout hides the fourth box.
const Family kClipOutlined = {{
    {"Click where you want to start another clip."},
    {"Click on the pointer button and then select a clip, if you want to adjust its size or position."},
    {"Click here to move the last clip or adjust the size of that clip.", {}, "here"},
    {},
}};
const Family kClipsInserted = {{
    {"The picture or the clips are in the upper left corner of your canvas."},
    {"Click on Insert new picture to bring in more pictures or clips.", {}, "Insert new picture"},
    {"Click on Fine-tune to adjust the colors of this clip.", {}, "Fine-tune"},
    {"Click on Move this clip to adjust the position of this clip. Then, move the clip by dragging its center "
     "point, or change the scale by moving the edge points.",
     {}, "Move this clip"},
}};
const Family kMoveClip = {{
    {kMoveW, {"move"}, nullptr, "triangle"},
    {"To change the scale of the clip, drag one of the edge points.", {"scale"}},
    {"To change the angle of the clip, drag the green dot at the end of the dashed line that starts at the center "
     "of the clip.",
     {"angle"}},
    {"To select another clip, click on its edge.", {"select"}},
}};
// Shared by every shape's drawn page. On the square page the first text becomes "Click where you
// want to start another square, or..." and the second link becomes "Start next square".
const Family kShapeDrawn = {{
    {"Click where you want to start another line, or...", {}, nullptr, "line"},
    {"Click on Start next triangle to set the color or outline of the next triangle, or...", {},
     "Start next triangle", "triangle"},
    {"Click on Fine-tune to change the color or outline of this triangle.", {}, "Fine-tune", "triangle"},
    {"Click on Move this triangle to adjust the position of this triangle. Then, move the triangle by dragging "
     "its center point, or change the shape by moving the end points.",
     {}, "Move this triangle", "triangle"},
}};
// The fourth rule has no replaced word, so kSelectItem stays as written on every page.
const Family kMoveTurnable = {{
    {kMoveW, {"move"}, nullptr, "triangle"},
    {"To change the shape of the triangle, drag its edge points.", {"change the shape"}, nullptr, "triangle"},
    {"To rotate the triangle, drag the dot at the end of the line stretching from its center.", {"rotate"},
     nullptr, "triangle"},
    {kSelectItem, {"select"}},
}};
// The arc turns like a triangle but is sized like a circle, by the points at its ends.
const Family kMoveArc = {{
    kMoveTurnable[0],
    {kSizeW, {"change the size"}, nullptr, "circle", "edge", "end"},
    kMoveTurnable[2],
    kMoveTurnable[3],
}};
// Shared by shapes sized from their edge points; the arc, which turns, uses kMoveArc built from
// kMoveTurnable instead.
const Family kMoveSizable = {{
    {kMoveW, {"move"}, nullptr, "triangle"},
    {kSizeW, {"change the size"}, nullptr, "circle"},
    {kSelectItem, {"select"}},
    {kAreaSelect},
}};
const Family kMoveOpenOutline = {{
    kMoveSizable[0],
    {"To change the outline of the spline, drag one of the middle points.", {"outline"}, nullptr, "spline"},
    kMoveSizable[2],
    kMoveSizable[3],
}};
const Family kMoveClosedOutline = {{
    kMoveSizable[0],
    {"To change the outline of the solid, drag one of the edge points.", {"outline"}, nullptr, "solid"},
    kMoveSizable[2],
    kMoveSizable[3],
}};
// Only the fourth rule has a closed variant. On the solid page it reads "Press the Esc key to
// erase this solid.", while its key words stay "close" and "erase".
const Family kTurningPoints = {{
    {"Hold down the Shift key to enter the final point.", {"final point", "Shift"}, nullptr, "spline"},
    {"Press the Enter key to end the spline at the last turning point.", {"last"}, nullptr, "spline"},
    {"Press the Backspace key to remove the last point.", {"remove"}, nullptr, "spline"},
    {"Press 'C' to close the spline and exit. Press the Esc key to erase this spline.", {"close", "erase"}, nullptr,
     "spline", nullptr, nullptr, "Press the Esc key to erase this spline."},
}};

// rowOf takes the first row with the page. Several pages share a family and differ only in their
// word, and 1061 and 1074 share both.
const PageRow kPages[] = {
    {1024, &kLineDrawn, nullptr},
    {1025, &kMoveLine, nullptr},
    {1028, &kGridOn, nullptr},
    {1029, &kSnapOn, nullptr},
    {1035, &kTextEntered, nullptr},
    {1036, &kMoveText, nullptr},
    {1038, &kErased, nullptr},
    {1042, &kAnchorsOn, nullptr},
    {1076, &kClipOutlined, nullptr},
    {1077, &kClipsInserted, nullptr},
    {1078, &kMoveClip, "clip"},
    {1043, &kShapeDrawn, "triangle"},
    {1045, &kShapeDrawn, "square"},
    {1047, &kShapeDrawn, "rectangle"},
    {1049, &kShapeDrawn, "circle"},
    {1051, &kShapeDrawn, "ellipse"},
    {1053, &kShapeDrawn, "polygon"},
    {1055, &kShapeDrawn, "star"},
    {1057, &kShapeDrawn, "pie"},
    {1059, &kShapeDrawn, "spline"},
    {1062, &kShapeDrawn, "solid"},
    {1065, &kShapeDrawn, "arc"},
    {1068, &kShapeDrawn, "curve"},
    {1071, &kShapeDrawn, "oblong"},
    {1044, &kMoveTurnable, "triangle"},
    {1046, &kMoveTurnable, "square"},
    {1048, &kMoveTurnable, "rectangle"},
    {1066, &kMoveArc, "arc"},
    {1050, &kMoveSizable, "circle"},
    {1052, &kMoveSizable, "ellipse"},
    {1054, &kMoveSizable, "polygon"},
    {1056, &kMoveSizable, "star"},
    {1058, &kMoveSizable, "pie"},
    {1060, &kMoveOpenOutline, "spline"},
    {1069, &kMoveOpenOutline, "curve"},
    {1063, &kMoveClosedOutline, "solid"},
    {1072, &kMoveClosedOutline, "oblong"},
    {1061, &kTurningPoints, "spline", Closing::SplineTool},
    {1074, &kTurningPoints, "spline", Closing::SplineTool},
    {1070, &kTurningPoints, "curve", Closing::CurveTool},
    {1075, &kTurningPoints, "curve", Closing::CurveTool},
    {1064, &kTurningPoints, "solid", Closing::Always},
    {1073, &kTurningPoints, "oblong", Closing::Always},
};

const PageRow* rowOf(int page)
{
    // A linear search; an unknown page gives null.
    const auto it = std::find_if(std::begin(kPages), std::end(kPages), [page](const PageRow& r) { return r.page == page; });
    return it == std::end(kPages) ? nullptr : it;
}

// Null becomes an empty string, which is how an absent link ends up empty.
QString latin(const char* s) { return s ? QString::fromLatin1(s) : QString(); }

QString applyRule(const char* text, const TextRule& rule, const char* word)
{
    QString out = latin(text);
    if (rule.replaced && word)
        out = replaceWord(out, latin(rule.replaced), latin(word));
    // The second replacement runs on the first one's result, so the arc's size text becomes "To
    // change the size of the arc, drag one of its end points."
    if (rule.thenFrom)
        out = replaceWord(out, latin(rule.thenFrom), latin(rule.thenTo));
    return out;
}

// The pages whose texts outgrow the plain arrangement: how much taller the first, second and
// third box are. The boxes below move down by as much, so they never overlap, and the fourth
// box gives up the room.
struct Growth
{
    int page;
    std::array<int, 3> taller;
};
constexpr Growth kGrowths[] = {
    {1025, {20, 0, 16}},
    {1028, {20, 36, 40}},
    {1036, {20, 0, 16}},
    {1042, {20, 20, 0}},
    {1078, {0, 0, 30}},
};

} // namespace

// Replaces every non-overlapping match from left to right, case-sensitive and by plain substring,
// so a match inside a longer word is replaced as well. The text between matches is copied
// unchanged.
QString replaceWord(const QString& text, const QString& from, const QString& to)
{
    // An empty `from` would match at every position without advancing, so the text is returned as
    // it is.
    if (from.isEmpty())
        return text;
    QString out;
    qsizetype pos = 0;
    for (qsizetype at = text.indexOf(from, 0, Qt::CaseSensitive); at >= 0;
         at = text.indexOf(from, pos, Qt::CaseSensitive)) {
        out += text.mid(pos, at - pos) + to;
        // Searching resumes after the match, so text produced by `to` is never searched again.
        pos = at + from.size();
    }
    return out + text.mid(pos);
}

std::array<HintText, 4> hintTexts(int page, const HintContext& context)
{
    std::array<HintText, 4> texts;
    const PageRow* row = rowOf(page);
    // An unknown page yields four empty texts.
    if (!row)
        return texts;
    // A row counts as closed when its shapes are always closed, or when its tool's open flag in
    // `context` is off.
    const bool closed = row->closing == Closing::Always
                     || (row->closing == Closing::SplineTool && !context.splineToolOpen)
                     || (row->closing == Closing::CurveTool && !context.curveToolOpen);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const TextRule& rule = (*row->family)[i];
        if (!rule.text)
            continue;
        // The closed variant is taken only where the rule has one, and it gets the same word
        // replacement as the normal text.
        texts[i].text = applyRule(closed && rule.whenClosed ? rule.whenClosed : rule.text, rule, row->word);
        for (const char* k : rule.keyWords)
            if (k)
                texts[i].keyWords << latin(k);
        // A rule without a link gets an empty link, even when the page has a word.
        texts[i].link = applyRule(rule.link, rule, row->word);
    }
    return texts;
}

HintLayout hintLayout(int page)
{
    HintLayout layout;
    // The plain arrangement of the four boxes, the check box position and the height of its text.
    layout.texts = {{{20, 43, 54}, {20, 103, 62}, {20, 171, 70}, {19, 247, 130}}};
    layout.checkY = 382;
    layout.checkTextHeight = 46;
    constexpr int kGap = 6;
    if (page == 1076) {
        // Three texts: the second and third grow, and the check box follows right below them.
        layout.texts[1].height += 20;
        layout.texts[2].height += 20;
        // The third box is placed below the grown second box with a gap of 6, rather than moved by
        // a fixed amount.
        layout.texts[2].y = layout.texts[1].y + layout.texts[1].height + kGap;
        layout.texts[3].shown = false;
        // The check box sits 4 below the third box.
        layout.checkY = layout.texts[2].y + layout.texts[2].height + kGap - 2;
        return layout;
    }
    // A page missing from kGrowths keeps the plain arrangement.
    for (const Growth& g : kGrowths) {
        if (g.page != page)
            continue;
        int down = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            // Each box moves down by the growth of all boxes above it. For page 1028, growths {20,
            // 36, 40} move the second box 20, the third 56 and the fourth 96, and the fourth box
            // becomes 96 shorter.
            layout.texts[i].y += down;
            layout.texts[i].height += g.taller[i];
            down += g.taller[i];
        }
        layout.texts[3].y += down;
        // Shrinking the fourth box by the same amount keeps its bottom edge where it was.
        layout.texts[3].height -= down;
    }
    return layout;
}

HintLink hintLink(int page, int box)
{
    // Boxes are numbered 1 to 4; any other number has no link.
    if (box < 1 || box > 4)
        return {};
    // The erase page's links run fixed actions rather than the next-action buttons.
    if (page == 1038) {
        if (box == 1)
            return {HintLink::Kind::UndoThenPointer, 0, 6};
        if (box == 3)
            return {HintLink::Kind::Redo, 0, 7};
        return {};
    }
    // On page 1076 only the third box has a link.
    if (page == 1076)
        return box == 3 ? HintLink{HintLink::Kind::LastOutline} : HintLink{};
    // A box without link text has no link. The default context is enough here because closedness
    // changes only texts, never links.
    if (hintTexts(page, {})[std::size_t(box - 1)].link.isEmpty())
        return {};
    // The links run the next action whose button sits in the box's position below the panel.
    const std::vector<int> shown = visibleNextActions(nextActionsOfPage(page, {}));
    // Box n runs the n-th visible next action; a box beyond the visible actions has none.
    if (box - 1 >= int(shown.size()))
        return {};
    return {HintLink::Kind::NextAction, shown[std::size_t(box - 1)]};
}

HintMoveOn hintMoveOn(int page)
{
    using Kind = HintMoveOn::Kind;
    // Fixed follow-ons come first, so a page listed here never reaches the shape table below.
    switch (page) {
    case 1024: return {Kind::Command, code(PageCode::LineTool)};
    case 1028:
    case 1029:
    case 1042: return {Kind::Command, code(Command::PageBeforeHint)};
    case 1035: return {Kind::Command, 303};
    case 1038: return {Kind::Command, code(PageCode::Pointer)};
    case 1025: return {Kind::ItemPageOrPointer, code(PageCode::SelectedLine)};
    case 1036: return {Kind::ItemPageOrPointer, code(PageCode::SelectedText)};
    case 1061: return {Kind::Command, code(Command::SplineGoesOn)};
    case 1064: return {Kind::Command, code(Command::SolidGoesOn)};
    case 1070: return {Kind::Command, code(PageCode::CurveTool)};
    case 1073: return {Kind::Command, code(PageCode::OblongTool)};
    case 1074: return {Kind::Command, 297};
    case 1075: return {Kind::Command, 298};
    case 1076: return {Kind::PictureOptions};
    default: break;
    }
    // The clip move page has no follow-on and returns before the shape table.
    if (page == 1078)
        return {};
    // A shape's drawn hint page goes on to its tool page, and its move hint page goes on to its
    // item page or the pointer.
    for (const ShapePages& s : shapePages()) {
        if (page == s.drawnHintPage)
            return {Kind::Command, s.toolPage};
        if (page == s.moveHintPage)
            return {Kind::ItemPageOrPointer, s.itemPage};
    }
    // Any other page has no follow-on.
    return {};
}

} // namespace quillmark::shell
