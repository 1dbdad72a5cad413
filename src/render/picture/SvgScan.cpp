#include "render/picture/SvgScan.h"

#include "render/picture/PictureDecode.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include <zlib.h>

namespace quillmark::render::picture {

namespace {

bool isGzip(QByteArrayView bytes) { return bytes.size() >= 2 && quint8(bytes[0]) == 0x1F && quint8(bytes[1]) == 0x8B; }

QString mib(qsizetype bytes) { return QString::number(double(bytes) / double(1 << 20), 'f', bytes % (1 << 20) ? 1 : 0); }

// Inflates gzip into at most `cap` bytes. `complete` tells whether the stream ended within them.
QByteArray inflateGzip(QByteArrayView bytes, qsizetype cap, bool* complete, QString* error)
{
    *complete = false;
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        *error = QStringLiteral("the packed picture cannot be unpacked (zlib: out of memory)");
        return {};
    }
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(std::min<qsizetype>(bytes.size(), qsizetype(UINT32_MAX)));
    int status = Z_OK;
    while (status == Z_OK) {
        if (out.size() >= cap)
            break;
        // Grow by what the input could give, never past the cap: a bomb stops at the cap.
        const qsizetype step = std::min<qsizetype>(cap - out.size(), qsizetype(1) << 16);
        const qsizetype before = out.size();
        out.resize(before + step);
        z.next_out = reinterpret_cast<Bytef*>(out.data() + before);
        z.avail_out = uInt(step);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(before + step - qsizetype(z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break;
        if (status == Z_BUF_ERROR)
            status = Z_OK;
    }
    if (status == Z_STREAM_END) {
        *complete = true;
    } else if (status == Z_DATA_ERROR || status == Z_MEM_ERROR || status == Z_NEED_DICT) {
        *error = QStringLiteral("the packed picture is damaged (%1)").arg(QString::fromLatin1(z.msg ? z.msg : "zlib error"));
    } else if (out.size() < cap) {
        *error = QStringLiteral("the packed picture is cut short");
    }
    inflateEnd(&z);
    return out;
}

QByteArrayView withoutBom(QByteArrayView text)
{
    return text.startsWith("\xEF\xBB\xBF") ? text.sliced(3) : text;
}

// --- CSS as the renderer reads it -----------------------------------------------------------
//
// Values are read the way the renderer's CSS parser reads them, escapes and all: a reference
// written "url(\23 p1)" or "u\72l(#p1)" is "url(#p1)" to the renderer, so it must be to the scan,
// or the nesting and loop checks would never see it.

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

bool isCssSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }

// The escape at text[at], a backslash: up to six hex digits and one white space after them, or
// the next character as itself; before a line break it stands for nothing. `at` moves past it.
QString readEscape(QStringView text, qsizetype& at)
{
    ++at;
    if (at >= text.size())
        return QString(QChar(QChar::ReplacementCharacter));
    if (hexValue(text[at]) >= 0) {
        char32_t code = 0;
        for (int digits = 0; digits < 6 && at < text.size() && hexValue(text[at]) >= 0; ++digits)
            code = code * 16 + char32_t(hexValue(text[at++]));
        if (at < text.size() && isCssSpace(text[at]))
            ++at;
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = QChar::ReplacementCharacter;
        return QString::fromUcs4(&code, 1);
    }
    if (text[at] == u'\n' || text[at] == u'\r' || text[at] == u'\f') {
        ++at;
        return {};
    }
    return QString(text[at++]);
}

QString cssUnescaped(QStringView text)
{
    if (!text.contains(u'\\'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size();) {
        if (text[at] == u'\\')
            out += readEscape(text, at);
        else
            out += text[at++];
    }
    return out;
}

bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() >= 0x80; }

// The addresses a value names: every url(...), quoted or not, and the string of an @import, with
// their escapes read.
QList<QString> addressesIn(QStringView value)
{
    QList<QString> out;
    qsizetype at = 0;
    // The text up to a stop, escapes read; without escapes a slice of the value.
    const auto readUntil = [&](auto stop) {
        const qsizetype from = at;
        while (at < value.size() && !stop(value[at]) && value[at] != u'\\')
            ++at;
        if (at >= value.size() || value[at] != u'\\')
            return value.sliced(from, at - from).toString();
        QString text = value.sliced(from, at - from).toString();
        while (at < value.size() && (value[at] == u'\\' || !stop(value[at]))) {
            if (value[at] == u'\\')
                text += readEscape(value, at);
            else
                text += value[at++];
        }
        return text;
    };
    while (at < value.size()) {
        if (!isNameChar(value[at]) && value[at] != u'\\') {
            ++at;
            continue;
        }
        const bool atRule = at > 0 && value[at - 1] == u'@';
        const QString name = readUntil([](QChar c) { return !isNameChar(c); });
        const bool url = at < value.size() && value[at] == u'(' && name.compare(u"url", Qt::CaseInsensitive) == 0;
        if (!url && !(atRule && name.compare(u"import", Qt::CaseInsensitive) == 0))
            continue;
        if (url)
            ++at;
        while (at < value.size() && isCssSpace(value[at]))
            ++at;
        if (at < value.size() && (value[at] == u'"' || value[at] == u'\'')) {
            const QChar quote = value[at++];
            out.append(readUntil([quote](QChar c) { return c == quote; }).trimmed());
        } else if (url) {
            out.append(readUntil([](QChar c) { return c == u')' || isCssSpace(c); }));
        }
    }
    return out;
}

// Every url(#id) in a value: fill, stroke, filter, mask, clip-path, markers, style.
void collectUrls(QStringView value, QList<QString>& out)
{
    if (!value.contains(u'('))
        return;
    for (const QString& address : addressesIn(value))
        if (address.size() > 1 && address.startsWith(u'#'))
            out.append(address.sliced(1));
}

// Whether a value names a data: URL through url(...) or @import: a document inside the
// document, which the renderer would load (data: URLs are the one kind it loads without a base)
// and which the scan would not see.
bool namesDataUrl(QStringView value)
{
    if (!value.contains(u'(') && !value.contains(u'@'))
        return false;
    for (const QString& address : addressesIn(value))
        if (address.startsWith(u"data:", Qt::CaseInsensitive))
            return true;
    return false;
}

const QString kDocumentInside = QStringLiteral("the picture takes part of itself from a document inside a data: URL");

// --- numbers and font sizes -----------------------------------------------------------------

// Attributes and properties whose numbers are lengths and coordinates.
bool holdsGeometry(QStringView name)
{
    static const QSet<QString> names{
        QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"), QStringLiteral("height"),
        QStringLiteral("r"), QStringLiteral("rx"), QStringLiteral("ry"), QStringLiteral("cx"), QStringLiteral("cy"),
        QStringLiteral("fx"), QStringLiteral("fy"), QStringLiteral("fr"), QStringLiteral("x1"), QStringLiteral("y1"),
        QStringLiteral("x2"), QStringLiteral("y2"), QStringLiteral("dx"), QStringLiteral("dy"), QStringLiteral("d"),
        QStringLiteral("points"), QStringLiteral("transform"), QStringLiteral("viewBox"),
        QStringLiteral("stroke-width"), QStringLiteral("stroke-dasharray"), QStringLiteral("stroke-dashoffset"),
        QStringLiteral("stroke-miterlimit"), QStringLiteral("letter-spacing"), QStringLiteral("word-spacing"),
        QStringLiteral("stdDeviation"), QStringLiteral("radius"), QStringLiteral("scale"), QStringLiteral("refX"),
        QStringLiteral("refY"), QStringLiteral("markerWidth"), QStringLiteral("markerHeight"),
        QStringLiteral("startOffset"), QStringLiteral("textLength"), QStringLiteral("font-size"),
        QStringLiteral("font")};
    return names.contains(name.toString());
}

// The first number of a value that is not finite or lies beyond ±bound, as written; empty when
// there is none. A name after "#" (a colour, a reference) holds no numbers.
QString numberBeyond(QStringView value, double bound)
{
    const qsizetype n = value.size();
    const auto digitAt = [&](qsizetype i) { return i < n && value[i].isDigit(); };
    qsizetype at = 0;
    while (at < n) {
        const QChar c = value[at];
        if (c == u'#') {
            for (++at; at < n && isNameChar(value[at]);)
                ++at;
            continue;
        }
        qsizetype end = at;
        if (c == u'+' || c == u'-')
            ++end;
        const qsizetype digits = end;
        while (digitAt(end))
            ++end;
        if (end < n && value[end] == u'.' && digitAt(end + 1))
            for (++end; digitAt(end);)
                ++end;
        if (end == digits) {
            ++at;
            continue;
        }
        if (end < n && (value[end] == u'e' || value[end] == u'E')) {
            qsizetype e = end + 1;
            if (e < n && (value[e] == u'+' || value[e] == u'-'))
                ++e;
            if (digitAt(e)) {
                while (digitAt(e))
                    ++e;
                end = e;
            }
        }
        const QStringView number = value.sliced(at, end - at);
        bool ok = false;
        const double v = number.toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::abs(v) > bound)
            return number.toString();
        at = end;
    }
    return {};
}

// The renderer's font size where the picture sets none.
constexpr double kDefaultFontPx = 12;

// A font size as given: a size of its own in pixels, or a factor of the size it inherits
// (em, %, "larger"). A value that gives neither leaves the inherited size.
struct FontSize
{
    double pixels = 0;
    double factor = 0;

    bool given() const { return pixels > 0 || factor > 0; }
    void merge(const FontSize& other)
    {
        pixels = std::max(pixels, other.pixels);
        factor = std::max(factor, other.factor);
    }
    // With several candidates (attribute, style, rules) the largest is taken: more, never less.
    double from(double inherited) const
    {
        if (!given())
            return inherited;
        return std::max(pixels, factor * inherited);
    }
};

// One token of a font size: "12px", "2em", "150%", "larger".
FontSize fontSizeToken(QStringView token, bool unitNeeded)
{
    static const struct
    {
        const char16_t* word;
        double pixels;
    } keywords[] = {{u"xx-small", 9}, {u"x-small", 10}, {u"small", 13}, {u"medium", 16},
                    {u"large", 18},   {u"x-large", 24}, {u"xx-large", 32}, {u"xxx-large", 48}};
    FontSize size;
    for (const auto& k : keywords)
        if (token.compare(QStringView(k.word), Qt::CaseInsensitive) == 0)
            size.pixels = k.pixels;
    if (token.compare(u"larger", Qt::CaseInsensitive) == 0)
        size.factor = 1.2;
    if (size.given())
        return size;
    qsizetype unitAt = 0;
    while (unitAt < token.size() && (token[unitAt].isDigit() || token[unitAt] == u'.' || token[unitAt] == u'+'
                                     || token[unitAt] == u'-' || token[unitAt] == u'e' || token[unitAt] == u'E'))
        ++unitAt;
    // "2em" would otherwise read its "e" as an exponent.
    while (unitAt > 0 && (token[unitAt - 1] == u'e' || token[unitAt - 1] == u'E'))
        --unitAt;
    bool ok = false;
    const double v = std::abs(token.first(unitAt).toDouble(&ok));
    if (!ok)
        return size;
    const QString unit = token.sliced(unitAt).toString().toLower();
    if (unit.isEmpty() && unitNeeded)
        return size;
    static const QHash<QString, double> absolute{
        {QString(), 1}, {QStringLiteral("px"), 1}, {QStringLiteral("pt"), 96.0 / 72}, {QStringLiteral("pc"), 16},
        {QStringLiteral("in"), 96}, {QStringLiteral("cm"), 96 / 2.54}, {QStringLiteral("mm"), 96 / 25.4},
        {QStringLiteral("q"), 96 / 101.6}};
    static const QHash<QString, double> relative{
        {QStringLiteral("em"), 1}, {QStringLiteral("rem"), 1}, {QStringLiteral("ex"), 0.5},
        {QStringLiteral("ch"), 1}, {QStringLiteral("%"), 0.01}};
    if (const auto it = absolute.constFind(unit); it != absolute.cend())
        size.pixels = v * *it;
    else if (const auto r = relative.constFind(unit); r != relative.cend())
        size.factor = v * *r;
    return size;
}

// font-size, or the size within the "font" shorthand (the one token there with a unit).
FontSize fontSizeOf(QStringView property, QStringView value)
{
    FontSize size;
    if (property.compare(u"font-size", Qt::CaseInsensitive) == 0) {
        size = fontSizeToken(value.trimmed(), false);
    } else if (property.compare(u"font", Qt::CaseInsensitive) == 0) {
        static const QRegularExpression separators(QStringLiteral("[\\s/,]+"));
        for (QStringView token : value.split(separators, Qt::SkipEmptyParts))
            size.merge(fontSizeToken(token, true));
    }
    return size;
}

// --- styles ---------------------------------------------------------------------------------

// What a set of style properties does to the renderer's work.
struct StyleEffect
{
    bool apart = false;              // the element is drawn into a bitmap of its own first
    QSet<QString> filters;           // filter elements it is drawn through
    bool filterFunction = false;     // a filter given as functions (blur(), ...), not a url
    FontSize fontSize;

    void merge(const StyleEffect& other)
    {
        apart = apart || other.apart;
        filters.unite(other.filters);
        filterFunction = filterFunction || other.filterFunction;
        fontSize.merge(other.fontSize);
    }
};

// One property; a number beyond the bound refuses the picture (the reason comes back).
QString applyProperty(QStringView rawName, QStringView rawValue, StyleEffect& effect, const SvgLimits& limits)
{
    const QString name = cssUnescaped(rawName.trimmed());
    const QString unescaped = cssUnescaped(rawValue);
    const QStringView v = QStringView(unescaped).trimmed();
    if (holdsGeometry(name)) {
        if (const QString number = numberBeyond(v, limits.maxCoordinate); !number.isEmpty())
            return QStringLiteral("the picture gives %1 the number %2, beyond the %3 a drawing may use")
                .arg(name, number.left(40), QString::number(limits.maxCoordinate, 'g', 3));
    }
    effect.fontSize.merge(fontSizeOf(name, v));
    if (name.compare(u"opacity", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        double opacity = v.endsWith(u'%') ? v.chopped(1).toDouble(&ok) / 100 : v.toDouble(&ok);
        if (ok && opacity < 1)
            effect.apart = true;
    } else if (name.compare(u"mask", Qt::CaseInsensitive) == 0) {
        effect.apart = effect.apart || (!v.isEmpty() && v.compare(u"none", Qt::CaseInsensitive) != 0);
    } else if (name.compare(u"mix-blend-mode", Qt::CaseInsensitive) == 0) {
        effect.apart = effect.apart || (!v.isEmpty() && v.compare(u"normal", Qt::CaseInsensitive) != 0);
    } else if (name.compare(u"isolation", Qt::CaseInsensitive) == 0) {
        effect.apart = effect.apart || v.compare(u"isolate", Qt::CaseInsensitive) == 0;
    } else if (name.compare(u"filter", Qt::CaseInsensitive) == 0) {
        if (v.isEmpty() || v.compare(u"none", Qt::CaseInsensitive) == 0)
            return {};
        effect.apart = true;
        QList<QString> urls;
        collectUrls(rawValue, urls);
        if (urls.isEmpty())
            effect.filterFunction = true;    // blur(), drop-shadow(), ...
        for (const QString& url : urls)
            effect.filters.insert(url);
    }
    return {};
}

// "a: b; c: d" as in a style attribute or a rule's block.
QString applyDeclarations(QStringView declarations, StyleEffect& effect, const SvgLimits& limits)
{
    for (QStringView declaration : declarations.tokenize(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon > 0)
            if (QString problem = applyProperty(declaration.first(colon), declaration.sliced(colon + 1), effect, limits);
                !problem.isEmpty())
                return problem;
    }
    return {};
}

// A rule of a style sheet, matched the simple way: a class, an id or an element name. Anything
// else (combinators, attributes, pseudo-classes, at-rules) is taken to match every element,
// which can only overstate what the sheet does.
struct StyleRule
{
    enum class Match { Every, Class, Id, Name } match = Match::Every;
    QString name;
    const StyleEffect* effect = nullptr;      // shared by the selectors of one block
    const QList<QString>* urls = nullptr;
};

// The blocks of a sheet, each read once; the rules point into them.
struct StyleSheet
{
    std::deque<StyleEffect> effects;
    std::deque<QList<QString>> urls;
    std::vector<StyleRule> rules;
};

QString addRules(QStringView selectors, QStringView block, StyleSheet& sheet, const SvgLimits& limits)
{
    StyleEffect effect;
    if (QString problem = applyDeclarations(block, effect, limits); !problem.isEmpty())
        return problem;
    QList<QString> urls;
    collectUrls(block, urls);
    if (!effect.apart && effect.filters.isEmpty() && urls.isEmpty() && !effect.fontSize.given())
        return {};
    sheet.effects.push_back(std::move(effect));
    sheet.urls.push_back(std::move(urls));
    for (QStringView raw : selectors.tokenize(u',')) {
        StyleRule rule;
        rule.effect = &sheet.effects.back();
        rule.urls = &sheet.urls.back();
        const QString selector = cssUnescaped(raw.trimmed());
        const auto plainName = [](QStringView s) {
            return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; });
        };
        const qsizetype dot = selector.indexOf(u'.');
        if (selector.startsWith(u'#') && plainName(QStringView(selector).sliced(1))) {
            rule.match = StyleRule::Match::Id;
            rule.name = selector.sliced(1);
        } else if (dot >= 0 && plainName(QStringView(selector).sliced(dot + 1))
                   && (dot == 0 || plainName(QStringView(selector).first(dot)))) {
            rule.match = StyleRule::Match::Class;    // "rect.a" is taken as ".a": more, never less
            rule.name = selector.sliced(dot + 1);
        } else if (plainName(selector) && selector != u"*") {
            rule.match = StyleRule::Match::Name;
            rule.name = selector;
        }
        sheet.rules.push_back(std::move(rule));
    }
    return {};
}

QString parseStyleSheet(const QString& withComments, StyleSheet& sheet, const SvgLimits& limits)
{
    // Comments out, then "selectors { block }" one after the other. An at-rule's block (@media,
    // @supports) is taken as one rule that matches every element.
    QString text;
    text.reserve(withComments.size());
    for (qsizetype at = 0; at < withComments.size();) {
        const qsizetype start = withComments.indexOf(QLatin1String("/*"), at);
        if (start < 0) {
            text += QStringView(withComments).sliced(at);
            break;
        }
        text += QStringView(withComments).sliced(at, start - at);
        const qsizetype end = withComments.indexOf(QLatin1String("*/"), start + 2);
        at = end < 0 ? withComments.size() : end + 2;
    }
    const QStringView all(text);
    qsizetype at = 0;
    while (at < all.size()) {
        const qsizetype open = all.indexOf(u'{', at);
        if (open < 0)
            break;
        QStringView selectors = all.sliced(at, open - at).trimmed();
        if (const qsizetype semicolon = selectors.lastIndexOf(u';'); semicolon >= 0)
            selectors = selectors.sliced(semicolon + 1).trimmed();   // after "@import ...;"
        int depth = 1;
        qsizetype close = open + 1;
        while (close < all.size() && depth > 0) {
            if (all[close] == u'{')
                ++depth;
            else if (all[close] == u'}')
                --depth;
            ++close;
        }
        const QStringView block = all.sliced(open + 1, std::max<qsizetype>(0, close - open - 2));
        if (QString problem = addRules(selectors.startsWith(u'@') ? QStringView(u"*") : selectors, block, sheet, limits);
            !problem.isEmpty())
            return problem;
        at = close;
    }
    return {};
}

// --- the scan -------------------------------------------------------------------------------

struct Element
{
    int parent = -1;
    QString name;                    // local name
    QString id;
    QList<QString> classes;
    QList<QString> references;       // ids this element draws or takes from
    StyleEffect effect;
    std::vector<int> sheetGroups;    // the style sheet's rules that match it, gathered
    int primitives = 0;              // a <filter>: its primitives
    std::int64_t embeddedLayers = 0; // an <image> of an embedded SVG: that SVG's layers, plus one
};

bool isTextElement(QStringView name)
{
    return name == u"text" || name == u"tspan" || name == u"textPath" || name == u"tref";
}

// An attribute by its local name, in any namespace ("href" and "xlink:href" alike).
QStringView attribute(const QXmlStreamAttributes& attributes, QStringView name)
{
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name)
            return a.value();
    return {};
}

double numberAttribute(const QXmlStreamAttributes& attributes, QStringView name, double fallback)
{
    bool ok = false;
    const double value = attribute(attributes, name).trimmed().toDouble(&ok);
    return ok ? value : fallback;
}

class Scanner
{
public:
    Scanner(const SvgLimits& limits, int embeddingDepth) : m_limits(limits), m_embeddingDepth(embeddingDepth) {}

    SvgScan run(QByteArrayView bytes)
    {
        SvgScan scan;
        QString error;
        if (isGzip(bytes)) {
            bool complete = false;
            scan.xml = inflateGzip(bytes, m_limits.maxBytes, &complete, &error);
            if (error.isEmpty() && !complete)
                error = QStringLiteral("the picture unpacks to more than %1 MiB").arg(mib(m_limits.maxBytes));
        } else if (bytes.size() > m_limits.maxBytes) {
            error = QStringLiteral("the picture is %1 MiB, more than the %2 MiB an SVG may have")
                        .arg(mib(bytes.size()), mib(m_limits.maxBytes));
        } else {
            scan.xml = bytes.toByteArray();
        }
        if (error.isEmpty())
            error = read(scan.xml);
        if (error.isEmpty())
            error = measure(scan);
        if (!error.isEmpty()) {
            scan.xml.clear();
            scan.error = error;
        }
        return scan;
    }

private:
    QString read(const QByteArray& xml)
    {
        QXmlStreamReader reader(xml);
        std::vector<int> open;
        QString sheet;
        bool inStyle = false;
        while (!reader.atEnd()) {
            switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations())
                    if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                        return QStringLiteral("the picture takes part of itself from another file (entity \"%1\")")
                            .arg(entity.name().toString());
                break;
            case QXmlStreamReader::EntityReference:
                return QStringLiteral("the picture uses an entity it does not declare (\"%1\")").arg(reader.name().toString());
            case QXmlStreamReader::StartElement: {
                if (int(m_elements.size()) >= m_limits.maxElements)
                    return QStringLiteral("the picture has more than %1 elements").arg(m_limits.maxElements);
                if (QString problem = startElement(reader, open.empty() ? -1 : open.back()); !problem.isEmpty())
                    return problem;
                open.push_back(int(m_elements.size()) - 1);
                inStyle = m_elements.back().name == u"style";
                break;
            }
            case QXmlStreamReader::ProcessingInstruction:
                // <?xml-stylesheet href="data:..."?> is a style sheet the scan would not read.
                if (reader.processingInstructionData().contains(u"data:", Qt::CaseInsensitive))
                    return kDocumentInside;
                break;
            case QXmlStreamReader::EndElement:
                if (!open.empty())
                    open.pop_back();
                inStyle = false;
                break;
            case QXmlStreamReader::Characters:
                if (inStyle) {
                    if (sheet.size() + reader.text().size() > m_limits.maxBytes)
                        return QStringLiteral("the picture's style sheets are too long");
                    sheet += reader.text();
                    sheet += u'\n';
                }
                break;
            default: break;
            }
        }
        if (reader.hasError())
            return QStringLiteral("the picture is not well-formed XML: %1 (line %2)")
                .arg(reader.errorString())
                .arg(reader.lineNumber());
        if (m_elements.empty() || m_elements.front().name != u"svg")
            return QStringLiteral("the file is XML but not an SVG picture");
        if (m_textElements > m_limits.maxTextElements)
            return QStringLiteral("the picture has more than %1 pieces of text").arg(m_limits.maxTextElements);
        if (namesDataUrl(sheet))
            return kDocumentInside;
        StyleSheet parsed;
        if (QString problem = parseStyleSheet(sheet, parsed, m_limits); !problem.isEmpty())
            return problem;
        return applyStyleSheet(parsed);
    }

    QString startElement(const QXmlStreamReader& reader, int parent)
    {
        Element e;
        e.parent = parent;
        e.name = reader.name().toString();
        const QXmlStreamAttributes attributes = reader.attributes();
        const bool picture = e.name == u"image" || e.name == u"feImage";
        for (const QXmlStreamAttribute& a : attributes) {
            const QStringView name = a.name(), value = a.value();
            // A picture's data: URL is checked below like the document; any other (a use, a
            // pattern, an XInclude of another document) would bring in elements unseen.
            if ((name == u"href" && !picture && value.trimmed().startsWith(u"data:", Qt::CaseInsensitive)) || namesDataUrl(value))
                return kDocumentInside;
            // The renderer reads presentation attributes in no namespace only.
            const bool own = a.namespaceUri().isEmpty();
            QString problem;
            if (name == u"id" && own)
                e.id = value.trimmed().toString();
            else if (name == u"class")
                for (QStringView c : value.tokenize(u' ', Qt::SkipEmptyParts))
                    e.classes.append(c.trimmed().toString());
            else if (name == u"style")
                problem = applyDeclarations(value, e.effect, m_limits);
            else if (name == u"href" && value.trimmed().startsWith(u'#') && e.name != u"a")
                e.references.append(value.trimmed().sliced(1).toString());
            else if (own)
                problem = applyProperty(name, value, e.effect, m_limits);
            if (!problem.isEmpty())
                return problem;
            if (name != u"href")
                collectUrls(value, e.references);
        }
        m_references += e.references.size();
        if (m_references > m_limits.maxReferences)
            return QStringLiteral("the picture makes more than %1 references").arg(m_limits.maxReferences);
        if (isTextElement(e.name))
            ++m_textElements;
        if (parent >= 0 && m_elements[std::size_t(parent)].name == u"filter" && e.name.startsWith(u"fe"))
            ++m_elements[std::size_t(parent)].primitives;

        if (e.name == u"feMorphology")
            m_costGrowsWithScale = true;
        if (e.name == u"feTurbulence" && numberAttribute(attributes, u"numOctaves", 1) > m_limits.maxOctaves)
            return QStringLiteral("the picture asks for turbulence of more than %1 octaves").arg(m_limits.maxOctaves);
        if (e.name == u"feConvolveMatrix") {
            static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
            const QList<QStringView> order = attribute(attributes, u"order").trimmed().split(separators, Qt::SkipEmptyParts);
            const double x = order.isEmpty() ? 3 : order[0].toDouble();
            const double y = order.size() > 1 ? order[1].toDouble() : x;
            if (!(x * y <= m_limits.maxKernelCells))
                return QStringLiteral("the picture asks for a convolution of more than %1 cells").arg(m_limits.maxKernelCells);
        }
        if (picture) {
            QStringView href = attribute(attributes, u"href").trimmed();
            if (href.startsWith(u"data:", Qt::CaseInsensitive))
                if (QString problem = checkEmbedded(href, e); !problem.isEmpty())
                    return problem;
        }
        if (!e.id.isEmpty() && !m_byId.contains(e.id))
            m_byId.insert(e.id, int(m_elements.size()));
        m_elements.push_back(std::move(e));
        return {};
    }

    // A picture inside the document as a data: URL.
    QString checkEmbedded(QStringView url, Element& e)
    {
        const qsizetype comma = url.indexOf(u',');
        if (comma < 0)
            return QStringLiteral("the picture holds an embedded picture that cannot be read");
        const QStringView header = url.sliced(5, comma - 5);
        const QByteArray payload = url.sliced(comma + 1).toLatin1();
        QByteArray data;
        if (header.endsWith(u";base64", Qt::CaseInsensitive)) {
            // Strictly: what the renderer decodes must be what was checked.
            QByteArray text = payload;
            text.replace(' ', "").replace('\n', "").replace('\r', "").replace('\t', "");
            auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return QStringLiteral("the picture holds an embedded picture that cannot be read");
            data = std::move(*decoded);
        } else {
            data = QByteArray::fromPercentEncoding(payload);
        }
        if (looksLikeSvg(data) || header.startsWith(u"image/svg", Qt::CaseInsensitive)) {
            if (m_embeddingDepth >= m_limits.maxEmbeddingDepth)
                return QStringLiteral("the picture nests embedded SVG pictures more than %1 deep").arg(m_limits.maxEmbeddingDepth);
            const SvgScan inner = Scanner(m_limits, m_embeddingDepth + 1).run(data);
            if (!inner.ok())
                return QStringLiteral("an embedded picture: %1").arg(inner.error);
            m_embeddedElements += inner.elements;
            m_embeddedDrawn += inner.drawnElements;
            m_costGrowsWithScale = m_costGrowsWithScale || inner.costGrowsWithScale;
            e.embeddedLayers = std::max(e.embeddedLayers, inner.layers + 1);
            return {};
        }
        const PictureFormat format = detectPictureFormat(data);
        if (format != PictureFormat::Png && format != PictureFormat::Jpeg && format != PictureFormat::Gif)
            return QStringLiteral("the picture holds an embedded picture that is not PNG, JPEG, GIF or SVG");
        QSize size;
        if (format == PictureFormat::Png && data.size() >= 24) {
            // The header's own numbers: a reader may refuse a damaged header that the
            // renderer's decoder would still take.
            const auto bigEndian = [&data](int at) {
                return (quint32(quint8(data[at])) << 24) | (quint32(quint8(data[at + 1])) << 16)
                       | (quint32(quint8(data[at + 2])) << 8) | quint32(quint8(data[at + 3]));
            };
            const std::int64_t w = bigEndian(16), h = bigEndian(20);
            if (w > 0 && h > 0 && w * h > m_limits.maxEmbeddedPixels)
                return QStringLiteral("the picture holds an embedded PNG of %1 x %2 pixels, more than the %3 megapixels allowed")
                    .arg(w)
                    .arg(h)
                    .arg(m_limits.maxEmbeddedPixels / 1000000);
        }
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        size = QImageReader(&buffer).size();
        if (size.isEmpty())
            return QStringLiteral("the picture holds an embedded %1 that cannot be read").arg(formatName(format));
        if (std::int64_t(size.width()) * size.height() > m_limits.maxEmbeddedPixels)
            return QStringLiteral("the picture holds an embedded %1 of %2 x %3 pixels, more than the %4 megapixels allowed")
                .arg(formatName(format))
                .arg(size.width())
                .arg(size.height())
                .arg(m_limits.maxEmbeddedPixels / 1000000);
        return {};
    }

    // The rules gathered by what they match, so that each element looks up its own instead of
    // every rule visiting every element; an element keeps the groups it matches, not copies of
    // them, so that the work stays one pass over the rules and one over the elements.
    struct Gathered
    {
        StyleEffect effect;
        QSet<QString> urls;
    };

    QString applyStyleSheet(const StyleSheet& sheet)
    {
        QHash<QString, int> byClass, byId, byName;
        int every = -1;
        // The group of a name, made the first time the name is seen.
        const auto group = [this](QHash<QString, int>& byName, const QString& name) -> Gathered& {
            auto it = byName.find(name);
            if (it == byName.end()) {
                it = byName.insert(name, int(m_groups.size()));
                m_groups.emplace_back();
            }
            return m_groups[std::size_t(it.value())];
        };
        for (const StyleRule& rule : sheet.rules) {
            if (rule.match == StyleRule::Match::Every && every < 0) {
                every = int(m_groups.size());
                m_groups.emplace_back();
            }
            Gathered& g = rule.match == StyleRule::Match::Class ? group(byClass, rule.name)
                          : rule.match == StyleRule::Match::Id  ? group(byId, rule.name)
                          : rule.match == StyleRule::Match::Name ? group(byName, rule.name)
                                                                 : m_groups[std::size_t(every)];
            g.effect.merge(*rule.effect);
            for (const QString& url : *rule.urls)
                g.urls.insert(url);
        }
        // A reference that every element makes is made by the element it names too; the others
        // name nothing in the picture and are only counted.
        if (every >= 0)
            for (const QString& url : m_groups[std::size_t(every)].urls)
                if (m_byId.contains(url))
                    return QStringLiteral("the picture refers to itself (through \"%1\")").arg(url);
        const auto apply = [this](Element& e, int index) {
            if (index < 0)
                return;
            e.sheetGroups.push_back(index);
            const Gathered& g = m_groups[std::size_t(index)];
            m_references += g.urls.size();
            for (const QString& url : g.urls)
                if (m_byId.contains(url))
                    e.references.append(url);
        };
        for (Element& e : m_elements) {
            apply(e, every);
            for (const QString& c : e.classes)
                apply(e, byClass.value(c, -1));
            if (!e.id.isEmpty())
                apply(e, byId.value(e.id, -1));
            apply(e, byName.value(e.name, -1));
            if (m_references > m_limits.maxReferences)
                return QStringLiteral("the picture makes more than %1 references").arg(m_limits.maxReferences);
        }
        return {};
    }

    // Nesting, drawn elements, layers and the size of text over the graph of children and
    // references, without recursion (the graph may be as deep as it has elements). A reference
    // back into its own chain is refused: the renderer would draw nothing for it, and the counts
    // would not end. Every count saturates instead of overflowing.
    QString measure(SvgScan& scan)
    {
        const std::size_t n = m_elements.size();
        static constexpr std::int64_t kMany = std::int64_t(1) << 50;
        const auto add = [](std::int64_t a, std::int64_t b) { return std::min(kMany, a + b); };
        // A filter holds the results of its primitives, and two more, while it runs.
        const auto filterLayers = [&](const StyleEffect& effect) {
            std::int64_t w = 0;
            for (const QString& id : effect.filters)
                if (const auto it = m_byId.constFind(id); it != m_byId.cend())
                    w = add(w, m_elements[std::size_t(*it)].primitives + 2);
            return w;
        };
        std::vector<std::int64_t> groupLayers(m_groups.size());
        for (std::size_t g = 0; g < m_groups.size(); ++g)
            groupLayers[g] = filterLayers(m_groups[g].effect);

        std::vector<std::vector<int>> next(n);
        std::vector<std::int64_t> weight(n, 0);
        std::vector<FontSize> fontSize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Element& e = m_elements[i];
            if (e.parent >= 0)
                next[std::size_t(e.parent)].push_back(int(i));
            for (const QString& id : e.references)
                if (const auto it = m_byId.constFind(id); it != m_byId.cend())
                    next[i].push_back(*it);
            bool apart = e.effect.apart, function = e.effect.filterFunction;
            std::int64_t w = filterLayers(e.effect);
            fontSize[i] = e.effect.fontSize;
            for (int g : e.sheetGroups) {
                const StyleEffect& effect = m_groups[std::size_t(g)].effect;
                apart = apart || effect.apart;
                function = function || effect.filterFunction;
                w = add(w, groupLayers[std::size_t(g)]);
                fontSize[i].merge(effect.fontSize);
            }
            weight[i] = add(w, (apart ? 1 : 0) + (function ? 3 : 0) + e.embeddedLayers);
        }

        enum : std::uint8_t { kNew, kOpen, kDone };
        std::vector<std::uint8_t> state(n, kNew);
        std::vector<int> depth(n, 0);
        std::vector<std::int64_t> drawn(n, 0), layers(n, 0);
        std::vector<int> finished;           // post-order: an element after all it leads to
        finished.reserve(n);
        struct Frame
        {
            int element;
            std::size_t edge;
        };
        std::vector<Frame> stack{{0, 0}};
        state[0] = kOpen;
        while (!stack.empty()) {
            Frame& top = stack.back();
            const std::size_t at = std::size_t(top.element);
            if (top.edge < next[at].size()) {
                const int to = next[at][top.edge++];
                if (state[std::size_t(to)] == kOpen) {
                    const Element& target = m_elements[std::size_t(to)];
                    return QStringLiteral("the picture refers to itself (through \"%1\")")
                        .arg(target.id.isEmpty() ? target.name : target.id);
                }
                if (state[std::size_t(to)] == kNew) {
                    state[std::size_t(to)] = kOpen;
                    stack.push_back({to, 0});
                }
                continue;
            }
            int d = 0;
            std::int64_t l = 0, count = 1;
            for (int to : next[at]) {
                d = std::max(d, depth[std::size_t(to)]);
                l = std::max(l, layers[std::size_t(to)]);
                count = add(count, drawn[std::size_t(to)]);
            }
            depth[at] = d + 1;
            layers[at] = add(l, weight[at]);
            drawn[at] = count;
            state[at] = kDone;
            finished.push_back(int(at));
            stack.pop_back();
        }
        scan.elements = int(n) + m_embeddedElements;
        scan.nesting = depth[0];
        scan.drawnElements = add(drawn[0], m_embeddedDrawn);
        scan.layers = layers[0];
        scan.costGrowsWithScale = m_costGrowsWithScale;
        if (scan.elements > m_limits.maxElements)
            return QStringLiteral("the picture has more than %1 elements").arg(m_limits.maxElements);
        if (scan.nesting > m_limits.maxNesting)
            return QStringLiteral("the picture nests its elements %1 deep, more than the %2 allowed")
                .arg(scan.nesting)
                .arg(m_limits.maxNesting);
        if (scan.drawnElements > m_limits.maxDrawnElements)
            return QStringLiteral("the picture draws more than %1 elements through its references").arg(m_limits.maxDrawnElements);

        // The size text is laid out at: inherited down the elements and through every reference
        // (a <use> passes its own), relative sizes multiplying. Reverse post-order has every
        // element after all that lead to it, so each takes the largest size any of them gives.
        std::vector<double> size(n, 0);
        size[0] = fontSize[0].from(kDefaultFontPx);
        for (auto it = finished.rbegin(); it != finished.rend(); ++it) {
            const std::size_t at = std::size_t(*it);
            if (size[at] > m_limits.maxFontSizePx && isTextElement(m_elements[at].name))
                return QStringLiteral("the picture sets text %1 pixels high, beyond the %2 a drawing may use")
                    .arg(QString::number(size[at], 'g', 3), QString::number(m_limits.maxFontSizePx, 'g', 3));
            for (int to : next[at])
                size[std::size_t(to)] = std::max(size[std::size_t(to)], fontSize[std::size_t(to)].from(size[at]));
        }
        return {};
    }

    const SvgLimits& m_limits;
    const int m_embeddingDepth;
    std::vector<Element> m_elements;
    std::vector<Gathered> m_groups;
    QHash<QString, int> m_byId;
    int m_textElements = 0;
    std::int64_t m_references = 0;
    bool m_costGrowsWithScale = false;
    int m_embeddedElements = 0;
    std::int64_t m_embeddedDrawn = 0;
};

} // namespace

QByteArray unpackSvgz(QByteArrayView bytes, qsizetype maxBytes, QString* error)
{
    if (!isGzip(bytes))
        return bytes.toByteArray();
    bool complete = false;
    QString problem;
    QByteArray out = inflateGzip(bytes, maxBytes, &complete, &problem);
    if (problem.isEmpty() && !complete)
        problem = QStringLiteral("the picture unpacks to more than %1 MiB").arg(mib(maxBytes));
    if (error)
        *error = problem;
    return out;
}

bool looksLikeSvg(QByteArrayView bytes)
{
    constexpr qsizetype kLook = 4096;
    QByteArray head;
    if (isGzip(bytes)) {
        bool complete = false;
        QString ignored;
        head = inflateGzip(bytes, kLook, &complete, &ignored);
    } else {
        head = bytes.first(std::min(bytes.size(), kLook)).toByteArray();
    }
    const QByteArrayView text = withoutBom(head).trimmed();
    if (!text.startsWith('<'))
        return false;
    for (qsizetype at = 0; (at = text.indexOf("<svg", at)) >= 0; at += 4) {
        const char after = at + 4 < text.size() ? text[at + 4] : ' ';
        if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n')
            return true;
    }
    return false;
}

SvgScan scanSvg(QByteArrayView bytes, const SvgLimits& limits) { return Scanner(limits, 0).run(bytes); }

} // namespace quillmark::render::picture
