/*
 * Turns pointer input on the top and left rulers into gestures. Hovering highlights an anchor
 * marker. A press starts dragging a marker or a card end, or remembers its side for a later
 * Shift-click, and the release applies the edit to the design. The helpers pick the x or y
 * component for the ruler side, so each gesture is written once. move, press and release share the
 * optional drag states, of which press starts at most one; release and reset clear them, and
 * picture reads them to draw the ruler as the drag would drop now.
 */
#include "editing/RulerGestures.h"

#include "render/Units.h"

#include <algorithm>
#include <utility>

namespace quillmark::editing {

using document::itemList_t;
using document::itemRec_t;
using render::RulerEnd;
using render::RulerSide;

namespace {

// The top ruler carries the anchors of the vertical gridlines, which guide x.
SnapAxis axisOf(RulerSide side) { return side == RulerSide::Top ? SnapAxis::Horizontal : SnapAxis::Vertical; }
bool top(RulerSide side) { return side == RulerSide::Top; }

// Along is the coordinate along the ruler's length (x on the top ruler); across is the one through
// its thickness.
std::int32_t alongOf(const RulerInput& in) { return top(in.side) ? in.position.x() : in.position.y(); }
std::int32_t acrossOf(const RulerInput& in) { return top(in.side) ? in.position.y() : in.position.x(); }
std::int32_t viewOffsetOf(const render::CanvasView& view, RulerSide side)
{
    return top(side) ? view.viewOffset().x() : view.viewOffset().y();
}
std::int32_t scrollOf(const render::CanvasView& view, RulerSide side)
{
    return top(side) ? view.scrollPosition().x() : view.scrollPosition().y();
}
std::int32_t cardLengthOf(const itemRec_t& header, RulerSide side)
{
    return top(side) ? header.header.width : header.header.height;
}
std::int32_t cardMinOf(const itemRec_t& header, RulerSide side)
{
    return top(side) ? header.header.minX : header.header.minY;
}
double scaleOf(const itemRec_t& header, RulerSide side) { return top(side) ? header.header.scaleX : header.header.scaleY; }
CursorShape sideCursor(RulerSide side) { return top(side) ? CursorShape::SizeWE : CursorShape::SizeNS; }

const itemRec_t* liveGrid(const itemList_t& design) { return design.findLiveByKind(document::kind::kGrid); }

} // namespace

RulerGestures::Hit RulerGestures::hitAt(const itemList_t& design, const render::CanvasView& view,
                                        const RulerInput& in) const
{
    Hit hit;
    const itemRec_t* header = design.header();
    if (!header)
        return hit;
    const std::int32_t offset = viewOffsetOf(view, in.side);
    const std::optional<std::size_t> anchor = anchorAt(header, liveGrid(design), axisOf(in.side), offset, alongOf(in));
    // A marker wins only in the rows above kMarkerFirstRow plus kMarkerSide. Deeper rows fall
    // through to the card-end test, so a first gridline on the card edge still leaves that end
    // draggable.
    if (anchor && acrossOf(in) < render::kMarkerFirstRow + render::kMarkerSide) {
        hit.anchor = anchor;
        return hit;
    }
    hit.end = render::rulerEndAt(alongOf(in), offset, cardLengthOf(*header, in.side));
    // The anchor is kept when no card end lies under the pointer, so hovering still reports it
    // there.
    if (hit.end == RulerEnd::None)
        hit.anchor = anchor;
    return hit;
}

std::optional<QString> RulerGestures::measurement(const itemList_t& design) const
{
    const itemRec_t* header = design.header();
    // The box shows only while the far end is dragged, the drag that resizes; moving the near end
    // shows no size.
    if (!header || !m_cardDrag || m_cardDrag->end != RulerEnd::End)
        return std::nullopt;
    const RulerSide side = m_cardDrag->side;
    const std::int32_t length = render::draggedCardLength(cardLengthOf(*header, side), m_cardDrag->press, m_cardDrag->along);
    // The dragged length in canvas pixels is divided by the axis scale and the zoom to give the
    // design's unit: 192 pixels at scale 96 and a valid zoom of 2 read as 1.
    const double value = length / scaleOf(*header, side) / render::validZoom(header->header.zoom);
    return render::measurementText(side, header->header.unitsMode, value);
}

RulerOutcome RulerGestures::move(itemList_t& design, const render::CanvasView& view, const RulerInput& in)
{
    RulerOutcome out;
    if (m_anchorDrag) {
        // An anchor drag only tracks the pointer here; the gridline moves on release.
        m_anchorDrag->along = alongOf(in);
        out.rulersChanged = true;
        out.cursor = sideCursor(in.side);
        return out;
    }
    if (m_cardDrag) {
        // The pointer may wander onto the other ruler; the drag stays on its own.
        if (in.side == m_cardDrag->side)
            m_cardDrag->along = alongOf(in);
        out.rulersChanged = true;
        out.cursor = sideCursor(m_cardDrag->side);
        out.measurement = measurement(design);
        return out;
    }
    // With no drag, a move only updates the highlight, and reports rulersChanged only when the
    // highlight differs, so the rulers are not redrawn on every move.
    const Hit hit = hitAt(design, view, in);
    std::optional<Anchor> highlight;
    if (hit.anchor)
        highlight = Anchor{axisOf(in.side), *hit.anchor};
    if (highlight != m_highlight) {
        m_highlight = highlight;
        out.rulersChanged = true;
    }
    out.cursor = hit.anchor || hit.end != RulerEnd::None ? sideCursor(in.side) : CursorShape::Arrow;
    return out;
}

RulerOutcome RulerGestures::press(itemList_t& design, const render::CanvasView& view, const RulerInput& in)
{
    RulerOutcome out;
    // Any press cancels a pending Shift-click; only a press on neither marker nor card end sets it
    // again.
    m_clickSide.reset();
    if (in.button != Qt::LeftButton || dragging())
        return out;
    const itemRec_t* header = design.header();
    const itemRec_t* grid = liveGrid(design);
    const Hit hit = hitAt(design, view, in);
    const SnapAxis axis = axisOf(in.side);
    if (hit.anchor && header && grid) {
        const auto& lines = axis == SnapAxis::Horizontal ? grid->gridlinesX : grid->gridlinesY;
        const std::int32_t centre = anchorCentre(*header, axis, viewOffsetOf(view, in.side), lines[*hit.anchor].position);
        // grab keeps how far from the marker's centre it was held. A press at 105 on a marker
        // centred at 100 keeps grab 5, so the release drops the centre at along minus 5.
        m_anchorDrag = AnchorDrag{Anchor{axis, *hit.anchor}, alongOf(in) - centre, alongOf(in)};
        m_highlight = m_anchorDrag->anchor;
        out.rulersChanged = true;
        out.cursor = sideCursor(in.side);
    } else if (hit.end != RulerEnd::None) {
        // press and along start equal, so a release without a move counts as a click and changes
        // nothing.
        m_cardDrag = CardDrag{in.side, hit.end, alongOf(in), alongOf(in)};
        out.cursor = sideCursor(in.side);
        out.measurement = measurement(design);
    } else {
        m_clickSide = in.side;
    }
    return out;
}

RulerOutcome RulerGestures::release(itemList_t& design, const render::CanvasView& view, const RulerInput& in,
                                    const document::ScreenMetrics& metrics)
{
    RulerOutcome out;
    if (in.button != Qt::LeftButton)
        return out;
    const itemRec_t* header = design.header();
    const double zoom = render::designZoom(&design);
    if (m_anchorDrag) {
        const AnchorDrag drag = *m_anchorDrag;
        m_anchorDrag.reset();
        m_highlight.reset();
        out.rulersChanged = true;
        // Where the marker's centre was dropped, wherever on the marker it was held.
        const std::int32_t centre = drag.along - drag.grab;
        // The anchor's own axis, not the ruler under the pointer at release, decides which scroll
        // position converts the drop into a grid position.
        const RulerSide side = drag.anchor.axis == SnapAxis::Horizontal ? RulerSide::Top : RulerSide::Left;
        const std::int32_t position = gridPositionAt(centre, scrollOf(view, side), zoom);
        out.edit = moveGridline(design, drag.anchor.axis, drag.anchor.index, position, metrics);
        out.repaintCanvas = out.edit.changed();
        return out;
    }
    if (m_cardDrag) {
        const CardDrag drag = *m_cardDrag;
        m_cardDrag.reset();
        out.rulersChanged = true;
        // A click on the end changes nothing: converting the same length back to the unit would
        // still round the card's size.
        if (!header || drag.along == drag.press)
            return out;
        out.measurement = measurement(design);
        const SnapAxis axis = axisOf(drag.side);
        // The far end resizes the card to the dragged length; the near end moves the card's
        // minimum edge.
        const bool done = drag.end == RulerEnd::End
                              ? resizeCard(design, axis,
                                           render::draggedCardLength(cardLengthOf(*header, drag.side), drag.press, drag.along))
                              : moveCardEdge(design, axis,
                                             render::draggedCardEdge(cardMinOf(*header, drag.side), drag.press, drag.along));
        out.cardChanged = out.repaintCanvas = done;
        return out;
    }
    // Every left release that ends no drag uses up the remembered side. A Shift-click inserts a
    // gridline only when the press and the release were on the same ruler.
    const std::optional<RulerSide> click = std::exchange(m_clickSide, std::nullopt);
    if (click && *click == in.side && (in.modifiers & Qt::ShiftModifier)) {
        const std::int32_t position = gridPositionAt(alongOf(in), scrollOf(view, in.side), zoom);
        out.edit = insertGridline(design, axisOf(in.side), position);
        out.rulersChanged = out.repaintCanvas = out.edit.changed();
    }
    return out;
}

RulerOutcome RulerGestures::leave()
{
    RulerOutcome out;
    // During a drag the pointer belongs to the ruler, so leaving it neither resets the cursor nor
    // drops the highlight.
    if (dragging())
        return out;
    out.cursor = CursorShape::Arrow;
    if (m_highlight) {
        m_highlight.reset();
        out.rulersChanged = true;
    }
    return out;
}

RulerOutcome RulerGestures::deleteHighlighted(itemList_t& design)
{
    RulerOutcome out;
    if (!m_highlight || dragging())
        return out;
    const Anchor anchor = *m_highlight;
    m_highlight.reset();
    out.rulersChanged = true;
    out.edit = deleteGridline(design, anchor.axis, anchor.index);
    out.repaintCanvas = out.edit.changed();
    return out;
}

void RulerGestures::reset()
{
    m_highlight.reset();
    m_anchorDrag.reset();
    m_cardDrag.reset();
    m_clickSide.reset();
}

render::RulerPicture RulerGestures::picture(RulerSide side, const itemList_t& design, const render::CanvasView& view,
                                            const document::ScreenMetrics& metrics, std::int32_t length) const
{
    render::RulerPicture p;
    const itemRec_t* header = design.header();
    if (!header)
        return p;
    const double zoom = render::designZoom(&design);
    const std::int32_t offset = viewOffsetOf(view, side);
    p.marks = render::rulerMarks(side, header->header.unitsMode, zoom, metrics, scrollOf(view, side), length);

    // 64-bit sums keep a card moved or grown near the int32 limits from wrapping; the ends are
    // clamped back to int32 for the picture.
    std::int64_t start = offset, cardLength = cardLengthOf(*header, side);
    if (m_cardDrag && m_cardDrag->side == side) {
        if (m_cardDrag->end == RulerEnd::End) {
            cardLength = render::draggedCardLength(std::int32_t(cardLength), m_cardDrag->press, m_cardDrag->along);
        } else {
            const std::int32_t min = cardMinOf(*header, side);
            // Moving the near end shifts the drawn start by as far as the edge moved and keeps the
            // length.
            start += std::int64_t(render::draggedCardEdge(min, m_cardDrag->press, m_cardDrag->along)) - min;
        }
    }
    const auto clamp = [](std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    p.cardStart = clamp(start);
    p.cardEnd = clamp(start + cardLength);

    const SnapAxis axis = axisOf(side);
    for (const AnchorMarker& m : anchorMarkers(header, liveGrid(design), axis, offset, length)) {
        const Anchor a{axis, m.index};
        // The dragged marker is left out of its place and drawn instead at the pointer,
        // highlighted, with its left edge half a marker before the centre it would drop at.
        if (m_anchorDrag && m_anchorDrag->anchor == a)
            continue;
        p.anchors.push_back({m.left, m_highlight == a});
    }
    if (m_anchorDrag && m_anchorDrag->anchor.axis == axis)
        p.anchors.push_back({m_anchorDrag->along - m_anchorDrag->grab - document::kMarkerSize / 2, true});
    return p;
}

} // namespace quillmark::editing
