#pragma once

#include "editing/PageCode.h"

#include <QString>

#include <array>
#include <bitset>
#include <cstdint>
#include <vector>

namespace quillmark::shell {

// Page codes select the panel of the main window's left column and the tool of the document
// windows: 20 pointer, 59 mixed selection, 98/99 line, 100..199 shape tools, 200..299 selected
// shapes, 300..303 text, 401 picture clip, 1024..1080 hint pages. The named ones are
// editing::PageCode; the functions below take the number, since their rules are ranges of it.
using editing::PageCode;
using editing::code;

// What the deferred-command timer and the next actions run besides pages: a page code, a host
// panel code, or one of these.
enum class Command : int {
    PageBeforeHint = 43,     // back to the page a hint page was opened from
    SplineGoesOn = 1061,     // the turning-point hints: the tool's page again, not recorded
    SolidGoesOn = 1064,
    CurveGoesOn = 1070,
    OblongGoesOn = 1073,
};
constexpr int code(Command command) { return static_cast<int>(command); }

bool isHintPage(int page);
// The hint switch (1..42) a hint page belongs to; 0 for a page without one.
int hintSwitchOfPage(int page);
// Pages that stand for a tool: the line tool, the shape tools, the text tool.
bool isToolPage(int page);
// Pages that describe selected items: going back to one selects those items again.
bool isItemPage(int page);
// Pages that the Back/Forward history keeps.
bool isRecordedPage(int page);
// Showing the panel of these pages also starts the new-design timer.
bool startsNewDesignTimer(int page);
// The tool a new design starts with when this page is chosen while no design is open, or 0.
int toolForNewDesign(int page);

// The thirteen shapes in next-action order (their three actions start at 8 and go up by three),
// with the pages that belong to each.
struct ShapePages
{
    const char* word;
    int toolPage;
    int itemPage;
    int moveHintPage;
    int drawnHintPage;
};
const std::array<ShapePages, 13>& shapePages();

// The 53 next actions offered below the left-column panel.
inline constexpr int kNextActionCount = 53;
using NextActionSet = std::bitset<kNextActionCount + 1>;   // bit n is action n; bit 0 unused

// What the next-action set of some pages depends on.
struct NextActionContext
{
    bool activeHasSelection = false;        // the active design has a selected item
    bool firstSelectedIsText = false;       // ... and the first one is a text
};
NextActionSet nextActionsOfPage(int page, const NextActionContext& context);
// The first `count` members in ascending order: the ones that get a button.
std::vector<int> visibleNextActions(const NextActionSet& set, int count = 4);
QString nextActionCaption(int action);

// What choosing a next action does: optionally select the design's last item, then run a command
// now (or deferred, through the 100 ms timer), or join or split first.
struct NextActionTarget
{
    enum class Kind { Command, Deferred, Join, Split };
    Kind kind = Kind::Command;
    int command = 0;
    bool selectLast = false;      // when nothing is selected afterwards, the pointer page instead
    int hintSwitch = 0;           // 1..42: `command` is a hint page shown only while it is on...
    int commandWhenHintOff = 0;   // ... and this runs instead when it is off
};
NextActionTarget nextActionTarget(int action);

} // namespace quillmark::shell
