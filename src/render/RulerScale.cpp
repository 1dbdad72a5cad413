#include "render/RulerScale.h"

#include "render/Units.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace quillmark::render {

namespace {

struct Subdivision
{
    int parts;        // of the major step
    int length;
};

// One ruler's scale: the major step in pixels, the subdivisions shown at this zoom (each
// dividing the finest), and what the labels count in.
struct Scale
{
    double majorPx = 0;
    std::vector<Subdivision> subdivisions;
    std::int64_t labelStep = 0;      // 0: no labels
};

Scale scaleOf(RulerSide side, std::int32_t unitsMode, double z, const document::ScreenMetrics& metrics)
{
    const bool top = side == RulerSide::Top;
    Scale s;
    switch (unitsMode) {
    case 1:
        s.majorPx = document::roundHalfEven(100 * z);
        s.labelStep = 100;
        if (z > 1)
            s.subdivisions = {{10, 1}, {20, 1}};
        else if (z > 0.25)
            s.subdivisions = {{10, 1}};
        else if (z > 0.1)
            s.subdivisions = {{5, 1}};
        break;
    case 2:
        s.majorPx = document::roundHalfEven(z * (top ? metrics.pixelsPerMmX() : metrics.pixelsPerMmY()) * 10);
        s.labelStep = z > 0.25 ? 10 : 0;
        s.subdivisions = {{2, 4}, {4, 1}};
        if (top && z > 1)
            s.subdivisions.push_back({8, 1});
        break;
    default:
        s.majorPx = document::roundHalfEven(z * (top ? metrics.dpiX : metrics.dpiY));
        s.labelStep = z > 0.125 ? 1 : 0;
        if (z > 0.25)
            s.subdivisions = {{2, 8}, {4, 4}};
        if (z > 0.5)
            s.subdivisions.push_back({8, 1});
        if (z > 1)
            s.subdivisions.push_back({16, 1});
        if (z > 2)
            s.subdivisions.push_back({32, 1});
        break;
    }
    return s;
}

// The longest tick at the k-th finest position of a major step cut in `finest` parts.
int tickLength(std::int64_t k, int finest, const std::vector<Subdivision>& subdivisions)
{
    if (k % finest == 0)
        return kMajorTickLength;
    int length = 0;
    for (const Subdivision& d : subdivisions)
        if ((k * d.parts) % finest == 0)
            length = std::max(length, d.length);
    return length;
}

const QColor kTickColor(80, 80, 80);
const QColor kLabelColor(64, 64, 64);
const QColor kCardColor(255, 255, 225);
const QColor kOutsideColor(192, 192, 192);
const QColor kAnchorColor(69, 122, 255);
const QColor kAnchorHighlight(255, 0, 0);
const QColor kOriginColor(0, 110, 0);

// An anchor is a small cylinder standing on its gridline, its axis along the gridline (towards
// the canvas): the light top face is the end away from the canvas, the body is shaded across
// so that it reads round, and the end at the canvas is rounded. Drawn pixel by pixel, since at
// 7 x 7 pixels smoothing would only blur it.
void paintAnchor(QPainter& painter, const RulerAnchor& a, bool top)
{
    const QColor base = a.highlighted ? kAnchorHighlight : kAnchorColor;
    // Across the body, from one side to the other: shadowed sides, a highlight left of centre.
    const std::array<QColor, kMarkerSide> across = {base.darker(150), base, base.lighter(125), base.lighter(115),
                                                    base, base.darker(120), base.darker(150)};
    const QColor face = base.lighter(140);
    static_assert(kMarkerSide == 7, "the cylinder is drawn for markers of 7 pixels");
    for (int along = 0; along < kMarkerSide; ++along) {
        // The first two rows are the top face, an ellipse; the last row is the rounded end.
        const bool rounded = along == 0 || along == kMarkerSide - 1;
        for (int c = rounded ? 1 : 0; c < (rounded ? kMarkerSide - 1 : kMarkerSide); ++c) {
            const QColor colour = along < 2 ? face : across[std::size_t(c)];
            const int x = a.left + c, y = kMarkerFirstRow + along;
            painter.fillRect(top ? QRect(x, y, 1, 1) : QRect(y, x, 1, 1), colour);
        }
    }
}

} // namespace

RulerMarks rulerMarks(RulerSide side, std::int32_t unitsMode, double zoom, const document::ScreenMetrics& metrics,
                      std::int32_t scroll, std::int32_t length)
{
    RulerMarks out;
    const double z = validZoom(zoom);
    const Scale s = scaleOf(side, unitsMode, z, metrics);
    if (!(s.majorPx >= 1) || length <= 0)
        return out;
    const int finest = s.subdivisions.empty() ? 1 : s.subdivisions.back().parts;
    const double step = s.majorPx / finest;
    // Design-area pixels under the strip; the range of k follows from it, so the loop costs what
    // the strip shows whatever the scroll position.
    const double first = double(scroll), last = double(scroll) + length;
    const std::int64_t kFrom = std::max<std::int64_t>(0, std::int64_t(std::floor(first / step)) - 1);
    const std::int64_t kTo = std::int64_t(std::ceil(last / step)) + 1;
    for (std::int64_t k = kFrom; k <= kTo; ++k) {
        const double designPx = document::roundHalfEven(double(k) * step);
        const double atWide = designPx - scroll;
        if (atWide < 0 || atWide >= length)
            continue;
        const auto at = static_cast<std::int32_t>(atWide);
        const int tick = tickLength(k, finest, s.subdivisions);
        if (tick == 0)
            continue;
        if (!out.ticks.empty() && out.ticks.back().at == at)
            out.ticks.back().length = std::max(out.ticks.back().length, tick);
        else
            out.ticks.push_back({at, tick});
        if (tick == kMajorTickLength && s.labelStep > 0 && k > 0)
            out.labels.push_back({at, QString::number(k / finest * s.labelStep)});
    }
    return out;
}

void paintRuler(QPainter& painter, const RulerPicture& picture, RulerSide side, QSize size)
{
    const bool top = side == RulerSide::Top;
    const int length = top ? size.width() : size.height();
    const int thickness = top ? size.height() : size.width();
    const auto span = [&](int from, int to) {
        return top ? QRect(from, 0, to - from, thickness) : QRect(0, from, thickness, to - from);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRect(QPoint(0, 0), size), kOutsideColor);
    const int cardFrom = std::clamp(picture.cardStart, 0, length);
    const int cardTo = std::clamp(picture.cardEnd, cardFrom, length);
    if (cardTo > cardFrom)
        painter.fillRect(span(cardFrom, cardTo), kCardColor);

    painter.setPen(kTickColor);
    for (const RulerTick& t : picture.marks.ticks) {
        if (top)
            painter.drawLine(t.at, thickness - t.length, t.at, thickness - 1);
        else
            painter.drawLine(thickness - t.length, t.at, thickness - 1, t.at);
    }

    QFont font(QStringLiteral("Arial"));
    font.setPointSize(7);
    painter.setFont(font);
    painter.setPen(kLabelColor);
    const int ascent = QFontMetrics(font).ascent();
    for (const RulerLabel& l : picture.marks.labels) {
        if (top) {
            painter.drawText(QPoint(l.at + 2, ascent - 1), l.text);
        } else {
            // Turned to read upwards, ending above its tick.
            painter.save();
            painter.translate(ascent - 1, l.at - 2);
            painter.rotate(-90);
            painter.drawText(QPoint(0, 0), l.text);
            painter.restore();
        }
    }

    // The ruler counts from the sheet's edge; the card's own origin, where a position on the card
    // is 0, is marked by a small wedge pointing at the canvas, drawn over the ticks.
    if (picture.cardStart >= 0 && picture.cardStart < length) {
        for (int row = 0; row < kOriginMarkDepth; ++row) {
            const int half = row;
            const int across = thickness - 1 - row;
            for (int along = picture.cardStart - half; along <= picture.cardStart + half; ++along)
                if (along >= 0 && along < length)
                    painter.fillRect(top ? QRect(along, across, 1, 1) : QRect(across, along, 1, 1), kOriginColor);
        }
    }

    for (const RulerAnchor& a : picture.anchors)
        paintAnchor(painter, a, top);
    painter.restore();
}

RulerEnd rulerEndAt(std::int32_t along, std::int32_t cardStart, std::int32_t cardLength)
{
    const std::int64_t start = cardStart, end = std::int64_t(cardStart) + cardLength;
    if (std::llabs(along - start) < kRulerEndReach)
        return RulerEnd::Start;
    if (std::llabs(along - end) < kRulerEndReach)
        return RulerEnd::End;
    return RulerEnd::None;
}

std::int32_t draggedCardLength(std::int32_t length, std::int32_t pressAlong, std::int32_t along)
{
    const std::int64_t w = std::int64_t(length) + along - pressAlong;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(w, kMinCardPixels, INT32_MAX));
}

std::int32_t draggedCardEdge(std::int32_t edge, std::int32_t pressAlong, std::int32_t along)
{
    const std::int64_t e = std::int64_t(edge) + along - pressAlong;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(e, 0, INT32_MAX));
}

QString measurementText(RulerSide side, std::int32_t unitsMode, double value)
{
    QString text = side == RulerSide::Top ? QStringLiteral("Width: ") : QStringLiteral("Height: ");
    if (!(value >= 0.0001))
        return text + QStringLiteral("None");
    const bool one = value == 1.0;
    switch (unitsMode) {
    case 1:
        return text + QString::number(document::roundHalfEven(value), 'f', 0) + (one ? QStringLiteral(" Pixel") : QStringLiteral(" Pixels"));
    case 2:
        return text + QString::number(document::roundHalfEven(value), 'f', 0) + QStringLiteral(" mm");
    default: {
        QString number = QString::number(value, 'f', 2);
        // Up to two decimals, without the zeros a ruler reading does not need.
        while (number.endsWith(u'0'))
            number.chop(1);
        if (number.endsWith(u'.'))
            number.chop(1);
        return text + number + (one ? QStringLiteral(" Inch") : QStringLiteral(" Inches"));
    }
    }
}

QString pointerPositionText(QPointF at, std::int32_t unitsMode)
{
    int decimals = 1;
    QString unit = QStringLiteral(" mm");
    if (unitsMode == 1) {
        decimals = 0;
        unit = QStringLiteral(" px");
    } else if (unitsMode == 3) {
        decimals = 2;
        unit = QStringLiteral(" in");
    }
    const auto number = [&](double v) {
        // A hair left of the card's edge reads 0, not -0.
        const double scale = std::pow(10.0, decimals);
        const double shown = std::round(v * scale) / scale;
        return QString::number(shown == 0 ? 0.0 : shown, 'f', decimals);
    };
    return QStringLiteral("X: %1%2  Y: %3%4").arg(number(at.x()), unit, number(at.y()), unit);
}

} // namespace quillmark::render
