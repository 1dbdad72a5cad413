// A PDF for the press (PDF/X-4 through Ghostscript's CMYK profile) beside the plain vector PDF of
// the same design: export times for a sheet of business cards and for a merge of 1,000 address
// labels, and how far the colours moved (mean CIE76 colour difference of the two drawn by
// Ghostscript at 150 dpi, the press file in its inks, both measured through lcms2).
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/NewDesign.h"
#include "document/itemList.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"
#include "output/CmykTransform.h"
#include "output/Export.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "output/PressProfile.h"
#include "output/SheetLayout.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <vector>

namespace quillmark::bench {
namespace {

constexpr document::ScreenMetrics kScreen{96, 96};
// The section reads this profile first and stops if it is missing. The same path is also given to
// the PDF/X-4 export options.
const QString kProfile = QStringLiteral("/usr/share/color/icc/ghostscript/default_cmyk.icc");

// Adds a closed box as four corner points, top-left, top-right, bottom-right and bottom-left, with
// the same colour for outline and fill. The record is returned so a caller can add a shadow.
document::itemRec_t* addRectangle(document::itemList_t& design, int left, int top, int right, int bottom, int stack,
                                  std::int32_t colour)
{
    document::itemRec_t* r = design.append(document::kind::kRectangle);
    addPoint(r, left, top);
    addPoint(r, right, top);
    addPoint(r, right, bottom);
    addPoint(r, left, bottom);
    r->item.lineColor = colour;
    r->item.fill = colour;
    r->item.lineWeight = 0.3;
    r->item.shapeState = 2;
    r->setStackOrder(stack);
    // Called after all four points are in, so the box is fitted to the whole outline.
    fitPointBox(r);
    return r;
}

// A picture takes two records tied by `key`: one holds the encoded bytes and one is a clip that
// places them. The logo uses key 1 and the photograph key 2. The clip is returned and carries the
// stack order.
document::itemRec_t* addPicture(document::itemList_t& design, const QByteArray& bytes, std::int32_t type,
                                std::int32_t key, QRect target, QSize source, int stack)
{
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->picture.pictureType = type;
    data->picture.pictureKey = key;
    data->pictureStream = bytes;
    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 1;
    clip->item.pictureKey = key;
    clip->item.x1 = target.left();
    clip->item.y1 = target.top();
    // The right and bottom edges are left plus width and top plus height, one past QRect::right()
    // and bottom(). For QRect(200, 16, 120, 80) that gives x2 = 320 and y2 = 96.
    clip->item.x2 = target.left() + target.width();
    clip->item.y2 = target.top() + target.height();
    // The source size is the picture's own pixel size, e.g. 1200 × 900 for the photograph, not the
    // size it is drawn at.
    clip->item.srcRight = source.width();
    clip->item.srcBottom = source.height();
    document::deriveFields(*clip);
    clip->setStackOrder(stack);
    return clip;
}

// Ten business cards on a Letter sheet, each with a red and a blue box (the blue one casting a
// shadow), the SVG logo of the tests (gradients, a blurred shadow, a half-transparent ring),
// black text and, unless `withPhoto` is false, a photograph.
bool makeCards(document::itemList_t& design, QString& problem, bool withPhoto = true)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen));
    settings::pageset_t setup;
    setup.units = settings::units::kInches;
    if (!output::applyPreset(setup, settings::designType::kBusinessCards, settings::units::kInches, 1)
        || !output::applyPageSetup(design, setup, settings::designType::kBusinessCards, true,
                                   output::PageSetupContext{kScreen, {10, 1, 0.25}, {10, 1, 0.25}})) {
        problem = QStringLiteral("the business card preset was refused");
        return false;
    }
    // Each item takes the next stack number, starting at 1.
    int stack = 1;
    addRectangle(design, 16, 16, 100, 60, stack++, 0x0000FF);
    document::itemRec_t* blue = addRectangle(design, 110, 16, 190, 60, stack++, 0xFF0000);
    blue->item.shadowElevation = 40;
    blue->item.shadowFade = 30;
    blue->item.shadowLightness = 140;
    // QUILLMARK_TEST_DATA is a string literal joined to the file name at compile time.
    QFile logo(QStringLiteral(QUILLMARK_TEST_DATA "/logo.svg"));
    if (!logo.open(QIODevice::ReadOnly)) {
        problem = logo.fileName() + QStringLiteral(": ") + logo.errorString();
        return false;
    }
    addPicture(design, logo.readAll(), 7, 1, QRect(200, 16, 120, 80), QSize(240, 160), stack++);
    document::itemRec_t* text = design.append(document::kind::kText);
    document::setFontName(*text, "DejaVu Sans");
    document::setText(text, u"Ada Lovelace\u07ecAnalytical Engines");
    text->item.fontSize = 11;
    text->item.fontWeight = 400;
    text->item.x1 = 16;
    text->item.y1 = 120;
    text->item.x2 = 200;
    text->item.y2 = 120;
    text->item.textOptions[3] = 1;
    text->setStackOrder(stack++);
    // Measured after the font, text and size are set, so the box fits the laid-out text.
    render::text::computeTextBox(*text, kScreen);
    if (!withPhoto)
        return true;
    // The temporary directory and its photograph are removed when the function returns. The bytes
    // are read into the design before then.
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    if (!writeTestPhotoJpeg(photo, 1200, 900, &problem))
        return false;
    QFile jpeg(photo);
    jpeg.open(QIODevice::ReadOnly);
    addPicture(design, jpeg.readAll(), 4, 2, QRect(230, 110, 90, 68), QSize(1200, 900), stack++);
    return true;
}

// A picture Ghostscript draws of a PDF's first page: 8-bit samples, 3 (RGB, "ppmraw") or 4
// (CMYK, "pamcmyk32") to a pixel.
struct Drawn
{
    int width = 0;
    int height = 0;
    int channels = 0;
    QByteArray samples;
};

// Runs Ghostscript at 150 dpi into a file beside the PDF and reads it back. An empty Drawn means
// the file could not be opened or held fewer sample bytes than its header gives; callers detect
// this by its empty samples.
Drawn draw(const QString& pdf, const char* device, int channels)
{
    const QString out = pdf + QStringLiteral(".pnm");
    QProcess gs;
    gs.start(QStringLiteral("gs"), {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                                    QStringLiteral("-dNOPAUSE"), QStringLiteral("-r150"),
                                    QStringLiteral("-sDEVICE=") + QLatin1String(device), QStringLiteral("-o"), out, pdf});
    // Waits at most 300,000 ms, five minutes, for Ghostscript to finish.
    gs.waitForFinished(300000);
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // PPM: "P6 W H 255\n"; PAM: "P7\nWIDTH W\nHEIGHT H\n...ENDHDR\n".
    Drawn d;
    d.channels = channels;
    qsizetype start = 0;
    if (bytes.startsWith("P7")) {
        // Seven is the length of "ENDHDR\n", so the samples start right after it. WIDTH and HEIGHT
        // are read from the header lines before that point.
        start = bytes.indexOf("ENDHDR\n") + 7;
        for (const QByteArray& line : bytes.left(start).split('\n')) {
            if (line.startsWith("WIDTH "))
                d.width = line.mid(6).toInt();
            if (line.startsWith("HEIGHT "))
                d.height = line.mid(7).toInt();
        }
    } else if (bytes.startsWith("P6")) {
        // Three numbers (width, height, largest value) among comments, then one white-space byte.
        int fields[3] = {};
        // Parsing starts past the two-byte "P6" magic.
        start = 2;
        for (int& field : fields) {
            // Skips white space and any comment before each number.
            while (start < bytes.size() && (std::isspace(static_cast<unsigned char>(bytes[start])) || bytes[start] == '#')) {
                if (bytes[start] == '#')   // a comment runs to the end of its line
                    start = bytes.indexOf('\n', start);
                ++start;
            }
            while (start < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[start])))
                field = field * 10 + (bytes[start++] - '0');
        }
        d.width = fields[0];
        d.height = fields[1];
        // Skips the single white-space byte after the largest value; the samples begin there.
        ++start;
    }
    d.samples = bytes.mid(start);
    // For example, a 1275 × 1650 page at 3 channels needs 6,311,250 bytes. Anything shorter gives
    // an empty result.
    if (d.samples.size() < qsizetype(d.width) * d.height * channels)
        return {};
    return d;
}

void colourDifference(const QString& rgbPdf, const QString& pressPdf, output::CmykTransform& transform)
{
    const Drawn rgb = draw(rgbPdf, "ppmraw", 3);
    const Drawn press = draw(pressPdf, "pamcmyk32", 4);
    // The two pictures are walked pixel by pixel in step, so they must be the same size.
    if (rgb.samples.isEmpty() || press.samples.isEmpty() || rgb.width != press.width || rgb.height != press.height) {
        std::printf("Ghostscript could not draw both files alike\n");
        return;
    }
    // Lab values are cached per distinct colour, so each colour goes through the profile transform
    // once rather than once per pixel.
    std::unordered_map<std::uint32_t, std::array<double, 3>> rgbLab;
    std::unordered_map<std::uint32_t, std::array<double, 3>> cmykLab;
    double sum = 0;
    double inkedSum = 0;
    std::int64_t inked = 0;
    std::vector<double> differences;
    const auto* a = reinterpret_cast<const unsigned char*>(rgb.samples.constData());
    const auto* b = reinterpret_cast<const unsigned char*>(press.samples.constData());
    const std::int64_t pixels = std::int64_t(rgb.width) * rgb.height;
    for (std::int64_t i = 0; i < pixels; ++i) {
        const unsigned char* p = a + 3 * i;
        const unsigned char* q = b + 4 * i;
        const std::uint32_t keyA = p[0] << 16 | p[1] << 8 | p[2];
        // The RGB key packs three bytes into 24 bits and the CMYK key packs four into 32. The
        // first CMYK byte is widened before shifting by 24, so the shift stays in unsigned
        // arithmetic.
        const std::uint32_t keyB = std::uint32_t(q[0]) << 24 | q[1] << 16 | q[2] << 8 | q[3];
        auto la = rgbLab.find(keyA);
        if (la == rgbLab.end())
            la = rgbLab.emplace(keyA, transform.labOfRgb({p[0] / 255.0, p[1] / 255.0, p[2] / 255.0})).first;
        auto lb = cmykLab.find(keyB);
        if (lb == cmykLab.end())
            lb = cmykLab.emplace(keyB, transform.labOfCmyk({q[0] / 255.0, q[1] / 255.0, q[2] / 255.0, q[3] / 255.0})).first;
        // The CIE76 difference is the plain Euclidean distance between the two Lab values.
        const double d = std::hypot(la->second[0] - lb->second[0], la->second[1] - lb->second[1],
                                    la->second[2] - lb->second[2]);
        sum += d;
        // A pixel counts as inked unless it is white in the RGB picture and carries no ink in the
        // CMYK one; ink in either file is enough.
        if (keyA != 0xFFFFFF || keyB != 0) {
            inkedSum += d;
            ++inked;
            differences.push_back(d);
        }
    }
    // Sorted so the 95th percentile can be read by index. With 1,000 inked pixels it is
    // differences[950], and the largest difference is the last element.
    std::sort(differences.begin(), differences.end());
    // The page mean divides by every pixel and the inked mean only by inked ones. With no inked
    // pixel, the inked figures print as 0.
    std::printf("colour difference at 150 dpi, press file (its CMYK through the profile) beside the RGB file "
                "(sRGB): mean dE76 %.2f over the page, %.2f over the %.1f%% of pixels with ink; 95th percentile %.1f, "
                "largest %.1f\n",
                sum / double(pixels), inked ? inkedSum / double(inked) : 0.0, 100.0 * double(inked) / double(pixels),
                differences.empty() ? 0.0 : differences[differences.size() * 95 / 100],
                differences.empty() ? 0.0 : differences.back());
}

QUILLMARK_BENCH_SECTION(pdfx, "pdfx")
{
    QString problem;
    const std::optional<output::PressProfile> profile = output::readPressProfile(kProfile, &problem);
    if (!profile) {
        std::printf("no CMYK profile: %s (libgs-common installs it)\n", qPrintable(problem));
        return;
    }
    std::printf("profile: %s (%s)\n", qPrintable(profile->description), qPrintable(profile->path));
    QTemporaryDir dir;
    document::itemList_t cards;
    if (!makeCards(cards, problem)) {
        std::printf("%s\n", qPrintable(problem));
        return;
    }
    output::ExportOptions plain(&render::standardEffects());
    plain.metrics = kScreen;
    // The press options are a copy of the plain ones with only the PDF/X-4 target and profile
    // added, so the timing difference is the conversion alone.
    output::ExportOptions press = plain;
    press.pdfx = {output::PdfXVersion::X4, kProfile};

    const QString plainPdf = dir.filePath(QStringLiteral("cards.pdf"));
    const QString pressPdf = dir.filePath(QStringLiteral("cards-x4.pdf"));
    // The first export reads the SVG logo through its worker; the figures are of the ones after.
    output::exportDesign(cards, plainPdf, plain);
    // Each median is of 11 exports, taken after the untimed one above.
    const double plainMs = medianMs(11, [&] { output::exportDesign(cards, plainPdf, plain); });
    const double pressMs = medianMs(11, [&] { output::exportDesign(cards, pressPdf, press); });
    std::printf("sheet of 10 business cards, medians of 11: plain vector PDF %.1f ms (%.0f kB), PDF/X-4 %.1f ms "
                "(%.0f kB): the conversion adds %.1f ms, %.0f%%\n",
                plainMs, QFileInfo(plainPdf).size() / 1e3, pressMs, QFileInfo(pressPdf).size() / 1e3, pressMs - plainMs,
                100 * (pressMs - plainMs) / plainMs);
    // What the photograph's conversion costs: the same sheet without it.
    document::itemList_t bare;
    // The same sheet is built again without the photograph; the gap between the two pairs of
    // figures is what converting the photograph costs.
    if (!makeCards(bare, problem, false)) {
        std::printf("%s\n", qPrintable(problem));
        return;
    }
    // An untimed export first, as for the full sheet.
    output::exportDesign(bare, plainPdf, plain);
    const double barePlainMs = medianMs(11, [&] { output::exportDesign(bare, plainPdf, plain); });
    const double barePressMs = medianMs(11, [&] { output::exportDesign(bare, pressPdf, press); });
    std::printf("the same sheet without the 1200 x 900 photograph: plain vector PDF %.1f ms, PDF/X-4 %.1f ms: the "
                "conversion adds %.1f ms, %.0f%%\n",
                barePlainMs, barePressMs, barePressMs - barePlainMs, 100 * (barePressMs - barePlainMs) / barePlainMs);
    // The bare sheet's exports overwrote both files, so the full sheet is written again before the
    // colours are compared.
    output::exportDesign(cards, plainPdf, plain);
    output::exportDesign(cards, pressPdf, press);
    std::unique_ptr<output::CmykTransform> transform = output::CmykTransform::create(profile->icc, &problem);
    colourDifference(plainPdf, pressPdf, *transform);

    document::itemList_t labels;
    if (!makeAddressLabels(labels, kScreen)) {
        std::printf("the page setup of 30 labels was refused\n");
        return;
    }
    merge::SourceError error;
    const auto source = merge::MergeSource::open(writeAddressData(dir.filePath(QStringLiteral("data.csv")), 1000), {}, error);
    if (!source) {
        std::printf("%s\n", qPrintable(error.text()));
        return;
    }
    auto run = planMerge(labels, *source, kScreen, 300, problem);
    if (!run) {
        std::printf("%s\n", qPrintable(problem));
        return;
    }
    // Both option sets point at the same merge run, which lives until the section ends. The press
    // copy was made before this, so it has to be set on each.
    plain.series = press.series = run.get();
    // Only three runs each, since every export covers all the sheets of the merge.
    const double mergePlainMs = medianMs(3, [&] { output::exportDesign(labels, plainPdf, plain); });
    const double mergePressMs = medianMs(3, [&] { output::exportDesign(labels, pressPdf, press); });
    std::printf("1,000 records on %lld sheets of 30 labels, medians of 3: plain vector PDF %.2f s (%.1f MB), PDF/X-4 %.2f s "
                "(%.1f MB): the conversion adds %.2f s, %.0f%%\n",
                static_cast<long long>(run->sheetCount()), mergePlainMs / 1000, QFileInfo(plainPdf).size() / 1e6,
                mergePressMs / 1000, QFileInfo(pressPdf).size() / 1e6, (mergePressMs - mergePlainMs) / 1000,
                100 * (mergePressMs - mergePlainMs) / mergePlainMs);
}

} // namespace
} // namespace quillmark::bench
