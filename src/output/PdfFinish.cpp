#include "output/PdfFinish.h"

// qpdf's headers ask which of its pointer types a program means; ours uses std::shared_ptr.
#define POINTERHOLDER_TRANSITION 4

#include "render/VectorPictures.h"
#include "render/picture/SvgPicture.h"

#include <QFile>
#include <QIODevice>
#include <QRegularExpression>
#include <QTransform>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace quillmark::output {

namespace {

// qpdf writes into the device the caller opened (a QSaveFile), so that the file is replaced only
// when complete.
class DeviceWriter : public Pipeline
{
public:
    explicit DeviceWriter(QIODevice& device) : Pipeline("the output file", nullptr), m_device(device) {}
    void write(unsigned char const* data, size_t length) override
    {
        if (m_device.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length))
            throw std::runtime_error(m_device.errorString().toStdString());
    }
    void finish() override {}

private:
    QIODevice& m_device;
};

// A number as a PDF writes it: no exponent, enough digits for a tenth of a millionth of a point.
std::string number(double v)
{
    if (std::abs(v) < 1e-12)
        v = 0;
    QString text = QString::number(v, 'f', 10);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text == QLatin1String("-0") ? std::string("0") : text.toStdString();
}

QPDFObjectHandle box(const QRectF& r)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(r.left(), r.top(), r.right(), r.bottom()));
}

// The SVG pictures drawn as one-page PDFs of their own, each kept while the file is written (qpdf
// copies their streams lazily) and its page made a form object of the file, once.
class VectorDrawings
{
public:
    VectorDrawings(QPDF& pdf, double scale) : m_pdf(pdf), m_scale(scale) {}

    QPDFObjectHandle formOf(const render::picture::SvgPicture& svg)
    {
        if (const auto known = m_forms.find(&svg); known != m_forms.end())
            return known->second;
        QString error;
        auto bytes = std::make_unique<QByteArray>(svg.renderPdf(m_scale, &error));
        if (bytes->isEmpty())
            throw std::runtime_error(error.toStdString());
        auto source = std::make_unique<QPDF>();
        source->setSuppressWarnings(true);
        source->processMemoryFile("an SVG picture", bytes->constData(), size_t(bytes->size()));
        const std::vector<QPDFObjectHandle>& pages = source->getAllPages();
        if (pages.empty())
            throw std::runtime_error("the SVG library drew no page");
        QPDFObjectHandle form = m_pdf.copyForeignObject(QPDFPageObjectHelper(pages.front()).getFormXObjectForPage());
        m_sources.push_back({std::move(bytes), std::move(source)});
        m_forms.emplace(&svg, form);
        return form;
    }

    double scale() const { return m_scale; }

private:
    struct Source
    {
        std::unique_ptr<QByteArray> bytes;
        std::unique_ptr<QPDF> pdf;
    };
    QPDF& m_pdf;
    double m_scale;
    std::vector<Source> m_sources;
    std::map<const render::picture::SvgPicture*, QPDFObjectHandle> m_forms;
};

// The form that takes a stand-in's place: the unit square the image filled, showing the part of
// the picture's drawing that the clip shows, clipped to the part that may show.
QPDFObjectHandle placedForm(QPDF& pdf, VectorDrawings& drawings, const render::VectorPictures::Placement& placement)
{
    const render::picture::SvgPicture& svg = *placement.svg;
    const double s = drawings.scale();
    const double height = svg.exactSize().height();
    // The drawing's page (points, y up) to picture pixels (y down), then to the unit square.
    const QTransform m = QTransform(1 / s, 0, 0, -1 / s, 0, height) * placement.toUnit;
    const QRectF shown = placement.shown;
    const std::string content = "q " + number(m.m11()) + " " + number(m.m12()) + " " + number(m.m21()) + " "
                                + number(m.m22()) + " " + number(m.dx()) + " " + number(m.dy()) + " cm "
                                + number(shown.left() * s) + " " + number((height - shown.bottom()) * s) + " "
                                + number(shown.width() * s) + " " + number(shown.height() * s)
                                + " re W n /Drawing Do Q\n";
    QPDFObjectHandle form = pdf.newStream(content);
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/BBox", box(QRectF(0, 0, 1, 1)));
    QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
    xobjects.replaceKey("/Drawing", drawings.formOf(svg));
    QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
    resources.replaceKey("/XObject", xobjects);
    dict.replaceKey("/Resources", resources);
    return form;
}

void replaceStandIns(QPDF& pdf, VectorDrawings& drawings, const PdfFinishing& finishing)
{
    if (!finishing.vectors || finishing.vectors->placements().empty())
        return;
    std::map<std::uint32_t, const render::VectorPictures::Placement*> byNumber;
    for (const render::VectorPictures::Placement& p : finishing.vectors->placements())
        byNumber.emplace(p.number, &p);
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isStream())
            continue;
        QPDFObjectHandle dict = object.getDict();
        if (!dict.getKey("/Subtype").isNameAndEquals("/Image") || !dict.getKey("/Width").isInteger()
            || !dict.getKey("/Height").isInteger()
            || dict.getKey("/Width").getIntValue() != render::VectorPictures::kWidth
            || dict.getKey("/Height").getIntValue() != render::VectorPictures::kHeight)
            continue;
        const std::shared_ptr<Buffer> samples = object.getStreamData(qpdf_dl_all);
        const std::optional<std::uint32_t> n = render::VectorPictures::numberOf(
            QByteArrayView(reinterpret_cast<const char*>(samples->getBuffer()), qsizetype(samples->getSize())),
            render::VectorPictures::kWidth, render::VectorPictures::kHeight);
        const auto placement = n ? byNumber.find(*n) : byNumber.end();
        if (placement == byNumber.end())
            continue;
        QPDFObjectHandle form = placedForm(pdf, drawings, *placement->second);
        // The stand-in's object number now names the form, wherever a page refers to it.
        pdf.swapObjects(object.getObjGen(), form.getObjGen());
    }
}

// Qt puts the subset tag ("QMAAAA+") on a font's descriptor only; a preflight reads the font's
// own name, and takes an untagged name for a whole font.
void tagSubsetFonts(QPDF& pdf)
{
    static const QRegularExpression tag(QStringLiteral("^/[A-Z]{6}\\+"));
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font"))
            continue;
        QPDFObjectHandle font = object;
        QPDFObjectHandle descendants = object.getKey("/DescendantFonts");
        if (descendants.isArray() && descendants.getArrayNItems() > 0)
            font = descendants.getArrayItem(0);
        QPDFObjectHandle descriptor = font.isDictionary() ? font.getKey("/FontDescriptor") : QPDFObjectHandle();
        if (!descriptor.isDictionary() || !descriptor.getKey("/FontName").isName())
            continue;
        const std::string name = descriptor.getKey("/FontName").getName();
        if (!tag.match(QString::fromStdString(name)).hasMatch())
            continue;
        for (QPDFObjectHandle named : {object, font})
            if (named.getKey("/BaseFont").isName() && !tag.match(QString::fromStdString(named.getKey("/BaseFont").getName())).hasMatch())
                named.replaceKey("/BaseFont", QPDFObjectHandle::newName(name));
    }
}

// A CJK font draws a radical and the ideograph it stands for (U+2F29 and U+5C0F) with one glyph,
// and Qt's writer may name the radical in the font's ToUnicode map: the text then copies as the
// radical. Arabic's joined forms are named as presentation forms (U+FExx) rather than as the
// letters typed. Each destination in those blocks of compatibility characters is given as the
// characters it stands for, so that names extract as they were typed.
QByteArray unifiedUnicode(const QByteArray& hex)
{
    const QByteArray bytes = QByteArray::fromHex(hex);
    if (bytes.size() % 2 != 0)
        return hex;
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text.append(QChar(char16_t((std::uint8_t(bytes[i]) << 8) | std::uint8_t(bytes[i + 1]))));
    QString mended;
    bool changed = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t c = pair ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1)) : char32_t(text.at(i).unicode());
        const QString one = pair ? text.mid(i, 2) : text.mid(i, 1);
        if (pair)
            ++i;
        const bool compatibility = (c >= 0x2E80 && c <= 0x2FDF) || (c >= 0xF900 && c <= 0xFAFF)
                                   || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF)
                                   || (c >= 0x2F800 && c <= 0x2FA1F);
        const QString unified = compatibility ? one.normalized(QString::NormalizationForm_KC) : one;
        changed = changed || unified != one;
        mended += unified;
    }
    if (!changed)
        return hex;
    QByteArray out;
    for (const QChar ch : mended) {
        out.append(char(ch.unicode() >> 8));
        out.append(char(ch.unicode() & 0xFF));
    }
    return out.toHex().toUpper();
}

void unifyToUnicode(QPDF& pdf)
{
    static const QRegularExpression hexString(QStringLiteral("<([0-9A-Fa-f]*)>"));
    // bfrange: <first> <last> <destination> or [<destination> ...]; bfchar: <code> <destination>.
    static const QRegularExpression range(QStringLiteral("(<[0-9A-Fa-f]+>)\\s*(<[0-9A-Fa-f]+>)\\s*(\\[[^\\]]*\\]|<[0-9A-Fa-f]+>)"));
    static const QRegularExpression character(QStringLiteral("(<[0-9A-Fa-f]+>)\\s*(<[0-9A-Fa-f]+>)"));
    static const QRegularExpression block(QStringLiteral("begin(bfrange|bfchar)(.*?)end\\1"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const auto mendHexStrings = [](const QString& part) {
        QString out;
        qsizetype at = 0;
        for (const QRegularExpressionMatch& m : hexString.globalMatch(part)) {
            out += part.mid(at, m.capturedStart() - at);
            out += QLatin1Char('<') + QString::fromLatin1(unifiedUnicode(m.captured(1).toLatin1())) + QLatin1Char('>');
            at = m.capturedEnd();
        }
        return out + part.mid(at);
    };
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font"))
            continue;
        QPDFObjectHandle map = object.getKey("/ToUnicode");
        if (!map.isStream())
            continue;
        const std::shared_ptr<Buffer> data = map.getStreamData(qpdf_dl_generalized);
        const QString cmap = QString::fromLatin1(reinterpret_cast<const char*>(data->getBuffer()), qsizetype(data->getSize()));
        QString mended;
        qsizetype at = 0;
        for (const QRegularExpressionMatch& b : block.globalMatch(cmap)) {
            mended += cmap.mid(at, b.capturedStart(2) - at);
            const QString body = b.captured(2);
            const bool isRange = b.captured(1) == QLatin1String("bfrange");
            QString out;
            qsizetype from = 0;
            for (const QRegularExpressionMatch& e : (isRange ? range : character).globalMatch(body)) {
                const int destination = isRange ? 3 : 2;
                // A range onto one destination counts up from it: only a range of one code is mended.
                const bool single = !isRange || e.captured(3).startsWith(QLatin1Char('[')) || e.captured(1) == e.captured(2);
                out += body.mid(from, e.capturedStart(destination) - from);
                out += single ? mendHexStrings(e.captured(destination)) : e.captured(destination);
                from = e.capturedEnd(destination);
            }
            mended += out + body.mid(from);
            at = b.capturedEnd(2);
        }
        mended += cmap.mid(at);
        if (mended != cmap)
            map.replaceStreamData(mended.toLatin1().toStdString(), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
}

void setBoxes(QPDF& pdf, const PdfFinishing& finishing)
{
    const std::vector<QPDFObjectHandle>& pages = pdf.getAllPages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i];
        if (finishing.boxes.empty()) {
            QPDFObjectHandle media = QPDFPageObjectHelper(page).getMediaBox();
            page.replaceKey("/TrimBox", media.shallowCopy());
            page.replaceKey("/BleedBox", media.shallowCopy());
            continue;
        }
        const PdfPageBoxes& b = finishing.boxes[std::min(i, finishing.boxes.size() - 1)];
        if (!b.media.isEmpty()) {
            page.replaceKey("/MediaBox", box(b.media));
            page.removeKey("/CropBox");
        }
        page.replaceKey("/TrimBox", box(b.trim));
        page.replaceKey("/BleedBox", box(b.bleed));
    }
}

} // namespace

QString finishPdf(const QString& path, QIODevice& out, const PdfFinishing& finishing)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
        // Photographs are converted for the press while the SVG pictures are drawn.
        PdfXConversion press(pdf, finishing.pdfx);
        // The pictures' own files are read while the finished one is written.
        VectorDrawings drawings(pdf, finishing.vectorScale > 0 ? finishing.vectorScale : 1);
        replaceStandIns(pdf, drawings, finishing);
        tagSubsetFonts(pdf);
        unifyToUnicode(pdf);
        setBoxes(pdf, finishing);
        if (const QString problem = press.finish(); !problem.isEmpty())
            return problem;
        DeviceWriter device(out);
        QPDFWriter writer(pdf);
        if (finishing.pdfx.version != PdfXVersion::None)
            writer.setMinimumPDFVersion(kPdfXPdfVersion);
        writer.setOutputPipeline(&device);
        writer.write();
        return {};
    } catch (const std::exception& e) {
        return QStringLiteral("the PDF could not be finished: %1").arg(QString::fromStdString(e.what()));
    }
}

} // namespace quillmark::output
