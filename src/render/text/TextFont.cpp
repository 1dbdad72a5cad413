#include "render/text/TextFont.h"

#include <QFontInfo>
#include <QHash>
#include <QFontMetrics>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillmark::render::text {

using document::itemRec_t;

namespace {

struct Substitute
{
    const char* name;
    const char* family;
};

constexpr Substitute kSubstitutes[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Times", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Courier", "Liberation Mono"},
};

// The family that carries a writing system the item's font lacks: the first installed one, so
// that the same design picks the same face on the same machine.
QString familyWithWritingSystem(QFontDatabase::WritingSystem system)
{
    const QStringList families = QFontDatabase::families(system);
    for (const QString& family : families)
        if (QFontDatabase::isSmoothlyScalable(family) && !QFontDatabase::isPrivateFamily(family))
            return family;
    return {};
}

} // namespace

std::int32_t fontPixelSize(std::int64_t points, double dpiY)
{
    const double pixels = std::fabs(static_cast<double>(points)) * dpiY / 72.0;
    if (!(pixels >= 1.0))
        return 1;
    if (pixels >= kMaxFontPixels)
        return kMaxFontPixels;
    return std::clamp(document::roundToInt(pixels), 1, kMaxFontPixels);
}

std::int64_t zoomedPointSize(const itemRec_t& text, double zoom)
{
    const double size = zoom * text.item.fontSize;
    if (!std::isfinite(size))
        return 0;
    return static_cast<std::int64_t>(std::clamp(document::roundHalfEven(size), -1e12, 1e12));
}

QFontDatabase::WritingSystem writingSystemOfCharset(std::int32_t charset)
{
    switch (charset) {
    case 238: return QFontDatabase::Latin;        // Central European letters are Latin ones
    case 204: return QFontDatabase::Cyrillic;
    case 161: return QFontDatabase::Greek;
    case 162: return QFontDatabase::Latin;
    case 177: return QFontDatabase::Hebrew;
    case 178: return QFontDatabase::Arabic;
    case 186: return QFontDatabase::Latin;
    case 128: return QFontDatabase::Japanese;
    case 222: return QFontDatabase::Thai;
    case 134: return QFontDatabase::SimplifiedChinese;
    case 129: return QFontDatabase::Korean;
    case 136: return QFontDatabase::TraditionalChinese;
    default: return QFontDatabase::Any;
    }
}

QString metricCompatibleFamily(const QString& name)
{
    for (const Substitute& s : kSubstitutes)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(s.family);
    return {};
}

void installFontSubstitutes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (const Substitute& s : kSubstitutes) {
            const QString name = QString::fromLatin1(s.name);
            // A desktop that has the original font keeps it.
            if (!QFontDatabase::hasFamily(name))
                QFont::insertSubstitution(name, QString::fromLatin1(s.family));
        }
    });
}

QString drawnFamily(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || QFontDatabase::hasFamily(trimmed))
        return trimmed;
    installFontSubstitutes();
    return QFontInfo(QFont(trimmed)).family();
}

static QFont makeItemFont(const itemRec_t& text, std::int64_t sizePt, const document::ScreenMetrics& metrics,
                          FontUse use);

QFont itemFont(const itemRec_t& text, std::int64_t sizePt, const document::ScreenMetrics& metrics, FontUse use)
{
    // The fonts made last, per thread: a font is asked for again and again for the same text
    // (its box, its lines, its caret), and making one looks up the desktop's font families. The
    // font's resolved face also stays loaded with it. Forgotten past this many.
    constexpr qsizetype kKeptFonts = 256;
    thread_local QHash<QByteArray, QFont> kept;
    const document::itemBlock_t& b = text.item;
    QByteArray key(reinterpret_cast<const char*>(b.fontName), sizeof b.fontName);
    key.append(reinterpret_cast<const char*>(&b.fontWeight), sizeof b.fontWeight);
    key.append(reinterpret_cast<const char*>(b.textOptions), 3);
    key.append(reinterpret_cast<const char*>(&b.charset), sizeof b.charset);
    key.append(reinterpret_cast<const char*>(&sizePt), sizeof sizePt);
    key.append(reinterpret_cast<const char*>(&metrics.dpiY), sizeof metrics.dpiY);
    key.append(char(use));
    if (const auto known = kept.constFind(key); known != kept.cend())
        return *known;
    if (kept.size() >= kKeptFonts)
        kept.clear();
    return *kept.insert(key, makeItemFont(text, sizePt, metrics, use));
}

static QFont makeItemFont(const itemRec_t& text, std::int64_t sizePt, const document::ScreenMetrics& metrics,
                          FontUse use)
{
    installFontSubstitutes();
    const document::itemBlock_t& b = text.item;
    const QString name = QString::fromLatin1(document::fontName(text)).trimmed();

    QFont font;
    QStringList families{name.isEmpty() ? QStringLiteral("Liberation Sans") : name};
    // A character set asks for a face that has its script; when the named face lacks it, a
    // face that has it supplies the missing glyphs, and the named face still draws the rest.
    const QFontDatabase::WritingSystem system = writingSystemOfCharset(b.charset);
    if (system != QFontDatabase::Any && !name.isEmpty()) {
        const QString resolved = QFontInfo(QFont(name)).family();
        if (!QFontDatabase::writingSystems(resolved).contains(system)) {
            const QString fallback = familyWithWritingSystem(system);
            if (!fallback.isEmpty())
                families.append(fallback);
        }
    }
    font.setFamilies(families);
    font.setPixelSize(fontPixelSize(sizePt, metrics.dpiY));
    const std::int32_t weight = b.fontWeight <= 0 ? 400 : std::min(b.fontWeight, 1000);
    font.setWeight(QFont::Weight(weight));
    font.setItalic(b.textOptions[0] != 0);
    if (use == FontUse::Drawing) {
        font.setUnderline(b.textOptions[1] != 0);
        font.setStrikeOut(b.textOptions[2] != 0);
    }
    // Each glyph advances by its own width, as text has always been measured: kerning would
    // change line lengths, and with them justification and the text box.
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferFullHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferQuality | QFont::NoSubpixelAntialias));
    return font;
}

FontMetrics fontMetrics(const QFont& font)
{
    const QFontMetrics fm(font);
    FontMetrics m;
    m.ascent = fm.ascent();
    m.descent = fm.descent();
    m.externalLeading = std::max(0, fm.leading());
    m.overhang = 0;
    m.averageCharWidth = fm.averageCharWidth();
    return m;
}

std::int32_t measureText(const QFont& font, std::u16string_view line)
{
    if (line.empty())
        return 0;
    const QString s = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
    return QFontMetrics(font).horizontalAdvance(s);
}

} // namespace quillmark::render::text
