// A PDF for the press as a print shop's tools read it (qpdf's JSON of every object, Ghostscript
// rendering it), the program's own preflight on it and on files that fail, and the choice of the
// CMYK profile.

#include "SheetFixtures.h"

#include "document/itemRec.h"
#include "output/CmykTransform.h"
#include "output/Export.h"
#include "output/Preflight.h"
#include "output/PressProfile.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <thread>

namespace quillmark::testing {
namespace {

namespace dt = settings::designType;
namespace un = settings::units;
namespace kind = document::kind;

// Ghostscript's default CMYK profile (Debian: libgs-common), the one the system offers.
const QString kCmykProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");
const QString kRgbProfile = QStringLiteral("/usr/share/color/icc/ghostscript/srgb.icc");

constexpr std::int32_t kRed = 0x0000FF;    // red in the low byte
constexpr std::int32_t kBlue = 0xFF0000;

struct ToolRun
{
    int exitCode = -1;
    QByteArray out;   // stdout and stderr
};

ToolRun run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun r;
    if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
        r.exitCode = process.exitCode();
    r.out = process.readAll();
    return r;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The objects of a PDF as `qpdf --json` gives them, streams decoded, references followed.
class PdfObjects
{
public:
    explicit PdfObjects(const QString& pdf)
    {
        const ToolRun r = run(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-stream-data=inline"),
                                                  QStringLiteral("--decode-level=generalized"), pdf});
        const QJsonObject json = QJsonDocument::fromJson(r.out).object();
        const QJsonArray qpdf = json.value(QStringLiteral("qpdf")).toArray();
        if (qpdf.size() == 2)
            m_objects = qpdf.at(1).toObject();
        for (const QJsonValue page : json.value(QStringLiteral("pages")).toArray())
            m_pages << page.toObject().value(QStringLiteral("object")).toString();
    }

    bool ok() const { return !m_objects.isEmpty(); }
    const QStringList& pages() const { return m_pages; }
    QJsonObject trailer() const { return m_objects.value(QStringLiteral("trailer")).toObject().value(QStringLiteral("value")).toObject(); }
    QStringList references() const
    {
        QStringList refs;
        for (const QString& key : m_objects.keys())
            if (key.startsWith(QLatin1String("obj:")))
                refs << key.mid(4);
        return refs;
    }

    // A dictionary, array or other value; a stream's dictionary.
    QJsonValue value(const QJsonValue& v) const
    {
        const QJsonObject o = object(v);
        return o.contains(QStringLiteral("stream")) ? o.value(QStringLiteral("stream")).toObject().value(QStringLiteral("dict"))
                                                     : o.value(QStringLiteral("value"));
    }
    QJsonObject dict(const QJsonValue& v) const { return value(v).toObject(); }
    bool isStream(const QJsonValue& v) const { return object(v).contains(QStringLiteral("stream")); }
    QByteArray data(const QJsonValue& v) const
    {
        return QByteArray::fromBase64(
            object(v).value(QStringLiteral("stream")).toObject().value(QStringLiteral("data")).toString().toLatin1());
    }

private:
    // A reference ("12 0 R") to its object; anything else as a direct value.
    QJsonObject object(const QJsonValue& v) const
    {
        if (v.isString() && v.toString().endsWith(QLatin1String(" R")))
            return m_objects.value(QStringLiteral("obj:") + v.toString()).toObject();
        return QJsonObject{{QStringLiteral("value"), v}};
    }

    QJsonObject m_objects;
    QStringList m_pages;
};

// The words of a content stream: strings, names and numbers as such, so that text cannot pass
// for an operator.
QList<QByteArray> contentTokens(const QByteArray& content)
{
    QList<QByteArray> tokens;
    const auto delimiter = [](char c) { return std::isspace(static_cast<unsigned char>(c)) || QByteArray("()<>[]{}/%").contains(c); };
    for (qsizetype i = 0; i < content.size();) {
        const char c = content[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '%') {
            while (i < content.size() && content[i] != '\n' && content[i] != '\r')
                ++i;
        } else if (c == '(') {
            int depth = 0;
            for (; i < content.size(); ++i) {
                if (content[i] == '\\')
                    ++i;
                else if (content[i] == '(')
                    ++depth;
                else if (content[i] == ')' && --depth == 0)
                    break;
            }
            ++i;
            tokens << "(string)";
        } else if (c == '<' && i + 1 < content.size() && content[i + 1] != '<') {
            i = content.indexOf('>', i) + 1;
            if (i == 0)
                break;
            tokens << "<string>";
        } else if (QByteArray("[]{}").contains(c) || (QByteArray("<>").contains(c))) {
            tokens << QByteArray(1, c);
            ++i;
        } else {
            const qsizetype start = i++;
            while (i < content.size() && !delimiter(content[i]))
                ++i;
            tokens << content.mid(start, i - start);
        }
    }
    return tokens;
}

bool isOperator(const QByteArray& token)
{
    static const QRegularExpression word(QStringLiteral("^[A-Za-z'\"][A-Za-z0-9*']*$"));
    return word.match(QString::fromLatin1(token)).hasMatch() && token != "true" && token != "false" && token != "null";
}

class PdfX : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { fontLoaded = loadTestFont(); }

    void SetUp() override
    {
        for (const char* tool : {"qpdf", "gs"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed (scripts/deps.sh installs it)";
        if (!QFile::exists(kCmykProfile))
            GTEST_SKIP() << "Ghostscript's CMYK profile is not installed (libgs-common)";
        ASSERT_TRUE(fontLoaded);
        ASSERT_TRUE(dir.isValid());
        buildPresetDesign(design, dt::kBusinessCards, un::kInches, 1);   // 10 cards on a Letter page
        addPressDesign(design);
    }

    // Red and blue shapes (the blue one with a shadow), a grey gradient with a half-transparent
    // band (an SVG picture, drawn by the SVG library), black text and a photograph.
    static void addPressDesign(itemList_t& design)
    {
        std::int32_t stack = 1;
        addShape(design, kind::kRectangle, {{16, 16}, {100, 16}, {100, 60}, {16, 60}}, stack++, kRed, kRed);
        itemRec_t* blue = addShape(design, kind::kRectangle, {{110, 16}, {190, 16}, {190, 60}, {110, 60}}, stack++,
                                   kBlue, kBlue);
        blue->item.shadowElevation = 40;
        blue->item.shadowFade = 30;
        blue->item.shadowLightness = 140;
        const QByteArray grey = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="40">)~"
                                R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#eee"/><stop offset="1" stop-color="#222"/></linearGradient></defs>)~"
                                R"~(<rect width="120" height="40" fill="url(#g)"/>)~"
                                R"~(<rect y="28" width="120" height="8" fill="#fff" opacity="0.5"/></svg>)~";
        addPictureData(design, grey, 7, 7);
        addClip(design, QRect(16, 70, 120, 40), QRect(0, 0, 120, 40), 7)->setStackOrder(stack++);
        itemRec_t* text = design.append(kind::kText);
        document::setFontName(*text, "Liberation Sans");
        document::setText(text, u"Ada Lovelace");
        text->item.fontSize = 12;
        text->item.fontWeight = 400;
        text->item.textColor = 0;
        text->item.x1 = 16;
        text->item.y1 = 140;
        text->item.x2 = 200;
        text->item.y2 = 140;
        text->item.textOptions[3] = 1;
        text->setStackOrder(stack++);
        render::text::computeTextBox(*text, kScreen96);
        QImage photo(600, 400, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(40 + 180 * x / 600, 60 + 150 * y / 400, 200 - 120 * (x + y) / 1000));
        addPictureData(design, encoded(photo, "jpg"), 4, 8);
        addClip(design, QRect(220, 70, 90, 60), QRect(0, 0, 600, 400), 8)->setStackOrder(stack++);
    }

    QString exportPdf(const QString& name, output::PdfXVersion version, double dpi = 300)
    {
        output::ExportOptions options(&render::standardEffects());
        options.metrics = kScreen96;
        options.sheetDpi = dpi;
        options.pdfx.version = version;
        options.pdfx.profilePath = kCmykProfile;
        const QString path = dir.filePath(name);
        const auto error = output::exportDesign(design, path, options);
        EXPECT_EQ(error, std::nullopt) << (error ? error->message.toStdString() : "");
        return path;
    }

    static inline bool fontLoaded = false;
    QTemporaryDir dir;
    itemList_t design;
};

TEST_F(PdfX, EveryColourIsThePressInksAndTheFileSaysForWhichPress)
{
    const QString pdf = exportPdf(QStringLiteral("press.pdf"), output::PdfXVersion::X4);
    const PdfObjects objects(pdf);
    ASSERT_TRUE(objects.ok());

    // The version in the document information and in its XMP, the profile embedded byte for byte
    // as the printing condition.
    const QJsonObject info = objects.dict(objects.trailer().value(QStringLiteral("/Info")));
    EXPECT_EQ(info.value(QStringLiteral("/GTS_PDFXVersion")).toString(), QStringLiteral("u:PDF/X-4"));
    EXPECT_EQ(info.value(QStringLiteral("/Trapped")).toString(), QStringLiteral("/False"));
    const QJsonObject root = objects.dict(objects.trailer().value(QStringLiteral("/Root")));
    const QByteArray xmp = objects.data(root.value(QStringLiteral("/Metadata")));
    for (const char* part : {"<pdfxid:GTS_PDFXVersion>PDF/X-4</pdfxid:GTS_PDFXVersion>", "<xmp:CreatorTool>Quillmark<",
                             "<xmp:CreateDate>", "<xmp:ModifyDate>", "<rdf:li xml:lang=\"x-default\">press</rdf:li>"})
        EXPECT_TRUE(xmp.contains(part)) << part;
    const QJsonArray intents = objects.value(root.value(QStringLiteral("/OutputIntents"))).toArray();
    ASSERT_EQ(intents.size(), 1);
    const QJsonObject intent = objects.dict(intents.at(0));
    EXPECT_EQ(intent.value(QStringLiteral("/S")).toString(), QStringLiteral("/GTS_PDFX"));
    EXPECT_FALSE(intent.value(QStringLiteral("/OutputConditionIdentifier")).toString().isEmpty());
    EXPECT_EQ(objects.data(intent.value(QStringLiteral("/DestOutputProfile"))), bytesOf(kCmykProfile));

    // Every page cut to its card and bled.
    ASSERT_EQ(objects.pages().size(), 1);
    for (const QString& page : objects.pages())
        for (const char* box : {"/TrimBox", "/BleedBox"})
            EXPECT_EQ(objects.dict(page).value(QString::fromLatin1(box)).toArray().size(), 4) << box;

    // Not one RGB colour anywhere: every object of the file (the writer keeps only what the pages
    // reach) is looked through for RGB spaces, every content stream (pages, forms, patterns and
    // glyphs) for RGB operators; the black text is black ink alone, and the photograph a JPEG of
    // the four inks.
    int cmykJpegs = 0;
    int texts = 0;
    QStringList notBlack;   // the fill colour before each text that was not black ink alone
    for (const QString& ref : objects.references()) {
        SCOPED_TRACE(ref.toStdString());
        const QJsonObject dict = objects.dict(ref);
        const QByteArray raw = QJsonDocument(dict).toJson(QJsonDocument::Compact);
        EXPECT_FALSE(raw.contains("\"/DeviceRGB\"") || raw.contains("\"/CalRGB\"") || raw.contains("\"/RGB\""));
        if (dict.value(QStringLiteral("/N")).toInt() == 3)
            ADD_FAILURE() << "an ICC profile of three components (RGB)";
        if (dict.value(QStringLiteral("/Subtype")).toString() == QLatin1String("/Image")) {
            const QString space = dict.value(QStringLiteral("/ColorSpace")).toString();
            EXPECT_TRUE(space == QLatin1String("/DeviceCMYK") || space == QLatin1String("/DeviceGray")) << space.toStdString();
            if (dict.value(QStringLiteral("/Filter")).toString() == QLatin1String("/DCTDecode") && space == QLatin1String("/DeviceCMYK"))
                ++cmykJpegs;
        }
    }
    QStringList contents;
    for (const QString& page : objects.pages()) {
        const QJsonValue c = objects.dict(page).value(QStringLiteral("/Contents"));
        for (const QJsonValue part : c.isArray() ? c.toArray() : QJsonArray{c})
            contents << part.toString();
    }
    for (const QString& ref : objects.references()) {
        const QJsonObject dict = objects.dict(ref);
        if (objects.isStream(ref) && (dict.value(QStringLiteral("/Subtype")).toString() == QLatin1String("/Form")
                                      || dict.value(QStringLiteral("/PatternType")).toInt() == 1))
            contents << ref;
    }
    for (const QString& ref : contents) {
        SCOPED_TRACE(ref.toStdString());
        QByteArray fill;
        QList<QByteArray> operands;
        for (const QByteArray& token : contentTokens(objects.data(ref))) {
            if (!isOperator(token)) {
                operands << token;
                continue;
            }
            EXPECT_NE(token, "rg");
            EXPECT_NE(token, "RG");
            if (QList<QByteArray>{"g", "k", "sc", "scn", "cs"}.contains(token))
                fill = operands.join(' ') + ' ' + token;
            if (token == "BT") {
                ++texts;
                if (fill != "0 0 0 1 k")
                    notBlack << QString::fromLatin1(fill);
            }
            operands.clear();
        }
    }
    EXPECT_GT(texts, 0);
    EXPECT_EQ(notBlack, QStringList());
    EXPECT_EQ(cmykJpegs, 1);

    // Ghostscript reads and draws it without a word.
    const ToolRun gs = run(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                              QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=nullpage"), pdf});
    EXPECT_EQ(gs.exitCode, 0);
    EXPECT_EQ(gs.out, QByteArray());
}

TEST_F(PdfX, DrawnItLooksLikeTheRgbFileWhereTheInksCanShowIt)
{
    // Ghostscript draws both at 72 dpi (the press file through the profile it carries back to
    // RGB). Everything is where it was; colours differ only by what the inks cannot print.
    const auto draw = [&](const QString& pdf) {
        const QString png = pdf + QStringLiteral(".png");
        run(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                   QStringLiteral("-dNOPAUSE"), QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r72"),
                                   QStringLiteral("-o"), png, pdf});
        return QImage(png).convertToFormat(QImage::Format_RGB32);
    };
    const QImage rgb = draw(exportPdf(QStringLiteral("rgb.pdf"), output::PdfXVersion::None));
    const QImage press = draw(exportPdf(QStringLiteral("press.pdf"), output::PdfXVersion::X4));
    ASSERT_FALSE(rgb.isNull());
    ASSERT_EQ(rgb.size(), press.size());
    // Card pixels (canvas units at 96 dpi) to the page at 72 dpi, the first card's corner at the
    // layout's origin; regions well inside each item.
    const output::SheetLayout layout = output::layoutSheet(*design.header(), output::exportDevice(*design.header(), 72, kScreen96), kScreen96);
    const QPoint origin(layout.originX, layout.originY);
    const struct
    {
        const char* what;
        QRect canvas;
        int tolerance;   // the largest difference of a channel's mean, in levels of 255
        int strongest;   // else: the channel that must stay the strongest by 50 levels
    } regions[] = {
        {"white paper", {200, 150, 30, 20}, 2, -1},
        {"the photograph", {230, 80, 70, 40}, 12, -1},
        {"the grey gradient", {20, 74, 110, 20}, 12, -1},
        // The screen's pure red and blue lie outside what the inks can print.
        {"red", {24, 24, 60, 28}, -1, 0},
        {"blue", {118, 24, 60, 28}, -1, 2},
    };
    for (const auto& r : regions) {
        SCOPED_TRACE(r.what);
        const QRect area(origin + r.canvas.topLeft() * 72 / 96, r.canvas.size() * 72 / 96);
        double means[2][3] = {};
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                for (int i = 0; i < 2; ++i) {
                    const QRgb p = (i ? press : rgb).pixel(x, y);
                    const double n = double(area.width()) * area.height();
                    means[i][0] += qRed(p) / n;
                    means[i][1] += qGreen(p) / n;
                    means[i][2] += qBlue(p) / n;
                }
        for (int c = 0; c < 3; ++c) {
            if (r.tolerance >= 0)
                EXPECT_NEAR(means[1][c], means[0][c], r.tolerance) << "channel " << c;
            else if (c != r.strongest)
                EXPECT_GT(means[1][r.strongest], means[1][c] + 50) << "channel " << c;
        }
    }
    if (HasFailure()) {
        rgb.save(QStringLiteral("pdfx-rgb.png"));
        press.save(QStringLiteral("pdfx-press.png"));
    }
}

TEST_F(PdfX, PreflightPassesThePressFileAndNamesWhatIsWrongWithOthers)
{
    const QString press = exportPdf(QStringLiteral("press.pdf"), output::PdfXVersion::X4);
    const QString rgb = exportPdf(QStringLiteral("rgb.pdf"), output::PdfXVersion::None);
    // The press file with its fonts' files taken away: the same bytes through qpdf's editable
    // form, the key of each font file renamed in place.
    const QString qdf = dir.filePath(QStringLiteral("qdf.pdf"));
    run(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), press, qdf});
    QByteArray bytes = bytesOf(qdf);
    ASSERT_TRUE(bytes.contains("/FontFile2"));
    bytes.replace("/FontFile2", "/FontFileX");
    const QString unembedded = dir.filePath(QStringLiteral("unembedded.pdf"));
    QFile file(unembedded);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const QString garbage = dir.filePath(QStringLiteral("garbage.pdf"));
    QFile junk(garbage);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("%PDF-1.4\nthis is no PDF\n");
    junk.close();

    const struct
    {
        QString path;
        bool passes;
        std::vector<QString> errors;   // each must be the start of one line
    } cases[] = {
        {press, true, {}},
        {rgb, false,
         {"error: no PDF/X version", "error: no PDF/X output intent", "error: page 1: RGB colour: a picture",
          "error: page 1: RGB colour: a shading", "error: page 1: RGB colour: a transparency group",
          "error: page 1: RGB colour: colours set in DeviceRGB", "error: page 1: RGB colour: colours set in an RGB colour space"}},
        {unembedded, false, {"error: page 1: the font "}},
        {garbage, false, {"error: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const output::PreflightReport report = output::preflightPdf(c.path);
        EXPECT_EQ(report.passed(), c.passes);
        QStringList errors = report.lines().filter(QRegularExpression(QStringLiteral("^error: ")));
        EXPECT_EQ(std::size_t(errors.size()), c.errors.size()) << errors.join(QLatin1Char('\n')).toStdString();
        for (const QString& expected : c.errors) {
            const auto found = std::find_if(errors.begin(), errors.end(), [&](const QString& e) { return e.startsWith(expected); });
            EXPECT_NE(found, errors.end()) << expected.toStdString() << "\n" << errors.join(QLatin1Char('\n')).toStdString();
            if (found != errors.end())
                errors.erase(found);
        }
        if (c.passes) {
            EXPECT_EQ(report.lines(), QStringList());
        }
    }
    // The font fixture misses its fonts only because of the change made to it.
    EXPECT_TRUE(output::preflightPdf(unembedded).lines().join(QLatin1Char('\n')).contains(QLatin1String("LiberationSans")));
}

TEST_F(PdfX, PreflightWarnsOfFinePrintThinLinesAndCoarsePictures)
{
    // The press file of a card with 4-point text, a line of 0.05 mm and a picture of 40 x 30
    // pixels shown an inch wide: it passes, with a warning for each.
    itemList_t fine;
    buildPresetDesign(fine, dt::kBusinessCards, un::kInches, 1);
    itemRec_t* text = fine.append(kind::kText);
    document::setFontName(*text, "Liberation Sans");
    document::setText(text, u"small print");
    text->item.fontSize = 4;
    text->item.fontWeight = 400;
    text->item.textColor = 0;
    text->item.x1 = 16;
    text->item.y1 = 40;
    text->item.x2 = 200;
    text->item.y2 = 40;
    text->item.textOptions[3] = 1;
    text->setStackOrder(1);
    render::text::computeTextBox(*text, kScreen96);
    itemRec_t* line = addLine(fine, 16, 60, 200, 60, 2, kBlue);
    line->item.lineWeight = 0.05;
    addPictureData(fine, encoded(numbered(40, 30), "png"), 6, 7);
    addClip(fine, QRect(16, 80, 96, 72), QRect(0, 0, 40, 30), 7)->setStackOrder(3);
    std::swap(design, fine);
    const output::PreflightReport report = output::preflightPdf(exportPdf(QStringLiteral("fine.pdf"), output::PdfXVersion::X4));
    std::swap(design, fine);
    EXPECT_TRUE(report.passed());
    const QString lines = report.lines().join(QLatin1Char('\n'));
    EXPECT_EQ(report.lines().size(), 3) << lines.toStdString();
    // 4 points at the screen's 96 dpi are set as 5 pixels, 3.75 points.
    for (const char* warning : {"warning: page 1: text of 3.8 pt (smaller than 6 pt)", "warning: page 1: a line 0.0",
                                "warning: page 1: a picture has 40 pixels per inch"})
        EXPECT_TRUE(lines.contains(QLatin1String(warning))) << warning << "\n" << lines.toStdString();
}

// Pictures go through a lattice of the profile's colours: each pixel close to what the profile
// makes of it as a single colour, the same on any thread, and black the profile's rich black.
TEST(PressProfile, PicturePixelsAreTheProfilesColours)
{
    if (!QFile::exists(kCmykProfile))
        GTEST_SKIP() << "Ghostscript's profiles are not installed (libgs-common)";
    const std::unique_ptr<output::CmykTransform> cmyk = output::CmykTransform::create(bytesOf(kCmykProfile));
    ASSERT_TRUE(cmyk);
    std::mt19937 random(7);
    std::vector<unsigned char> rgb;
    for (int i = 0; i < 3 * 300000; ++i)
        rgb.push_back(static_cast<unsigned char>(random()));
    for (unsigned char v : {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 128, 128, 128})
        rgb.push_back(v);
    const std::size_t count = rgb.size() / 3;
    std::vector<unsigned char> whole(count * 4);
    cmyk->pixels(rgb.data(), whole.data(), count);
    // The same again in two parts on two threads, while this one converts single colours.
    std::vector<unsigned char> parts(count * 4);
    const std::size_t half = count / 2;
    std::thread other([&] { cmyk->pixels(rgb.data() + half * 3, parts.data() + half * 4, count - half); });
    cmyk->pixels(rgb.data(), parts.data(), half);
    double sum = 0;
    int worst = 0;
    for (std::size_t i = 0; i < 2000; ++i) {
        const output::CmykTransform::Rgb colour{rgb[3 * i] / 255.0, rgb[3 * i + 1] / 255.0, rgb[3 * i + 2] / 255.0};
        const output::CmykTransform::Cmyk exact = cmyk->colour(colour);
        for (int k = 0; k < 4; ++k) {
            const int off = std::abs(int(whole[4 * i + k]) - int(std::lround(exact[std::size_t(k)] * 255)));
            sum += off;
            worst = std::max(worst, off);
        }
    }
    other.join();
    EXPECT_EQ(parts, whole);
    EXPECT_LT(sum / 8000, 1.0);
    EXPECT_LE(worst, 12);
    const unsigned char* last = whole.data() + (count - 6) * 4;
    // Black: all four inks, as the profile has it (a photograph's shadows stay one ramp).
    EXPECT_GT(last[0], 100);
    EXPECT_GT(last[3], 100);
    // White: no ink.
    EXPECT_EQ(std::vector<int>(last + 4, last + 8), std::vector<int>({0, 0, 0, 0}));
    // Red, green and blue each as the profile makes them.
    const output::CmykTransform::Rgb primaries[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {128 / 255.0, 128 / 255.0, 128 / 255.0}};
    for (int p = 0; p < 4; ++p) {
        const output::CmykTransform::Cmyk exact = cmyk->colour(primaries[p]);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(last[4 * (p + 2) + k], exact[std::size_t(k)] * 255, 2.0) << "colour " << p << " ink " << k;
    }
}

TEST(PressProfile, OnlyACmykOutputProfileWillDo)
{
    if (!QFile::exists(kCmykProfile) || !QFile::exists(kRgbProfile))
        GTEST_SKIP() << "Ghostscript's profiles are not installed (libgs-common)";
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.icc"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a profile at all");
    file.close();
    const struct
    {
        QString path;
        const char* problem;   // empty: it will do
    } cases[] = {
        {kCmykProfile, ""},
        {kRgbProfile, "it is not a CMYK profile"},
        {text, "it is not an ICC colour profile"},
        {dir.filePath(QStringLiteral("missing.icc")), "there is no such file"},
        {dir.path(), "there is no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString problem;
        const std::optional<output::PressProfile> profile = output::readPressProfile(c.path, &problem);
        EXPECT_EQ(profile.has_value(), !*c.problem);
        EXPECT_EQ(problem.isEmpty(), !*c.problem);
        if (*c.problem)
            EXPECT_TRUE(problem.endsWith(QLatin1String(c.problem))) << problem.toStdString();
    }
    EXPECT_EQ(output::readPressProfile(kCmykProfile)->description, QStringLiteral("Artifex CMYK SWOP Profile"));
}

TEST(PressProfile, TheSystemsFirstCmykProfileUnlessTheUserChoseOne)
{
    if (!QFile::exists(kCmykProfile) || !QFile::exists(kRgbProfile))
        GTEST_SKIP() << "Ghostscript's profiles are not installed (libgs-common)";
    // Colour folders of a made-up system: an RGB profile sorted first, the CMYK one in a folder
    // of its own further down.
    QTemporaryDir home;
    const QString icc = home.filePath(QStringLiteral("share/color/icc"));
    ASSERT_TRUE(QDir().mkpath(icc + QStringLiteral("/press")));
    ASSERT_TRUE(QFile::copy(kRgbProfile, icc + QStringLiteral("/a-screen.icc")));
    ASSERT_TRUE(QFile::copy(kCmykProfile, icc + QStringLiteral("/press/coated.icc")));
    const QByteArray saved[] = {qgetenv("XDG_DATA_HOME"), qgetenv("XDG_DATA_DIRS"), qgetenv("HOME")};
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("share")).toLocal8Bit());
    qputenv("XDG_DATA_DIRS", home.filePath(QStringLiteral("nothing")).toLocal8Bit());
    qputenv("HOME", home.path().toLocal8Bit());
    QString problem;
    EXPECT_EQ(output::pressProfile({}, &problem)->path, icc + QStringLiteral("/press/coated.icc"));
    EXPECT_EQ(output::pressProfile(kCmykProfile, &problem)->path, kCmykProfile);
    EXPECT_FALSE(output::pressProfile(kRgbProfile, &problem).has_value());
    QFile::remove(icc + QStringLiteral("/press/coated.icc"));
    EXPECT_FALSE(output::pressProfile({}, &problem).has_value());
    EXPECT_TRUE(problem.startsWith(QLatin1String("no CMYK colour profile was found"))) << problem.toStdString();
    const char* names[] = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "HOME"};
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
}

} // namespace
} // namespace quillmark::testing
