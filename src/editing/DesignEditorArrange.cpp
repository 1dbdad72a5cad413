// Lining the selection up: align, distribute and centre on the card, nudges from the keyboard,
// and the smart guides of a drag with the lines they draw across the canvas.
#include "editing/DesignEditor.h"

#include "document/History.h"
#include "editing/SaveUnder.h"
#include "editing/Snap.h"

#include <algorithm>
#include <unordered_map>

namespace quillmark::editing {

using document::itemRec_t;
namespace kind = document::kind;

namespace {

// How near an edge must come to a line, in pixels of the canvas, before the guide takes it.
constexpr double kGuideReachPixels = 5;
// Magenta: nothing else on the canvas (handles, rubber bands, gridlines, guides of the layout)
// is drawn in it.
constexpr QRgb kGuideLineColour = qRgb(255, 0, 255);

std::optional<Extent> extentOf(const std::vector<itemRec_t*>& records)
{
    std::optional<Extent> all;
    for (const itemRec_t* r : records)
        if (const std::optional<Extent> e = drawnExtent(*r))
            all = all ? all->united(*e) : *e;
    return all;
}

} // namespace

EditOutcome DesignEditor::arrangeSelection(ArrangeCommand command)
{
    EditOutcome out;
    if (!m_design.header() || !hasSelection())
        return out;
    out |= endGesture();
    const std::vector<ArrangeUnit> units = selectedUnits(m_design);
    std::vector<Extent> extents;
    for (const ArrangeUnit& u : units)
        extents.push_back(u.extent);
    const std::optional<std::vector<QPoint>> moves = arrangeMoves(extents, command, cardExtent(m_design.header()->header));
    if (!moves || std::all_of(moves->begin(), moves->end(), [](QPoint by) { return by.isNull(); }))
        return out;
    eraseHandles();
    const document::ChangeResult change = document::beginChange(m_design);
    std::unordered_map<const itemRec_t*, itemRec_t*> copyOf;
    for (const document::Replacement& r : change.replaced)
        copyOf.emplace(r.old, r.copy);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const QPoint by = (*moves)[i];
        for (const itemRec_t* r : units[i].records)
            if (const auto it = copyOf.find(r); it != copyOf.end())
                document::moveRecord(*it->second, by.x(), by.y(), m_metrics.dpiX, m_metrics.dpiY);
    }
    out |= selectionRestyled(change);
    return out;
}

// --- nudges --------------------------------------------------------------------------------------

bool DesignEditor::nudgeRunGoesOn()
{
    if (!m_nudgeRun)
        return false;
    // Nothing was done since (an undo, another edit): the run's step is still the latest.
    const itemRec_t* latest = m_design.latestDone();
    if (!latest || latest->item.editStep != m_nudgeRun->step || m_design.nextEditStep() != m_nudgeRun->step + 1)
        return false;
    std::size_t selected = 0;
    for (const itemRec_t& r : m_design)
        if (r.isClass0() && document::isSelected(&r))
            ++selected;
    if (selected != m_nudgeRun->recordIds.size())
        return false;
    return std::all_of(m_nudgeRun->recordIds.begin(), m_nudgeRun->recordIds.end(), [this](std::int32_t id) {
        const itemRec_t* r = m_design.findByRecordId(id);
        return r && r->isClass0() && r->isLive() && document::isSelected(r);
    });
}

EditOutcome DesignEditor::nudge(int key, Qt::KeyboardModifiers modifiers)
{
    EditOutcome out;
    if (m_state != EditState::Pointer || m_pressed || !hasSelection() || m_view.bitmap().isNull()) {
        m_nudgeRun.reset();
        return out;
    }
    const double zoom = m_pipeline.mapping().lengthScale();
    const double pixels = (modifiers & Qt::ShiftModifier) ? 10 : 1;
    // Items lie on whole canvas units: zoomed in, a nudge is at least one, the least that shows.
    const std::int32_t step = std::max(1, document::roundToInt(pixels / zoom));
    QPoint by;
    switch (key) {
    case Qt::Key_Left: by = {-step, 0}; break;
    case Qt::Key_Right: by = {step, 0}; break;
    case Qt::Key_Up: by = {0, -step}; break;
    default: by = {0, step}; break;
    }
    eraseHandles();
    std::vector<itemRec_t*> records;
    if (nudgeRunGoesOn()) {
        // The run's versions are the step's own: the next nudge moves them further, in place.
        for (const std::int32_t id : m_nudgeRun->recordIds)
            records.push_back(m_design.findByRecordId(id));
    } else {
        const document::ChangeResult change = document::beginChange(m_design);
        if (change.step == 0)
            return out;
        acceptChange(change);
        NudgeRun run{change.step, {}};
        for (const document::Replacement& r : change.replaced) {
            records.push_back(r.copy);
            run.recordIds.push_back(r.copy->item.recordId);
        }
        m_nudgeRun = std::move(run);
    }
    QRect touched;
    for (itemRec_t* r : records)
        touched |= m_pipeline.paintedArea(*r);
    for (itemRec_t* r : records)
        document::moveRecord(*r, by.x(), by.y(), m_metrics.dpiX, m_metrics.dpiY);
    for (itemRec_t* r : records)
        touched |= m_pipeline.paintedArea(*r);
    m_design.setModified(1);
    m_pipeline.repaintArea(touched);
    redrawHandles();
    out.canvasChanged = true;
    out.commandsChanged = true;
    return out;
}

// --- smart guides --------------------------------------------------------------------------------

void DesignEditor::guideDrag(DragInput& in, QPoint raw)
{
    const render::CanvasMapping map = m_pipeline.mapping();
    const itemRec_t* header = m_design.header();
    const itemRec_t* grid = m_design.findLiveByKind(kind::kGrid);
    // An axis snaps only while its switch is on and a gridline is left to snap to.
    const auto snaps = [&](SnapAxis axis) {
        return snapOn(header, axis) && nearestGridline(header, grid, map, axis, 0).has_value();
    };
    // The unit is measured with the drag applied at trial pointers, unsnapped; the last
    // application, with the pointer chosen, follows in dragTo.
    DragInput trial = in;
    trial.snapVertices = {};
    trial.snapClip = {};
    const auto extentAt = [&](QPoint pointer) {
        trial.pointer = pointer;
        applyDrag(trial);
        return extentOf(m_drag->records);
    };
    const GuidedPointer guided = guidePointer(map.fromCanvas(raw.x(), raw.y()), in.pointer, snaps(SnapAxis::Horizontal),
                                              snaps(SnapAxis::Vertical), *m_drag->guides,
                                              kGuideReachPixels / map.lengthScale(), extentAt);
    in.pointer = guided.pointer;
    m_drag->lineX = guided.lineX;
    m_drag->lineY = guided.lineY;
    if (!guided.lineX && !guided.lineY)
        return;
    // An axis a guide placed is not pulled onto a gridline afterwards.
    const SnapAxes axes{!guided.lineX, !guided.lineY};
    if (in.snapVertices)
        in.snapVertices = [header, grid, map, axes](itemRec_t& r) { snapVertices(header, grid, map, r, axes); };
    if (in.snapClip)
        in.snapClip = [header, grid, map, axes](QPoint centre, std::int32_t w, std::int32_t h) {
            return snapClip(header, grid, map, centre, w, h, axes);
        };
}

void DesignEditor::showGuideLines()
{
    QImage& canvas = m_view.bitmap();
    if (!m_drag || canvas.isNull())
        return;
    const render::CanvasMapping map = m_pipeline.mapping();
    if (m_drag->lineX) {
        const std::int32_t x = document::saturatingAdd(document::roundToInt(*m_drag->lineX * map.scaleX), map.offsetX);
        if (x >= 0 && x < canvas.width()) {
            saveUnder(canvas, QRect(x, 0, 1, canvas.height()), m_guideLinePatches[0]);
            for (int y = 0; y < canvas.height(); ++y)
                canvas.setPixel(x, y, kGuideLineColour);
        }
    }
    if (m_drag->lineY) {
        const std::int32_t y = document::saturatingAdd(document::roundToInt(*m_drag->lineY * map.scaleY), map.offsetY);
        if (y >= 0 && y < canvas.height()) {
            saveUnder(canvas, QRect(0, y, canvas.width(), 1), m_guideLinePatches[1]);
            for (int x = 0; x < canvas.width(); ++x)
                canvas.setPixel(x, y, kGuideLineColour);
        }
    }
}

void DesignEditor::removeGuideLines()
{
    QImage& canvas = m_view.bitmap();
    // The horizontal line was saved over the vertical one: it goes back first.
    restoreUnder(canvas, m_guideLinePatches[1]);
    restoreUnder(canvas, m_guideLinePatches[0]);
}

// --- position and size typed in ------------------------------------------------------------------

namespace {

// The one line or text that makes up a selection of one unit, or null.
const itemRec_t* angledItem(const std::vector<ArrangeUnit>& units)
{
    if (units.size() != 1 || units.front().records.size() != 1)
        return nullptr;
    const itemRec_t* r = units.front().records.front();
    return r->item.kind == kind::kLine || r->item.kind == kind::kText ? r : nullptr;
}

std::optional<Extent> boxOf(const std::vector<ArrangeUnit>& units)
{
    std::optional<Extent> box;
    for (const ArrangeUnit& u : units)
        box = box ? box->united(u.extent) : u.extent;
    return box;
}

} // namespace

std::optional<Placement> DesignEditor::selectionPlacement()
{
    const itemRec_t* header = m_design.header();
    if (!header || !hasSelection())
        return std::nullopt;
    const std::vector<ArrangeUnit> units = selectedUnits(m_design);
    const std::optional<Extent> box = boxOf(units);
    if (!box)
        return std::nullopt;
    Placement p = placementOf(*box, header->header);
    if (const itemRec_t* r = angledItem(units)) {
        const document::itemBlock_t& b = r->item;
        p.angle = b.kind == kind::kText ? b.textAngle / 10.0
                                        : document::direction(b.x1, b.y1, b.x2, b.y2) * 180.0 / 3.14159265358979323846;
    }
    return p;
}

EditOutcome DesignEditor::placeSelection(PlacementField field, double value)
{
    EditOutcome out;
    const itemRec_t* header = m_design.header();
    if (!header || !hasSelection())
        return out;
    out |= endGesture();
    const std::vector<ArrangeUnit> units = selectedUnits(m_design);
    const std::optional<Extent> box = boxOf(units);
    if (!box)
        return out;
    const std::optional<QRectF> to = placedBox(*box, field, value, header->header);
    if (!to)
        return out;
    const bool moving = field == PlacementField::X || field == PlacementField::Y;
    // Items lie on whole canvas units: a move goes by whole units, as a nudge does.
    const QPoint by(document::roundToInt(to->left() - box->left), document::roundToInt(to->top() - box->top));
    if (moving ? by.isNull() : std::abs(to->width() - box->width()) < 0.5 && std::abs(to->height() - box->height()) < 0.5)
        return out;
    eraseHandles();
    const document::ChangeResult change = document::beginChange(m_design);
    if (change.step == 0)
        return out;
    std::vector<itemRec_t*> copies;
    for (const document::Replacement& r : change.replaced)
        if (r.copy)
            copies.push_back(r.copy);
    if (moving) {
        for (itemRec_t* r : copies)
            document::moveRecord(*r, by.x(), by.y(), m_metrics.dpiX, m_metrics.dpiY);
    } else {
        stretchRecords(copies, QRectF(box->left, box->top, box->width(), box->height()), *to,
                       m_pipeline.mapping().lengthScale(), m_metrics);
    }
    out |= selectionChanged(change);
    return out;
}

std::optional<QPointF> DesignEditor::designPosition(QPoint imagePoint) const
{
    const itemRec_t* header = m_design.header();
    if (!header)
        return std::nullopt;
    const QPoint units = canvasOf(imagePoint);
    const QPointF s = unitScale(header->header);
    return QPointF(units.x() / s.x(), units.y() / s.y());
}

} // namespace quillmark::editing
