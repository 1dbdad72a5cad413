/*
 * Draws single lines of a text item with a QPainter and finds the bitmap rectangle they can cover.
 * Every drawing entry point ends in paintLine, which moves the painter to the top of the character
 * cell, turns it and stretches it before drawing. The item overload first builds a LineGeometry;
 * drawTextLineAt rebuilds the cell top from a baseline start. lineBounds applies the same rounded
 * turn to a padded cell.
 */
#include "render/text/TextDrawing.h"

#include "render/Units.h"

#include <QColor>
#include <QString>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmark::render::text {

namespace {

// Whole tenths of a degree, so that 90° turns the painter by exactly 90 and glyphs stay on the
// pixel grid.
double angleDegrees(double radians)
{
    // For example, 0.5 rad gives 286.48 tenths, rounded to 286, so 28.6°.
    return std::round(radians * 1800.0 / std::numbers::pi) / 10.0;
}

void paintLine(QPainter& painter, const QColor& color, const LineGeometry& g, QPoint cellTop, std::u16string_view line)
{
    if (line.empty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(g.font);
    painter.setPen(color);
    painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.translate(cellTop);
    const double degrees = angleDegrees(g.angle);
    // Negated so that a positive angle turns the text counter-clockwise on Qt's y-down canvas.
    if (degrees != 0)
        painter.rotate(-degrees);
    // Scaling after the turn stretches glyphs along the turned baseline, not along the screen's x
    // axis.
    if (g.stretch != 1)
        painter.scale(g.stretch, 1);
    // The origin is the cell top, so the baseline lies one ascent below it.
    painter.drawText(QPointF(0, g.fontMetrics.ascent), QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
    // Restoring keeps each line's turn and stretch out of the next call.
    painter.restore();
}

} // namespace

void drawTextLine(QPainter& painter, std::int32_t colorRef, const document::itemRec_t& text, std::u16string_view line,
                  QPoint baselineStart, const TextContext& context)
{
    if (line.empty())
        return;
    drawTextLine(painter, colorRef, lineGeometry(text, line, baselineStart, context), line);
}

void drawTextLine(QPainter& painter, std::int32_t colorRef, const LineGeometry& g, std::u16string_view line)
{
    paintLine(painter, QColor::fromRgb(rgbFromColorRef(colorRef)), g, g.cellTop, line);
}

void drawTextLineAt(QPainter& painter, const QColor& color, const LineGeometry& g, QPoint start, std::u16string_view line)
{
    paintLine(painter, color, g, start + cellTopOffset(g.angle, g.fontMetrics.ascent), line);
}

QRect lineBounds(const LineGeometry& g)
{
    const double height = static_cast<double>(g.fontMetrics.ascent) + g.fontMetrics.descent;
    // Italic glyphs lean past their advance, and the last glyph may reach beyond it: half a
    // cell height on either side covers both.
    const double margin = height / 2 + 2;
    const QRectF cell(-margin, -margin, static_cast<double>(g.measured) + 2 * margin, height + 2 * margin);
    QTransform t;
    t.translate(g.cellTop.x(), g.cellTop.y());
    t.rotate(-angleDegrees(g.angle));
    const QRectF r = t.mapRect(cell);
    // Clamped before the int cast so that huge coordinates cannot overflow it.
    const auto clamp = [](double v) { return static_cast<int>(std::clamp(std::floor(v), -1e9, 1e9)); };
    return QRect(QPoint(clamp(r.left()), clamp(r.top())), QPoint(clamp(r.right()) + 1, clamp(r.bottom()) + 1));
}

} // namespace quillmark::render::text
