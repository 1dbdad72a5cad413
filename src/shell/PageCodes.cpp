/*
 * Maps the panel's page codes to the next actions each page offers, their captions and where each
 * leads, and sorts page codes into hint, tool, item and recorded groups. Thirteen shapes share one
 * table; shape i owns three consecutive actions starting at 8, so 8+3i starts a new shape, 9+3i
 * fine-tunes it and 10+3i moves it. nextActionsOfPage chooses the set for a page,
 * visibleNextActions trims it to the buttons there are, and nextActionCaption and nextActionTarget
 * turn each action number into a label and a destination.
 */
#include "shell/PageCodes.h"

#include <array>
#include <utility>

namespace quillmark::shell {

namespace {

bool in(int v, int low, int high) { return v >= low && v <= high; }

NextActionSet setOf(std::initializer_list<int> actions)
{
    NextActionSet s;
    for (int a : actions)
        s.set(a);
    return s;
}

// Each row gives the shape's word, its tool page (100..199) and item page (200..299), then its two
// hint pages.
constexpr std::array<ShapePages, 13> kShapes = {{
    {"triangle", 100, 200, 1044, 1043},
    {"square", 101, 201, 1046, 1045},
    {"rectangle", 102, 202, 1048, 1047},
    {"circle", 103, 203, 1050, 1049},
    {"ellipse", 104, 204, 1052, 1051},
    {"polygon", 199, 299, 1054, 1053},
    {"star", 105, 206, 1056, 1055},
    {"pie", 107, 207, 1058, 1057},
    {"spline", 109, 209, 1060, 1059},
    {"solid", 110, 210, 1063, 1062},
    {"arc", 108, 208, 1066, 1065},
    {"curve", 111, 211, 1069, 1068},
    {"oblong", 112, 212, 1072, 1071},
}};
constexpr int kFirstShapeAction = 8;
// Thirteen shapes times three actions from 8 end at 46, just below 47, the first clip action.
constexpr int kLastShapeAction = kFirstShapeAction + 3 * int(kShapes.size()) - 1;   // 46

// Hint switches of the two move pages that next actions 4 and 7 look at.
constexpr int kMoveLineHint = 2;
constexpr int kMoveTextHint = 5;

} // namespace

const std::array<ShapePages, 13>& shapePages() { return kShapes; }

bool isHintPage(int page) { return in(page, code(PageCode::FirstHint), code(PageCode::LastHint)); }

// A linear search of the table; any unlisted page, including every non-hint code, gives 0. For
// example, both 1061 and 1074 give switch 27.
int hintSwitchOfPage(int page)
{
    // Switch n's pages; switch 33 has none, and a few switches own two pages.
    static constexpr std::pair<int, int> kPages[] = {
        {1024, 1}, {1025, 2}, {1028, 3}, {1035, 4}, {1036, 5}, {1038, 6}, {1042, 7}, {1029, 8},
        {1043, 9}, {1044, 10}, {1045, 11}, {1046, 12}, {1047, 13}, {1048, 14}, {1049, 15}, {1050, 16},
        {1051, 17}, {1052, 18}, {1053, 19}, {1054, 20}, {1055, 21}, {1056, 22}, {1057, 23}, {1058, 24},
        {1059, 25}, {1060, 26}, {1061, 27}, {1074, 27}, {1062, 28}, {1063, 29}, {1064, 30}, {1065, 31},
        {1066, 32}, {1068, 34}, {1069, 35}, {1070, 36}, {1075, 36}, {1071, 37}, {1072, 38}, {1073, 39},
        {1076, 40}, {1077, 41}, {1078, 42},
    };
    for (const auto& [p, s] : kPages)
        if (p == page)
            return s;
    return 0;
}

bool isToolPage(int page)
{
    return page == code(PageCode::LineTool) || in(page, 100, 199) || page == code(PageCode::TextTool)
        || page == code(PageCode::BarcodeTool);
}

bool isItemPage(int page)
{
    return page == code(PageCode::Mixed) || page == code(PageCode::SelectedLine) || in(page, 200, 299)
        || page == code(PageCode::SelectedText) || page == code(PageCode::SelectedClip)
        || page == code(PageCode::SelectedBarcode);
}

bool isRecordedPage(int page)
{
    // The range 98..301 takes in the tool and item shape pages along with the codes around them.
    return page == code(PageCode::Pointer) || page == code(PageCode::Mixed) || in(page, 98, 301)
        || page == code(PageCode::InsertPicture) || page == code(PageCode::SelectedClip)
        || page == code(PageCode::BarcodeTool) || page == code(PageCode::SelectedBarcode) || isHintPage(page);
}

bool startsNewDesignTimer(int page)
{
    return page == code(PageCode::Mixed) || in(page, 98, 299) || in(page, 300, 303) || page == code(PageCode::SelectedClip);
}

int toolForNewDesign(int page)
{
    // The tool to start a new design with is the page itself; pages that pick no drawing tool, the
    // barcode tool among them, give 0.
    if (page == code(PageCode::LineTool) || page == code(PageCode::TextTool) || in(page, 100, 199))
        return page;
    return 0;
}

NextActionSet nextActionsOfPage(int page, const NextActionContext& context)
{
    // Action 1 is in every non-empty set, and since visible actions are taken in ascending order
    // it always comes first.
    if (page == code(PageCode::Mixed))
        return setOf({1, 52, 53});
    if (page == code(PageCode::LineTool))
        return context.activeHasSelection ? setOf({1, 3}) : setOf({1});
    if (page == code(PageCode::SelectedLine))
        return setOf({1, 2});
    // Because this runs before the shape loop, the item pages 209..212 (spline, solid, curve,
    // oblong) offer only action 1, while the other shapes' item pages reach the loop below.
    if (in(page, 100, 199) || in(page, 209, 212) || page == 297 || page == 298)
        return setOf({1});
    for (int i = 0; i < int(kShapes.size()); ++i)
        if (page == kShapes[i].itemPage)
            return setOf({1, kFirstShapeAction + 3 * i});
    if (page == 300 || page == 302 || page == 303)
        return context.firstSelectedIsText ? setOf({1, 6}) : setOf({1});
    if (page == code(PageCode::SelectedText))
        return setOf({1, 5});
    if (page == code(PageCode::SelectedClip))
        return setOf({1, 47, 50, 51});
    // Non-hint pages that matched nothing above offer no actions.
    if (!isHintPage(page))
        return {};   // the pointer page, 205, 213..296 and codes without a panel
    switch (page) {
    case 1024: return setOf({1, 2, 3, 4});
    case 1025: return setOf({1, 2, 3});
    case 1035: return setOf({1, 5, 6, 7});
    case 1036: return setOf({1, 5, 6});
    case 1061:
    case 1064:
    case 1070:
    case 1073: return {};
    case 1077: return setOf({1, 47, 48, 49});
    case 1078: return setOf({1, 47, 48});
    default: break;
    }
    for (int i = 0; i < int(kShapes.size()); ++i) {
        const int first = kFirstShapeAction + 3 * i;
        // A shape's drawn-hint page offers all three of its actions and its move-hint page only
        // start and fine-tune, e.g. the square (i = 1) gives {1, 11, 12, 13} and {1, 11, 12}.
        if (page == kShapes[i].drawnHintPage)
            return setOf({1, first, first + 1, first + 2});
        if (page == kShapes[i].moveHintPage)
            return setOf({1, first, first + 1});
    }
    // Any other hint page offers just action 1.
    return setOf({1});
}

// Scans actions 1..kNextActionCount upward and stops after `count`, so with fewer buttons than
// actions the lower numbers win; a count of 0 or less gives none.
std::vector<int> visibleNextActions(const NextActionSet& set, int count)
{
    std::vector<int> shown;
    for (int a = 1; a <= kNextActionCount && int(shown.size()) < count; ++a)
        if (set.test(a))
            shown.push_back(a);
    return shown;
}

QString nextActionCaption(int action)
{
    switch (action) {
    case 1: return QStringLiteral("Insert new item");
    case 2: return QStringLiteral("Draw next line");
    case 3: return QStringLiteral("Fine-tune this line");
    case 4: return QStringLiteral("Move this line");
    case 5: return QStringLiteral("Start new text");
    case 6: return QStringLiteral("Fine-tune this text");
    case 7: return QStringLiteral("Move this text");
    case 47: return QStringLiteral("Insert new picture");
    case 48: return QStringLiteral("Fine-tune this clip");
    case 49: return QStringLiteral("Move this clip");
    case 50: return QStringLiteral("Insert new clip");
    case 51: return QStringLiteral("Edit this clip");
    case 52: return QStringLiteral("Join items");
    case 53: return QStringLiteral("Split group");
    default: break;
    }
    // An action with no case here and outside the shape range has an empty caption.
    if (action < kFirstShapeAction || action > kLastShapeAction)
        return {};
    // E.g. action 21: (21−8)/3 = 4, the ellipse, and (21−8)%3 = 1, so "Fine-tune this ellipse".
    const int shape = (action - kFirstShapeAction) / 3;
    const int which = (action - kFirstShapeAction) % 3;
    const QString word = QLatin1String(kShapes[shape].word);
    // The first three shapes have captions of their own: a plain "Fine-tune".
    if (which == 1 && shape < 3)
        return QStringLiteral("Fine-tune");
    // E.g. action 9 gives "Fine-tune" for the triangle, and action 20 gives "Start new ellipse".
    static const char* const kTemplates[3] = {"Start new %1", "Fine-tune this %1", "Move this %1"};
    return QString::fromLatin1(kTemplates[which]).arg(word);
}

NextActionTarget nextActionTarget(int action)
{
    using Kind = NextActionTarget::Kind;
    switch (action) {
    // Command targets name a page; Deferred ones name the picture page or the clip editor's host
    // panel codes (510 multiplies clips, 503 edits one). Move targets also carry their hint page's
    // switch and the page to fall back to.
    case 1: return {Kind::Command, code(PageCode::Pointer)};
    case 2: return {Kind::Command, code(PageCode::LineTool)};
    case 3: return {Kind::Command, code(PageCode::SelectedLine), true};
    case 4: return {Kind::Command, 1025, true, kMoveLineHint, code(PageCode::SelectedLine)};
    case 5: return {Kind::Command, code(PageCode::TextTool)};
    case 6: return {Kind::Command, code(PageCode::SelectedText)};
    case 7: return {Kind::Command, 1036, false, kMoveTextHint, code(PageCode::SelectedText)};
    case 47: return {Kind::Deferred, code(PageCode::InsertPicture)};
    case 48: return {Kind::Command, code(PageCode::SelectedClip), true};
    // The switch is looked up in the table and gives 42.
    case 49: return {Kind::Command, 1078, true, hintSwitchOfPage(1078), code(PageCode::SelectedClip)};
    case 50: return {Kind::Deferred, 510};
    case 51: return {Kind::Deferred, 503};
    case 52: return {Kind::Join, code(PageCode::Mixed)};
    case 53: return {Kind::Split, code(PageCode::Pointer)};
    default: break;
    }
    // An unknown action leads to command 0.
    if (action < kFirstShapeAction || action > kLastShapeAction)
        return {Kind::Command, 0};
    // E.g. action 46: (46−8)/3 = 12, the oblong, and remainder 2, so its move-hint page, falling
    // back to item page 212.
    const ShapePages& s = kShapes[(action - kFirstShapeAction) / 3];
    switch ((action - kFirstShapeAction) % 3) {
    case 0: return {Kind::Command, s.toolPage};
    case 1: return {Kind::Command, s.itemPage, true};
    // A move page whose hint was switched off gives way to the shape's own page.
    default: return {Kind::Command, s.moveHintPage, true, hintSwitchOfPage(s.moveHintPage), s.itemPage};
    }
}

} // namespace quillmark::shell
