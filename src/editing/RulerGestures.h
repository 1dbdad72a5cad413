#pragma once

#include "document/Geometry.h"
#include "document/itemList.h"
#include "editing/EditCodes.h"
#include "editing/Grid.h"
#include "render/CanvasView.h"
#include "render/RulerScale.h"

#include <QPoint>
#include <QString>
#include <Qt>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace quillmark::editing {

// A press, move or release of the pointer over one of the two rulers.
struct RulerInput
{
    render::RulerSide side = render::RulerSide::Top;
    QPoint position;                                  // pixels of that ruler strip
    Qt::MouseButton button = Qt::NoButton;            // the button that went down or up
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// What the window does after a ruler input.
struct RulerOutcome
{
    std::optional<CursorShape> cursor;        // the ruler's pointer shape
    bool rulersChanged = false;               // draw the rulers again from picture()
    bool cardChanged = false;                 // the card area changed: lay the window out again
    bool repaintCanvas = false;               // full repaint of the canvas
    std::optional<QString> measurement;       // show the measurement box with this text by the pointer
    GridEdit edit;                            // an undo step was made (see Grid.h)
};

// The pointer on the rulers of a document window. Hovering over an anchor marker highlights it
// (red) and its gridline, and over an end of the card area offers to drag it. Dragging a marker
// moves its gridline, with the items on it; Shift-click elsewhere on a ruler inserts a gridline;
// Delete removes the highlighted one. Dragging the far end of the card area resizes it (the
// measurement box says to what), dragging the near end moves it.
//
// Where a marker and a card end overlap (the first gridline of a new design lies on the card's
// edge), the marker takes the outer rows of the strip, where it is drawn, and the card's end
// the inner rows.
//
// It keeps only the gesture under way; the design and the canvas view are passed in each time.
class RulerGestures
{
public:
    RulerOutcome move(document::itemList_t& design, const render::CanvasView& view, const RulerInput& input);
    RulerOutcome press(document::itemList_t& design, const render::CanvasView& view, const RulerInput& input);
    RulerOutcome release(document::itemList_t& design, const render::CanvasView& view, const RulerInput& input,
                         const document::ScreenMetrics& metrics = document::screenMetrics());
    // The pointer left a ruler without a button held: nothing stays highlighted, so that Delete
    // goes to the canvas again.
    RulerOutcome leave();
    // Delete: the highlighted anchor's gridline goes (vertical gridlines first). Nothing, and the
    // key is the canvas's, when no anchor is highlighted.
    RulerOutcome deleteHighlighted(document::itemList_t& design);
    bool anchorHighlighted() const { return m_highlight.has_value(); }
    // A drag is under way (the pointer belongs to the ruler until the release).
    bool dragging() const { return m_anchorDrag.has_value() || m_cardDrag.has_value(); }
    // Forgets the gesture and the highlight (a new design; undo or redo changed the grid).
    void reset();

    // What a ruler strip of `length` pixels shows now: the scale, the card area (as it will be
    // when a drag of its end is dropped now) and the anchors of its set.
    render::RulerPicture picture(render::RulerSide side, const document::itemList_t& design,
                                 const render::CanvasView& view, const document::ScreenMetrics& metrics,
                                 std::int32_t length) const;

private:
    struct Anchor
    {
        SnapAxis axis = SnapAxis::Horizontal;
        std::size_t index = 0;
        friend bool operator==(const Anchor&, const Anchor&) = default;
    };
    struct AnchorDrag
    {
        Anchor anchor;
        std::int32_t grab = 0;        // pointer minus the marker's centre at the press
        std::int32_t along = 0;       // the pointer now
    };
    struct CardDrag
    {
        render::RulerSide side = render::RulerSide::Top;
        render::RulerEnd end = render::RulerEnd::None;
        std::int32_t press = 0;
        std::int32_t along = 0;
    };
    struct Hit
    {
        std::optional<std::size_t> anchor;
        render::RulerEnd end = render::RulerEnd::None;
    };

    Hit hitAt(const document::itemList_t& design, const render::CanvasView& view, const RulerInput& input) const;
    std::optional<QString> measurement(const document::itemList_t& design) const;

    std::optional<Anchor> m_highlight;
    std::optional<AnchorDrag> m_anchorDrag;
    std::optional<CardDrag> m_cardDrag;
    std::optional<render::RulerSide> m_clickSide;   // a press on neither: a Shift-click may follow
};

} // namespace quillmark::editing
