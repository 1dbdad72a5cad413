/*
 * Checks the spatial index of a PaintPipeline against a full scan of the design. A 1600 by 1600
 * pixel design is edited at random: items are created, changed, moved in place, erased, joined,
 * split, restacked, pasted, undone, redone, reloaded and swapped in stacking. After each
 * operation, queries over random boxes must find every record the scan finds, only unhidden
 * class-0 records and in list order. After a refresh, the index's paint order must equal
 * render::paintOrder.
 */
#include "document/Clipboard.h"
#include "document/DesignFile.h"
#include "document/Groups.h"
#include "document/History.h"
#include "render/PaintPipeline.h"

#include "RenderFixtures.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using namespace quillmark;
using namespace quillmark::document;
using quillmark::render::ItemExtent;
using quillmark::render::PaintPipeline;
using quillmark::render::UnitBox;
namespace fixtures = quillmark::testing;

namespace {

// Shifts every coordinate of a record, as a drag does.
void shift(itemRec_t& r, std::int32_t dx, std::int32_t dy)
{
    itemBlock_t& b = r.item;
    // The bounds minX..maxY move along with the ends, so an item's extent follows it without being
    // measured again.
    b.x1 += dx, b.x2 += dx, b.minX += dx, b.maxX += dx;
    b.y1 += dy, b.y2 += dy, b.minY += dy, b.maxY += dy;
    for (pointRec_t& p : r.points)
        p.x += dx, p.y += dy;
}

// What the index must answer for `box`, found by measuring every record of the list afresh.
std::vector<itemRec_t*> scanned(itemList_t& design, const PaintPipeline& pipeline, const UnitBox& box)
{
    std::vector<itemRec_t*> found;
    for (itemRec_t& r : design) {
        if (!r.isClass0() || r.item.hidden != 0)
            continue;
        const ItemExtent e = pipeline.extentOf(r);
        // An extent marked everywhere matches any box. An empty box matches none unless it is
        // marked everywhere.
        if (e.everywhere || (!e.box.empty() && e.box.meets(box)))
            found.push_back(&r);
    }
    return found;
}

} // namespace

// Random edits of every sort, undos, redos and a reload, each followed by queries over random
// boxes: what the index finds is what a full scan finds (it may find more, never less, and never
// a record that is not live), in list order, and it names the item painted at each position and
// keeps the paint order.
TEST(ItemIndex, AgreesWithAFullScanAfterRandomEditsUndosAndRedos)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto roll = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
        itemList_t design;
        fixtures::buildPixelDesign(design, 1600, 1600);
        render::CanvasView view;
        PaintPipeline pipeline(design, view, fixtures::kScreen96);
        pipeline.layOut(QSize(800, 600));
        Clipboard clipboard;

        const auto liveItems = [&] {
            std::vector<itemRec_t*> items;
            for (itemRec_t& r : design)
                if (r.isClass0() && r.isLive() && (kind::isItem(r.item.kind) || r.item.kind == kind::kGroup))
                    items.push_back(&r);
            return items;
        };
        const auto selectSome = [&] {
            design.selectOnly(nullptr);
            bool any = false;
            for (itemRec_t* r : liveItems())
                if (roll(3) == 0)
                    r->item.selected = 255, any = true;
            return any;
        };
        const auto create = [&] {
            const std::int32_t step = beginNewItems(design).step;
            // x and y fall in -50..1649, so some items lie partly off the design. Widths are up to
            // 120, or up to 900 once in eight draws; heights are up to 120.
            const int x = roll(1700) - 50, y = roll(1700) - 50, w = 1 + roll(roll(8) == 0 ? 900 : 120),
                      h = 1 + roll(120);
            itemRec_t* r = roll(2) ? fixtures::addBox(design, x, y, x + w, y + h, design.topStackPosition() + 1, 0)
                                   : fixtures::addLine(design, x, y, x + w, y + h, design.topStackPosition() + 1);
            // A quarter of the new items get a shadow elevation of 1 to 5.
            r->item.shadowElevation = roll(4) == 0 ? 1 + roll(5) : 0;
            recordNewItem(*r, step);
        };
        // Changes of the copies of the latest step, made in place as a drag or a restyle makes
        // them, and once more in place as a drag goes on.
        std::vector<itemRec_t*> latestCopies;
        const auto move = [&](itemRec_t& r) { shift(r, roll(301) - 150, roll(301) - 150); };
        const auto restyle = [&](itemRec_t& r) {
            const double weights[] = {0.1, 0.5, 2.0, 6.0};
            r.item.lineWeight = weights[roll(4)];
            r.item.shadowElevation = roll(2) ? 1 + roll(5) : 0;
        };
        const auto change = [&](const std::function<void(itemRec_t&)>& edit) {
            latestCopies.clear();
            if (!selectSome())
                return;
            for (const Replacement& r : beginChange(design).replaced) {
                edit(*r.copy);
                latestCopies.push_back(r.copy);
            }
        };

        const std::vector<std::function<void()>> operations{
            create,
            create,
            [&] { change(move); },
            [&] { change(restyle); },
            [&] {
                // Moves a copy again without opening a new step, as a continuing drag does. The
                // index must notice this change in place.
                for (itemRec_t* r : latestCopies)
                    if (r->isLive())
                        move(*r);
            },
            [&] { selectSome() && eraseSelection(design).step; },
            [&] { selectSome() && joinSelection(design, fixtures::kScreen96).change.step; },
            [&] { selectSome() && splitSelection(design).step; },
            [&] { selectSome() && restackSelection(design, roll(2) ? StackMove::ToFront : StackMove::ToBack).step; },
            [&] {
                if (!selectSome())
                    return;
                clipboard.copyFrom(design);
                for (itemRec_t* r : clipboard.pasteInto(design).pasted)
                    if (r->item.kind != kind::kGroup)
                        move(*r);
            },
            [&] { design.selectOnly(nullptr), undo(design); },
            [&] { design.selectOnly(nullptr), undo(design); },
            [&] { design.selectOnly(nullptr), redo(design); },
            [&] {
                QByteArray bytes;
                QBuffer out(&bytes);
                out.open(QIODevice::WriteOnly);
                ASSERT_TRUE(writeDesign(design, out));
                QBuffer in(&bytes);
                in.open(QIODevice::ReadOnly);
                ReadOptions options;
                options.metrics = fixtures::kScreen96;
                ASSERT_TRUE(readDesign(in, design, options).ok());
            },
            [&] {
                // Two copies of the latest step trade their places in the stack, in place.
                std::vector<itemRec_t*> stacked;
                for (itemRec_t* r : latestCopies)
                    if (r->isLive() && r->item.stackOrder >= 1)
                        stacked.push_back(r);
                if (stacked.size() >= 2) {
                    const std::int32_t first = stacked.front()->item.stackOrder;
                    stacked.front()->setStackOrder(stacked.back()->item.stackOrder);
                    stacked.back()->setStackOrder(first);
                }
            },
        };
        // Indexes 4 and the last operation are the in-place edits, which keep latestCopies. Any
        // other operation empties it first.
        const int kInPlace[] = {4, int(operations.size()) - 1};   // edit the latest copies again

        for (int op = 0; op < 150; ++op) {
            const int which = roll(int(operations.size()));
            if (std::find(std::begin(kInPlace), std::end(kInPlace), which) == std::end(kInPlace))
                latestCopies.clear();
            operations[which]();
            SCOPED_TRACE(::testing::Message() << "operation " << op << " (" << which << ")");

            for (int q = 0; q < 6; ++q) {
                const std::int64_t x = roll(1800) - 100, y = roll(1800) - 100;
                // Query 0 covers everything. Queries 1 and 2 are at most 3 units wide and high,
                // and queries 3 to 5 up to 599.
                const UnitBox box = q == 0 ? UnitBox{-100000, -100000, 100000, 100000}
                                           : UnitBox{x, y, x + roll(q < 3 ? 4 : 600), y + roll(q < 3 ? 4 : 600)};
                const std::vector<itemRec_t*> found = pipeline.index().near(box);
                for (itemRec_t* r : scanned(design, pipeline, box)) {
                    // Only misses fail: extra records in the result are allowed.
                    ASSERT_NE(std::find(found.begin(), found.end(), r), found.end())
                        << "item " << r->item.recordId << " missed by the box " << box.left << "," << box.top;
                }
                for (std::size_t i = 0; i < found.size(); ++i) {
                    ASSERT_TRUE(found[i]->isClass0() && found[i]->item.hidden == 0) << "a record not live";
                    if (i > 0) {
                        // List positions must rise strictly, so the results keep list order
                        // without duplicates.
                        ASSERT_LT(pipeline.index().listPosition(*found[i - 1]),
                                  pipeline.index().listPosition(*found[i]));
                    }
                }
            }
            // Brings the index up to date before its paint order is checked.
            pipeline.index().refresh();
            for (itemRec_t* r : render::paintOrder(design))
                ASSERT_TRUE(pipeline.index().paintedAtItsPosition(*r)) << "item " << r->item.recordId;
            const std::vector<itemRec_t*> order = render::paintOrder(design);
            ASSERT_EQ(pipeline.index().paintOrder(), order) << "the paint order the index keeps";
            for (itemRec_t& r : design)
                if (r.isClass0() && r.item.hidden == 0 && pipeline.index().paintedAtItsPosition(r)) {
                    ASSERT_NE(std::find(order.begin(), order.end(), &r), order.end()) << "item " << r.item.recordId;
                }
        }
    }
}
