// Editing a big design: in 10,000 flat items on a 1600 × 1600 card, dragging one item (the press
// that lifts it, each pointer move, the release that puts it down) and typing a character into a
// text, with and without a shadow, each beside a full repaint of the same canvas. A move and a
// release should cost a small fraction of the full repaint, and a key what the text's own area
// costs.
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/itemList.h"
#include "editing/DesignEditor.h"
#include "render/Outline.h"
#include "render/PaintPipeline.h"

#include <QFontDatabase>

#include <cstdio>
#include <functional>
#include <random>

using namespace quillmark;
using namespace quillmark::document;
using bench::addAnchoredPoint;
using bench::cpuMs;
using bench::fitPointBox;

namespace {

// The same metrics go to the design builder and to the editor, so the design and the editor work
// from identical figures.
const ScreenMetrics kScreen{96, 96};

// 10,000 flat outlines and fills of every family, 10 to 150 pixels across, a tenth of them
// texts, over a 1600 × 1600 pixel card.
void makeDesign(itemList_t& design, int items)
{
    bench::buildPixelDesign(design, kScreen, 1600, 1600);
    // A fixed seed gives the same 10,000 items on every run, so timings from separate runs compare
    // like with like.
    std::mt19937 rng(3);
    // Inclusive on both ends: uniform(10, 150) is 10 plus rng() modulo 141, so it yields 10 to
    // 150.
    const auto uniform = [&](int lo, int hi) { return lo + int(rng() % unsigned(hi - lo + 1)); };
    for (int i = 0; i < items; ++i) {
        const int x = uniform(0, 1500), y = uniform(0, 1500), w = uniform(10, 150), h = uniform(10, 150);
        itemRec_t* r = nullptr;
        // The kinds repeat every ten items: 0 is a text (the tenth), 1 a line, 2 and 3 rectangles,
        // 4 a triangle, 5 a circle, 6 an ellipse, 7 a pie, and 8 and 9 polygons.
        switch (i % 10) {
        case 0:
            r = design.append(kind::kText);
            setFontName(*r, "Liberation Sans");
            setText(r, u"Dragging");
            r->item.fontSize = 8 + i % 5 * 4;
            // Texts and lines are placed through their end fields and then passed to deriveFields,
            // while the point-based kinds below get points and go through fitPointBox.
            r->item.x1 = x, r->item.y1 = y, r->item.x2 = x + w, r->item.y2 = y;
            deriveFields(*r);
            break;
        case 1:
            r = design.append(kind::kLine);
            r->item.x1 = x, r->item.y1 = y, r->item.x2 = x + w, r->item.y2 = y + h / 3;
            r->item.lineWidthPx = uniform(1, 4);
            deriveFields(*r);
            break;
        case 2:
        case 3:
            r = design.append(kind::kRectangle);
            addAnchoredPoint(r, x, y), addAnchoredPoint(r, x + w, y);
            addAnchoredPoint(r, x + w, y + h), addAnchoredPoint(r, x, y + h);
            r->item.shapeState = 2;
            break;
        case 4:
            r = design.append(kind::kTriangle);
            addAnchoredPoint(r, x, y + h), addAnchoredPoint(r, x + w / 2, y), addAnchoredPoint(r, x + w, y + h);
            r->item.shapeState = 2;
            break;
        case 5:
            r = design.append(kind::kCircle);
            // Both points use w alone, so the circle fits a w-wide square. Its first point is the
            // square's middle and its second lies w/2 to the right.
            addAnchoredPoint(r, x + w / 2, y + w / 2), addAnchoredPoint(r, x + w, y + w / 2);
            break;
        case 6:
            r = design.append(kind::kEllipse);
            addAnchoredPoint(r, x + w / 2, y + h / 2), addAnchoredPoint(r, x + w, y + h / 3);
            addAnchoredPoint(r, x + w / 3, y);
            break;
        case 7:
            r = design.append(kind::kPie);
            addAnchoredPoint(r, x + w / 2, y + h / 2), addAnchoredPoint(r, x + w, y + h / 3);
            addAnchoredPoint(r, x + w / 3, y);
            break;
        default:
            r = design.append(kind::kPolygon);
            addAnchoredPoint(r, x + w / 2, y + w / 2), addAnchoredPoint(r, x + w, y + w / 2);
            // Only i ending in 8 or 9 reach here, and i % 4 still cycles through all four values:
            // i = 8, 9, 18 and 19 give 5, 6, 7 and 8 sides.
            r->item.sides = 5 + i % 4;
            break;
        }
        // Texts and lines have no points, so they keep the extent deriveFields gave them.
        if (!r->points.empty())
            fitPointBox(r);
        r->item.lineColor = int(rng() & 0xFFFFFF);
        r->item.lineWeight = uniform(1, 10) / 10.0;
        // A third each take the two negative fill codes, and the rest take a random 24-bit colour.
        r->item.fill = i % 3 == 0 ? -2 : i % 3 == 1 ? -1 : int(rng() & 0xFFFFFF);
        // Stack orders run from 1 to 10,000 in creation order, which leaves 10001 and 10002 free
        // for the box and the text that go on top.
        r->setStackOrder(i + 1);
    }
}

} // namespace

QUILLMARK_BENCH_SECTION(drag, "drag")
{
    // Registers the bundled font file so the family named through setFontName is available to Qt
    // during layout.
    QFontDatabase::addApplicationFont(QStringLiteral(QUILLMARK_TEST_DATA "/fonts/LiberationSans-Regular.ttf"));
    editing::DesignEditor editor(kScreen);
    itemList_t& design = editor.design();
    makeDesign(design, 10000);
    // An outlined rectangle on top to drag, and a text on top to type into.
    itemRec_t* box = design.append(kind::kRectangle);
    addAnchoredPoint(box, 700, 700), addAnchoredPoint(box, 780, 700);
    addAnchoredPoint(box, 780, 760), addAnchoredPoint(box, 700, 760);
    fitPointBox(box);
    box->item.lineWeight = 0.5, box->item.fill = 0x4080C0, box->item.shapeState = 2;
    box->setStackOrder(10001);
    itemRec_t* text = design.append(kind::kText);
    setFontName(*text, "Liberation Sans");
    setText(text, u"Typed");
    text->item.fontSize = 16;
    text->item.x1 = 300, text->item.y1 = 300, text->item.x2 = 500, text->item.y2 = 300;
    text->setStackOrder(10002);
    deriveFields(*text);
    // The design must be fully built before designLoaded and layOut, because the repaints and
    // edits below work on what those calls set up.
    editor.designLoaded(1);
    editor.pipeline().layOut(QSize(1800, 1800));

    std::vector<double> full;
    for (int i = 0; i < 5; ++i)
        full.push_back(cpuMs([&] { editor.pipeline().fullRepaint(false); }));
    const double fullMs = bench::median(full);
    std::printf("  full repaint, 10,000 items at 100 %%: CPU %.1f ms\n", fullMs);

    // Setting twice marks the press as the second click of a double click.
    const auto pointer = [&](QPoint at, Qt::MouseButton button = Qt::NoButton, bool twice = false) {
        return editing::PointerInput{at, button, Qt::NoModifier, twice};
    };
    // Select the box, then drag it by its middle handle back and forth, 40 moves a drag.
    editor.press(pointer({740, 700}, Qt::LeftButton));
    editor.release(pointer({740, 700}, Qt::LeftButton));
    editor.postPaint();
    std::vector<double> presses, moves, releases;
    int moved = 0;
    for (int drag = 0; drag < 6; ++drag) {
        // Each drag starts from whatever is selected now; if the selection was lost, the remaining
        // drags are skipped rather than timed on nothing.
        const itemRec_t* selected = design.soleSelected();
        if (!selected)
            break;
        // For the untouched box this is ((700 + 780) / 2, (700 + 760) / 2) = (740, 730).
        const QPoint start((selected->item.minX + selected->item.maxX) / 2, (selected->item.minY + selected->item.maxY) / 2);
        const int before = selected->item.minX;
        presses.push_back(cpuMs([&] { editor.press(pointer(start, Qt::LeftButton)); }));
        // Even drags go right and odd drags go left, so the box swings back and forth around its
        // first place.
        const int direction = drag % 2 ? -1 : 1;
        for (int step = 1; step <= 40; ++step) {
            // step * 3 / 2 reaches 60 pixels at step 40, and step % 7 adds a vertical wobble of 0
            // to 6 pixels.
            const QPoint at = start + QPoint(direction * step * 3 / 2, step % 7);
            moves.push_back(cpuMs([&] { editor.move(pointer(at)); }));
        }
        // The release lands exactly 60 pixels sideways on the start row, dropping the wobble.
        const QPoint end = start + QPoint(direction * 60, 0);
        releases.push_back(cpuMs([&] { editor.release(pointer(end, Qt::LeftButton)); }));
        editor.postPaint();
        // The bool adds 1 for each drag whose selected item ended with a different minX.
        moved += design.soleSelected() && design.soleSelected()->item.minX != before;
    }
    if (moved < 6)
        std::printf("  (only %d of 6 drags moved the item)\n", moved);
    std::printf("  dragging one item: press CPU %.2f ms, pointer move CPU %.3f ms (%.1f %% of the full repaint),"
                " release CPU %.2f ms (%.1f %%)\n",
                bench::median(presses), bench::median(moves), 100 * bench::median(moves) / fullMs, bench::median(releases),
                100 * bench::median(releases) / fullMs);

    // Type into the text: a double click on it starts editing, then one character a key.
    const auto typeInto = [&](const char* what) {
        // (320, 295) lies just above the text's (300, 300) start point.
        editor.press(pointer({320, 295}, Qt::LeftButton));
        editor.release(pointer({320, 295}, Qt::LeftButton));
        editor.press(pointer({320, 295}, Qt::LeftButton, true));
        editor.release(pointer({320, 295}, Qt::LeftButton));
        std::vector<double> keys;
        for (int i = 0; i < 30; ++i)
            keys.push_back(cpuMs([&] { editor.key(i % 2 ? Qt::Key_Backspace : Qt::Key_A, {}, i % 2 ? QString() : QStringLiteral("a")); }));
        // Escape ends editing, and a click at (1590, 1590), far from the text, follows so the next
        // typeInto starts from the same state.
        editor.key(Qt::Key_Escape, {});
        editor.press(pointer({1590, 1590}, Qt::LeftButton));
        editor.release(pointer({1590, 1590}, Qt::LeftButton));
        std::printf("  typing a character into a text%s: CPU %.2f ms a key (%.1f %% of the full repaint)\n", what,
                    bench::median(keys), 100 * bench::median(keys) / fullMs);
    };
    typeInto("");
    text->item.shadowElevation = 20, text->item.shadowFade = 40, text->item.shadowLightness = 120;
    // The same shadow goes on every text still placed at (300, 300), in case the live text is no
    // longer the record `text` points to.
    for (itemRec_t& r : design)
        if (r.isClass0() && r.item.kind == kind::kText && r.item.x1 == 300 && r.item.y1 == 300)
            r.item.shadowElevation = 20, r.item.shadowFade = 40, r.item.shadowLightness = 120;
    // Reporting the change and repainting once before the second typeInto keeps that first full
    // paint of the shadow out of the key timings.
    editor.designChanged();
    editor.pipeline().fullRepaint(false);
    typeInto(" that casts a shadow");
}
