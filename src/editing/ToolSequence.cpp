#include "editing/ToolSequence.h"

#include "document/itemRec.h"

#include <algorithm>

namespace quillmark::editing {

namespace kind = document::kind;

namespace {

// How a tool takes its clicks.
enum class Family {
    None,
    Line,          // start, end
    Text,          // start, then an end or typing
    Corners,       // triangle, rectangle, ellipse: two points, then a third
    Square,        // two points
    Centred,       // circle, polygon: centre, size point
    ThreeClicks,   // star, pie, arc: centre, second point, third point
    Outline,       // spline and curve families, and appending to them: until Shift, Enter or 'C'
    Box,           // barcode: two opposite corners of a box along the axes
};

struct ToolInfo
{
    EditState tool;
    std::int32_t kind;
    Family family;
    std::int32_t drawnHint;    // the page after an item was made (0: none)
    std::int32_t pointsHint;   // the page after a turning point was added (0: none)
};

constexpr ToolInfo kTools[] = {
    {EditState::LineTool, kind::kLine, Family::Line, 1024, 0},
    {EditState::TextTool, kind::kText, Family::Text, 0, 0},
    {EditState::TriangleTool, kind::kTriangle, Family::Corners, 1043, 0},
    {EditState::SquareTool, kind::kSquare, Family::Square, 1045, 0},
    {EditState::RectangleTool, kind::kRectangle, Family::Corners, 1047, 0},
    {EditState::CircleTool, kind::kCircle, Family::Centred, 1049, 0},
    {EditState::EllipseTool, kind::kEllipse, Family::Corners, 1051, 0},
    {EditState::StarTool, kind::kStar, Family::ThreeClicks, 1055, 0},
    {EditState::PieTool, kind::kPie, Family::ThreeClicks, 1057, 0},
    {EditState::ArcTool, kind::kArc, Family::ThreeClicks, 1065, 0},
    {EditState::SplineTool, kind::kSpline, Family::Outline, 1059, 1061},
    {EditState::SolidTool, kind::kSpline, Family::Outline, 1062, 1064},
    {EditState::CurveTool, kind::kCurve, Family::Outline, 1068, 1070},
    {EditState::OblongTool, kind::kCurve, Family::Outline, 1071, 1073},
    {EditState::PolygonTool, kind::kPolygon, Family::Centred, 1053, 0},
    {EditState::BarcodeTool, kind::kBarcode, Family::Box, 0, 0},
    {EditState::AddingSplinePoints, kind::kSpline, Family::Outline, 0, 0},
    {EditState::AddingCurvePoints, kind::kCurve, Family::Outline, 0, 0},
};

const ToolInfo& infoOf(EditState tool)
{
    static constexpr ToolInfo kNone{EditState::Pointer, 0, Family::None, 0, 0};
    const auto found = std::find_if(std::begin(kTools), std::end(kTools), [tool](const ToolInfo& t) { return t.tool == tool; });
    return found == std::end(kTools) ? kNone : *found;
}

PageCode pageCode(std::int32_t code) { return static_cast<PageCode>(code); }

constexpr std::int32_t kTextEnteredHint = 1035;
constexpr std::int32_t kTextEntry = 302;

bool shapeToolState(EditState tool)
{
    const auto c = static_cast<std::int32_t>(tool);
    return c >= 100 && c <= 199;
}

} // namespace

ToolStep ToolSequence::start(EditState tool, const ToolSettings& settings)
{
    ToolStep step = cancel();
    // Appending needs the outline it appends to: startAppending() is its way in.
    const bool usable = infoOf(tool).family != Family::None && tool != EditState::AddingSplinePoints
                        && tool != EditState::AddingCurvePoints;
    m_tool = usable ? tool : EditState::Pointer;
    m_settings = settings;
    // A press that began under another tool is no first click of this one.
    m_buttonDown = false;
    switch (m_tool) {
    case EditState::SplineTool: m_closedness = settings.polyshape; break;
    case EditState::CurveTool: m_closedness = settings.bpolyshape; break;
    case EditState::SolidTool:
    case EditState::OblongTool: m_closedness = 2; break;
    default: m_closedness = 0; break;
    }
    return step;
}

ToolStep ToolSequence::startAppending(EditState appendState, const std::vector<QPoint>& vertices, QPoint pointer,
                                      const ToolSettings& settings)
{
    if ((appendState != EditState::AddingSplinePoints && appendState != EditState::AddingCurvePoints)
        || vertices.size() < 2)
        return {};
    ToolStep step = cancel();
    m_tool = appendState;
    m_settings = settings;
    m_closedness = 0;       // only open outlines take points at their end
    m_points = vertices;
    m_points.push_back(pointer);
    m_lastPointer = pointer;
    m_clickCount = 1;
    showPreview(step);
    const bool spline = appendState == EditState::AddingSplinePoints;
    step.page = pageCode(spline ? 1074 : 1075);
    step.pageIfHintOff = pageCode(static_cast<std::int32_t>(appendState));
    step.clearSelection = true;
    step.repaint = true;
    step.consumed = true;
    return step;
}

ToolStep ToolSequence::cancel()
{
    ToolStep step;
    if (appending()) {
        step.appendingCancelled = true;
        step.repaint = true;
        m_tool = EditState::Pointer;
    }
    if (m_clickCount > 0) {
        step.previewChanged = true;
        step.consumed = true;
    }
    m_clickCount = 0;
    m_points.clear();
    return step;
}

ToolStep ToolSequence::press(QPoint at, Qt::KeyboardModifiers)
{
    m_lastPointer = at;
    m_ignorePress = false;
    m_buttonDown = true;
    if (m_tool == EditState::Pointer)
        return {};
    ToolStep step;
    step.consumed = true;
    if (m_tool == EditState::TextTool) {
        // Any press but the one that ends a box finishes the previous text.
        if (m_clickCount != 1) {
            step.clearSelection = true;
            step.repaint = true;
            m_clickCount = 0;
            m_pressPoint = at;
        }
        return step;
    }
    // Presses within a sequence change nothing, so the press point stays that of the first
    // press; the solid tool does not even take handles off.
    if (m_clickCount > 0) {
        step.eraseHandles = shapeToolState(m_tool) && m_tool != EditState::SolidTool;
        return step;
    }
    m_pressPoint = at;
    step.eraseHandles = shapeToolState(m_tool);
    return step;
}

ToolStep ToolSequence::holdElapsed()
{
    if (!m_buttonDown || m_ignorePress || m_clickCount != 0 || m_tool == EditState::Pointer)
        return {};
    return firstClick(m_pressPoint);
}

// The point-list tools start at the press; the others at `anchor`, where the button came up
// (the press itself when it was held).
ToolStep ToolSequence::firstClick(QPoint anchor)
{
    ToolStep step;
    step.consumed = true;
    m_anchor = anchor;
    m_points.assign(2, m_pressPoint);
    m_clickCount = 1;
    if (m_tool == EditState::TextTool) {
        step.page = pageCode(kTextEnteredHint);
        step.pageIfHintOff = pageCode(kTextEntry);
    }
    return step;
}

ToolStep ToolSequence::move(QPoint at, Qt::KeyboardModifiers)
{
    m_lastPointer = at;
    if (m_ignorePress || m_tool == EditState::Pointer || m_clickCount == 0 || typing())
        return {};
    const ToolInfo& info = infoOf(m_tool);
    switch (info.family) {
    case Family::Corners:
        if (m_tool == EditState::RectangleTool && m_clickCount == 2)
            m_points = rectangleCorners(m_points[0], m_points[1], at);
        else
            m_points.back() = at;
        break;
    case Family::Square: m_points = squareCorners(m_points[0], at); break;
    case Family::Outline:
    case Family::Box: m_points.back() = at; break;
    default: break;
    }
    ToolStep step;
    step.consumed = true;
    showPreview(step);
    return step;
}

ToolStep ToolSequence::release(QPoint at, Qt::KeyboardModifiers modifiers)
{
    m_lastPointer = at;
    m_buttonDown = false;
    if (m_ignorePress || m_tool == EditState::Pointer)
        return {};
    return releaseAt(at, modifiers.testFlag(Qt::ShiftModifier));
}

ToolStep ToolSequence::releaseAt(QPoint at, bool shift)
{
    if (m_clickCount == 0)
        return firstClick(at);
    const ToolInfo& info = infoOf(m_tool);
    ToolStep step;
    step.consumed = true;

    // A click that repeats the one before is ignored where it would leave nothing to draw; the
    // line and square tools make their degenerate item all the same.
    switch (info.family) {
    case Family::Line: return created({kind::kLine, {m_anchor, lineEnd(at)}, 0, 0});
    case Family::Text:
        if (m_clickCount != 1)
            return step;
        step.createText = TextStart{m_anchor, at, true};
        step.previewChanged = true;
        m_clickCount = 2;
        return step;
    case Family::Square: return created(shape(squareCorners(m_points[0], at)));
    case Family::Corners:
        if (m_clickCount == 1) {
            if (at == m_points[0])
                return step;
            if (m_tool == EditState::RectangleTool) {
                m_points = rectangleCorners(m_points[0], at, at);
            } else {
                m_points.back() = at;
                m_points.push_back(at);      // the third point, following the pointer
            }
            m_clickCount = 2;
            showPreview(step);
            return step;
        }
        if (m_tool == EditState::RectangleTool)
            return created(shape(rectangleCorners(m_points[0], m_points[1], at)));
        if (m_tool == EditState::EllipseTool && (at == m_points[0] || at == m_points[1]))
            return step;
        m_points.back() = at;
        return created(shape(m_points));
    case Family::Centred:
        if (at == m_anchor)
            return step;
        return created(shape({m_anchor, at}));
    case Family::ThreeClicks:
        if (m_clickCount == 1) {
            if (at == m_anchor)
                return step;
            m_secondAnchor = at;
            m_clickCount = 2;
            showPreview(step);
            return step;
        }
        if (at == m_secondAnchor)
            return step;
        return created(shape({m_anchor, m_secondAnchor, at}));
    case Family::Outline: return releaseOutline(at, shift);
    case Family::Box: {
        // A box with no width or height would hold no code.
        if (at.x() == m_points[0].x() || at.y() == m_points[0].y())
            return step;
        ToolStep made = created({kind::kBarcode, {m_points[0], at}, 0, 0});
        made.page = PageCode::SelectedBarcode;
        return made;
    }
    case Family::None: break;
    }
    return {};
}

ToolStep ToolSequence::releaseOutline(QPoint at, bool shift)
{
    ToolStep step;
    step.consumed = true;
    // As for a triangle, the second point may not repeat the first: a press held without
    // moving would otherwise start the outline with a point twice.
    if (m_points.size() == 2 && at == m_points[0] && !appending())
        return step;
    m_points.back() = at;
    if (shift)
        return finishOutline(m_closedness);
    m_points.push_back(at);
    showPreview(step);
    if (const std::int32_t hint = infoOf(m_tool).pointsHint)
        step.page = pageCode(hint);
    return step;
}

ToolStep ToolSequence::finishOutline(std::int32_t closedness)
{
    ShapeDefinition outline = shape(std::move(m_points));
    outline.closedness = closedness;
    if (!appending())
        return created(std::move(outline));

    ToolStep step;
    step.consumed = true;
    step.previewChanged = true;
    step.page = outline.kind == kind::kSpline ? PageCode::SelectedSpline : PageCode::SelectedCurve;
    step.finishAppending = std::move(outline);
    m_tool = EditState::Pointer;
    m_clickCount = 0;
    m_points.clear();
    return step;
}

ToolStep ToolSequence::created(ShapeDefinition shape)
{
    ToolStep step;
    step.consumed = true;
    step.previewChanged = true;
    step.create = std::move(shape);
    if (const std::int32_t hint = infoOf(m_tool).drawnHint)
        step.page = pageCode(hint);
    m_clickCount = 0;
    m_points.clear();
    return step;
}

// Esc, or Enter or Backspace leaving fewer than two points: no item. The spline and curve tools
// show their page again. An appended outline comes back whole, whichever key gave up: the item
// is hidden while points are added to it.
ToolStep ToolSequence::giveUp(bool repaint)
{
    if (appending()) {
        ToolStep step = cancel();
        step.page = PageCode::Pointer;
        return step;
    }
    const bool outline = outlineTool();
    const PageCode page = toolPage();
    ToolStep step = cancel();
    step.repaint = repaint;
    step.consumed = true;
    if (outline)
        step.page = page;
    return step;
}

ToolStep ToolSequence::key(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers.testAnyFlags(Qt::ControlModifier | Qt::AltModifier) || m_tool == EditState::Pointer)
        return {};

    if (key == Qt::Key_Escape) {
        if (m_clickCount == 0) {
            // Before the press became a click: its release must not make one either.
            if (!m_buttonDown)
                return {};
            m_ignorePress = true;
            ToolStep step;
            step.consumed = true;
            return step;
        }
        ToolStep step = giveUp(shapeToolState(m_tool));
        m_ignorePress = true;
        return step;
    }

    if (!outlineTool() || m_clickCount == 0)
        return {};
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_points.pop_back();
        if (m_points.size() < 2)
            return giveUp(false);
        return finishOutline(m_closedness);
    case Qt::Key_Backspace: {
        m_points.pop_back();
        if (m_points.size() < 2)
            return giveUp(false);
        m_points.back() = m_lastPointer;
        ToolStep step;
        step.consumed = true;
        showPreview(step);
        return step;
    }
    case Qt::Key_C: {
        // Closing needs three turning points besides the follower, and an open tool.
        const bool openTool = (m_tool == EditState::SplineTool || m_tool == EditState::CurveTool) && m_closedness == 0;
        if (!openTool || m_points.size() <= 3)
            return {};
        m_points.pop_back();
        return finishOutline(1);
    }
    default: return {};
    }
}

ToolStep ToolSequence::characterTyped(QChar character)
{
    if (m_tool != EditState::TextTool || m_clickCount == 0)
        return {};
    // Control characters (Ctrl-A and the like, Backspace's character) are commands, not text;
    // line breaks are text.
    const char16_t unit = character.unicode();
    if ((unit < 0x20 && unit != u'\r' && unit != u'\n') || unit == 0x7F)
        return {};
    ToolStep step;
    step.consumed = true;
    if (m_clickCount == 1) {
        step.createText = TextStart{m_anchor, m_anchor, false};
        step.previewChanged = true;
        m_clickCount = 2;
    }
    return step;
}

void ToolSequence::showPreview(ToolStep& step) const
{
    step.previewChanged = true;
    const QPoint pointer = m_lastPointer;
    const ToolInfo& info = infoOf(m_tool);
    switch (info.family) {
    case Family::Line: {
        const QPoint end = lineEnd(pointer);
        step.preview = ShapeDefinition{kind::kLine, {m_anchor, end}, 0, 0};
        if (m_settings.lineDirection >= 0)
            step.guide = std::pair{end, pointer};
        break;
    }
    case Family::Text:
        if (m_clickCount == 1)
            step.textBox = TextStart{m_anchor, pointer, true};
        break;
    case Family::Corners:
        if (m_clickCount == 1) {
            step.preview = ShapeDefinition{kind::kLine, {m_points[0], m_points[1]}, 0, 0};
        } else if (m_tool == EditState::EllipseTool) {
            // An axis of no length has no direction to measure the width from.
            const QPoint axis = m_points[1] == m_points[0] ? m_points[1] + QPoint(0, 10) : m_points[1];
            step.preview = shape({m_points[0], axis, m_points[2]});
        } else {
            step.preview = shape(m_points);
        }
        break;
    case Family::Square:
    case Family::Outline: step.preview = shape(m_points); break;
    case Family::Centred: step.preview = shape({m_anchor, pointer}); break;
    case Family::Box: {
        const QPoint a = m_points[0];
        ShapeDefinition box{kind::kRectangle, {a, {pointer.x(), a.y()}, pointer, {a.x(), pointer.y()}}, 1, 0};
        step.preview = box;
        break;
    }
    case Family::ThreeClicks:
        step.preview = shape({m_anchor, m_clickCount == 1 ? pointer : m_secondAnchor, pointer});
        break;
    case Family::None: break;
    }
}

QPoint ToolSequence::lineEnd(QPoint pointer) const
{
    return m_settings.lineDirection >= 0 ? constrainToDirection(m_anchor, pointer, m_settings.lineDirection) : pointer;
}

ShapeDefinition ToolSequence::shape(std::vector<QPoint> points) const
{
    const ToolInfo& info = infoOf(m_tool);
    ShapeDefinition s;
    s.kind = info.kind;
    s.points = std::move(points);
    switch (info.family) {
    case Family::Corners:
    case Family::Square: s.closedness = m_tool == EditState::EllipseTool ? 0 : 2; break;
    case Family::Outline: s.closedness = m_closedness; break;
    case Family::Centred:
    case Family::ThreeClicks: s.sides = m_settings.polysides; break;
    default: break;
    }
    return s;
}

// The page of the running spline or curve tool, told by its closedness as the panels tell it.
PageCode ToolSequence::toolPage() const
{
    const bool filled = m_closedness == 2;
    if (infoOf(m_tool).kind == kind::kCurve)
        return filled ? PageCode::OblongTool : PageCode::CurveTool;
    return filled ? PageCode::SolidTool : PageCode::SplineTool;
}

bool ToolSequence::outlineTool() const { return infoOf(m_tool).family == Family::Outline; }

namespace {

// Hint pages that follow a creation or a turning point: the tool is still in use under them.
bool toolHintPage(std::int32_t page)
{
    static constexpr std::int32_t kPages[] = {1045, 1047, 1049, 1051, 1053, 1055, 1057, 1059, 1061,
                                              1062, 1064, 1065, 1068, 1070, 1071, 1073, 1074, 1075};
    return std::find(std::begin(kPages), std::end(kPages), page) != std::end(kPages);
}

} // namespace

ToolChoice toolChoice(std::int32_t page)
{
    ToolChoice c;
    const auto pointerFor = [&c](bool stopCaret) {
        c.state = EditState::Pointer;
        c.restart = true;
        c.removePreview = true;
        c.stopCaret = stopCaret;
    };
    if (page == code(PageCode::Pointer)) {
        pointerFor(true);
    } else if (page == 34) {
        c.clearSelection = true;
    } else if (page == code(PageCode::LineTool)) {
        c.state = EditState::LineTool;
        c.restart = true;
        c.removePreview = true;
    } else if (page >= 100 && page <= 199) {
        const auto tool = static_cast<EditState>(page);
        // Codes of the range that name no tool leave the pointer rather than a state nobody handles.
        c.state = infoOf(tool).family != Family::None ? tool : EditState::Pointer;
        c.restart = true;
        c.removePreview = true;
        c.eraseHandles = true;
    } else if (page == code(PageCode::BarcodeTool)) {
        c.state = EditState::BarcodeTool;
        c.restart = true;
        c.removePreview = true;
        c.eraseHandles = true;
    } else if (page == code(PageCode::SelectedBarcode)) {
        c.state = EditState::Pointer;
        c.drawSelectionHandles = true;
    } else if (page == code(PageCode::TextTool)) {
        c.state = EditState::TextTool;
        c.removePreview = true;
    } else if (page == 302 || page == 303) {
        c.state = EditState::TextTool;
    } else if (page == code(PageCode::SelectedText) || page == 1036) {
        c.state = EditState::Pointer;
        c.stopCaret = true;
        c.drawSelectionHandles = true;
    } else if (page == 1025) {
        c.state = EditState::Pointer;
    } else if (page == code(PageCode::SelectedLine) || (page >= 200 && page <= 296) || page == 299
               || (page >= 1044 && page <= 1080 && !toolHintPage(page))) {
        pointerFor(true);
    }
    return c;
}

void applyToolChoice(std::int32_t page, ToolSettings& settings)
{
    switch (page) {
    case 109: settings.polyshape = settings.polystate; break;
    case 110: settings.polyshape = 2; break;
    case 111: settings.bpolyshape = settings.bpolystate; break;
    case 112: settings.bpolyshape = 2; break;
    default: break;
    }
}

} // namespace quillmark::editing
