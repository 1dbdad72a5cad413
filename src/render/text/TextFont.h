#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>

#include <cstdint>

namespace quillmark::render::text {

// Font sizes are stored in points; a font is asked for in pixels of the device it draws on, so
// that the same item measures the same on every machine whatever Qt thinks the screen is.
// Clamped to 1 .. kMaxFontPixels: a size of 0 would give the platform's default size, and a
// size from a damaged file must not ask the rasteriser for glyphs of astronomic size.
inline constexpr std::int32_t kMaxFontPixels = 10000;
std::int32_t fontPixelSize(std::int64_t points, double dpiY);

// The text item's font at a size in points that already carries the zoom. Drawing adds
// underline and strike-out; measuring and line spacing use the font without them.
enum class FontUse { Drawing, Measuring };
QFont itemFont(const document::itemRec_t& text, std::int64_t sizePt, const document::ScreenMetrics& metrics,
               FontUse use);

// The size in points that the zoom (or the output scale) gives a text item: round(z · fontSize).
std::int64_t zoomedPointSize(const document::itemRec_t& text, double zoom);

// The cell of a font, in whole pixels as text has always been laid out with.
struct FontMetrics
{
    std::int32_t ascent = 0;
    std::int32_t descent = 0;
    std::int32_t externalLeading = 0;
    std::int32_t overhang = 0;                   // scalable fonts have none
    std::int32_t averageCharWidth = 0;
    std::int32_t lineSpacing() const { return ascent + descent + externalLeading; }
};
FontMetrics fontMetrics(const QFont& font);

// Width in pixels of a line drawn in `font`, from its UTF-16 text as it stands.
std::int32_t measureText(const QFont& font, std::u16string_view line);

// The writing system that a character-set code stands for. 0 (not set), 1 (the platform's
// default) and codes without a table entry ask for none.
QFontDatabase::WritingSystem writingSystemOfCharset(std::int32_t charset);

// The fonts that designs name but Linux desktops do not ship, with the metric-compatible
// families that take their place (same advance widths, so texts keep their line breaks and
// justification). Installed once per process as Qt font substitutions.
QString metricCompatibleFamily(const QString& name);
void installFontSubstitutes();

// The family a text that names `name` is drawn with on this desktop: the family itself when it
// is installed, else its metric-compatible stand-in, else the family the desktop's font matching
// gives for it. Empty for an empty name.
QString drawnFamily(const QString& name);

} // namespace quillmark::render::text
