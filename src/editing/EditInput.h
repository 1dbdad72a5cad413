#pragma once

#include "editing/EditCodes.h"
#include "editing/PageCode.h"

#include <QPoint>
#include <Qt>

#include <optional>

namespace quillmark::editing {

// A press, move or release of the pointer over the canvas, as the editor takes it.
struct PointerInput
{
    QPoint position;                                  // pixels of the canvas bitmap
    Qt::MouseButton button = Qt::NoButton;            // the button that went down or up
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    bool doubleClick = false;                         // the press is the second of a double click
};

// What the window has to do after an input: show the canvas again, set the cursor, show a page
// in the main window, refresh its commands.
struct EditOutcome
{
    bool canvasChanged = false;
    std::optional<CursorShape> cursor;
    std::optional<PageCode> page;
    // A hint page is shown only while its switch is on; otherwise this page is, when set.
    std::optional<PageCode> pageIfHintOff;
    bool commandsChanged = false;
    bool rulersChanged = false;               // the rulers show the grid afresh
    bool holdTimer = false;                   // start the 200 ms press-and-hold timer
    std::optional<bool> caretBlinking;        // start (true) or stop the caret's 500 ms timer
    bool clipEditorAsked = false;             // a double click chose a clip: open the clip editor on it

    EditOutcome& operator|=(const EditOutcome& later)
    {
        canvasChanged = canvasChanged || later.canvasChanged;
        if (later.cursor)
            cursor = later.cursor;
        if (later.page) {
            page = later.page;
            pageIfHintOff = later.pageIfHintOff;
        }
        holdTimer = holdTimer || later.holdTimer;
        if (later.caretBlinking)
            caretBlinking = later.caretBlinking;
        commandsChanged = commandsChanged || later.commandsChanged;
        rulersChanged = rulersChanged || later.rulersChanged;
        clipEditorAsked = clipEditorAsked || later.clipEditorAsked;
        return *this;
    }
};

} // namespace quillmark::editing
