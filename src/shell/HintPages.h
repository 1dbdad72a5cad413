#pragma once

#include <QString>
#include <QStringList>

#include <array>

namespace quillmark::shell {

// What the hint pages (1024..1078) say and do, as data: the panel that shows them only places
// boxes, styles the words and runs what it is told.

// One text of a hint page: its key words are set in bold at their first exact occurrence, its
// link underlined at its first occurrence in any case.
struct HintText
{
    QString text;
    QStringList keyWords;
    QString link;

    friend bool operator==(const HintText&, const HintText&) = default;
};

// Besides the page code, the turning-point pages depend on whether the spline or curve tool
// draws open shapes: only an open one can be closed with 'C'.
struct HintContext
{
    bool splineToolOpen = true;     // the spline tool's `polyshape` is 0
    bool curveToolOpen = true;      // the curve tool's `bpolyshape` is 0
};

// The first, second, third and fourth text of a page; a page without texts gives four empty
// ones, and page 1076 has no fourth.
std::array<HintText, 4> hintTexts(int page, const HintContext& context);

// Every exact occurrence of `from` becomes `to`; the scan goes on after each inserted word, so
// a replacement that contains `from` is not replaced again.
QString replaceWord(const QString& text, const QString& from, const QString& to);

// Where a text box (with its arrow) sits, in design pixels; its width follows the panel.
struct HintBoxPlace
{
    int x = 0;
    int y = 0;
    int height = 0;
    bool shown = true;
};

// The panel's arrangement for one page: the four text boxes (RichEdit1, 2, 3 and 5) and the
// line of the check box, whose text (RichEdit4) sits 2 below the box's top.
struct HintLayout
{
    std::array<HintBoxPlace, 4> texts;
    int checkY = 0;
    int checkTextHeight = 0;
};
inline constexpr int kHintPanelWidth = 156;
inline constexpr int kHintCheckX = 4;
inline constexpr int kHintCheckTextX = 20;
HintLayout hintLayout(int page);

// What a click in a text box (1..4) does, and which button shares the link's hover look.
struct HintLink
{
    enum class Kind {
        None,              // nothing
        NextAction,        // the next action `nextAction`, whose button is in the box's position
        UndoThenPointer,   // one step back in the active design, then the pointer page
        Redo,              // one step forward in the active design; the page stays
        LastOutline,       // the picture editor's options page, the pointer tool, its last outline
    };
    Kind kind = Kind::None;
    int nextAction = 0;
    int toolButton = 0;    // the tool strip's button the link raises instead of a next-action one
};
HintLink hintLink(int page, int box);

// Where the panel moves on when "Don't show this help page again." is ticked.
struct HintMoveOn
{
    enum class Kind {
        Stay,
        Command,              // the page or command `command`, deferred
        ItemPageOrPointer,    // `command` (the item page) when something is selected, else page 20
        PictureOptions,       // the picture editor's options page
    };
    Kind kind = Kind::Stay;
    int command = 0;
};
HintMoveOn hintMoveOn(int page);

} // namespace quillmark::shell
