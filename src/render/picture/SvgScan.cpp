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

// --- references and styles ------------------------------------------------------------------

// Every url(#id) in a value: fill, stroke, filter, mask, clip-path, markers, style.
void collectUrls(QStringView value, QList<QString>& out)
{
    qsizetype from = 0;
    while ((from = value.indexOf(u"url(", from, Qt::CaseInsensitive)) >= 0) {
        qsizetype i = from + 4;
        while (i < value.size() && (value[i].isSpace() || value[i] == u'"' || value[i] == u'\''))
            ++i;
        from = i;
        if (i >= value.size() || value[i] != u'#')
            continue;
        qsizetype end = ++i;
        while (end < value.size() && value[end] != u')' && value[end] != u'"' && value[end] != u'\'' && !value[end].isSpace())
            ++end;
        if (end > i)
            out.append(value.sliced(i, end - i).toString());
        from = end;
    }
}

// Whether a value names a data: URL through url(...): a document inside the document, which the
// renderer would load (data: URLs are the one kind it loads without a base) and which the scan
// would not see.
bool namesDataUrl(QStringView value)
{
    qsizetype from = 0;
    while ((from = value.indexOf(u"url(", from, Qt::CaseInsensitive)) >= 0) {
        qsizetype i = from + 4;
        while (i < value.size() && (value[i].isSpace() || value[i] == u'"' || value[i] == u'\''))
            ++i;
        if (value.sliced(i).startsWith(u"data:", Qt::CaseInsensitive))
            return true;
        from = i;
    }
    return false;
}

const QString kDocumentInside = QStringLiteral("the picture takes part of itself from a document inside a data: URL");

// What a set of style properties does to the renderer's work.
struct StyleEffect
{
    bool apart = false;              // the element is drawn into a bitmap of its own first
    QList<QString> filters;          // filter elements it is drawn through
    bool filterFunction = false;     // a filter given as functions (blur(), ...), not a url

    void merge(const StyleEffect& other)
    {
        apart = apart || other.apart;
        filters += other.filters;
        filterFunction = filterFunction || other.filterFunction;
    }
};

void applyProperty(QStringView name, QStringView value, StyleEffect& effect)
{
    const QStringView v = value.trimmed();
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
            return;
        effect.apart = true;
        QList<QString> urls;
        collectUrls(v, urls);
        if (urls.isEmpty())
            effect.filterFunction = true;    // blur(), drop-shadow(), ...
        effect.filters += urls;
    }
}

// "a: b; c: d" as in a style attribute or a rule's block.
StyleEffect declarationsEffect(QStringView declarations)
{
    StyleEffect effect;
    for (QStringView declaration : declarations.tokenize(u';')) {
        const qsizetype colon = declaration.indexOf(u':');
        if (colon > 0)
            applyProperty(declaration.first(colon).trimmed(), declaration.sliced(colon + 1), effect);
    }
    return effect;
}

// A rule of a style sheet, matched the simple way: a class, an id or an element name. Anything
// else (combinators, attributes, pseudo-classes, at-rules) is taken to match every element,
// which can only overstate what the sheet does.
struct StyleRule
{
    enum class Match { Every, Class, Id, Name } match = Match::Every;
    QString name;
    StyleEffect effect;
    QList<QString> urls;
};

void addRules(QStringView selectors, QStringView block, std::vector<StyleRule>& rules)
{
    StyleRule base;
    base.effect = declarationsEffect(block);
    collectUrls(block, base.urls);
    if (!base.effect.apart && base.effect.filters.isEmpty() && base.urls.isEmpty())
        return;
    for (QStringView selector : selectors.tokenize(u',')) {
        StyleRule rule = base;
        selector = selector.trimmed();
        const auto plainName = [](QStringView s) {
            return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'-' || c == u'_'; });
        };
        const qsizetype dot = selector.indexOf(u'.');
        if (selector.startsWith(u'#') && plainName(selector.sliced(1))) {
            rule.match = StyleRule::Match::Id;
            rule.name = selector.sliced(1).toString();
        } else if (dot >= 0 && plainName(selector.sliced(dot + 1)) && (dot == 0 || plainName(selector.first(dot)))) {
            rule.match = StyleRule::Match::Class;    // "rect.a" is taken as ".a": more, never less
            rule.name = selector.sliced(dot + 1).toString();
        } else if (plainName(selector) && selector != u"*") {
            rule.match = StyleRule::Match::Name;
            rule.name = selector.toString();
        }
        rules.push_back(std::move(rule));
    }
}

std::vector<StyleRule> parseStyleSheet(const QString& withComments)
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
    std::vector<StyleRule> rules;
    const QStringView sheet(text);
    qsizetype at = 0;
    while (at < sheet.size()) {
        const qsizetype open = sheet.indexOf(u'{', at);
        if (open < 0)
            break;
        QStringView selectors = sheet.sliced(at, open - at).trimmed();
        if (const qsizetype semicolon = selectors.lastIndexOf(u';'); semicolon >= 0)
            selectors = selectors.sliced(semicolon + 1).trimmed();   // after "@import ...;"
        int depth = 1;
        qsizetype close = open + 1;
        while (close < sheet.size() && depth > 0) {
            if (sheet[close] == u'{')
                ++depth;
            else if (sheet[close] == u'}')
                --depth;
            ++close;
        }
        const QStringView block = sheet.sliced(open + 1, std::max<qsizetype>(0, close - open - 2));
        if (selectors.startsWith(u'@'))
            addRules(u"*", block, rules);
        else
            addRules(selectors, block, rules);
        at = close;
    }
    return rules;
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
    int primitives = 0;              // a <filter>: its primitives
    int embeddedLayers = 0;          // an <image> of an embedded SVG: that SVG's layers, plus one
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
        return applyStyleSheet(parseStyleSheet(sheet));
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
            if (name == u"id" && a.namespaceUri().isEmpty())
                e.id = value.trimmed().toString();
            else if (name == u"class")
                for (QStringView c : value.tokenize(u' ', Qt::SkipEmptyParts))
                    e.classes.append(c.trimmed().toString());
            else if (name == u"style")
                e.effect.merge(declarationsEffect(value));
            else if (name == u"href" && value.trimmed().startsWith(u'#') && e.name != u"a")
                e.references.append(value.trimmed().sliced(1).toString());
            else
                applyProperty(name, value, e.effect);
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
    // every rule visiting every element.
    struct Gathered
    {
        StyleEffect effect;
        QSet<QString> urls;
        void add(const StyleRule& rule)
        {
            effect.merge(rule.effect);
            effect.filters.removeDuplicates();
            for (const QString& url : rule.urls)
                urls.insert(url);
        }
    };

    QString applyStyleSheet(const std::vector<StyleRule>& rules)
    {
        Gathered every;
        QHash<QString, Gathered> byClass, byId, byName;
        for (const StyleRule& rule : rules) {
            switch (rule.match) {
            case StyleRule::Match::Every: every.add(rule); break;
            case StyleRule::Match::Class: byClass[rule.name].add(rule); break;
            case StyleRule::Match::Id: byId[rule.name].add(rule); break;
            case StyleRule::Match::Name: byName[rule.name].add(rule); break;
            }
        }
        // A reference that every element makes is made by the element it names too.
        for (const QString& url : every.urls)
            if (m_byId.contains(url))
                return QStringLiteral("the picture refers to itself (through \"%1\")").arg(url);
        const auto apply = [this](Element& e, const Gathered& g) {
            e.effect.merge(g.effect);
            m_references += g.urls.size();
            for (const QString& url : g.urls)
                e.references.append(url);
        };
        for (Element& e : m_elements) {
            apply(e, every);
            for (const QString& c : e.classes)
                if (const auto it = byClass.constFind(c); it != byClass.cend())
                    apply(e, *it);
            if (const auto it = byId.constFind(e.id); !e.id.isEmpty() && it != byId.cend())
                apply(e, *it);
            if (const auto it = byName.constFind(e.name); it != byName.cend())
                apply(e, *it);
            if (m_references > m_limits.maxReferences)
                return QStringLiteral("the picture makes more than %1 references").arg(m_limits.maxReferences);
        }
        return {};
    }

    // Nesting, drawn elements and layers over the graph of children and references, without
    // recursion (the graph may be as deep as it has elements). A reference back into its own
    // chain is refused: the renderer would draw nothing for it, and the counts would not end.
    QString measure(SvgScan& scan)
    {
        const std::size_t n = m_elements.size();
        std::vector<std::vector<int>> next(n);
        std::vector<int> weight(n, 0);
        for (std::size_t i = 0; i < n; ++i) {
            const Element& e = m_elements[i];
            if (e.parent >= 0)
                next[std::size_t(e.parent)].push_back(int(i));
            for (const QString& id : e.references)
                if (const auto it = m_byId.constFind(id); it != m_byId.cend())
                    next[i].push_back(*it);
            int w = e.effect.apart ? 1 : 0;
            for (const QString& id : e.effect.filters)
                if (const auto it = m_byId.constFind(id); it != m_byId.cend())
                    w += m_elements[std::size_t(*it)].primitives + 2;
            if (e.effect.filterFunction)
                w += 3;
            weight[i] = w + e.embeddedLayers;
        }

        enum : std::uint8_t { kNew, kOpen, kDone };
        std::vector<std::uint8_t> state(n, kNew);
        std::vector<int> depth(n, 0), layers(n, 0);
        std::vector<std::int64_t> drawn(n, 0);
        constexpr std::int64_t kMany = std::int64_t(1) << 50;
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
            int d = 0, l = 0;
            std::int64_t count = 1;
            for (int to : next[at]) {
                d = std::max(d, depth[std::size_t(to)]);
                l = std::max(l, layers[std::size_t(to)]);
                count = std::min(kMany, count + drawn[std::size_t(to)]);
            }
            depth[at] = d + 1;
            layers[at] = l + weight[at];
            drawn[at] = count;
            state[at] = kDone;
            stack.pop_back();
        }
        scan.elements = int(n) + m_embeddedElements;
        scan.nesting = depth[0];
        scan.drawnElements = std::min(kMany, drawn[0] + m_embeddedDrawn);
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
        return {};
    }

    const SvgLimits& m_limits;
    const int m_embeddingDepth;
    std::vector<Element> m_elements;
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
