#pragma once

#include "editing/EditCodes.h"
#include "editing/PageCode.h"
#include "editing/ShapeGeometry.h"
#include "editing/ToolSettings.h"

#include <QPoint>
#include <Qt>

#include <optional>
#include <vector>

namespace quillmark::editing {

// A text to create: its baseline's two points (canvas units) and how it was started.
struct TextStart
{
    QPoint p1, p2;
    bool byBox = false;       // dragged or clicked twice; else typing after one click
};

// What one input did to a creation sequence. The design editor draws and creates from it; the
// sequence itself knows neither the canvas nor the item list.
struct ToolStep
{
    bool previewChanged = false;              // take the old preview off (and show `preview`)
    std::optional<ShapeDefinition> preview;   // what to show now, as the item will look
    std::optional<TextStart> textBox;         // the text tool's box preview
    std::optional<std::pair<QPoint, QPoint>> guide;   // drawn in the rubber-band pen
    std::optional<ShapeDefinition> create;    // make this item now
    std::optional<TextStart> createText;      // make this text item now
    std::optional<PageCode> page;             // what the main window shows next
    bool repaint = false;                     // the canvas is painted afresh
    bool consumed = false;                    // the input belonged to the sequence
};

// The click sequence of one creation tool: which clicks, presses, moves and keys give which
// points, what is previewed and when the item is made. Points are canvas units, already snapped.
class ToolSequence
{
public:
    // Starts the tool (a tool edit state) afresh with the settings it creates with.
    void start(EditState tool, const ToolSettings& settings);
    EditState tool() const { return m_tool; }
    std::int32_t clickCount() const { return m_clickCount; }
    bool active() const { return m_clickCount > 0; }

    ToolStep press(QPoint at, Qt::KeyboardModifiers modifiers);
    // The press-and-hold timer (200 ms after a press) fired with the button still down.
    ToolStep holdElapsed();
    ToolStep move(QPoint at, Qt::KeyboardModifiers modifiers);
    ToolStep release(QPoint at, Qt::KeyboardModifiers modifiers);
    // Backspace, Enter, Esc and 'C' during a sequence; other keys are not consumed.
    ToolStep key(int key);
    // Drops the pending sequence (tool change, focus lost).
    ToolStep cancel();

    // Appending points to an existing open spline or curve (its vertices, in order); the
    // sequence then works as the spline or curve tool with the follower at `pointer`.
    ToolStep startAppending(EditState appendState, const std::vector<QPoint>& vertices, QPoint pointer,
                            const ToolSettings& settings);

private:
    EditState m_tool = EditState::Pointer;
    ToolSettings m_settings;
    std::int32_t m_clickCount = 0;
    QPoint m_anchor, m_secondAnchor, m_pressPoint, m_lastPointer;
    std::vector<QPoint> m_points;             // creationPoints
    bool m_buttonDown = false;
};

} // namespace quillmark::editing
