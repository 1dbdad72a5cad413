/*
 * Builds the fixed designs, points and data that the benchmarks measure. A design is first made
 * new, with pixel units or the factory's defaults. Page setup or a preset then turns it into a
 * sheet of labels or cards, and items are appended onto it. The label text holds merge tokens
 * naming the columns of the file that writeAddressData writes. planMerge lays the design's sheet
 * out at a given dpi to plan a merge of such data over one sheet's cards, and it reads the
 * design's header, so it needs a design whose page setup succeeded.
 */
#include "BenchDesigns.h"

#include "document/NewDesign.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "output/SheetLayout.h"
#include "render/text/TextLayout.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstdint>

namespace quillmark::bench {

using document::itemRec_t;
using document::pointRec_t;

void buildPixelDesign(document::itemList_t& design, const document::ScreenMetrics& screen, int cardWidth,
                      int cardHeight)
{
    document::NewDesignSettings s = document::NewDesignSettings::factory(screen);
    s.unitsMode = 1;
    s.scaleX = s.scaleY = 1;
    s.originX = s.originY = 0;
    s.cardWidth = cardWidth;
    s.cardHeight = cardHeight;
    document::buildNewDesign(design, 1, s);
}

void addPoint(itemRec_t* r, int x, int y)
{
    pointRec_t p;
    p.x = x;
    p.y = y;
    r->points.push_back(p);
}

void addAnchoredPoint(itemRec_t* r, int x, int y)
{
    addPoint(r, x, y);
    r->points.back().refX = x;
    r->points.back().refY = y;
}

// Starting the box at the extreme values lets the first point set both its ends; with no points
// the box stays at INT32_MAX for the minimums and INT32_MIN for the maximums.
void fitPointBox(itemRec_t* r)
{
    r->item.minX = r->item.minY = INT32_MAX;
    r->item.maxX = r->item.maxY = INT32_MIN;
    for (const pointRec_t& p : r->points) {
        r->item.minX = std::min(r->item.minX, p.x);
        r->item.maxX = std::max(r->item.maxX, p.x);
        r->item.minY = std::min(r->item.minY, p.y);
        r->item.maxY = std::max(r->item.maxY, p.y);
    }
}

bool makeAddressLabels(document::itemList_t& design, const document::ScreenMetrics& screen)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(screen));
    settings::pageset_t setup;
    setup.units = settings::units::kInches;
    settings::miry_t& m = setup.current();
    // Letter paper, labels of 2 5/8 x 1 inches, 3 across and 10 down.
    const char16_t* values[] = {u"8 1/2", u"11", u"2 5/8", u"1", u"3/16", u"1/2", u"3/16", u"1/2", u"10", u"3",
                                u"0", u"1/8"};
    // The twelve entries go, as text and in the array's order, into the setup's current measures.
    for (int i = 0; i < 12; ++i)
        m.values[i] = QString::fromUtf16(values[i]);
    // Refused page setup, or a design left without a header, ends the build before any text is
    // added.
    if (!output::applyPageSetup(design, setup, settings::designType::kLabels, true,
                                output::PageSetupContext{screen, {10, 1, 0.25}, {10, 1, 0.25}})
        || !design.header())
        return false;
    const output::SheetLayout l =
        output::layoutSheet(*design.header(), output::exportDevice(*design.header(), 300, screen), screen);
    std::printf("labels on a sheet: %lld\n", static_cast<long long>(l.cardCount()));
    // Four lines stacked 1 to 4: the first bold (weight 700), the others 400; tops at 14 + 14 *
    // stack, so 28, 42, 56 and 70 units, each box of zero height until computeTextBox is called
    // with the text in place.
    int stack = 1;
    for (const char16_t* line : {u"${Name}", u"${Street}", u"${Town}", u"No. ${#:00000}"}) {
        document::itemRec_t* t = design.append(document::kind::kText);
        document::setFontName(*t, "DejaVu Sans");
        document::setText(t, line);
        t->item.fontSize = 9;
        t->item.fontWeight = stack == 1 ? 700 : 400;
        t->item.x1 = 12;
        t->item.y1 = 14 + 14 * stack;
        t->item.x2 = 200;
        t->item.y2 = t->item.y1;
        t->item.textOptions[3] = 1;
        t->setStackOrder(stack++);
        render::text::computeTextBox(*t, screen);
    }
    return true;
}

bool makeBusinessCards(document::itemList_t& design, const document::ScreenMetrics& screen)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(screen));
    settings::pageset_t setup;
    setup.units = settings::units::kInches;
    // The && chain stops at the first failure, so page setup runs only once the preset has filled
    // the setup.
    return output::applyPreset(setup, settings::designType::kBusinessCards, settings::units::kInches, 1)
           && output::applyPageSetup(design, setup, settings::designType::kBusinessCards, true,
                                     output::PageSetupContext{screen, {10, 1, 0.25}, {10, 1, 0.25}})
           && design.header();
}

QString writeAddressData(const QString& path, int records)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("Name,Street,Town\n");
    for (int i = 1; i <= records; ++i)
        f.write(QStringLiteral("Person %1,\"%2 Long Street, Flat %3\",Town %4\n").arg(i).arg(i % 997).arg(i % 13).arg(i % 101).toUtf8());
    return path;
}

std::unique_ptr<merge::MergeRun> planMerge(document::itemList_t& design, merge::MergeSource& source,
                                           const document::ScreenMetrics& screen, int dpi, QString& problem)
{
    merge::MergeRun::Setup setup;
    setup.design = &design;
    setup.source = &source;
    setup.metrics = screen;
    // design.header() is dereferenced unchecked, so the design must already have one, as after
    // makeAddressLabels returns true.
    const output::SheetLayout layout =
        output::layoutSheet(*design.header(), output::exportDevice(*design.header(), dpi, screen), screen);
    return merge::MergeRun::plan(setup, layout.cardsOnSheet(), {}, problem);
}

} // namespace quillmark::bench
