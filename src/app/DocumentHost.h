#pragma once

#include "editing/ToolSettings.h"

#include <QPoint>
#include <QPointF>

#include <optional>

#include <cstdint>

class QKeyEvent;

namespace quillmark::app {

class TSandbox;

// What a document window asks of the main window about its own life.
class DocumentHost
{
public:
    virtual ~DocumentHost() = default;

    // The window's close box or File > Close: asks about unsaved changes. False keeps it open.
    virtual bool documentMayClose(TSandbox& window) = 0;
    // What the user did in the window calls for this page in the left column (a click picked
    // items, an area was selected).
    virtual void pageAsked(TSandbox& window, int page) = 0;
    // The design's state changed what the commands allow (undo, redo, the selection).
    virtual void commandsChanged(TSandbox& window) = 0;
    // A gesture on the canvas went a step further or ended (a tool's click, an edit begun), which
    // the left column's instructions follow.
    virtual void gestureChanged(TSandbox& /*window*/) {}
    // Ctrl+wheel over the window: one zoom step in or out.
    virtual void zoomStepAsked(TSandbox& window, bool in) = 0;
    // The settings new items are made with now.
    virtual editing::ToolSettings toolSettings() = 0;
    // Whether the hint page may be shown (its switch is on).
    virtual bool hintEnabled(int page) = 0;
    // A right-click on the canvas (or the menu key): the context menu at this screen position.
    virtual void contextMenuAsked(TSandbox& /*window*/, QPoint /*globalPosition*/) {}
    // A double click chose a clip of the window's design (now its only selected item): the clip
    // editor is to open on it.
    virtual void clipEditorAsked(TSandbox& /*window*/) {}
    // The pointer moved over the canvas, now at this place on the card in the design's unit; none
    // when it left the canvas.
    virtual void pointerMoved(TSandbox& /*window*/, const std::optional<QPointF>& /*position*/) {}
    // The window shows its design afresh after something happened to it (an edit, perhaps).
    virtual void designTouched(TSandbox& /*window*/) {}
    // The window is being destroyed; its design is going with it.
    virtual void documentDestroyed(TSandbox* window, std::int32_t windowId) = 0;
};

} // namespace quillmark::app
