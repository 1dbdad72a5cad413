#include "output/PrintShop.h"

#include "document/PrintMarks.h"
#include "document/itemList.h"
#include "document/itemRec.h"
#include "output/SheetLayout.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QPageLayout>

#include <cmath>

namespace quillmark::output {

namespace {

constexpr double kMmPerInch = 25.4;
constexpr double kPointsPerMm = 72.0 / kMmPerInch;
// The page Qt writes is this much larger than the print-shop page on every side, so that
// rounding it to whole points never leaves it short; the finishing cuts it back.
constexpr double kSpareMm = 1.0;
// The bleed is drawn this much wider than the page's, so that no rounding to device pixels
// leaves a white row at the page's edge.
constexpr double kOvershootMm = 0.25;

} // namespace

double defaultPrintShopBleedMm(const document::itemRec_t& header)
{
    return header.header.unitsMode == settings::units::kInches ? kMmPerInch / 8 : 3.0;
}

QString printShopDesign(const document::itemList_t& design, double bleedMm, bool cropMarks,
                        document::itemList_t& out, PdfPageBoxes& boxes)
{
    const document::itemRec_t* header = design.header();
    if (!header)
        return QStringLiteral("the design has no header record");
    const document::headerBlock_t& h = header->header;
    if (headerFamily(h) != DesignFamily::Card)
        return QStringLiteral("a print-shop file holds one card a page, and this design prints a whole sheet: "
                              "export it as a PDF instead");
    if (h.unitsMode != settings::units::kMillimeters && h.unitsMode != settings::units::kInches)
        return QStringLiteral("a page set up in pixels has no size on paper: set it up in millimetres or inches");
    if (!(bleedMm >= 0 && bleedMm <= kMaxPrintShopBleedMm))
        return QStringLiteral("the bleed must be from 0 to %1 mm").arg(kMaxPrintShopBleedMm);
    const CardGrid grid = cardGrid(h);
    const double perUnit = h.unitsMode == settings::units::kInches ? kMmPerInch : 1.0;
    const double cardW = grid.cardWidth * perUnit, cardH = grid.cardHeight * perUnit;
    if (!(cardW > 0) || !(cardH > 0) || !std::isfinite(cardW) || !std::isfinite(cardH))
        return QStringLiteral("the design's card has no size");

    out = document::liveCopy(design, design.shownSide());
    document::itemRec_t* page = out.header();
    using namespace settings::pageValue;
    const double around = bleedMm + (cropMarks ? kPrintShopMarksRoomMm : 0.0);
    const auto set = [&](int index, double mm) {
        page->header.pageSetupValues[index < kRows ? index : index - 2] = mm / perUnit;
    };
    // The spare goes on every side: the back of a two-sided card mirrors the page.
    set(kPaperWidth, cardW + 2 * (around + kSpareMm));
    set(kPaperHeight, cardH + 2 * (around + kSpareMm));
    set(kMarginLeft, around + kSpareMm);
    set(kMarginTop, around + kSpareMm);
    set(kMarginRight, around + kSpareMm);
    set(kMarginBottom, around + kSpareMm);
    set(kRowGap, 0);
    set(kColumnGap, 0);
    page->header.rows = 1;
    page->header.columns = 1;
    document::setDesignPrintMarks(out, document::PrintMarks{cropMarks, bleedMm > 0 ? bleedMm + kOvershootMm : 0});

    const std::optional<QPageLayout> qtPage = paperPageLayout(*page);
    if (!qtPage)
        return QStringLiteral("the card is too large to be a page");
    const double top = qtPage->fullRectPoints().height();
    const auto box = [&](double left, double fromTop, double w, double ht) {
        return QRectF(left * kPointsPerMm, top - (fromTop + ht) * kPointsPerMm, w * kPointsPerMm, ht * kPointsPerMm);
    };
    const double edge = kSpareMm + around;
    boxes.media = box(kSpareMm, kSpareMm, cardW + 2 * around, cardH + 2 * around);
    boxes.trim = box(edge, edge, cardW, cardH);
    boxes.bleed = box(edge - bleedMm, edge - bleedMm, cardW + 2 * bleedMm, cardH + 2 * bleedMm);
    return {};
}

} // namespace quillmark::output
