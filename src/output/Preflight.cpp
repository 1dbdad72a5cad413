/*
 * Checks a PDF with qpdf the way a press would before printing it. preflightPdf opens the file,
 * checkDocument looks at the PDF/X markers and the output intent, and then each page goes through
 * checkBoxes and checkContent. checkContent walks the page's drawing with PageReader, which
 * follows q/Q, cm, text and colour operators. Through its static read, the reader recurses into
 * forms, patterns, soft masks and Type 3 glyphs, and every reader of one page adds to a single
 * Shared record of findings and counters. The smallest measured sizes become warnings against the
 * header's thresholds; a file qpdf cannot read ends in report.problem.
 */
#include "output/Preflight.h"

#include "output/PdfContent.h"

#include <QFile>
#include <QRectF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

namespace quillmark::output {

bool PreflightReport::passed() const
{
    return problem.isEmpty()
        && std::none_of(findings.begin(), findings.end(),
                        [](const PreflightFinding& f) { return f.severity == PreflightFinding::Severity::Error; });
}

QStringList PreflightReport::lines() const
{
    // Errors and warnings are gathered apart and joined at the end, so every error comes before
    // any warning while each keeps the order it was found in. The unreadable-file problem, when
    // set, comes first of all. Example: findings [warning on page 1, error on page 2] give "error:
    // page 2: ..." and then "warning: page 1: ...".
    QStringList errors;
    QStringList warnings;
    if (!problem.isEmpty())
        errors << QStringLiteral("error: %1").arg(problem);
    for (const PreflightFinding& f : findings) {
        const bool error = f.severity == PreflightFinding::Severity::Error;
        // Page 0 marks a finding about the whole document and gets no prefix; page 3 gives "page
        // 3: ".
        const QString where = f.page > 0 ? QStringLiteral("page %1: ").arg(f.page) : QString();
        (error ? errors : warnings) << QStringLiteral("%1: %2%3").arg(error ? "error" : "warning", where, f.text);
    }
    return errors + warnings;
}

namespace {

using pdf::ColourSpace;
using pdf::Token;
using pdf::Tokens;

// 72 points to the inch over 25.4 mm to the inch, about 2.835 points per millimetre.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Nested forms drawn over and over could make a small file cost without end: past this many
// streams or operators read for one page, the rest of the page goes unchecked, and the report
// says so.
constexpr int kMostStreamsPerPage = 20000;
// Counts only operators (word tokens), summed over every stream read for the page, nested ones
// included. Going past it throws PageTooComplex from inside the reading.
constexpr std::int64_t kMostOperatorsPerPage = 20'000'000;
// Going deeper than this, like going past the stream count, skips only the one stream: cutShort is
// set, nothing is thrown, and the rest of the page is still read.
constexpr int kMostNesting = 16;

// Thrown out of the reading of a page that has used up its budget.
struct PageTooComplex
{
};

// Anything but an array of six entries gives the identity, and a non-numeric entry counts as 0.
// The PDF order [a b c d e f] maps straight onto QTransform's m11 m12 m21 m22 dx dy, since both
// multiply row vectors, so [1 0 0 1 10 20] is a shift by (10, 20).
QTransform matrixOf(QPDFObjectHandle array)
{
    if (!array.isArray() || array.getArrayNItems() != 6)
        return {};
    double m[6];
    for (int i = 0; i < 6; ++i) {
        QPDFObjectHandle v = array.getArrayItem(i);
        m[i] = v.isNumber() ? v.getNumericValue() : 0;
    }
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Null unless the array holds four numbers. The corners are sorted per axis, so [612 792 0 0] and
// [0 0 612 792] give the same rectangle. top() is then the smaller y, which contains() treats only
// as one of four edges.
std::optional<QRectF> boxOf(QPDFObjectHandle array)
{
    if (!array.isArray() || array.getArrayNItems() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        if (!array.getArrayItem(i).isNumber())
            return std::nullopt;
        v[i] = array.getArrayItem(i).getNumericValue();
    }
    return QRectF(QPointF(std::min(v[0], v[2]), std::min(v[1], v[3])), QPointF(std::max(v[0], v[2]), std::max(v[1], v[3])));
}

bool contains(const QRectF& outer, const QRectF& inner)
{
    // Example: a TrimBox edge 0.005 pt past the BleedBox still counts as inside; one 0.02 pt past
    // does not.
    constexpr double kSlack = 0.01;   // points: rounding of the numbers written
    return inner.left() >= outer.left() - kSlack && inner.top() >= outer.top() - kSlack
        && inner.right() <= outer.right() + kSlack && inner.bottom() <= outer.bottom() + kSlack;
}

// How much a matrix scales lengths: the geometric mean of its two axes.
double scaleOf(const QTransform& m)
{
    // The root of the determinant's size. A matrix scaling x by 2 and y by 0.5 gives 1, and so
    // does a rotation. A mirrored matrix counts the same as its unmirrored one because of the abs.
    return std::sqrt(std::abs(m.m11() * m.m22() - m.m12() * m.m21()));
}

// Fixed-point with `decimals` places: fixed(283.6, 0) gives "284".
QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// What one page shows, gathered while its content is read: the smallest text, thinnest line and
// coarsest picture at their printed sizes, and every kind of RGB colour with where it is.
struct PageFindings
{
    // Each minimum starts at infinity, so the first measurement always replaces it. A page with no
    // text, stroke or picture therefore never falls below a threshold in checkContent.
    double smallestTextPt = std::numeric_limits<double>::infinity();
    double thinnestLinePt = std::numeric_limits<double>::infinity();
    double lowestPpi = std::numeric_limits<double>::infinity();
    // A set, so each kind is reported once per page however often it is drawn, in the set's sorted
    // order.
    std::set<QString> rgb;                // where RGB colour was found
    std::set<QString> unembedded;         // fonts shown but not embedded
    bool cutShort = false;
};

// Reads a content stream as the page draws it: the transformation, line width and text state
// through q and Q, forms, soft masks, patterns and Type 3 glyphs followed into. Sizes are
// measured only in what prints as such (the page and its forms), not in the shapes of soft
// masks or glyphs; colours everywhere.
class PageReader : public pdf::OperatorReader
{
public:
    // One per page, shared by the page's reader and every nested reader it starts. findings and
    // checkedOnce belong to the page. fontsSeen is the set preflightPdf keeps for the whole
    // document, so a font is checked only on the first page that shows it. streams and operators
    // count against the per-page budgets.
    struct Shared
    {
        PageFindings& findings;
        std::set<QPDFObjGen>& fontsSeen;
        std::set<QPDFObjGen>& checkedOnce;   // masks, patterns and glyphs: colours alone, once
        int streams = 0;
        std::int64_t operators = 0;
    };

    // measure is false for soft masks, patterns and glyphs, whose readers only look for colour.
    // The state starts from ctm with line width 1 and an empty q stack.
    PageReader(Shared& shared, QPDFObjectHandle resources, const QTransform& ctm, bool measure, int depth)
        : m_shared(shared), m_resources(resources), m_measure(measure), m_depth(depth)
    {
        m_state.ctm = ctm;
    }

    // Reads `stream` (a form, pattern or glyph), or the page's content when `page` is given.
    static void read(Shared& shared, QPDFObjectHandle content, QPDFObjectHandle resources, const QTransform& ctm,
                     bool measure, int depth, QPDFObjectHandle page = {})
    {
        // The depth test comes first and short-circuits, so a stream refused for depth is not
        // counted against the stream budget.
        if (depth > kMostNesting || ++shared.streams > kMostStreamsPerPage) {
            shared.findings.cutShort = true;
            return;
        }
        PageReader reader(shared, resources, ctm, measure, depth);
        // The filtered content is thrown away; only the handleOperator calls made while it is
        // filtered matter.
        Pl_Discard discard;
        // A page is filtered through its helper, which reads the page's content whether it is one
        // stream or several; other streams are filtered as content directly.
        if (page.isInitialized())
            QPDFPageObjectHelper(page).filterContents(&reader, &discard);
        else
            content.filterAsContents(&reader, &discard);
    }

protected:
    void handleOperator(const Token& op, const Tokens& operands, const std::string&) override
    {
        if (op.getType() != QPDFTokenizer::tt_word)
            return;
        // Counted before the operator is looked at. The throw unwinds every nested reader of the
        // page back to checkContent, which keeps what was found so far.
        if (++m_shared.operators > kMostOperatorsPerPage) {
            m_shared.findings.cutShort = true;
            throw PageTooComplex();
        }
        const std::string& o = op.getValue();
        const std::vector<double> n = numbers(operands);
        if (o == "q") {
            // At most 1024 saved states are kept, which bounds memory on a stream of q without Q.
            // A Q with nothing saved is ignored.
            if (m_stack.size() < 1024)
                m_stack.push_back(m_state);
        } else if (o == "Q") {
            if (!m_stack.empty()) {
                m_state = m_stack.back();
                m_stack.pop_back();
            }
        } else if (o == "cm" && n.size() == 6) {
            // Premultiplying applies the new matrix inside the current space. With a CTM scaling
            // by 2, cm 1 0 0 1 10 0 sends the origin to (20, 0), not (10, 0). The size tests skip
            // operators that carry the wrong count of numbers.
            m_state.ctm = QTransform(n[0], n[1], n[2], n[3], n[4], n[5]) * m_state.ctm;
        } else if (o == "w" && n.size() == 1) {
            m_state.lineWidth = n[0];
        } else if (o == "S" || o == "s" || o == "B" || o == "B*" || o == "b" || o == "b*") {
            // Only stroking operators count; fills do not. Example: w 0.5 under a CTM scaling by
            // 0.5 gives 0.25 pt. A width of 0 gives 0 and is reported.
            if (m_measure)
                m_shared.findings.thinnestLinePt =
                    std::min(m_shared.findings.thinnestLinePt, std::abs(m_state.lineWidth) * scaleOf(m_state.ctm));
        } else if (o == "BT") {
            // Td, TD and T* only move the text matrix, which leaves the measured size alone, so
            // only BT and Tm are followed.
            m_state.textMatrix = QTransform();
        } else if (o == "Tm" && n.size() == 6) {
            m_state.textMatrix = QTransform(n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (o == "Tr" && n.size() == 1) {
            m_state.textRender = int(n[0]);
        } else if (o == "Tf" && operands.size() == 2) {
            // A size that is not a number gives 0, and text at size 0 is skipped by the size > 0
            // test below.
            const std::optional<double> size = number(operands[1]);
            m_state.fontSize = size.value_or(0);
            m_state.glyphScale = font(operands[0].getValue());
        } else if (o == "Tj" || o == "TJ" || o == "'" || o == "\"") {
            // Invisible text (mode 3) and text that only clips (7) print nothing.
            if (m_measure && m_state.textRender != 3 && m_state.textRender != 7) {
                // The size is the font size times the Type 3 glyph scale times the printed length
                // of text space's vertical unit. Example: Tf 12 with Tm 0.5 0 0 0.5 0 0 and an
                // identity CTM gives 6 pt, which is not below the 6 pt limit.
                const QTransform m = m_state.textMatrix * m_state.ctm;
                const double size = std::abs(m_state.fontSize) * m_state.glyphScale * std::hypot(m.m21(), m.m22());
                if (size > 0)
                    m_shared.findings.smallestTextPt = std::min(m_shared.findings.smallestTextPt, size);
            }
        } else if (o == "rg" || o == "RG") {
            m_shared.findings.rgb.insert(QStringLiteral("colours set in DeviceRGB"));
        } else if ((o == "cs" || o == "CS") && !name(operands).empty()) {
            // The name is resolved against this stream's resources before it is tested, so a named
            // ICC-based RGB space counts as well as a device one.
            if (pdf::isRgb(pdf::colourSpaceOf(QPDFObjectHandle::newName(name(operands)), m_resources)))
                m_shared.findings.rgb.insert(QStringLiteral("colours set in an RGB colour space"));
        } else if ((o == "scn" || o == "SCN") && !name(operands).empty()) {
            // Colour components alone carry no name and are skipped here; a name selects a
            // pattern.
            pattern(name(operands));
        } else if (o == "sh" && !name(operands).empty()) {
            shading(resource("/Shading", name(operands)));
        } else if (o == "gs" && !name(operands).empty()) {
            softMask(resource("/ExtGState", name(operands)));
        } else if (o == "Do" && !name(operands).empty()) {
            xobject(resource("/XObject", name(operands)));
        } else if (o == "ID") {
            inlineImage(operands);
        }
    }

private:
    struct State
    {
        QTransform ctm;
        double lineWidth = 1;
        QTransform textMatrix;
        double fontSize = 0;
        double glyphScale = 1;    // a Type 3 font's glyph space against text space at 1/1000
        int textRender = 0;
    };

    // Null when there are no resources, no such category or no such entry. name keeps its leading
    // slash as it came from the operand.
    QPDFObjectHandle resource(const char* kind, const std::string& name)
    {
        if (!m_resources.isDictionary())
            return QPDFObjectHandle::newNull();
        QPDFObjectHandle dict = m_resources.getKey(kind);
        return dict.isDictionary() ? dict.getKey(name) : QPDFObjectHandle::newNull();
    }

    bool once(QPDFObjectHandle object)
    {
        // Direct objects have no identity to remember and are checked every time; indirect ones
        // only the first time on this page.
        return !object.isIndirect() || m_shared.checkedOnce.insert(object.getObjGen()).second;
    }

    // The font's embedding, checked once; how its glyphs scale the size it is set at.
    double font(const std::string& name)
    {
        QPDFObjectHandle f = resource("/Font", name);
        if (!f.isDictionary())
            return 1;
        const bool type3 = f.getKey("/Subtype").isNameAndEquals("/Type3");
        if (!f.isIndirect() || m_shared.fontsSeen.insert(f.getObjGen()).second) {
            if (type3) {
                // Glyph procedures use the font's own resources when it has them, else those of
                // the stream that set the font.
                QPDFObjectHandle own = f.getKey("/Resources").isDictionary() ? f.getKey("/Resources") : m_resources;
                QPDFObjectHandle procs = f.getKey("/CharProcs");
                if (procs.isDictionary())
                    for (const std::string& glyph : procs.getKeys())
                        if (procs.getKey(glyph).isStream())
                            read(m_shared, procs.getKey(glyph), own, {}, false, m_depth + 1);
            } else if (!embedded(f)) {
                const std::string base = f.getKey("/BaseFont").isName() ? f.getKey("/BaseFont").getName() : name;
                // The name loses its leading slash, so "/Helvetica" becomes "Helvetica". Without
                // /BaseFont the resource name is used.
                m_shared.findings.unembedded.insert(QString::fromStdString(base.substr(1)));
            }
        }
        if (!type3)
            return 1;
        const QTransform m = matrixOf(f.getKey("/FontMatrix"));
        // Glyph space against 1/1000 of text space: the common [0.001 0 0 0.001 0 0] gives 1, and
        // [0.01 0 0 0.01 0 0] gives 10. A font without a usable /FontMatrix gets the identity and
        // so 1000.
        return std::hypot(m.m21(), m.m22()) * 1000;
    }

    static bool embedded(QPDFObjectHandle font)
    {
        QPDFObjectHandle descendants = font.getKey("/DescendantFonts");
        // A composite font keeps its glyphs in its first descendant, so the descriptor of that
        // font is the one checked.
        if (descendants.isArray() && descendants.getArrayNItems() > 0)
            font = descendants.getArrayItem(0);
        QPDFObjectHandle descriptor = font.isDictionary() ? font.getKey("/FontDescriptor") : QPDFObjectHandle();
        return descriptor.isDictionary()
            && (descriptor.getKey("/FontFile").isStream() || descriptor.getKey("/FontFile2").isStream()
                || descriptor.getKey("/FontFile3").isStream());
    }

    void checkSpace(QPDFObjectHandle space, const QString& where)
    {
        if (pdf::isRgb(pdf::colourSpaceOf(space, m_resources)))
            m_shared.findings.rgb.insert(where);
    }

    void group(QPDFObjectHandle dict)
    {
        QPDFObjectHandle g = dict.getKey("/Group");
        if (g.isDictionary() && g.hasKey("/CS"))
            checkSpace(g.getKey("/CS"), QStringLiteral("a transparency group that blends in RGB"));
    }

    void shading(QPDFObjectHandle s)
    {
        // A shading may be a stream, whose dictionary is then used, or a plain dictionary.
        QPDFObjectHandle dict = s.isStream() ? s.getDict() : s;
        if (dict.isDictionary())
            checkSpace(dict.getKey("/ColorSpace"), QStringLiteral("a shading in RGB"));
    }

    void pattern(const std::string& name)
    {
        QPDFObjectHandle p = resource("/Pattern", name);
        if (!once(p))
            return;
        // A stream pattern is read for the colours it paints, with its own resources when it has
        // them; a dictionary pattern is checked by its shading.
        if (p.isStream()) {
            QPDFObjectHandle own = p.getDict().getKey("/Resources");
            read(m_shared, p, own.isDictionary() ? own : m_resources, {}, false, m_depth + 1);
        } else if (p.isDictionary()) {
            shading(p.getKey("/Shading"));
        }
    }

    void softMask(QPDFObjectHandle state)
    {
        // A /SMask of /None is a name, not a dictionary, and so ends here with no form.
        QPDFObjectHandle mask = state.isDictionary() ? state.getKey("/SMask") : QPDFObjectHandle();
        QPDFObjectHandle form = mask.isDictionary() ? mask.getKey("/G") : QPDFObjectHandle();
        if (!form.isStream() || !once(form))
            return;
        group(form.getDict());
        QPDFObjectHandle own = form.getDict().getKey("/Resources");
        read(m_shared, form, own.isDictionary() ? own : m_resources, {}, false, m_depth + 1);
    }

    void xobject(QPDFObjectHandle x)
    {
        if (!x.isStream())
            return;
        QPDFObjectHandle dict = x.getDict();
        if (dict.getKey("/Subtype").isNameAndEquals("/Image")) {
            // A stencil mask has no colour space of its own, so only other images are checked for
            // RGB; both kinds are measured.
            const bool mask = dict.getKey("/ImageMask").isBool() && dict.getKey("/ImageMask").getBoolValue();
            if (!mask)
                checkSpace(dict.getKey("/ColorSpace"), QStringLiteral("a picture in RGB"));
            QPDFObjectHandle w = dict.getKey("/Width");
            QPDFObjectHandle h = dict.getKey("/Height");
            if (w.isInteger() && h.isInteger())
                picture(double(w.getIntValue()), double(h.getIntValue()));
        } else if (dict.getKey("/Subtype").isNameAndEquals("/Form")) {
            group(dict);
            QPDFObjectHandle own = dict.getKey("/Resources");
            QTransform m = matrixOf(dict.getKey("/Matrix"));
            // The form matrix is applied before the current CTM. The form inherits whether to
            // measure, so a form drawn on the page is measured and one drawn inside a glyph is
            // not.
            read(m_shared, x, own.isDictionary() ? own : m_resources, m * m_state.ctm, m_measure, m_depth + 1);
        }
    }

    // BI /W 10 /H 10 /CS /RGB ... ID: the operands of ID are the image's dictionary.
    void inlineImage(const Tokens& operands)
    {
        // Both stay 0 when the dictionary gives no size, which makes picture() skip the image.
        double w = 0;
        double h = 0;
        // Walks key and value pairs. A name in the last place has no value and is skipped.
        for (std::size_t i = 0; i + 1 < operands.size(); ++i) {
            const std::string& key = operands[i].getValue();
            if (operands[i].getType() != QPDFTokenizer::tt_name)
                continue;
            if (key == "/W" || key == "/Width")
                w = number(operands[i + 1]).value_or(0);
            else if (key == "/H" || key == "/Height")
                h = number(operands[i + 1]).value_or(0);
            else if ((key == "/CS" || key == "/ColorSpace") && operands[i + 1].getType() == QPDFTokenizer::tt_name)
                checkSpace(QPDFObjectHandle::newName(operands[i + 1].getValue()), QStringLiteral("a picture in RGB"));
        }
        picture(w, h);
    }

    // A picture fills the unit square of its space: its pixels over the inches it covers.
    void picture(double width, double height)
    {
        // The unit square's two edges land on the CTM's two rows, whose lengths over 72 give the
        // printed inches, and the lower of the two resolutions is kept. Example: 1000 by 500
        // pixels under 288 0 0 144 0 0 print 4 in by 2 in, which is 250 ppi each way and not below
        // the limit.
        if (!m_measure || width < 1 || height < 1)
            return;
        const QTransform& m = m_state.ctm;
        const double wideIn = std::hypot(m.m11(), m.m12()) / 72.0;
        const double highIn = std::hypot(m.m21(), m.m22()) / 72.0;
        if (wideIn > 0 && highIn > 0)
            m_shared.findings.lowestPpi = std::min({m_shared.findings.lowestPpi, width / wideIn, height / highIn});
    }

    Shared& m_shared;
    QPDFObjectHandle m_resources;
    bool m_measure;
    int m_depth;
    State m_state;
    std::vector<State> m_stack;
};

void add(PreflightReport& report, PreflightFinding::Severity severity, int page, const QString& text)
{
    report.findings.push_back({severity, page, text});
}

void checkDocument(QPDF& pdf, PreflightReport& report)
{
    using S = PreflightFinding::Severity;
    if (pdf.isEncrypted())
        add(report, S::Error, 0, QStringLiteral("the file is encrypted"));
    QPDFObjectHandle info = pdf.getTrailer().getKey("/Info");
    QPDFObjectHandle version = info.isDictionary() ? info.getKey("/GTS_PDFXVersion") : QPDFObjectHandle();
    // An absent or non-string version gives an empty text and the "no version" error.
    const QString stated = version.isString() ? QString::fromStdString(version.getUTF8Value()) : QString();
    if (stated.isEmpty())
        add(report, S::Error, 0, QStringLiteral("no PDF/X version (GTS_PDFXVersion) in the document information"));
    else if (!stated.startsWith(QLatin1String("PDF/X-")))
        add(report, S::Error, 0, QStringLiteral("the PDF/X version \"%1\" is not one").arg(stated));
    // The prefix test also admits versions that extend "PDF/X-4".
    if (stated.startsWith(QLatin1String("PDF/X-4"))) {
        QPDFObjectHandle metadata = pdf.getRoot().getKey("/Metadata");
        QByteArray xmp;
        if (metadata.isStream()) {
            // Generalized decoding undoes the common filters such as Flate, so compressed metadata
            // is searched as text.
            const std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_generalized);
            xmp = QByteArray(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        }
        // A plain text search for the version written as element content or as an attribute.
        // "PDF/X-4" needs GTS_PDFXVersion>PDF/X-4< or GTS_PDFXVersion="PDF/X-4" somewhere in the
        // XMP.
        if (!xmp.contains("GTS_PDFXVersion>" + stated.toUtf8() + "<")
            && !xmp.contains("GTS_PDFXVersion=\"" + stated.toUtf8() + "\""))
            add(report, S::Error, 0, QStringLiteral("the XMP metadata does not state the PDF/X version"));
    }
    bool intent = false;
    QPDFObjectHandle intents = pdf.getRoot().getKey("/OutputIntents");
    if (intents.isArray()) {
        for (QPDFObjectHandle i : intents.getArrayAsVector()) {
            // Only GTS_PDFX intents count, and each one found is checked, so two bad ones give two
            // errors.
            if (!i.isDictionary() || !i.getKey("/S").isNameAndEquals("/GTS_PDFX"))
                continue;
            intent = true;
            QPDFObjectHandle profile = i.getKey("/DestOutputProfile");
            if (!profile.isStream())
                add(report, S::Error, 0, QStringLiteral("the output intent has no profile (DestOutputProfile)"));
            else if (!profile.getDict().getKey("/N").isInteger() || profile.getDict().getKey("/N").getIntValue() != 4)
                add(report, S::Error, 0, QStringLiteral("the output intent's profile is not a CMYK profile"));
        }
    }
    if (!intent)
        add(report, S::Error, 0, QStringLiteral("no PDF/X output intent (GTS_PDFX) with the printing condition's profile"));
}

void checkBoxes(QPDFObjectHandle page, int number, PreflightReport& report)
{
    using S = PreflightFinding::Severity;
    QPDFPageObjectHelper helper(page);
    // The MediaBox may be inherited from the page tree, where getAttribute looks it up; TrimBox
    // and BleedBox are read from the page alone.
    const std::optional<QRectF> media = boxOf(helper.getAttribute("/MediaBox", false));
    const std::optional<QRectF> trim = boxOf(page.getKey("/TrimBox"));
    const std::optional<QRectF> bleed = boxOf(page.getKey("/BleedBox"));
    if (!media)
        add(report, S::Error, number, QStringLiteral("no MediaBox"));
    if (!trim)
        add(report, S::Error, number, QStringLiteral("no TrimBox: where the sheet is cut is not stated"));
    if (!bleed)
        add(report, S::Error, number, QStringLiteral("no BleedBox"));
    // Containment is checked only between boxes that are present and parse.
    if (trim && bleed && !contains(*bleed, *trim))
        add(report, S::Error, number, QStringLiteral("the TrimBox reaches outside the BleedBox"));
    if (bleed && media && !contains(*media, *bleed))
        add(report, S::Error, number, QStringLiteral("the BleedBox reaches outside the MediaBox"));
}

void checkContent(QPDFObjectHandle page, int number, std::set<QPDFObjGen>& fontsSeen, PreflightReport& report)
{
    using S = PreflightFinding::Severity;
    PageFindings found;
    std::set<QPDFObjGen> checkedOnce;
    PageReader::Shared shared{found, fontsSeen, checkedOnce};
    QPDFObjectHandle resources = QPDFPageObjectHelper(page).getAttribute("/Resources", false);
    QPDFObjectHandle group = page.getKey("/Group");
    // The page's own blending group is checked here; the groups of forms and masks are checked by
    // the reader.
    if (group.isDictionary() && group.hasKey("/CS") && pdf::isRgb(pdf::colourSpaceOf(group.getKey("/CS"), resources)))
        found.rgb.insert(QStringLiteral("a page that blends in RGB"));
    try {
        PageReader::read(shared, {}, resources, {}, true, 0, page);
    } catch (const PageTooComplex&) {
        found.cutShort = true;
    }

    // Findings are added with fonts first, then RGB, then the three size warnings, and last the
    // cut-short warning.
    for (const QString& font : found.unembedded)
        add(report, S::Error, number, QStringLiteral("the font %1 is not embedded").arg(font));
    for (const QString& where : found.rgb)
        add(report, S::Error, number, QStringLiteral("RGB colour: %1").arg(where));
    if (found.lowestPpi < kPreflightMinPpi)
        add(report, S::Warning, number,
            QStringLiteral("a picture has %1 pixels per inch at its printed size (less than %2)")
                .arg(fixed(found.lowestPpi, 0))
                .arg(kPreflightMinPpi));
    // The 1e-6 allows for rounding in matrix products, so text computed as 5.9999999 pt still
    // counts as 6 pt.
    if (found.smallestTextPt < kPreflightMinTextPt - 1e-6)
        add(report, S::Warning, number,
            QStringLiteral("text of %1 pt (smaller than %2 pt)").arg(fixed(found.smallestTextPt, 1)).arg(kPreflightMinTextPt));
    // The limit is compared in points and reported in millimetres. 0.1 mm is about 0.2835 pt, and
    // a 0.25 pt line reads "0.088 mm".
    if (found.thinnestLinePt < kPreflightMinLineMm * kPointsPerMm - 1e-6)
        add(report, S::Warning, number,
            QStringLiteral("a line %1 mm wide (thinner than %2 mm)")
                .arg(fixed(found.thinnestLinePt / kPointsPerMm, 3))
                .arg(kPreflightMinLineMm));
    if (found.cutShort)
        add(report, S::Warning, number, QStringLiteral("the page draws too much, too deep, to be checked whole"));
}

} // namespace

PreflightReport preflightPdf(const QString& path)
{
    PreflightReport report;
    try {
        QPDF pdf;
        // qpdf's own warnings are silenced; the file is still read as far as qpdf can read it.
        pdf.setSuppressWarnings(true);
        // encodeName gives the path in the local file-system encoding that qpdf's file name
        // expects.
        pdf.processFile(QFile::encodeName(path).constData());
        checkDocument(pdf, report);
        const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
        // Zero pages is an error, and the loop below then does nothing.
        if (pages.empty())
            add(report, PreflightFinding::Severity::Error, 0, QStringLiteral("the file has no pages"));
        // Shared across pages, so each indirect font is checked and reported once per document.
        std::set<QPDFObjGen> fontsSeen;
        for (std::size_t i = 0; i < pages.size(); ++i) {
            checkBoxes(pages[i], int(i + 1), report);
            checkContent(pages[i], int(i + 1), fontsSeen, report);
        }
    } catch (const std::exception& e) {
        // Any std::exception from qpdf or from the checks lands here. Findings added before it
        // stay in the report beside the problem.
        report.problem = QStringLiteral("%1: not a PDF that can be read (%2)").arg(path, QString::fromStdString(e.what()));
    }
    return report;
}

} // namespace quillmark::output
