#include "render/text/TextFit.h"

#include "render/text/TextFont.h"
#include "render/text/TextLayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QGlyphRun>
#include <QRawFont>
#include <QString>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace quillmark::render::text {

using document::FitMode;
using document::itemRec_t;
using document::TextFit;

namespace {

// Text is measured at this many times its size: large enough that the rounding of the font's
// pixel size is lost, and unhinted, so that advances scale with the size.
constexpr double kMeasureScale = 16;

QString qs(std::u16string_view s)
{
    return QString::fromUtf16(s.data(), qsizetype(s.size()));
}

// The text's font, large and unhinted, with what one of its pixels is in design units.
struct MeasuringFont
{
    QFont font;
    double unitsPerPixel = 1;
};

MeasuringFont measuringFont(const itemRec_t& text, std::int32_t sizePt, const document::ScreenMetrics& metrics)
{
    const double designPx = std::max(1, sizePt) * metrics.dpiY / 72.0;
    const double scale = std::clamp(double(kMaxFontPixels) / designPx, 1.0, kMeasureScale);
    document::ScreenMetrics large = metrics;
    large.dpiY = metrics.dpiY * scale;
    MeasuringFont m;
    m.font = itemFont(text, sizePt, large, FontUse::Measuring);
    m.font.setHintingPreference(QFont::PreferNoHinting);
    m.unitsPerPixel = designPx / std::max(1, m.font.pixelSize());
    return m;
}

double advance(const QFontMetricsF& fm, const QString& s)
{
    return s.isEmpty() ? 0.0 : fm.horizontalAdvance(s);
}

QString trimmedEnd(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// A paragraph broken into lines no wider than `width` (pixels of the measuring font) where it
// can be: at the breaks Unicode allows (spaces, between ideographs), and anywhere within a word
// when `anywhere`.
std::vector<QString> wrapParagraph(const QString& paragraph, const QFont& font, double width, bool anywhere)
{
    if (paragraph.isEmpty())
        return {QString()};
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(anywhere ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WordWrap);
    layout.setTextOption(option);
    std::vector<QString> lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.push_back(trimmedEnd(paragraph.mid(line.textStart(), line.textLength())));
    }
    layout.endLayout();
    return lines;
}

// The longest start of `line`, in whole characters, no wider than `width`.
QString cutToWidth(const QString& line, const QFontMetricsF& fm, double width)
{
    std::vector<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        ends.push_back(at);
    std::size_t lo = 0, hi = ends.size();   // the first `lo` graphemes fit
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (advance(fm, line.left(ends[mid - 1])) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo == 0 ? QString() : line.left(ends[lo - 1]);
}

// What was measured and fitted last, per thread (pictures of a sheet are drawn on several): a
// label's text is fitted for its box and again as it is drawn, and each line is measured again
// as it is drawn. Forgotten past this many.
constexpr qsizetype kKeptMeasures = 4096;

// The font fields of a text's block (128..196) with the size and what is measured.
QByteArray measureKey(const itemRec_t& text, std::int32_t sizePt, const document::ScreenMetrics& metrics,
                      std::u16string_view what)
{
    QByteArray key(reinterpret_cast<const char*>(text.block) + 128, 69);
    key.append(reinterpret_cast<const char*>(&sizePt), sizeof sizePt);
    key.append(reinterpret_cast<const char*>(&metrics.dpiY), sizeof metrics.dpiY);
    key.append(reinterpret_cast<const char*>(what.data()), qsizetype(what.size() * sizeof(char16_t)));
    return key;
}

} // namespace

double designWidth(const itemRec_t& text, std::int32_t sizePt, std::u16string_view line,
                   const document::ScreenMetrics& metrics)
{
    thread_local QHash<QByteArray, double> kept;
    const QByteArray key = measureKey(text, sizePt, metrics, line);
    if (const auto known = kept.constFind(key); known != kept.cend())
        return *known;
    if (kept.size() >= kKeptMeasures)
        kept.clear();
    const MeasuringFont m = measuringFont(text, sizePt, metrics);
    const double width = advance(QFontMetricsF(m.font), qs(line)) * m.unitsPerPixel;
    kept.insert(key, width);
    return width;
}

FittedText fitText(const itemRec_t& text, const TextFit& fit, const document::ScreenMetrics& metrics)
{
    FittedText out;
    const std::int32_t own = std::max(1, text.item.fontSize);
    const std::int32_t smallest = std::clamp(fit.smallestPt, 1, own);
    out.sizePt = own;
    std::vector<QString> paragraphs;
    for (const std::u16string& line : textLines(text))
        paragraphs.push_back(qs(line));
    if (paragraphs.empty())
        return out;

    // Everything is measured once in the font at the text's own size: at size s a line is s/own
    // as wide, so the width it must keep within is own/s times as wide in that font.
    const MeasuringFont m = measuringFont(text, own, metrics);
    const QFontMetricsF fm(m.font);
    const auto widthAt = [&](std::int32_t size) { return fit.widthUnits / m.unitsPerPixel * own / size; };
    constexpr double kSlack = 1e-6;
    // Each line is measured once: the same lines come back from wrapping at the next size, and
    // are measured again to be placed.
    QHash<QString, double> measured;
    const auto lineAdvance = [&](const QString& l) {
        if (const auto known = measured.constFind(l); known != measured.cend())
            return *known;
        return *measured.insert(l, advance(fm, l));
    };
    const auto widest = [&](const std::vector<QString>& lines) {
        double w = 0;
        for (const QString& l : lines)
            w = std::max(w, lineAdvance(l));
        return w;
    };

    std::vector<QString> lines;
    std::int32_t size = own;
    if (fit.mode == FitMode::Wrap) {
        const auto wrapAll = [&](std::int32_t s, bool anywhere) {
            std::vector<QString> all;
            for (const QString& p : paragraphs)
                for (QString& l : wrapParagraph(p, m.font, widthAt(s), anywhere))
                    all.push_back(std::move(l));
            return all;
        };
        const auto fits = [&](const std::vector<QString>& all, std::int32_t s) {
            return widest(all) <= widthAt(s) * (1 + kSlack)
                   && (fit.mostLines == 0 || all.size() <= std::size_t(fit.mostLines));
        };
        // Fewer and shorter lines as the size goes down: the largest size that fits is found
        // by halving.
        lines = wrapAll(own, false);
        if (!fits(lines, own)) {
            std::int32_t lo = smallest, hi = own - 1;
            std::optional<std::pair<std::int32_t, std::vector<QString>>> best;
            while (lo <= hi) {
                const std::int32_t mid = lo + (hi - lo) / 2;
                std::vector<QString> tried = wrapAll(mid, false);
                if (fits(tried, mid)) {
                    best.emplace(mid, std::move(tried));
                    lo = mid + 1;
                } else {
                    hi = mid - 1;
                }
            }
            if (best) {
                size = best->first;
                lines = std::move(best->second);
            } else {
                size = smallest;
                lines = wrapAll(smallest, true);
                out.cut = !fits(lines, smallest);
                // The lines beyond the most it may have are cut as well: the text keeps to its box.
                if (fit.mostLines > 0 && lines.size() > std::size_t(fit.mostLines))
                    lines.resize(std::size_t(fit.mostLines));
            }
        }
    } else {
        lines = paragraphs;
        const double w = widest(lines);
        if (w > widthAt(own) * (1 + kSlack)) {
            // Advances scale with the size: the size that fits follows from the widest line.
            size = std::clamp(std::int32_t(std::floor(own * fit.widthUnits / (w * m.unitsPerPixel))), smallest, own);
            while (size > smallest && w > widthAt(size) * (1 + kSlack))
                --size;
            out.cut = w > widthAt(size) * (1 + kSlack);
        }
    }

    out.sizePt = size;
    const Justification justification = justificationOf(text);
    for (QString& l : lines) {
        if (lineAdvance(l) > widthAt(size) * (1 + kSlack))
            l = cutToWidth(l, fm, widthAt(size));
        FittedLine f;
        f.text = l.toStdU16String();
        f.width = lineAdvance(l) * m.unitsPerPixel * size / own;
        const double gap = std::max(0.0, fit.widthUnits - f.width);
        f.offset = justification == Justification::Centre ? gap / 2 : justification == Justification::Right ? gap : 0;
        out.lines.push_back(std::move(f));
    }
    return out;
}

std::vector<QRectF> glyphBoxes(const itemRec_t& text, std::int32_t sizePt, const FittedLine& line,
                               const document::ScreenMetrics& metrics)
{
    std::vector<QRectF> boxes;
    if (line.text.empty())
        return boxes;
    const MeasuringFont m = measuringFont(text, sizePt, metrics);
    QTextLayout layout(qs(line.text), m.font);
    layout.beginLayout();
    QTextLine l = layout.createLine();
    layout.endLayout();
    if (!l.isValid())
        return boxes;
    const double k = m.unitsPerPixel;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i) {
            const QRectF ink = raw.boundingRect(glyphs[i]);
            if (ink.isEmpty())
                continue;
            const QRectF r = ink.translated(positions[i] - QPointF(0, l.ascent()));
            boxes.emplace_back(line.offset + r.left() * k, r.top() * k, r.width() * k, r.height() * k);
        }
    }
    return boxes;
}

std::unique_ptr<itemRec_t> fittedCopy(const itemRec_t& text, const document::ScreenMetrics& metrics, FittedText* fitted)
{
    const std::optional<TextFit> fit = document::textFit(text);
    if (!fit)
        return nullptr;
    // The whole block is the key: the fit, the size and the justification all lie in it. What
    // is kept is the copy as made, box and all: a label's text is asked for it for its box and
    // again as it is drawn.
    struct Kept
    {
        FittedText fitted;
        std::shared_ptr<const itemRec_t> copy;
    };
    thread_local QHash<QByteArray, Kept> kept;
    QByteArray key(reinterpret_cast<const char*>(text.block), qsizetype(document::kBlockSize));
    key.append(reinterpret_cast<const char*>(&metrics.dpiX), sizeof metrics.dpiX);
    key.append(reinterpret_cast<const char*>(&metrics.dpiY), sizeof metrics.dpiY);
    const std::u16string_view own = document::textView(&text);
    key.append(reinterpret_cast<const char*>(own.data()), qsizetype(own.size() * sizeof(char16_t)));
    auto copy = std::make_unique<itemRec_t>();
    if (const auto known = kept.constFind(key); known != kept.cend()) {
        copy->assignBlock(known->copy->block);
        copy->wideText = known->copy->wideText;
        if (fitted)
            *fitted = known->fitted;
        return copy;
    }
    FittedText f = fitText(text, *fit, metrics);
    copy->assignBlock(text.block);
    copy->item.fontSize = f.sizePt;
    for (std::size_t i = 0; i < f.lines.size(); ++i) {
        if (i > 0)
            copy->wideText.push_back(document::kTextSeparator);
        copy->wideText += f.lines[i].text;
    }
    document::markLaidOutCopy(*copy);

    // The first line stays where the text's own first line lies; lines the fit adds go below.
    const double before = double(std::max<std::size_t>(1, textLines(text).size()) - 1) * lineSpacing(text, metrics);
    const double after = double(std::max<std::size_t>(1, f.lines.size()) - 1) * lineSpacing(*copy, metrics);
    const double down = after - before;
    const double angle = textAngleRadians(text);
    document::itemBlock_t& b = copy->item;
    b.x1 = document::saturatingAdd(b.x1, document::roundToInt(down * std::sin(angle)));
    b.y1 = document::saturatingAdd(b.y1, document::roundToInt(down * std::cos(angle)));
    b.x2 = document::saturatingAdd(b.x1, document::roundToInt(fit->widthUnits * std::cos(angle)));
    b.y2 = document::saturatingAdd(b.y1, -document::roundToInt(fit->widthUnits * std::sin(angle)));
    document::deriveFromCanvasUnits(copy.get(), metrics.dpiX, metrics.dpiY);
    computeTextBox(*copy, metrics);
    if (kept.size() >= kKeptMeasures)
        kept.clear();
    auto shared = std::make_shared<itemRec_t>();
    shared->assignBlock(copy->block);
    shared->wideText = copy->wideText;
    kept.insert(key, Kept{f, std::move(shared)});
    if (fitted)
        *fitted = std::move(f);
    return copy;
}

} // namespace quillmark::render::text
