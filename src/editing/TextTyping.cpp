#include "editing/TextTyping.h"

#include "document/TextFit.h"

#include "document/itemRec.h"
#include "render/Outline.h"
#include "render/text/TextFit.h"
#include "render/text/TextFont.h"
#include "render/text/TextLayout.h"

#include <QChar>
#include <Qt>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace quillmark::editing {

using document::itemRec_t;
using document::roundToInt;
using document::saturatingAdd;
namespace text = render::text;

namespace {

constexpr double kPi = std::numbers::pi;

// The text as the lines of its scan: the line starts within the bounded text. An empty text
// is one empty line, so that the caret always has a place.
struct Lines
{
    std::u16string_view all;
    std::vector<std::size_t> starts;

    explicit Lines(const itemRec_t& r) : all(document::textView(&r))
    {
        starts.push_back(0);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == document::kTextSeparator)
                starts.push_back(i + 1);
    }
    std::int32_t count() const { return static_cast<std::int32_t>(starts.size()); }
    std::u16string_view line(std::int32_t n) const   // 1-based
    {
        const std::size_t begin = starts[n - 1];
        const std::size_t end = n < count() ? starts[n] - 1 : all.size();
        return all.substr(begin, end - begin);
    }
    std::int32_t length(std::int32_t n) const { return static_cast<std::int32_t>(line(n).size()); }
    std::size_t offset(Caret c) const { return starts[c.line - 1] + c.column - 1; }
};

bool isHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Units taken by the character before (after) position i of a line: a surrogate pair moves as one.
int unitsBefore(std::u16string_view line, std::size_t i)
{
    return i >= 2 && isLow(line[i - 1]) && isHigh(line[i - 2]) ? 2 : 1;
}
int unitsAfter(std::u16string_view line, std::size_t i)
{
    return i + 1 < line.size() && isHigh(line[i]) && isLow(line[i + 1]) ? 2 : 1;
}

bool isLineBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == 0x2028 || c == 0x2029 || c == document::kTextSeparator; }

QPoint along(QPoint from, double distance, double angle) { return render::pointAt(from, distance, angle); }

// The baseline start of line n when the last line starts at p: (lines − n) line steps up, as the
// paint pipeline places the lines.
QPoint baselineOf(QPoint p, QPoint step, std::int32_t lines, std::int32_t n)
{
    const std::int64_t k = lines - n;
    const auto moved = [&](std::int32_t v, std::int32_t d) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(v + k * d, INT32_MIN, INT32_MAX));
    };
    return {moved(p.x(), step.x()), moved(p.y(), step.y())};
}

// Where a caret among the text's own lines is drawn when a fit laid the text out: the drawn line
// (from 1) and what of the text stands before the caret on it. A shrunk text draws each of its
// lines once; a wrapped one draws each line as pieces in order, the spaces it broke at left out.
// A caret in what the fit left out (lines past the most it may have) goes to the end of the last
// drawn line.
struct DrawnCaret
{
    std::int32_t line = 1;
    std::u16string_view before;
};

DrawnCaret drawnCaret(const Lines& own, const std::vector<text::FittedLine>& drawn, document::FitMode mode, Caret caret)
{
    if (drawn.empty())
        return {};
    DrawnCaret out{static_cast<std::int32_t>(drawn.size()), drawn.back().text};
    std::size_t k = 0;
    for (std::int32_t p = 1; p <= own.count() && k < drawn.size(); ++p) {
        const std::u16string_view line = own.line(p);
        const std::size_t at = static_cast<std::size_t>(caret.column - 1);
        std::size_t pos = 0;
        do {
            if (p == caret.line && pos <= at)
                out = {static_cast<std::int32_t>(k + 1), line.substr(pos, at - pos)};
            pos = std::min(line.size(), pos + drawn[k].text.size());
            ++k;
            if (mode != document::FitMode::Wrap)
                break;
            while (pos < line.size() && QChar(line[pos]).isSpace())
                ++pos;
        } while (pos < line.size() && k < drawn.size());
        if (p == caret.line)
            break;
    }
    return out;
}

} // namespace

TextTyping::TextTyping(itemRec_t& record, const document::ScreenMetrics& metrics)
    : m_text(&record), m_metrics(metrics)
{
    const document::itemBlock_t& b = record.item;
    switch (text::justificationOf(record)) {
    case text::Justification::Left:
        m_holdX = b.x1;
        m_holdY = b.y1;
        break;
    case text::Justification::Centre:
        m_holdX = (double(b.x1) + b.x2) / 2;
        m_holdY = (double(b.y1) + b.y2) / 2;
        break;
    case text::Justification::Right:
        m_holdX = b.x2;
        m_holdY = b.y2;
        break;
    }
    placeCaret({1, 1});
}

void TextTyping::placeCaret(Caret at)
{
    const Lines lines(*m_text);
    m_caret.line = std::clamp(at.line, 1, lines.count());
    m_caret.column = std::clamp(at.column, 1, lines.length(m_caret.line) + 1);
}

void TextTyping::placeCaretAtEnd()
{
    const Lines lines(*m_text);
    placeCaret({lines.count(), lines.length(lines.count()) + 1});
}

TypingChange TextTyping::type(std::u16string_view characters)
{
    const Lines lines(*m_text);
    std::u16string units(lines.all);
    std::size_t at = lines.offset(m_caret);
    Caret caret = m_caret;
    bool changed = false;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char16_t c = characters[i];
        if (c == u'\n' && i > 0 && characters[i - 1] == u'\r')
            continue;
        const bool lineBreak = isLineBreak(c);
        if (!lineBreak && (c < 0x20 || c == 0x7F))
            continue;
        if (units.size() >= document::kMaxTextUnits)
            break;
        units.insert(units.begin() + static_cast<std::ptrdiff_t>(at), lineBreak ? document::kTextSeparator : c);
        ++at;
        caret = lineBreak ? Caret{caret.line + 1, 1} : Caret{caret.line, caret.column + 1};
        changed = true;
    }
    if (!changed)
        return TypingChange::Unchanged;
    storeText(std::move(units), caret);
    return TypingChange::TextChanged;
}

TypingChange TextTyping::key(int qtKey)
{
    const Lines lines(*m_text);
    const Caret was = m_caret;
    const std::u16string_view line = lines.line(m_caret.line);
    const std::size_t inLine = static_cast<std::size_t>(m_caret.column - 1);
    const std::int32_t lineEnd = lines.length(m_caret.line) + 1;
    Caret to = m_caret;

    switch (qtKey) {
    case Qt::Key_Backspace: {
        if (m_caret.column == 1 && m_caret.line == 1)
            return TypingChange::Unchanged;
        std::u16string units(lines.all);
        const std::size_t at = lines.offset(m_caret);
        const int n = m_caret.column > 1 ? unitsBefore(line, inLine) : 1;
        to = m_caret.column > 1 ? Caret{m_caret.line, m_caret.column - n}
                                : Caret{m_caret.line - 1, lines.length(m_caret.line - 1) + 1};
        units.erase(at - n, n);
        storeText(std::move(units), to);
        return TypingChange::TextChanged;
    }
    case Qt::Key_Delete: {
        if (m_caret.column == lineEnd && m_caret.line == lines.count())
            return TypingChange::Unchanged;
        std::u16string units(lines.all);
        const int n = m_caret.column < lineEnd ? unitsAfter(line, inLine) : 1;
        units.erase(lines.offset(m_caret), n);
        storeText(std::move(units), m_caret);
        return TypingChange::TextChanged;
    }
    case Qt::Key_Home: to.column = 1; break;
    case Qt::Key_End: to.column = lineEnd; break;
    case Qt::Key_PageUp: to = {1, 1}; break;
    case Qt::Key_PageDown: to = {lines.count(), lines.length(lines.count()) + 1}; break;
    case Qt::Key_Left:
        if (m_caret.column > 1)
            to.column -= unitsBefore(line, inLine);
        break;
    case Qt::Key_Right:
        if (m_caret.column < lineEnd)
            to.column += unitsAfter(line, inLine);
        break;
    case Qt::Key_Up: to.line = std::max(1, m_caret.line - 1); break;
    case Qt::Key_Down: to.line = std::min(lines.count(), m_caret.line + 1); break;
    default:
        return TypingChange::NotTyping;
    }
    placeCaret(to);
    return m_caret == was ? TypingChange::Unchanged : TypingChange::CaretMoved;
}

void TextTyping::storeText(std::u16string&& units, Caret caret)
{
    document::setText(m_text, units);
    relayout();
    placeCaret(caret);
}

void TextTyping::relayout()
{
    itemRec_t& r = *m_text;
    // Widths at zoom 1 are the font's advances; one font measures every line.
    const QFont font = text::itemFont(r, r.item.fontSize, m_metrics, text::FontUse::Measuring);
    std::int64_t widest = 0;
    for (const std::u16string& line : text::textLines(r))
        widest = std::max<std::int64_t>(widest, text::measureText(font, line));
    const double w = static_cast<double>(widest);
    const double angle = text::textAngleRadians(r);
    const double cx = std::cos(angle), sy = -std::sin(angle);   // along the baseline, y down

    double before = 0;   // how much of the width lies before the hold point
    const std::optional<document::TextFit> fit = document::textFit(r);
    if (fit) {
        // A text that keeps within a width keeps its start, and its baseline is that width:
        // its lines are aligned within it.
        document::itemBlock_t& b = r.item;
        b.x2 = saturatingAdd(b.x1, roundToInt(fit->widthUnits * cx));
        b.y2 = saturatingAdd(b.y1, roundToInt(fit->widthUnits * sy));
        document::deriveFields(r);
        text::computeTextBox(r, m_metrics);
        document::deriveFromCanvasUnits(&r, m_metrics.dpiX, m_metrics.dpiY);
        return;
    }
    switch (text::justificationOf(r)) {
    case text::Justification::Left: before = 0; break;
    case text::Justification::Centre: before = w / 2; break;
    case text::Justification::Right: before = w; break;
    }
    document::itemBlock_t& b = r.item;
    // The end is measured from the rounded start, so that a baseline along an axis is exactly
    // as long as the widest line.
    b.x1 = roundToInt(m_holdX - before * cx);
    b.y1 = roundToInt(m_holdY - before * sy);
    b.x2 = saturatingAdd(b.x1, roundToInt(w * cx));
    b.y2 = saturatingAdd(b.y1, roundToInt(w * sy));
    document::deriveFields(r);
    text::computeTextBox(r, m_metrics);
    document::deriveFromCanvasUnits(&r, m_metrics.dpiX, m_metrics.dpiY);
}

void fitTextToItsLines(itemRec_t& text, const document::ScreenMetrics& metrics)
{
    if (document::textView(&text).empty())
        return;
    TextTyping(text, metrics).relayout();
}

std::pair<QPoint, QPoint> TextTyping::caretSegment(const render::CanvasMapping& mapping) const
{
    text::FittedText fitted;
    if (const std::unique_ptr<itemRec_t> copy = text::fittedCopy(*m_text, m_metrics, &fitted)) {
        // The caret goes where the fit draws the character typed next: on the drawn copy.
        const DrawnCaret at = drawnCaret(Lines(*m_text), fitted.lines, document::textFit(*m_text)->mode, m_caret);
        return caretOn(*copy, at.line, at.before, mapping);
    }
    const Lines lines(*m_text);
    return caretOn(*m_text, m_caret.line, lines.line(m_caret.line).substr(0, m_caret.column - 1), mapping);
}

std::pair<QPoint, QPoint> TextTyping::caretOn(const itemRec_t& r, std::int32_t lineNumber, std::u16string_view before,
                                             const render::CanvasMapping& mapping) const
{
    const Lines lines(r);
    const text::TextContext context{mapping, m_metrics, false};
    const double angle = text::textAngleRadians(r);
    const QPoint step = text::lineStep(angle, text::lineSpacing(r, m_metrics), context.zoom());
    const QPoint start = baselineOf(mapping.toCanvas(r.item.x1, r.item.y1), step, lines.count(), lineNumber);

    const std::u16string_view line = lines.line(lineNumber);
    const text::LineGeometry g = text::lineGeometry(r, line, start, context);
    // A laid-out copy draws its lines at their design widths: the caret measures the same way,
    // and stays within the width the line may take (a cut line's rest is not drawn).
    const double advance = document::isLaidOutCopy(r)
        ? std::min(context.zoom() * text::designWidth(r, r.item.fontSize, before, m_metrics), double(g.boxLength))
        : double(text::measureText(g.font, before));
    const QPoint at = along(g.start, advance, angle);
    return {along(at, g.fontMetrics.descent, angle - kPi / 2), along(at, g.fontMetrics.ascent, angle + kPi / 2)};
}

std::optional<Caret> TextTyping::caretAt(QPoint p) const
{
    const itemRec_t& r = *m_text;
    const Lines lines(r);
    const text::TextContext context{render::CanvasMapping{}, m_metrics, false};
    const double angle = text::textAngleRadians(r);
    const double ex = std::cos(angle), ey = -std::sin(angle);   // along the baseline
    const double nx = ey, ny = -ex;                             // up from it
    const document::itemBlock_t& b = r.item;

    // Where the point lies in the text's own frame, from the start of the stored baseline.
    const double dx = double(p.x()) - b.x1, dy = double(p.y()) - b.y1;
    const double u = dx * ex + dy * ey, v = dx * nx + dy * ny;
    const text::FontMetrics m = text::fontMetrics(text::itemFont(r, r.item.fontSize, m_metrics, text::FontUse::Measuring));
    const double spacing = std::max(1, m.lineSpacing());
    const double grow = std::max(3, m.overhang);
    const double boxLength = render::pointDistance({b.x1, b.y1}, {b.x2, b.y2});
    if (u < -grow || u > boxLength + grow || v < -m.descent - grow || v > lines.count() * spacing - m.descent + grow)
        return std::nullopt;

    const std::int32_t fromBottom = std::clamp(static_cast<std::int32_t>(std::floor((v + m.descent) / spacing)), 0,
                                               lines.count() - 1);
    const std::int32_t n = lines.count() - fromBottom;
    const QPoint step = text::lineStep(angle, text::lineSpacing(r, m_metrics), 1.0);
    const std::u16string_view line = lines.line(n);
    const text::LineGeometry g = text::lineGeometry(r, line, baselineOf({b.x1, b.y1}, step, lines.count(), n), context);
    const double offset = (double(p.x()) - g.start.x()) * ex + (double(p.y()) - g.start.y()) * ey;

    // Advances grow with the prefix: find the first boundary at or past the point, then take
    // the nearer of it and the one before.
    const auto advance = [&](std::size_t k) { return double(text::measureText(g.font, line.substr(0, k))); };
    std::size_t lo = 0, hi = line.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (advance(mid) < offset)
            lo = mid + 1;
        else
            hi = mid;
    }
    std::size_t k = lo;
    if (k > 0 && offset - advance(k - 1) < advance(k) - offset)
        k -= unitsBefore(line, k);
    else if (k > 0 && k < line.size() && isLow(line[k]) && isHigh(line[k - 1]))
        ++k;
    return Caret{n, static_cast<std::int32_t>(k) + 1};
}

bool TextTyping::click(QPoint canvasPoint)
{
    const std::optional<Caret> at = caretAt(canvasPoint);
    if (at)
        placeCaret(*at);
    return at.has_value();
}

} // namespace quillmark::editing
