// A print shop's PDF of a merged business card, one card a page: 1,000 records with an SVG logo
// beside the same without it. Seconds, megabytes, and how many times the logo's drawing is
// stored (once: every page shows the one form).
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/itemList.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"
#include "output/Export.h"
#include "output/PrintShop.h"
#include "output/SheetLayout.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace quillmark::bench {
namespace {

// The 96 by 96 screen metrics are used for building the card, the merge setup, the sheet layout
// and the PDF options, so every step converts pixels the same way.
constexpr document::ScreenMetrics kScreen{96, 96};
// One CSV row a record, so one card a page gives 1,000 pages.
constexpr int kRecords = 1000;

// A 3.5 x 2 inch card: a background to the edge, a name, and the logo at the right.
bool makeCard(document::itemList_t& design, bool logo)
{
    // The business-card design comes first, and the background, name and logo are appended to it.
    if (!makeBusinessCards(design, kScreen))
        return false;
    document::itemRec_t* background = design.append(document::kind::kRectangle);
    // Corners at 336 x 192 pixels: 3.5 x 2 inches at 96 pixels an inch (3.5 × 96 = 336, 2 × 96 =
    // 192).
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{336, 0}, std::pair{336, 192}, std::pair{0, 192}}) {
        document::pointRec_t p;
        p.x = p.refX = x;
        p.y = p.refY = y;
        background->points.push_back(p);
    }
    // The bounds and the x1 to y2 box are set by hand to the rectangle the points trace, before
    // deriveFromCanvasUnits is called with the same 96 per inch.
    background->item.minX = background->item.minY = 0;
    background->item.maxX = 336;
    background->item.maxY = 192;
    background->item.lineColor = background->item.fill = 0x8C4E1F;
    background->item.x1 = background->item.y1 = 0;
    background->item.x2 = 336;
    background->item.y2 = 192;
    background->item.shapeState = 2;
    background->item.sides = 5;
    background->setStackOrder(1);
    document::deriveFromCanvasUnits(background, 96, 96);
    document::itemRec_t* t = design.append(document::kind::kText);
    document::setFontName(*t, "DejaVu Sans");
    // "${Name}" draws its text from the Name column of the CSV the section writes.
    document::setText(t, u"${Name}");
    t->item.fontSize = 14;
    t->item.lineColor = 0xFFFFFF;
    t->item.x1 = 20;
    t->item.y1 = 150;
    t->item.x2 = 200;
    t->item.y2 = 150;
    t->setStackOrder(2);
    // Called only once the font, text and size are set.
    render::text::computeTextBox(*t, kScreen);
    if (!logo)
        return true;
    QFile file(QStringLiteral(QUILLMARK_TEST_DATA "/logo.svg"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The data record and the clip are tied together by picture key 7 on both, so changing one key
    // alone leaves the clip without its picture.
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->picture.pictureType = 7;
    data->picture.pictureKey = 7;
    data->pictureStream = file.readAll();
    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 1;
    clip->item.pictureKey = 7;
    clip->item.x1 = 200;
    clip->item.y1 = 16;
    clip->item.x2 = 320;
    clip->item.y2 = 96;
    clip->item.srcRight = 240;
    clip->item.srcBottom = 160;
    clip->setStackOrder(3);
    document::deriveFields(*clip);
    return true;
}

// Form objects in the file, read with qpdf with its objects written out plainly.
int formObjects(const QString& pdf)
{
    // The --qdf output with object streams disabled writes each object's dictionary as plain text,
    // so every form shows as a countable "/Subtype /Form" entry.
    const QString plain = pdf + QStringLiteral(".qdf");
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, plain});
    // qpdf's exit code 3 means it succeeded with warnings, so it is accepted. A timeout or any
    // other failure returns -1, and that value is printed as the count.
    if (!qpdf.waitForFinished(120000) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3))
        return -1;
    QFile file(plain);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return int(file.readAll().count("/Subtype /Form"));
}

} // namespace

QUILLMARK_BENCH_SECTION(printshop, "printshop")
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("people.csv"));
    {
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.write("Name\n");
        for (int i = 1; i <= kRecords; ++i)
            f.write(QStringLiteral("Person %1\n").arg(i).toUtf8());
    }
    // The run without the logo comes first. Peak memory is reset before each run, so the printed
    // peak belongs to that run alone.
    for (const bool logo : {false, true}) {
        resetPeakMemory();
        document::itemList_t design, page;
        output::PdfPageBoxes boxes;
        if (!makeCard(design, logo)) {
            std::printf("the card could not be made\n");
            return;
        }
        // The timing covers the print-shop page, the merge plan and the PDF writing, but not the
        // card's construction.
        const auto start = std::chrono::steady_clock::now();
        // 25.4 / 8 is an eighth of an inch in millimetres.
        if (const QString problem = output::printShopDesign(design, 25.4 / 8, false, page, boxes); !problem.isEmpty()) {
            std::printf("no print-shop page: %s\n", qPrintable(problem));
            return;
        }
        merge::SourceError error;
        const auto source = merge::MergeSource::open(data, {}, error);
        merge::MergeRun::Setup setup;
        setup.design = &page;
        setup.source = source.get();
        setup.metrics = kScreen;
        QString problem;
        // The sheet layout, taken from the print-shop page's header, gives cardsOnSheet.
        // MergeRun::plan uses it to group records into sheets, whose count is printed as pages.
        const output::SheetLayout layout = output::layoutSheet(
            *page.header(), output::exportDevice(*page.header(), output::kDefaultPdfDpi, kScreen), kScreen);
        auto run = merge::MergeRun::plan(setup, layout.cardsOnSheet(), {}, problem);
        if (!run) {
            std::printf("the cards cannot be merged: %s\n", qPrintable(problem));
            return;
        }
        output::PdfSheetOptions options(&render::standardEffects());
        options.metrics = kScreen;
        options.series = run.get();
        options.boxes = boxes;
        const QString out = dir.filePath(logo ? QStringLiteral("logo.pdf") : QStringLiteral("plain.pdf"));
        const std::optional<output::ExportError> failed = output::printToPdf(page, out, options);
        // The time is read before the failure check, so it includes a failed export, but only a
        // success prints it.
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (failed) {
            std::printf("not written: %s\n", qPrintable(failed->message));
            return;
        }
        // formObjects runs after the timing, so qpdf's time is not counted. A count of -1 here
        // means qpdf failed.
        std::printf("%d cards %s: %lld pages in %.2f s, %.2f MB, %d form objects; peak memory %.1f MiB\n", kRecords,
                    logo ? "with an SVG logo" : "without a logo", static_cast<long long>(run->sheetCount()), s,
                    double(QFileInfo(out).size()) / 1e6, formObjects(out), peakMemoryMiB());
    }
}

} // namespace quillmark::bench
