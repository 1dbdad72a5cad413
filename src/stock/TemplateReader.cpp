// Reading files of the label-template format: a stream pass per file, every value checked
// against its bound before it is kept.
#include "stock/TemplateReader.h"

#include "settings/Codes.h"
#include "stock/StockText.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>
#include <utility>

namespace quillmark::stock {

using namespace Qt::StringLiterals;

namespace {

// The bound converted to points, so that lengths parsed in points compare against it directly.
constexpr double kMaxLengthPt = document::kMaxStockLengthMm * kPointsPerMm;
constexpr int kMaxIdChars = 200;
constexpr int kMaxUrlChars = 2000;

// One template (or reference entry) being read: the first rule it breaks, and which units its
// lengths were written in.
struct Attempt
{
    QString error;
    QStringList notes;                  // values taken as their defaults
    int inchLengths = 0;
    int metricLengths = 0;

    void fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
    }
    bool ok() const { return error.isEmpty(); }

    // Length attribute `name`: `fallback` when absent (unless required), in points.
    double length(const QXmlStreamAttributes& a, QLatin1StringView name, bool required, double fallback = 0)
    {
        // An absent optional attribute gives its fallback without a note. An absent required one
        // fails, and also returns the fallback.
        if (!a.hasAttribute(name)) {
            if (required)
                fail(QStringLiteral("it has no \"%1\" attribute").arg(name));
            return fallback;
        }
        const QStringView text = a.value(name);
        const std::optional<double> v = parseLength(text);
        // The database has optional lengths written as "" or as a unit alone: nothing is meant.
        if (!v && !required && text.trimmed() == lengthUnit(text)) {
            notes << QStringLiteral("attribute %1 holds no number (\"%2\"); it is taken as %3").arg(name, text).arg(fallback);
            return fallback;
        }
        if (!v) {
            fail(QStringLiteral("\"%1\" is not a length (attribute %2)").arg(text.left(40), name));
            return fallback;
        }
        // Zero passes here. Callers that need a size, such as the paper and the label, refuse zero
        // themselves.
        if (*v < 0) {
            fail(QStringLiteral("the length %1 is negative (attribute %2)").arg(text.left(40), name));
            return fallback;
        }
        if (*v > kMaxLengthPt) {
            fail(QStringLiteral("the length %1 is beyond %2 mm (attribute %3)")
                     .arg(text.left(40))
                     .arg(document::kMaxStockLengthMm)
                     .arg(name));
            return fallback;
        }
        // Only in, mm and cm are counted. Lengths in pt, pc or bare numbers favour neither unit
        // when readTemplate picks the template's unit.
        const QStringView unit = lengthUnit(text);
        if (unit == u"in")
            ++inchLengths;
        else if (unit == u"mm" || unit == u"cm")
            ++metricLengths;
        return *v;
    }

    // A count of labels: decimal, 0x hexadecimal or 0 octal, as C reads it.
    std::int32_t count(const QXmlStreamAttributes& a, QLatin1StringView name)
    {
        if (!a.hasAttribute(name)) {
            fail(QStringLiteral("a Layout has no \"%1\" attribute").arg(name));
            return 0;
        }
        bool ok = false;
        // Base 0 reads as C does: "0x10" is 16 and "010" is 8. Surrounding blanks are trimmed
        // first.
        const qulonglong n = a.value(name).trimmed().toULongLong(&ok, 0);
        if (!ok || n < 1 || n > qulonglong(document::kMaxStockLabels)) {
            fail(QStringLiteral("\"%1\" is not a count of 1 to %2 labels (attribute %3)")
                     .arg(a.value(name).left(40))
                     .arg(document::kMaxStockLabels)
                     .arg(name));
            return 0;
        }
        return static_cast<std::int32_t>(n);
    }

    // A text attribute of at most `maxChars` characters (or UTF-8 bytes, for the names a design
    // stores), trimmed. A longer one fails, and only its start is kept for the message.
    QString text(const QXmlStreamAttributes& a, QLatin1StringView name, int maxChars, bool bytes = false)
    {
        const QStringView t = a.value(name).trimmed();
        // In bytes mode, "é" counts as 2, because the limit is the one a design stores names in.
        const qsizetype size = bytes ? t.toUtf8().size() : t.size();
        if (size <= maxChars)
            return t.toString();
        fail(QStringLiteral("the %1 is longer than %2 %3").arg(name).arg(maxChars).arg(bytes ? u"bytes" : u"characters"));
        // On failure the value is cut to 40 characters plus an ellipsis, which keeps the label in
        // messages short.
        return t.left(40).toString() + u'…';
    }
};

QString description(const QXmlStreamAttributes& a, Attempt& attempt)
{
    // Translatable texts carry a leading underscore in the database.
    const QLatin1StringView name = a.hasAttribute("description"_L1) ? "description"_L1 : "_description"_L1;
    return attempt.text(a, name, kMaxDescriptionChars);
}

QString displayName(const QXmlStreamAttributes& a, Attempt& attempt)
{
    return attempt.text(a, a.hasAttribute("name"_L1) ? "name"_L1 : "_name"_L1, kMaxIdChars);
}

// Where a file stopped being XML: the line, why, and the template it broke in (the character
// offset just past its start tag and its line), if it broke inside one. Offsets count the
// characters of the text the reader decoded.
struct XmlBreak
{
    qint64 line = 0;
    QString why;
    qint64 offset = 0;                  // where the reader stopped
    std::optional<std::pair<qint64, qint64>> insideTemplate;    // offset past its start tag, its line
    QString label;                      // its brand and part, when it broke inside one
    qint64 afterLastTemplate = 0;       // the offset past the last template read whole
};

// Reads one pass over one file's XML and appends to m_out. It records the templates, the
// equivalents and the problems. If the XML breaks, it also records where. The paper table and the
// output are held by reference, so both must outlive the reader. Each repair pass uses a new
// reader.
class TemplateFileReader
{
public:
    // Source is the raw bytes on the first pass and the decoded text on repair passes.
    // QXmlStreamReader takes either.
    template <class Source>
    TemplateFileReader(const Source& source, const QString& fileName, const PaperTable& papers, TemplateFile& out)
        : m_xml(source), m_fileName(fileName), m_papers(papers), m_out(out)
    {
    }

    // Every template up to where the XML breaks, if it does.
    std::optional<XmlBreak> read()
    {
        // The first call enters the root element, whatever its name. The loop then walks the
        // root's children, and any child that is not a Template is skipped whole.
        if (m_xml.readNextStartElement()) {
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != u"Template") {
                    m_xml.skipCurrentElement();
                    continue;
                }
                // Equivalents count toward the cap too. Reaching it returns at once, so the rest
                // of the file is not parsed and any break in it is never reported.
                if (m_out.templates.size() + m_out.equivalents.size() >= kMaxTemplatesPerFile) {
                    problem(QStringLiteral("more than %1 templates: the rest of the file is skipped").arg(kMaxTemplatesPerFile));
                    return std::nullopt;
                }
                // Saved before readTemplate, so that a break inside the template can be traced
                // back to its start tag. It is cleared once the template is read whole.
                m_inside = std::pair(m_xml.characterOffset(), m_xml.lineNumber());
                // Taken from the raw attributes, because a break may stop readTemplate before it
                // checks them. It is used only to name the template in the message about the
                // break.
                m_insideLabel = QStringLiteral("%1 %2").arg(m_xml.attributes().value("brand"_L1).trimmed(),
                                                             m_xml.attributes().value("part"_L1).trimmed()).trimmed().left(kMaxIdChars);
                readTemplate();
                // Once the reader has an error, the loop below does nothing, and the break is
                // returned.
                if (m_xml.hasError())
                    break;
                m_inside.reset();
                m_afterLastTemplate = m_xml.characterOffset();
            }
        }
        // Whatever follows the root must still be well-formed.
        while (!m_xml.atEnd() && !m_xml.hasError())
            m_xml.readNext();
        if (!m_xml.hasError())
            return std::nullopt;
        return XmlBreak{m_xml.lineNumber(), m_xml.errorString(), m_xml.characterOffset(), m_inside,
                        m_inside ? m_insideLabel : QString(), m_afterLastTemplate};
    }

private:
    void problem(const QString& message, qint64 line = -1)
    {
        // A line of −1 means the reader's current line.
        m_out.problems.push_back({{m_fileName, line < 0 ? m_xml.lineNumber() : line}, message});
    }

    void readTemplate()
    {
        // Taken before the children are read, because reading them moves the reader's line.
        const qint64 line = m_xml.lineNumber();
        const QXmlStreamAttributes a = m_xml.attributes();
        Attempt attempt;
        StockTemplate t;
        t.place = {m_fileName, line};
        t.brand = attempt.text(a, "brand"_L1, document::kMaxStockNameBytes, true);
        t.part = attempt.text(a, "part"_L1, document::kMaxStockNameBytes, true);
        if (t.brand.isEmpty())
            attempt.fail(QStringLiteral("it has no \"brand\" attribute"));
        if (t.part.isEmpty())
            attempt.fail(QStringLiteral("it has no \"part\" attribute"));
        t.description = description(a, attempt);
        const QString label = QStringLiteral("%1 %2").arg(t.brand, t.part).trimmed();

        // A template with equiv reads no shape, paper or layout: its children are skipped, and
        // only brand, part, target, description and place are kept.
        const QString equivalentOf = attempt.text(a, "equiv"_L1, document::kMaxStockNameBytes, true);
        if (!equivalentOf.isEmpty()) {
            m_xml.skipCurrentElement();
            if (attempt.ok())
                m_out.equivalents.push_back({t.brand, t.part, equivalentOf, t.description, t.place});
            else
                problem(skipped(label, attempt.error), line);
            return;
        }

        // Read before the children, because it sets m_rollPaper, which finishRoll reads for this
        // template.
        readPaper(a, t, attempt);
        bool haveLabel = false;
        while (m_xml.readNextStartElement()) {
            const QStringView name = m_xml.name();
            if (name == u"Meta") {
                readMeta(t, attempt);
            } else if (name.startsWith(u"Label-")) {
                // Only the first shape is used. Each later one adds a problem but does not reject
                // the template.
                if (haveLabel) {
                    problem(QStringLiteral("template %1: only its first label shape is used").arg(label));
                    m_xml.skipCurrentElement();
                    continue;
                }
                haveLabel = true;
                readLabel(t, attempt);
            } else {
                m_xml.skipCurrentElement();
            }
        }
        // The XML broke inside this template: nothing of it is kept, and read() takes over.
        if (m_xml.hasError())
            return;
        if (!haveLabel)
            attempt.fail(QStringLiteral("it has no label shape (Label-rectangle, Label-round, Label-ellipse, Label-cd or "
                                        "Label-continuous)"));
        // finishRoll sets a roll's paper from its label, so it must run before checkOnPaper
        // measures labels against that paper.
        if (attempt.ok())
            finishRoll(t, attempt);
        if (attempt.ok())
            checkOnPaper(t, attempt);
        if (!attempt.ok()) {
            problem(skipped(label, attempt.error), line);
            return;
        }
        // The majority unit wins. Example: 4 inch lengths against 2 millimetre ones give inches.
        // On a tie the unit from the paper table is kept, and 0 from there becomes millimetres.
        t.units = attempt.inchLengths > attempt.metricLengths   ? settings::units::kInches
                  : attempt.metricLengths > attempt.inchLengths ? settings::units::kMillimeters
                                                                : t.units;
        if (t.units == 0)
            t.units = settings::units::kMillimeters;
        // Paper read from its own width and height, with "Other" or an unknown id, is named from
        // its size. Example: "100 × 148 mm".
        if (t.paper.name.isEmpty()) {
            const bool inches = t.units == settings::units::kInches;
            t.paper.name = QStringLiteral("%1 × %2 %3")
                               .arg(displayLength(t.paper.widthPt, inches), displayLength(t.paper.heightPt, inches),
                                    inches ? u"in" : u"mm");
        }
        // Notes are kept only for accepted templates, flagged as not skipped. A rejected template
        // reports just its error.
        for (const QString& note : attempt.notes)
            m_out.problems.push_back({t.place, QStringLiteral("template %1: %2").arg(label, note), false});
        m_out.templates.push_back(std::move(t));
    }

    // A label more than half off the paper is no label of the sheet: a grid that puts one there
    // is a mistake of the file (a step of 210 mm for 21 mm), refused rather than listed with
    // labels that no sheet has and no print shows.
    static void checkOnPaper(const StockTemplate& t, Attempt& attempt)
    {
        const bool inches = t.units == settings::units::kInches;
        const QString paper = QStringLiteral("%1 × %2 %3")
                                  .arg(displayLength(t.paper.widthPt, inches), displayLength(t.paper.heightPt, inches),
                                       inches ? u"in" : u"mm");
        for (std::size_t i = 0; i < t.grids.size() && attempt.ok(); ++i) {
            const StockGrid& g = t.grids[i];
            // Counts labels whose centre, start + k × step + size / 2, lies past the paper's far
            // edge. Example: x0 10 mm, step 210 mm, width 21 mm, 2 across on 210 mm paper puts the
            // second centre at 230.5 mm, which counts as 1 column off.
            const auto off = [](std::int32_t count, double start, double step, double size, double extent) {
                std::int32_t n = 0;
                for (std::int32_t k = 0; k < count; ++k)
                    n += start + k * step + size / 2 > extent;
                return n;
            };
            const std::int32_t columns = off(g.across, g.x0Pt, g.stepXPt, t.widthPt, t.paper.widthPt);
            const std::int32_t rows = off(g.down, g.y0Pt, g.stepYPt, t.heightPt, t.paper.heightPt);
            const QString where = QStringLiteral(" of layout %1 lie more than half off the paper (%2)").arg(i + 1).arg(paper);
            // Rows are reported before columns, and the loop ends at the first grid that fails.
            if (rows > 0)
                attempt.fail(QStringLiteral("%1 of its %2 rows").arg(rows).arg(g.down) + where);
            else if (columns > 0)
                attempt.fail(QStringLiteral("%1 of its %2 columns").arg(columns).arg(g.across) + where);
        }
    }

    // A roll's paper is its label: as wide as the roll (or the label, when the roll gives no
    // width), as long as the label's length.
    void finishRoll(StockTemplate& t, Attempt& attempt) const
    {
        // A roll paper carrying a sheet label is refused.
        if (!t.continuous) {
            if (m_rollPaper)
                attempt.fail(QStringLiteral("its paper is a roll, but its label is not Label-continuous"));
            return;
        }
        // On roll paper, or with no width yet, the roll's own width is used, else the label's. A
        // sheet paper from the table keeps its width. The height is always the label's starting
        // length.
        if (t.paper.widthPt <= 0 || m_rollPaper)
            t.paper.widthPt = t.paper.widthPt > 0 ? t.paper.widthPt : t.widthPt;
        t.paper.heightPt = t.heightPt;
        if (t.paper.widthPt < t.widthPt)
            attempt.fail(QStringLiteral("the roll is narrower than its label"));
        // The name is always in millimetres. Example: "62 mm roll".
        if (t.paper.name.isEmpty() || m_rollPaper)
            t.paper.name = QStringLiteral("%1 mm roll").arg(displayLength(t.paper.widthPt, false));
    }

    static QString skipped(const QString& label, const QString& why)
    {
        return label.isEmpty() ? QStringLiteral("a template is skipped: %1").arg(why)
                               : QStringLiteral("template %1 is skipped: %2").arg(label, why);
    }

    // The paper by name, or by its own width and height for a size the table does not know.
    void readPaper(const QXmlStreamAttributes& a, StockTemplate& t, Attempt& attempt)
    {
        const QString id = attempt.text(a, "size"_L1, kMaxIdChars);
        if (id.isEmpty()) {
            attempt.fail(QStringLiteral("it has no paper size (attribute size)"));
            return;
        }
        const bool other = id.compare(u"Other", Qt::CaseInsensitive) == 0;
        // "roll" counts as a roll only when the paper table has no entry of that id; a table entry
        // by that name is used as a normal paper.
        m_rollPaper = id.compare(u"roll", Qt::CaseInsensitive) == 0 && !m_papers.find(id);
        if (m_rollPaper) {
            // A roll has no length; its width is optional (the label's when absent).
            t.paper.id = id;
            t.paper.widthPt = attempt.length(a, "width"_L1, false);
            return;
        }
        if (!other) {
            // A known paper takes its size, name and units from the table, and any width and
            // height on the template are ignored.
            if (const std::optional<StockPaper> paper = m_papers.find(id)) {
                t.paper = *paper;
                t.units = paper->units;
                return;
            }
            // An unknown id with both width and height is read as its own size, as "Other" is.
            if (!a.hasAttribute("width"_L1) || !a.hasAttribute("height"_L1)) {
                attempt.fail(QStringLiteral("the paper size \"%1\" is unknown").arg(id));
                return;
            }
        }
        t.paper.id = id;
        t.paper.widthPt = attempt.length(a, "width"_L1, true);
        t.paper.heightPt = attempt.length(a, "height"_L1, true);
        if (attempt.ok() && (t.paper.widthPt <= 0 || t.paper.heightPt <= 0))
            attempt.fail(QStringLiteral("the paper has no size (width %1, height %2)")
                             .arg(a.value("width"_L1).left(40), a.value("height"_L1).left(40)));
    }

    void readMeta(StockTemplate& t, Attempt& attempt)
    {
        const QXmlStreamAttributes a = m_xml.attributes();
        if (a.hasAttribute("category"_L1)) {
            // At the cap the template fails rather than silently dropping categories.
            if (t.categories.size() >= kMaxCategoriesPerTemplate)
                attempt.fail(QStringLiteral("it has more than %1 categories").arg(kMaxCategoriesPerTemplate));
            else
                t.categories << attempt.text(a, "category"_L1, kMaxIdChars);
        }
        if (a.hasAttribute("product_url"_L1))
            t.productUrl = attempt.text(a, "product_url"_L1, kMaxUrlChars);
        m_xml.skipCurrentElement();
    }

    void readLabel(StockTemplate& t, Attempt& attempt)
    {
        const QString shape = m_xml.name().toString();
        const QXmlStreamAttributes a = m_xml.attributes();
        if (shape == u"Label-rectangle") {
            t.shape = document::LabelShape::Rectangle;
            t.widthPt = attempt.length(a, "width"_L1, true);
            t.heightPt = attempt.length(a, "height"_L1, true);
            t.cornerRadiusPt = attempt.length(a, "round"_L1, false);
        } else if (shape == u"Label-round") {
            t.shape = document::LabelShape::Round;
            t.radiusPt = attempt.length(a, "radius"_L1, true);
            // The bounding rectangle of a round label is its diameter each way.
            t.widthPt = t.heightPt = 2 * t.radiusPt;
        } else if (shape == u"Label-ellipse") {
            t.shape = document::LabelShape::Ellipse;
            t.widthPt = attempt.length(a, "width"_L1, true);
            t.heightPt = attempt.length(a, "height"_L1, true);
        } else if (shape == u"Label-cd") {
            t.shape = document::LabelShape::Disc;
            t.radiusPt = attempt.length(a, "radius"_L1, true);
            t.holeRadiusPt = attempt.length(a, "hole"_L1, true);
            // A disc cut straight at two sides (business-card discs) gives its own width or height.
            t.widthPt = attempt.length(a, "width"_L1, false, 2 * t.radiusPt);
            t.heightPt = attempt.length(a, "height"_L1, false, 2 * t.radiusPt);
            if (attempt.ok() && t.holeRadiusPt >= t.radiusPt)
                attempt.fail(QStringLiteral("the disc's hole is not smaller than the disc"));
        } else if (shape == u"Label-continuous") {
            // One label a page, as long as the design asks between the least and the most.
            t.shape = document::LabelShape::Rectangle;
            t.continuous = true;
            t.widthPt = attempt.length(a, "width"_L1, true);
            // Defaults are a least length of 5 mm and a greatest of 1000 mm. The starting length
            // defaults to 100 mm, clamped into that range. std::max keeps clamp's upper bound from
            // falling below the lower one. Example: a least of 5 mm and a greatest of 50 mm give a
            // starting length of 50 mm. A least above the greatest is refused just below.
            t.minLengthPt = attempt.length(a, "min_height"_L1, false, 5 * kPointsPerMm);
            t.maxLengthPt = attempt.length(a, "max_height"_L1, false, 1000 * kPointsPerMm);
            t.heightPt = attempt.length(a, "default_height"_L1, false,
                                        std::clamp(100 * kPointsPerMm, t.minLengthPt, std::max(t.minLengthPt, t.maxLengthPt)));
            if (attempt.ok() && (t.minLengthPt <= 0 || t.minLengthPt > t.maxLengthPt || t.heightPt < t.minLengthPt
                                 || t.heightPt > t.maxLengthPt))
                attempt.fail(QStringLiteral("its lengths do not run from min_height through default_height to max_height"));
        } else {
            attempt.fail(QStringLiteral("the label shape %1 is not one this program knows").arg(shape.left(40)));
        }
        // `waste` sets both directions, and x_waste or y_waste overrides either one.
        const double waste = attempt.length(a, "waste"_L1, false);
        t.wasteXPt = attempt.length(a, "x_waste"_L1, false, waste);
        t.wasteYPt = attempt.length(a, "y_waste"_L1, false, waste);
        if (attempt.ok() && (t.widthPt <= 0 || t.heightPt <= 0))
            attempt.fail(QStringLiteral("the label has no size"));

        bool haveMargin = false;
        // 64 bits, so sums of across × down products cannot overflow before they are compared with
        // the cap.
        std::int64_t labels = 0;
        while (m_xml.readNextStartElement()) {
            const QXmlStreamAttributes e = m_xml.attributes();
            // Only the first Markup-margin is read; later ones are skipped.
            if (m_xml.name() == u"Markup-margin" && !haveMargin) {
                haveMargin = true;
                t.safeMarginPt = attempt.length(e, "size"_L1, true);
            } else if (m_xml.name() == u"Layout") {
                // Any Layout beyond the cap fails the template.
                if (t.grids.size() == document::kMaxStockLayouts) {
                    attempt.fail(QStringLiteral("it has more than %1 layouts").arg(document::kMaxStockLayouts));
                } else {
                    StockGrid g;
                    g.across = attempt.count(e, "nx"_L1);
                    g.down = attempt.count(e, "ny"_L1);
                    g.x0Pt = attempt.length(e, "x0"_L1, false);
                    g.y0Pt = attempt.length(e, "y0"_L1, false);
                    g.stepXPt = attempt.length(e, "dx"_L1, false);
                    g.stepYPt = attempt.length(e, "dy"_L1, false);
                    labels += std::int64_t(g.across) * g.down;
                    // A grid is kept only while the template is still whole, so a failed template
                    // collects no further grids.
                    if (labels > document::kMaxStockLabels)
                        attempt.fail(QStringLiteral("it has more than %1 labels on a sheet").arg(document::kMaxStockLabels));
                    else if (attempt.ok())
                        t.grids.push_back(g);
                }
            }
            // Every child is skipped whole after its attributes are read, so nested elements are
            // never looked at.
            m_xml.skipCurrentElement();
        }
        // A roll's label is the page, wherever a Layout says it starts.
        if (t.continuous) {
            // Whatever Layouts said, a roll gets one grid at the origin, stepping by its own size.
            t.grids.assign(1, StockGrid{1, 1, 0, 0, t.widthPt, t.heightPt});
        }
        if (attempt.ok() && t.grids.empty())
            attempt.fail(QStringLiteral("its label shape has no Layout"));
    }

    QXmlStreamReader m_xml;
    QString m_fileName;
    const PaperTable& m_papers;
    TemplateFile& m_out;
    std::optional<std::pair<qint64, qint64>> m_inside;
    QString m_insideLabel;
    bool m_rollPaper = false;           // the template being read is on a roll
    qint64 m_afterLastTemplate = 0;
};

// The text of a template file as its reader decodes it: by its byte-order mark, else by the
// encoding its declaration names, else UTF-8. None when that encoding is unknown here or the
// bytes are not in it.
std::optional<QString> decodedText(const QByteArray& bytes)
{
    // Detects an encoding from a byte-order mark, or from the first character being '<' in UTF-16
    // or UTF-32.
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes, u'<');
    QStringDecoder decoder;
    if (encoding) {
        decoder = QStringDecoder(*encoding);
    } else {
        // The declaration is looked for in the first 200 bytes read as Latin-1. The name is
        // limited to 40 plain characters.
        static const QRegularExpression declared(QStringLiteral(R"(^\s*<\?xml[^>]*\bencoding\s*=\s*["']([A-Za-z0-9._:-]{1,40})["'])"));
        const QRegularExpressionMatch m = declared.match(QString::fromLatin1(bytes.left(200)));
        decoder = QStringDecoder(m.hasMatch() ? m.captured(1).toLatin1().constData() : "UTF-8");
    }
    // An encoding name Qt does not know gives an invalid decoder. Bytes that break the encoding
    // set hasError.
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Where the next template's start tag begins at or after `from`, or -1. "<Templates" is a root.
qsizetype templateTagAt(const QString& text, qsizetype from, bool backwards)
{
    // The character after "<Template" must be a blank, '/' or '>', so a "<Templates" root never
    // matches.
    static const QRegularExpression tag(QStringLiteral(R"(<Template[\s/>])"));
    if (!backwards) {
        const QRegularExpressionMatch m = tag.match(text, from);
        return m.hasMatch() ? m.capturedStart() : -1;
    }
    // 9 is the length of "<Template", so the character checked is the one that follows it.
    for (qsizetype at = text.lastIndexOf(u"<Template", from); at >= 0; at = text.lastIndexOf(u"<Template", at - 1)) {
        if (at + 9 < text.size() && (text[at + 9].isSpace() || text[at + 9] == u'/' || text[at + 9] == u'>'))
            return at;
        // Stops at 0, because lastIndexOf with −1 as its start would search again from the end of
        // the text.
        if (at == 0)
            break;
    }
    return -1;
}

// Blanks the template whose start tag begins at `start`, up to the next template or the root's
// end tag, keeping the line breaks so that every later line keeps its number.
void blankTemplate(QString& text, qsizetype start)
{
    // The blanking ends at the next template, or else at the last "</", the root's end tag, or
    // else at the end of the text.
    qsizetype end = templateTagAt(text, start + 1, false);
    if (end < 0) {
        end = text.lastIndexOf(u"</");
        if (end <= start)
            end = text.size();
    }
    // Every character keeps its place and line breaks stay, so later offsets and line numbers in
    // the text are unchanged.
    for (qsizetype i = start; i < end; ++i)
        if (text[i] != u'\n' && text[i] != u'\r')
            text[i] = u' ';
}

// A file may lose this many templates to broken XML before the rest of it is given up.
constexpr int kMaxBrokenTemplates = 16;

} // namespace

std::optional<QByteArray> readTemplateBytes(const QString& path, std::vector<StockProblem>& problems)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        problems.push_back({{path, 0}, QStringLiteral("cannot be read (%1)").arg(file.errorString())});
        return std::nullopt;
    }
    // The size is checked before reading. Then one byte more than the cap is read, so a file that
    // grew after size() is still caught.
    if (file.size() > kMaxTemplateFileBytes) {
        problems.push_back({{path, 0}, QStringLiteral("is larger than %1 MiB; the file is skipped").arg(kMaxTemplateFileBytes >> 20)});
        return std::nullopt;
    }
    QByteArray bytes = file.read(kMaxTemplateFileBytes + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kMaxTemplateFileBytes) {
        problems.push_back({{path, 0}, QStringLiteral("cannot be read whole (%1); the file is skipped").arg(file.errorString())});
        return std::nullopt;
    }
    return bytes;
}

TemplateFile readTemplateFile(const QByteArray& bytes, const QString& fileName, const PaperTable& papers)
{
    TemplateFile out;
    // The first pass reads the bytes directly. A file without a break returns here, without being
    // decoded.
    std::optional<XmlBreak> broken = TemplateFileReader(bytes, fileName, papers, out).read();
    if (!broken)
        return out;
    // XML that breaks within a template costs that template alone: its text is blanked and the
    // file read again, for as many templates as break. The text is decoded here, so that the
    // reader's offsets point into it.
    std::vector<StockProblem> lost;
    std::vector<qsizetype> blanked;
    // When the text cannot be decoded, there is no repair: the first pass's result and break
    // stand.
    if (std::optional<QString> text = decodedText(bytes)) {
        // The reader appends, so the output is cleared before every pass.
        out = TemplateFile{};
        broken = TemplateFileReader(*text, fileName, papers, out).read();
        // Each pass blanks one more template, for at most kMaxBrokenTemplates passes.
        while (broken && int(blanked.size()) < kMaxBrokenTemplates) {
            // Inside a template, or in the start tag of the next one.
            qsizetype start = -1;
            qint64 line = 0;
            if (broken->insideTemplate) {
                // The offset lies just past the start tag, so a backward search from one before it
                // finds that tag's "<".
                start = templateTagAt(*text, qsizetype(broken->insideTemplate->first) - 1, true);
                line = broken->insideTemplate->second;
            } else if (const qsizetype at = templateTagAt(*text, qsizetype(broken->offset) - 1, true);
                       at >= 0 && at >= broken->afterLastTemplate) {
                start = at;
                // The line is counted from the text, because the reader was not inside this
                // template.
                line = text->left(at).count(u'\n') + 1;
            }
            // Blanking the same template twice would loop without progress, so the repair stops.
            if (start < 0 || std::find(blanked.begin(), blanked.end(), start) != blanked.end())
                break;
            const QString why = QStringLiteral("it is not readable as XML at line %1 (%2)").arg(broken->line).arg(broken->why);
            // Losses are kept apart, because each pass clears `out`. They are merged once at the
            // end.
            lost.push_back({{fileName, line}, broken->label.isEmpty()
                                                  ? QStringLiteral("a template is skipped: %1").arg(why)
                                                  : QStringLiteral("template %1 is skipped: %2").arg(broken->label, why)});
            blanked.push_back(start);
            blankTemplate(*text, start);
            out = TemplateFile{};
            broken = TemplateFileReader(*text, fileName, papers, out).read();
        }
    }
    if (broken) {
        // Broken between templates, or beyond mending: what came before stays.
        out.skipped = out.templates.empty() && out.equivalents.empty();
        out.problems.push_back({{fileName, broken->line},
                                out.skipped ? QStringLiteral("not readable as XML (%1); the file is skipped").arg(broken->why)
                                            : QStringLiteral("not readable as XML (%1); the rest of the file is skipped")
                                                  .arg(broken->why)});
    }
    out.problems.insert(out.problems.end(), lost.begin(), lost.end());
    std::stable_sort(out.problems.begin(), out.problems.end(),
                     [](const StockProblem& a, const StockProblem& b) { return a.place.line < b.place.line; });
    return out;
}

TemplateFile readTemplateFile(const QString& path, const PaperTable& papers)
{
    TemplateFile out;
    const std::optional<QByteArray> bytes = readTemplateBytes(path, out.problems);
    if (!bytes) {
        out.skipped = true;
        return out;
    }
    return readTemplateFile(*bytes, path, papers);
}

ReferenceFile readReferenceFile(const QByteArray& bytes, const QString& fileName)
{
    ReferenceFile out;
    // Reference files get no repair pass: any break discards the whole file below.
    QXmlStreamReader xml(bytes);
    std::size_t entries = 0;
    auto problem = [&](qint64 line, const QString& message) { out.problems.push_back({{fileName, line}, message}); };
    if (xml.readNextStartElement()) {
        while (xml.readNextStartElement()) {
            const qint64 line = xml.lineNumber();
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView name = xml.name();
            Attempt attempt;
            // Every child element counts, including those of kinds not read here.
            if (++entries > kMaxTemplatesPerFile) {
                problem(line, QStringLiteral("more than %1 entries: the rest of the file is skipped").arg(kMaxTemplatesPerFile));
                break;
            }
            if (name == u"Paper-size") {
                StockPaper p;
                p.id = attempt.text(a, "id"_L1, kMaxIdChars);
                p.name = displayName(a, attempt);
                p.widthPt = attempt.length(a, "width"_L1, true);
                p.heightPt = attempt.length(a, "height"_L1, true);
                if (p.id.isEmpty())
                    attempt.fail(QStringLiteral("it has no \"id\" attribute"));
                else if (attempt.ok() && (p.widthPt <= 0 || p.heightPt <= 0))
                    attempt.fail(QStringLiteral("it has no size"));
                // A paper with no readable name shows its id.
                if (p.name.isEmpty())
                    p.name = p.id;
                // A single inch length makes the paper's unit inches, ahead of any metric lengths.
                // Bare numbers give 0.
                p.units = attempt.inchLengths > 0 ? settings::units::kInches
                          : attempt.metricLengths > 0 ? settings::units::kMillimeters : 0;
                if (attempt.ok())
                    out.papers.push_back(p);
                else
                    problem(line, QStringLiteral("paper size %1 is skipped: %2").arg(p.id, attempt.error));
            } else if (name == u"Category") {
                const QString id = attempt.text(a, "id"_L1, kMaxIdChars);
                const QString shown = displayName(a, attempt);
                if (id.isEmpty())
                    attempt.fail(QStringLiteral("it has no \"id\" attribute"));
                if (attempt.ok())
                    out.categories.emplace_back(id, shown.isEmpty() ? id : shown);
                else
                    problem(line, QStringLiteral("a category is skipped: %1").arg(attempt.error));
            } else if (name == u"Vendor") {
                const QString vendor = attempt.text(a, "name"_L1, kMaxIdChars);
                const QString url = attempt.text(a, "url"_L1, kMaxUrlChars);
                if (vendor.isEmpty())
                    attempt.fail(QStringLiteral("it has no \"name\" attribute"));
                if (attempt.ok())
                    out.vendors.emplace_back(vendor, url);
                else
                    problem(line, QStringLiteral("a vendor is skipped: %1").arg(attempt.error));
            }
            xml.skipCurrentElement();
        }
    }
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
    // Everything read from the file is dropped, including earlier problems, leaving only this one.
    if (xml.hasError()) {
        const qint64 line = xml.lineNumber();
        const QString why = xml.errorString();
        out = ReferenceFile{};
        problem(line, QStringLiteral("not readable as XML (%1); the file is skipped").arg(why));
    }
    return out;
}

ReferenceFile readReferenceFile(const QString& path)
{
    ReferenceFile out;
    // An unreadable file yields only the read problem, with no papers, categories or vendors.
    if (const std::optional<QByteArray> bytes = readTemplateBytes(path, out.problems))
        return readReferenceFile(*bytes, path);
    return out;
}

} // namespace quillmark::stock
