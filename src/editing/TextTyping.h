#pragma once

#include "document/Geometry.h"
#include "render/Units.h"

#include <QPoint>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace quillmark::document {
struct itemRec_t;
}

namespace quillmark::editing {

// Where typing goes in a text: before the character at (line, column), both counted from 1.
// Column `length + 1` is the end of a line.
struct Caret
{
    std::int32_t line = 1;
    std::int32_t column = 1;
    friend bool operator==(const Caret&, const Caret&) = default;
};

enum class TypingChange
{
    NotTyping,      // the key is not one that typing uses; let others have it
    Unchanged,      // taken, but nothing moved (Backspace at the very start, say)
    CaretMoved,
    TextChanged,    // the text changed and with it the baseline and the box: redraw the item
};

// Typing into one text record, without a window: the caret, characters in and out, the caret
// keys, and the baseline that grows with the text. Lines are kept apart by the separator code
// 0x07EC. After each change of the text the baseline is made as long as the widest line, held
// where the justification holds it (start, middle or end), so the text grows away from that
// point; the box, the derived fields and the float copies follow.
//
// The model works on the record it was given; when history replaces the record (an undo, a new
// step), make a new one. Texts come from files: only what a text scan reads (up to the first
// zero or kMaxTextUnits) counts, and typing stops at kMaxTextUnits.
class TextTyping
{
public:
    TextTyping(document::itemRec_t& text, const document::ScreenMetrics& metrics);

    document::itemRec_t& record() const { return *m_text; }
    Caret caret() const { return m_caret; }
    // Puts the caret at `at`, clamped into the text.
    void placeCaret(Caret at);
    // After the last character of the last line (editing a finished text).
    void placeCaretAtEnd();

    // Typed characters go in before the caret. Enter ("\r", "\r\n"), line feed, U+2028 and
    // U+2029 start a new line; other control characters are dropped.
    TypingChange type(std::u16string_view characters);
    // Backspace, Delete, Home, End, Page Up, Page Down and the arrows, as Qt::Key values.
    // Backspace at the start of a line joins it to the line before; Delete at the end of a line
    // joins the next one to it. Enter comes as its character, through type().
    TypingChange key(int qtKey);

    // The caret as a segment from the bottom of the character cell to its top, in the pixels
    // of `mapping` (canvas units with the identity mapping). A text with a fit shows it on the
    // line its fit draws, at that line's size, where the next character typed will be drawn.
    std::pair<QPoint, QPoint> caretSegment(const render::CanvasMapping& mapping = {}) const;
    // The caret position nearest to a point of the canvas (canvas units), or none when the point
    // lies outside the text's box.
    std::optional<Caret> caretAt(QPoint canvasPoint) const;
    // A click inside the box moves the caret there (true); outside it does nothing (false).
    bool click(QPoint canvasPoint);

    // Lays the baseline out again for the text as it now measures (after its font, size, weight
    // or style changed); the box, the derived fields and the float copies follow.
    void relayout();

private:
    void storeText(std::u16string&& text, Caret caret);
    // The caret on line `lineNumber` of `drawn` (the text or the copy its fit lays out), after `before`.
    std::pair<QPoint, QPoint> caretOn(const document::itemRec_t& drawn, std::int32_t lineNumber,
                                      std::u16string_view before, const render::CanvasMapping& mapping) const;

    document::itemRec_t* m_text;
    document::ScreenMetrics m_metrics;
    Caret m_caret;
    // The point of the baseline that stays put while the text grows, in canvas units.
    double m_holdX = 0, m_holdY = 0;
};

// After a change that alters how wide a text measures (font, size, weight, style, character
// set): its baseline made as long as its widest line, held where its justification holds it, as
// typing holds it, so that the box, the handles and what a click picks cover the text again.
// A text with nothing in it keeps its baseline.
void fitTextToItsLines(document::itemRec_t& text, const document::ScreenMetrics& metrics);

} // namespace quillmark::editing
