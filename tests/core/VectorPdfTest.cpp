// The vector PDF as other programs read it (poppler's command-line tools): text as text in
// embedded fonts on every card, pictures at their own resolution and stored once, a page that
// rasterised looks like the exported picture, and cards that cost little more than one.

#include "SheetFixtures.h"

#include "document/itemRec.h"
#include "editing/DesignEditor.h"
#include "output/Export.h"
#include "output/PrintShop.h"
#include "output/SheetMarks.h"
#include "document/PrintMarks.h"
#include "render/Outline.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace quillmark::testing {
namespace {

namespace dt = settings::designType;
namespace un = settings::units;
namespace kind = document::kind;

constexpr std::int32_t kNavy = 0x602010;     // red in the low byte
constexpr std::int32_t kGreen = 0x30A030;
constexpr std::int32_t kOrange = 0x1080F0;
constexpr std::int32_t kSky = 0xF0C060;

// A poppler tool's standard output; empty with the reason when it cannot run.
QString run(const QString& tool, const QStringList& arguments, QString* problem = nullptr)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        if (problem)
            *problem = tool + QStringLiteral(": ") + QString::fromLocal8Bit(process.readAllStandardError());
        return {};
    }
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool havePoppler()
{
    for (const char* tool : {"pdftoppm", "pdffonts", "pdftotext", "pdfimages"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// A smooth picture, as photographs are: differences of resampling stay small on it.
QImage gradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(40 + 180 * x / w, 60 + 150 * y / h, 200 - 120 * (x + y) / (w + h)));
    return image;
}

itemRec_t* addText(itemList_t& design, std::u16string_view text, QPoint from, QPoint to, std::int32_t sizePt,
                   std::int32_t stack)
{
    itemRec_t* t = design.append(kind::kText);
    document::setFontName(*t, "Liberation Sans");
    document::setText(t, text);
    t->item.fontSize = sizePt;
    t->item.fontWeight = 400;
    t->item.textColor = kNavy;
    t->item.x1 = from.x();
    t->item.y1 = from.y();
    t->item.x2 = to.x();
    t->item.y2 = to.y();
    t->item.textOptions[3] = 1;   // left justified
    t->setStackOrder(stack);
    render::text::computeTextBox(*t, kScreen96);
    return t;
}

void castShadow(itemRec_t* item)
{
    item->item.shadowElevation = 40;
    item->item.shadowFade = 30;
    item->item.shadowLightness = 140;
}

// Every kind of item on a business card of 336 x 192 canvas pixels: texts (bold, two centred
// lines with a shadow, turned by 90°), a dashed line with an edge band, every shape, a 3-D
// rectangle, clips of a picture (framed, round with a lit frame, turned) and of a photograph.
void addEveryKind(itemList_t& design)
{
    std::int32_t stack = 1;
    addText(design, u"Ada Lovelace", {16, 40}, {250, 40}, 18, stack++)->item.fontWeight = 700;
    itemRec_t* twoLines = addText(design, u"Analytical Engines\u07ecLondon", {16, 96}, {200, 96}, 10, stack++);
    twoLines->item.textOptions[3] = 2;
    castShadow(twoLines);
    addText(design, u"SIDE", {326, 170}, {326, 120}, 9, stack++)->item.textAngle = 900;

    itemRec_t* line = addLine(design, 16, 180, 320, 180, stack++, kNavy);
    line->item.lineWidthPx = 4;
    line->item.lineWeight = 1.0;
    line->item.outlineWeight = 0.3;
    line->item.linePattern = 2;
    line->item.fill = kSky;

    itemRec_t* box = addShape(design, kind::kRectangle, {{230, 12}, {320, 12}, {320, 52}, {230, 52}}, stack++, kNavy, kGreen);
    box->item.plastic = 127;
    box->item.lineWeight = 0.5;
    castShadow(addShape(design, kind::kCircle, {{40, 125}, {58, 125}}, stack++, kNavy, kOrange));
    addShape(design, kind::kTriangle, {{70, 150}, {90, 115}, {110, 150}}, stack++, kNavy, -1);
    addShape(design, kind::kSquare, {{120, 115}, {150, 115}, {150, 145}, {120, 145}}, stack++, kOrange, -2);
    addShape(design, kind::kEllipse, {{180, 130}, {205, 138}, {180, 118}}, stack++, kNavy, kSky);
    addShape(design, kind::kPolygon, {{40, 165}, {40, 152}}, stack++, kGreen, -1)->item.sides = 6;
    addShape(design, kind::kStar, {{230, 130}, {230, 122}, {240, 110}}, stack++, kOrange, kOrange);
    addShape(design, kind::kPie, {{270, 140}, {290, 140}, {270, 120}}, stack++, kNavy, kGreen);
    addShape(design, kind::kArc, {{100, 70}, {115, 70}, {100, 55}}, stack++, kNavy, -1);
    addShape(design, kind::kSpline, {{130, 60}, {150, 75}, {170, 60}, {190, 75}}, stack++, kGreen, -1)->item.shapeState = 0;
    itemRec_t* curve = addShape(design, kind::kCurve, {{70, 165}, {95, 160}, {110, 175}, {80, 178}}, stack++, kNavy, kSky);
    curve->item.curveTension = 0.27614237;
    render::recomputeCurveControlPoints(curve->points, curve->item.curveTension, curve->item.shapeState);
    for (itemRec_t* shape : {box, curve})
        fitBox(*shape);

    addPictureData(design, encoded(gradient(120, 80), "png"), 6, 7);
    addPictureData(design, encoded(gradient(1200, 900), "jpg"), 4, 8);
    itemRec_t* framed = addClip(design, QRect(200, 60, 60, 40), QRect(0, 0, 120, 80), 7);
    framed->item.frameOn = 1;
    framed->item.lineWeight = 0.6;
    framed->item.lineColor = kNavy;
    framed->setStackOrder(stack++);
    castShadow(framed);
    itemRec_t* round = addClip(design, QRect(150, 150, 0, 0), QRect(60, 40, 0, 0), 7);
    round->item.clipShape = 2;
    round->item.x1 = 160;
    round->item.y1 = 160;
    round->item.x2 = 160 + 14;
    round->item.y2 = 160;
    round->item.srcLeft = 60;
    round->item.srcTop = 40;
    round->item.srcRight = 90;
    round->item.srcBottom = 40;
    round->item.frameOn = 1;
    round->item.lineWeight = 1.0;
    round->item.lineColor = kOrange;
    round->item.plastic = 127;
    document::deriveFields(*round);
    round->setStackOrder(stack++);
    itemRec_t* turned = addClip(design, QRect(20, 56, 50, 30), QRect(10, 10, 100, 60), 7);
    turned->item.clipRotation = 0.35;
    turned->setStackOrder(stack++);
    addClip(design, QRect(272, 150, 40, 30), QRect(0, 0, 1200, 900), 8)->setStackOrder(stack++);
}

class VectorPdf : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { fontLoaded = loadTestFont(); }

    void SetUp() override
    {
        if (!havePoppler())
            GTEST_SKIP() << "poppler-utils (pdftoppm, pdffonts, pdftotext, pdfimages) are not installed";
        ASSERT_TRUE(fontLoaded);
        ASSERT_TRUE(dir.isValid());
        buildPresetDesign(design, dt::kBusinessCards, un::kInches, 1);   // 10 per Letter page
        addEveryKind(design);
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    // Prints the design to a PDF file at `dpi`, as --print NAME.pdf does.
    QString print(const QString& name, output::PdfKind kind, const QString& selection = {}, double dpi = 300,
                  std::int64_t pictureLimit = output::kDefaultPdfPictureLimit, std::int32_t copies = 1)
    {
        output::PdfSheetOptions options(&render::standardEffects());
        options.copies = copies;
        options.metrics = kScreen96;
        options.dpi = dpi;
        options.selection = selection;
        options.pdf.kind = kind;
        options.pdf.pictureLimit = pictureLimit;
        const auto error = output::printToPdf(design, path(name), options);
        EXPECT_EQ(error, std::nullopt) << (error ? error->message.toStdString() : "");
        return path(name);
    }

    // The first page as poppler draws it at `dpi`.
    QImage rasterised(const QString& pdf, int dpi)
    {
        const QString stem = pdf + QStringLiteral("-page");
        QString problem;
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-singlefile"),
                                         pdf, stem}, &problem);
        QImage page(stem + QStringLiteral(".ppm"));
        EXPECT_FALSE(page.isNull()) << problem.toStdString();
        return page.convertToFormat(QImage::Format_RGB32);
    }

    static inline bool fontLoaded = false;
    QTemporaryDir dir;
    itemList_t design;
};

struct Difference
{
    double meanPage = 0;      // per channel, 0..255, over the page
    double meanInked = 0;     // over the pixels that are not white in either
    double stray = 0;         // share of pixels beyond what a neighbour's antialiasing explains
};

// Compares two pictures of a page. A pixel is stray when a channel lies more than 40 outside the
// range its 3 x 3 neighbourhood spans in the other picture: antialiasing blends an edge by up to a
// pixel, a misplaced or missing item differs over its whole area.
Difference difference(const QImage& a, const QImage& b)
{
    Difference d;
    if (a.size() != b.size()) {
        ADD_FAILURE() << "sizes differ: " << a.width() << "x" << a.height() << " and " << b.width() << "x" << b.height();
        return d;
    }
    double sum = 0, inkedSum = 0;
    std::int64_t inked = 0, stray = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const QRgb* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int diff = std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                             std::abs(qBlue(pa[x]) - qBlue(pb[x]));
            sum += diff;
            if ((pa[x] & 0xFFFFFF) != 0xFFFFFF || (pb[x] & 0xFFFFFF) != 0xFFFFFF) {
                inkedSum += diff;
                ++inked;
            }
            if (diff <= 40)
                continue;
            bool explained = true;
            for (int channel = 0; channel < 3 && explained; ++channel) {
                const auto value = [channel](QRgb c) { return channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c); };
                int low = 255, high = 0;
                for (int yy = std::max(y - 1, 0); yy <= std::min(y + 1, a.height() - 1); ++yy)
                    for (int xx = std::max(x - 1, 0); xx <= std::min(x + 1, a.width() - 1); ++xx) {
                        const int v = value(b.pixel(xx, yy));
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                explained = value(pa[x]) >= low - 40 && value(pa[x]) <= high + 40;
            }
            stray += !explained;
        }
    }
    const double pixels = double(a.width()) * a.height();
    d.meanPage = sum / (3 * pixels);
    d.meanInked = inked ? inkedSum / (3.0 * double(inked)) : 0;
    d.stray = double(stray) / pixels;
    return d;
}

TEST_F(VectorPdf, RasterisedItLooksLikeTheExportedPicture)
{
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.sheetDpi = 300;
    ASSERT_EQ(output::exportDesign(design, path("cards.pdf"), options), std::nullopt);
    QString problem;
    const QImage picture = output::exportPicture(design, options, &problem);
    ASSERT_FALSE(picture.isNull()) << problem.toStdString();
    const QImage page = rasterised(path("cards.pdf"), 300);
    const Difference d = difference(page, picture.convertToFormat(QImage::Format_RGB32));
    std::printf("vector PDF against the exported picture at 300 dpi: mean difference %.3f over the page, %.2f over "
                "the inked pixels (of 255), %.4f%% stray pixels\n",
                d.meanPage, d.meanInked, 100 * d.stray);
    EXPECT_LT(d.meanPage, 1.0);
    EXPECT_LT(d.meanInked, 12.0);
    EXPECT_LT(d.stray, 0.0005);
    if (HasFailure()) {
        page.save(QStringLiteral("vector-pdf-page.png"));
        picture.save(QStringLiteral("vector-pdf-exported.png"));
    }
}

TEST_F(VectorPdf, EffectsAsLargeAsThePageAreMadeInBandsThatMeetWithoutSeams)
{
    // At 500 dpi the shadow of a rectangle over most of a Letter page needs more pixels than one
    // bitmap of an effect holds.
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    itemRec_t* sheet = addShape(letter, kind::kRectangle, {{40, 40}, {760, 40}, {760, 1000}, {40, 1000}}, 1, kNavy, kSky);
    castShadow(sheet);
    sheet->item.shadowElevation = 120;
    std::swap(design, letter);
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.sheetDpi = 500;
    ASSERT_EQ(output::exportDesign(design, path("large.pdf"), options), std::nullopt);
    QString problem;
    const QImage picture = output::exportPicture(design, options, &problem);
    ASSERT_FALSE(picture.isNull()) << problem.toStdString();
    const Difference d = difference(rasterised(path("large.pdf"), 500), picture.convertToFormat(QImage::Format_RGB32));
    EXPECT_LT(d.meanPage, 0.5);
    EXPECT_LT(d.stray, 0.0001);
}

TEST_F(VectorPdf, AFrameWiderThanAnyClipKeepsItsColourWithoutTheLight)
{
    // A damaged file's frame width: a lit frame that wide would be a bitmap of gigabytes.
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    addPictureData(letter, encoded(gradient(120, 80), "png"), 6, 7);
    itemRec_t* clip = addClip(letter, QRect(300, 400, 120, 80), QRect(0, 0, 120, 80), 7);
    clip->item.frameOn = 1;
    clip->item.lineWeight = 1e6;
    clip->item.lineColor = kGreen;
    clip->item.plastic = 127;
    clip->setStackOrder(1);
    std::swap(design, letter);
    const QImage page = rasterised(print(QStringLiteral("frame.pdf"), output::PdfKind::Vector), 20);
    EXPECT_EQ(page.pixel(10, 10) & 0xFFFFFF, rgbOf(kGreen));
    EXPECT_EQ(page.pixel(page.width() - 10, page.height() - 10) & 0xFFFFFF, rgbOf(kGreen));
}

TEST_F(VectorPdf, TextIsTextInEmbeddedFontsOnEveryCard)
{
    const QString pdf = print(QStringLiteral("cards.pdf"), output::PdfKind::Vector);
    // name, type, encoding, emb, sub, uni, object: the bundled family embedded, with the map back
    // to the characters that text extraction reads.
    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n')).filter(QStringLiteral("Liberation"));
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& font : fonts) {
        SCOPED_TRACE(font.toStdString());
        const QStringList columns = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 7);
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes"));   // embedded
        EXPECT_EQ(columns[columns.size() - 4], QStringLiteral("yes"));   // a subset, tagged on its name
        EXPECT_EQ(columns[columns.size() - 3], QStringLiteral("yes"));   // with a Unicode map
    }
    // Only the glyphs used: each font program (its length before compression is /Length1) is a
    // small part of the 400 KB font file.
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString bytes = QString::fromLatin1(file.readAll());
    const QRegularExpression lengths(QStringLiteral("/Length1 (\\d+)"));
    int programs = 0;
    for (const QRegularExpressionMatch& m : lengths.globalMatch(bytes)) {
        ++programs;
        EXPECT_LT(m.captured(1).toInt(), 40000);
    }
    EXPECT_EQ(programs, fonts.size());

    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* words : {"Ada Lovelace", "Analytical Engines", "London", "SIDE"}) {
        SCOPED_TRACE(words);
        EXPECT_EQ(text.count(QString::fromLatin1(words)), 10);
    }

    // The picture PDF holds none.
    const QString picture = print(QStringLiteral("picture.pdf"), output::PdfKind::Picture);
    EXPECT_EQ(run(QStringLiteral("pdffonts"), {picture}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);
    EXPECT_TRUE(run(QStringLiteral("pdftotext"), {picture, QStringLiteral("-")}).trimmed().isEmpty());
}

// The images of a PDF as pdfimages lists them: width, height, and the object that holds each.
struct ListedImage
{
    int width = 0, height = 0;
    QString object;
};
std::vector<ListedImage> listImages(const QString& pdf)
{
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    std::vector<ListedImage> images;
    for (const QString& line : run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).split(QLatin1Char('\n')).mid(2)) {
        const QStringList c = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (c.size() >= 12 && c[2] == QLatin1String("image"))
            images.push_back({c[3].toInt(), c[4].toInt(), c[10] + QLatin1Char(' ') + c[11]});
    }
    return images;
}

TEST_F(VectorPdf, PicturesKeepTheirPixelsUpToTheLimitAndAreStoredOnce)
{
    const struct { const char* what; std::int64_t limit; std::int32_t copies; QSize photo; } cases[] = {
        {"the default limit", output::kDefaultPdfPictureLimit, 1, QSize(1200, 900)},
        {"half a megapixel", 500'000, 1, QSize(816, 612)},
        {"two copies, two pages", output::kDefaultPdfPictureLimit, 2, QSize(1200, 900)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString pdf = print(QStringLiteral("limit%1-%2.pdf").arg(c.limit).arg(c.copies), output::PdfKind::Vector,
                                  {}, 300, c.limit, c.copies);
        std::map<QString, std::vector<ListedImage>> byObject;
        for (const ListedImage& image : listImages(pdf))
            byObject[image.object].push_back(image);
        int photos = 0, pictures = 0;
        for (const auto& [object, uses] : byObject) {
            const QSize size(uses.front().width, uses.front().height);
            photos += size == c.photo;
            // The clips of the picture: its own 120 x 80 pixels, and the region of 100 x 60.
            pictures += size == QSize(120, 80) || size == QSize(100, 60);
            // One object for every card that shows it, on every page.
            if (size == c.photo) {
                EXPECT_EQ(uses.size(), 10u * c.copies);
            }
        }
        EXPECT_EQ(photos, 1);
        EXPECT_EQ(pictures, 2);
    }
}

TEST_F(VectorPdf, ClipsShowingThePicturePartAlikeShareOnePicture)
{
    // Three copies of a logo over a sheet, at two sizes, and a clip of another part of it.
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    addPictureData(letter, encoded(gradient(120, 80), "png"), 6, 7);
    std::int32_t stack = 1;
    for (const QRect target : {QRect(50, 50, 120, 80), QRect(300, 400, 60, 40), QRect(500, 800, 240, 160)})
        addClip(letter, target, QRect(0, 0, 120, 80), 7)->setStackOrder(stack++);
    addClip(letter, QRect(50, 700, 50, 50), QRect(10, 10, 50, 50), 7)->setStackOrder(stack++);
    std::swap(design, letter);
    std::map<QString, int> uses;
    for (const ListedImage& image : listImages(print(QStringLiteral("logos.pdf"), output::PdfKind::Vector)))
        ++uses[image.object];
    EXPECT_EQ(uses.size(), 2u);
    std::vector<int> counts;
    for (const auto& [object, n] : uses)
        counts.push_back(n);
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<int>{1, 3}));
}

TEST_F(VectorPdf, SvgPicturesAreVectorsStoredOnce)
{
    // A logo with text, a gradient and a half-transparent band; five clips of it on a sheet:
    // two alike, one of another part, one turned, one mirrored.
    const QByteArray logo = R"~(<svg xmlns="http://www.w3.org/2000/svg" width="240" height="120">)~"
                            R"~(<defs><linearGradient id="g"><stop offset="0" stop-color="#124"/><stop offset="1" stop-color="#48c"/></linearGradient></defs>)~"
                            R"~(<rect x="4" y="4" width="232" height="112" rx="12" fill="url(#g)"/>)~"
                            R"~(<rect y="50" width="240" height="20" fill="#fff" opacity="0.5"/>)~"
                            R"~(<text x="20" y="90" font-family="Liberation Sans" font-size="40" fill="#fc0">Vectra</text></svg>)~";
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    addPictureData(letter, logo, 7, 7);
    std::int32_t stack = 1;
    for (const QRect target : {QRect(50, 50, 240, 120), QRect(400, 300, 240, 120)})
        addClip(letter, target, QRect(0, 0, 240, 120), 7)->setStackOrder(stack++);
    addClip(letter, QRect(50, 500, 120, 60), QRect(0, 60, 120, 60), 7)->setStackOrder(stack++);
    itemRec_t* turned = addClip(letter, QRect(400, 600, 120, 240), QRect(0, 0, 120, 240), 7);
    turned->item.clipParamC = 90;
    turned->setStackOrder(stack++);
    itemRec_t* mirrored = addClip(letter, QRect(50, 700, 240, 120), QRect(0, 0, 240, 120), 7);
    mirrored->item.clipScaleX = -std::abs(mirrored->item.clipScaleX);
    mirrored->setStackOrder(stack++);
    std::swap(design, letter);
    const QString pdf = print(QStringLiteral("logos.pdf"), output::PdfKind::Vector);

    EXPECT_TRUE(listImages(pdf).empty()) << "the SVG reached the PDF as pixels";
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).count(QStringLiteral("Vectra")), 4);
    const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n')).mid(2);
    for (const QString& font : fonts.filter(QStringLiteral("Liberation"))) {
        const QStringList columns = font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_EQ(columns.mid(columns.size() - 5, 2), (QStringList{QStringLiteral("yes"), QStringLiteral("yes")}))
            << font.toStdString();   // embedded and subset
    }
    // One drawing of the picture, shown four ways (the two alike share one): three form objects
    // more than a page with one clip of it. The page's trim and bleed boxes are said outright.
    const auto bytesOf = [](const QString& name) {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray bytes = bytesOf(pdf);
    EXPECT_TRUE(bytes.contains("/TrimBox") && bytes.contains("/BleedBox"));
    itemList_t one;
    buildPresetDesign(one, dt::kIllustrations, un::kInches, 0);
    addPictureData(one, logo, 7, 7);
    addClip(one, QRect(50, 50, 240, 120), QRect(0, 0, 240, 120), 7)->setStackOrder(1);
    std::swap(design, one);
    const QByteArray single = bytesOf(print(QStringLiteral("logo.pdf"), output::PdfKind::Vector));
    std::swap(design, one);
    EXPECT_EQ(bytes.count("/Subtype /Form"), single.count("/Subtype /Form") + 3);

    // Drawn as poppler draws it, the page shows the logo where the exported picture does.
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.sheetDpi = 150;
    QString problem;
    const QImage picture = output::exportPicture(design, options, &problem);
    ASSERT_FALSE(picture.isNull()) << problem.toStdString();
    const QImage page = rasterised(print(QStringLiteral("logos150.pdf"), output::PdfKind::Vector, {}, 150), 150);
    const Difference d = difference(page, picture.convertToFormat(QImage::Format_RGB32));
    std::printf("SVG logos in the vector PDF against the exported picture at 150 dpi: mean difference %.3f over the "
                "page, %.4f%% stray pixels\n", d.meanPage, 100 * d.stray);
    EXPECT_LT(d.meanPage, 1.0);
    EXPECT_LT(d.stray, 0.001);
    if (HasFailure()) {
        page.save(QStringLiteral("vector-pdf-svg-page.png"));
        picture.save(QStringLiteral("vector-pdf-svg-exported.png"));
    }
}

TEST_F(VectorPdf, TransparentPicturesShowWhatLiesBeneathOnTheCanvasInExportsAndInThePdf)
{
    // A green band under pictures that are partly transparent: a PNG whose left half is red and
    // right half clear, and an SVG that draws a blue square in its middle, each as a plain
    // clip, a framed one, a turned one and a round one. Beside them, a BMP of the same red
    // and white halves stays opaque as the older types do.
    QImage halves(120, 80, QImage::Format_ARGB32);
    halves.fill(Qt::transparent);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 60; ++x)
            halves.setPixel(x, y, qRgba(255, 0, 0, 255));
    const QByteArray square = R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"><rect x="40" y="20" width="40" height="40" fill="#00f"/></svg>)";
    itemList_t letter;
    buildPresetDesign(letter, dt::kIllustrations, un::kInches, 0);
    std::int32_t stack = 1;
    addBox(letter, 20, 20, 780, 500, stack++, kGreen)->item.lineColor = kGreen;
    addPictureData(letter, encoded(halves, "png"), 6, 7);
    addPictureData(letter, square, 7, 8);
    QImage opaque(120, 80, QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter(&opaque).drawImage(0, 0, halves);
    addPictureData(letter, encoded(opaque, "bmp"), 2, 9);
    for (int row = 0; row < 2; ++row) {
        const int y = 60 + 200 * row;
        const std::int32_t key = 7 + row;
        addClip(letter, QRect(40, y, 120, 80), QRect(0, 0, 120, 80), key)->setStackOrder(stack++);
        itemRec_t* framed = addClip(letter, QRect(200, y, 120, 80), QRect(0, 0, 120, 80), key);
        framed->item.frameOn = 1;
        framed->item.lineWeight = 0.6;
        framed->item.lineColor = kNavy;
        framed->setStackOrder(stack++);
        itemRec_t* turned = addClip(letter, QRect(380, y, 120, 80), QRect(0, 0, 120, 80), key);
        turned->item.clipRotation = 0.3;
        turned->setStackOrder(stack++);
        // A circle of radius 30 about (740, y + 40) showing the picture's circle about
        // (90, 40): the PNG's clear half; (620, y + 40) and (60, 40) for the SVG's square.
        itemRec_t* round = letter.append(kind::kPictureClip);
        round->item.clipShape = 2;
        round->item.pictureKey = key;
        round->item.x1 = row == 0 ? 710 : 590;      // the square about the circle from here
        round->item.y1 = y + 10;
        round->item.x2 = round->item.x1 + 30;
        round->item.y2 = y + 10;
        round->item.srcLeft = row == 0 ? 90 : 60;
        round->item.srcTop = 40;
        round->item.srcRight = round->item.srcLeft + 30;
        round->item.srcBottom = 40;
        document::deriveFields(*round);
        round->setStackOrder(stack++);
    }
    addClip(letter, QRect(560, 60, 120, 80), QRect(0, 0, 120, 80), 9)->setStackOrder(stack++);
    std::swap(design, letter);

    const QRgb green = rgbOf(kGreen), red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), white = qRgb(255, 255, 255);
    // Where each clip is clear, its red or blue, and (the BMP) its white, in canvas pixels.
    const struct {
        const char* where;
        QPoint at;
        QRgb colour;
    } expected[] = {
        {"PNG, red half", {60, 100}, red},        {"PNG, clear half", {140, 100}, green},
        {"framed PNG, clear half", {300, 100}, green}, {"turned PNG, clear half", {470, 100}, green},
        {"SVG, its square", {100, 300}, blue},    {"SVG, around it", {60, 270}, green},
        {"framed SVG, around it", {220, 270}, green},  {"turned SVG, its middle", {440, 300}, blue},
        {"round PNG, clear", {740, 100}, green},  {"round SVG, its square", {620, 300}, blue},
        {"round SVG, around it", {645, 300}, green},
        {"BMP, its white half", {660, 100}, white}, {"the card past the band", {700, 600}, white},
    };
    const auto check = [&](const char* drawing, const QImage& image, double scale) {
        for (const auto& e : expected) {
            SCOPED_TRACE(std::string(drawing) + ": " + e.where);
            const QPoint p(int(e.at.x() * scale), int(e.at.y() * scale));
            EXPECT_LE(std::max({std::abs(qRed(image.pixel(p)) - qRed(e.colour)), std::abs(qGreen(image.pixel(p)) - qGreen(e.colour)),
                                std::abs(qBlue(image.pixel(p)) - qBlue(e.colour))}), 2)
                << std::hex << image.pixel(p);
        }
    };

    // The canvas, as the window paints it.
    editing::DesignEditor editor(kScreen96);
    editor.design() = std::move(design);
    editor.designChanged();
    editor.pipeline().layOut(QSize(900, 700));
    editor.pipeline().fullRepaint(false);
    check("canvas", editor.view().bitmap(), 1.0);
    design = std::move(editor.design());

    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.sheetDpi = 96;
    QString problem;
    const QImage picture = output::exportPicture(design, options, &problem);
    ASSERT_FALSE(picture.isNull()) << problem.toStdString();
    check("exported picture", picture, 1.0);
    check("vector PDF", rasterised(print(QStringLiteral("clear.pdf"), output::PdfKind::Vector, {}, 96), 96), 1.0);
}

TEST_F(VectorPdf, TenCardsWeighLessThanTwiceOne)
{
    const QFileInfo ten(print(QStringLiteral("ten.pdf"), output::PdfKind::Vector));
    const QFileInfo one(print(QStringLiteral("one.pdf"), output::PdfKind::Vector, QStringLiteral(" xxxxxxxxx")));
    std::printf("ten cards: %lld bytes, one card: %lld bytes\n", ten.size(), one.size());
    EXPECT_LT(ten.size(), 2 * one.size());
}

TEST_F(VectorPdf, CardsLeftOutAndBleedsAreAsOnThePicturePdf)
{
    // Cards of 8 per page with gaps, and bleeds: whatever reaches past a card shows in its bleed
    // band on every copy. Cards 1, 4 and 6 are left out.
    itemList_t gapped;
    buildPresetDesign(gapped, dt::kBusinessCards, un::kInches, 0);
    addEveryKind(gapped);
    addShape(gapped, kind::kRectangle, {{-30, 80}, {20, 80}, {20, 110}, {-30, 110}}, 100, kGreen, kGreen);
    std::swap(design, gapped);
    const QString selection = QStringLiteral("x  x x");
    const QImage vector = rasterised(print(QStringLiteral("gaps.pdf"), output::PdfKind::Vector, selection), 300);
    const QImage picture = rasterised(print(QStringLiteral("gaps-picture.pdf"), output::PdfKind::Picture, selection), 300);
    const Difference d = difference(vector, picture);
    EXPECT_LT(d.meanPage, 1.0);
    EXPECT_LT(d.stray, 0.0005);
    // The first card is left out: its place is white, bleed included (at 300 dpi the card is
    // 1050 x 600 pixels from (150, 225), the bleed half the gap of 150).
    EXPECT_EQ(vector.copy(75, 150, 1200, 750), [] {
        QImage white(1200, 750, QImage::Format_RGB32);
        white.fill(Qt::white);
        return white;
    }());
    if (HasFailure()) {
        vector.save(QStringLiteral("vector-pdf-gaps.png"));
        picture.save(QStringLiteral("vector-pdf-gaps-picture.png"));
    }
}

TEST_F(VectorPdf, ACardLeftOutIsNotInTheFile)
{
    // Cards 1 and 5 of ten are left out: their words are nowhere in the file, not under white.
    const QString pdf = print(QStringLiteral("left-out.pdf"), output::PdfKind::Vector, QStringLiteral("x   x"));
    EXPECT_EQ(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).count(QStringLiteral("Ada Lovelace")), 8);
}

// A print shop's page: one card with its bleed, the boxes where the card and the bleed lie, the
// background to the page's edge on both sides, and the page as the program's own picture of it.
TEST_F(VectorPdf, APrintShopPageIsTheCardWithItsBleedAndBoxes)
{
    // A8 cards of 74 x 52 mm: 280 x 197 canvas pixels; a background to every edge on both sides.
    itemList_t card;
    buildPresetDesign(card, dt::kBusinessCards, un::kMillimeters, 0);
    addBox(card, 0, 0, 279, 196, 1, 0x8C4E1F);
    addEveryKind(card);
    card.showSide(document::Side::Back);
    addBox(card, 0, 0, 279, 196, 1, 0x20C0F0);
    card.showSide(document::Side::Front);

    constexpr double kPt = 72 / 25.4;
    for (const bool marks : {false, true}) {
        SCOPED_TRACE(marks ? "with crop marks" : "without");
        itemList_t page;
        output::PdfPageBoxes boxes;
        ASSERT_EQ(output::printShopDesign(card, 3.0, marks, page, boxes), QString());
        output::PdfSheetOptions options(&render::standardEffects());
        options.metrics = kScreen96;
        options.boxes = boxes;
        options.sides.sides = output::PrintedSides::Both;
        const QString pdf = path(marks ? QStringLiteral("shop-marks.pdf") : QStringLiteral("shop.pdf"));
        ASSERT_EQ(output::printToPdf(page, pdf, options), std::nullopt);

        const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"),
                                                             QStringLiteral("-l"), QStringLiteral("2"), pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
        const auto boxOf = [&](int number, const char* name) {
            const QRegularExpressionMatch m =
                QRegularExpression(QStringLiteral("Page\\s+%1 %2:\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)")
                                       .arg(number)
                                       .arg(QLatin1String(name)))
                    .match(info);
            return m.hasMatch() ? QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                         QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))
                                : QRectF();
        };
        for (const int number : {1, 2}) {
            const QRectF trim = boxOf(number, "TrimBox"), bleed = boxOf(number, "BleedBox"), media = boxOf(number, "MediaBox");
            EXPECT_NEAR(trim.width(), 74 * kPt, 0.02);
            EXPECT_NEAR(trim.height(), 52 * kPt, 0.02);
            EXPECT_NEAR(bleed.left(), trim.left() - 3 * kPt, 0.02);
            EXPECT_NEAR(bleed.right(), trim.right() + 3 * kPt, 0.02);
            EXPECT_NEAR(bleed.top(), trim.top() - 3 * kPt, 0.02);
            EXPECT_NEAR(bleed.bottom(), trim.bottom() + 3 * kPt, 0.02);
            EXPECT_NEAR(media.width(), (74 + 2 * (3 + (marks ? output::kPrintShopMarksRoomMm : 0))) * kPt, 0.02);
            EXPECT_NEAR(media.center().x(), trim.center().x(), 0.02);
            EXPECT_NEAR(media.center().y(), trim.center().y(), 0.02);
        }

        const QImage front = rasterised(pdf, 300);
        const int bleedPx = int(std::floor(3 * 300 / 25.4));
        if (!marks) {
            // The background to the page's edge, with no white row, column or seam, where nothing
            // else crosses the card's edge (items of the design run on past its right edge).
            int off = 0;
            for (int y = 0; y < front.height(); ++y)
                for (int x = 0; x < front.width(); ++x)
                    if ((x < bleedPx + 10 || y < bleedPx + 10 || y >= front.height() - bleedPx - 10)
                        && std::abs(qRed(front.pixel(x, y)) - 0x1F) + std::abs(qGreen(front.pixel(x, y)) - 0x4E)
                                   + std::abs(qBlue(front.pixel(x, y)) - 0x8C) > 12)
                        ++off;
            EXPECT_EQ(off, 0);
            if (off)
                front.save(QStringLiteral("print-shop-front.png"));
            // The program's own picture of the same page at 300 dpi, cut to the PDF's page.
            output::ExportOptions exportOptions(&render::standardEffects());
            exportOptions.metrics = kScreen96;
            exportOptions.sheetDpi = 300;
            QString problem;
            const QImage own = output::exportPicture(page, exportOptions, &problem);
            ASSERT_FALSE(own.isNull()) << problem.toStdString();
            // The PDF's page starts a millimetre into the page drawn (PrintShop.h): 11.8 pixels.
            const Difference d =
                difference(front, own.copy(QRect(QPoint(12, 12), front.size())).convertToFormat(QImage::Format_RGB32));
            std::printf("print-shop page, vector PDF against the 300 dpi picture: mean difference %.3f %% of full scale\n",
                        100 * d.meanPage / 255);
            EXPECT_LT(d.meanPage / 255, 0.01);
        } else {
            // A mark on the line of the card's left edge, above the bleed; white beside the bleed
            // away from the edges' lines.
            const int trim = int(std::lround((3 + output::kPrintShopMarksRoomMm) * 300 / 25.4));
            int darkest = 255;
            for (int x = trim - 3; x <= trim + 3; ++x)
                darkest = std::min(darkest, qGray(front.pixel(x, trim - bleedPx - 30)));
            EXPECT_LT(darkest, 128) << "a mark above the corner";
            EXPECT_EQ(front.pixel(trim - bleedPx - 30, trim + 100) & 0xFFFFFF, 0xFFFFFFu) << "nothing beside the card";
        }
    }

    // A one-card page whose paper leaves no room says so.
    itemList_t tight;
    buildValueDesign(tight, dt::kBusinessCards, un::kMillimeters,
                     {u"80", u"58", u"74", u"52", u"3", u"3", u"3", u"3", u"1", u"1", u"0", u"0"});
    document::setDesignPrintMarks(tight, document::PrintMarks{true, 3});
    const output::SheetLayout l = output::layoutSheet(*tight.header(), output::SheetDevice::picture(96, 96, 302, 219), kScreen96);
    EXPECT_TRUE(output::sheetMarks(l, QString()).cropMarks.empty());
    EXPECT_FALSE(output::cropMarksProblem(l, QString()).isEmpty());
}

} // namespace
} // namespace quillmark::testing
