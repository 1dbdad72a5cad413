// Undo and redo: a step costs what it holds, not what the design holds.
#include "Bench.h"

#include "document/History.h"
#include "document/NewDesign.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace quillmark::document;

namespace {

using Clock = std::chrono::steady_clock;

// A design edited in this session: `records` records in all, the items made in steps of a
// thousand, so that the history's index holds every one of them.
void makeDesign(itemList_t& design, int records)
{
    buildNewDesign(design, 1, NewDesignSettings::factory(ScreenMetrics{96, 96}));
    std::int32_t step = 0;
    for (int i = 0; design.size() < std::size_t(records); ++i) {
        if (i % 1000 == 0)
            step = beginNewItems(design).step;
        itemRec_t* r = design.append(kind::kLine);
        r->item.x1 = i % 800;
        r->item.y1 = i % 1000;
        r->item.x2 = r->item.x1 + 40;
        r->item.y2 = r->item.y1 + 25;
        r->setStackOrder(i + 1);
        recordNewItem(*r, step);
    }
}

// Changes `count` live items spread over the design in one step.
void changeItems(itemList_t& design, int count)
{
    design.selectOnly(nullptr);
    std::vector<itemRec_t*> live;
    for (itemRec_t& r : design)
        if (r.isClass0() && r.isLive() && kind::isItem(r.item.kind))
            live.push_back(&r);
    const std::size_t stride = std::max<std::size_t>(1, live.size() / std::size_t(count));
    for (std::size_t i = 0; i < std::size_t(count) && i * stride < live.size(); ++i)
        live[i * stride]->item.selected = 255;
    for (const Replacement& r : beginChange(design).replaced)
        r.copy->item.x1 += 5;
    design.selectOnly(nullptr);
}

struct Figures
{
    double undoUs = 0;
    double redoUs = 0;
};

// Median over batches of the time per undo and per redo, undo and redo taking turns.
Figures undoRedo(itemList_t& design, int batches, int pairsPerBatch)
{
    std::vector<double> undos, redos;
    for (int b = 0; b < batches; ++b) {
        Clock::duration undoTime{}, redoTime{};
        for (int i = 0; i < pairsPerBatch; ++i) {
            const auto t0 = Clock::now();
            undo(design);
            const auto t1 = Clock::now();
            redo(design);
            const auto t2 = Clock::now();
            undoTime += t1 - t0;
            redoTime += t2 - t1;
        }
        const auto us = [&](Clock::duration d) {
            return std::chrono::duration<double, std::micro>(d).count() / pairsPerBatch;
        };
        undos.push_back(us(undoTime));
        redos.push_back(us(redoTime));
    }
    std::sort(undos.begin(), undos.end());
    std::sort(redos.begin(), redos.end());
    return {undos[undos.size() / 2], redos[redos.size() / 2]};
}

struct Case
{
    int records;
    int bigStep;
    itemList_t design;
    Figures one, many;
    double rebuildMs = 0;
};

} // namespace

QUILLMARK_BENCH_SECTION(history, "history")
{
    // The small design cannot hold a step of 10,000 items: it gets one of 1,000.
    Case cases[] = {{2000, 1000, {}, {}, {}, 0}, {200000, 10000, {}, {}, {}, 0}};
    for (Case& c : cases) {
        makeDesign(c.design, c.records);
        changeItems(c.design, 1);
        c.one = undoRedo(c.design, 21, 2000);
        undo(c.design);
        changeItems(c.design, c.bigStep);   // the purge takes the undone 1-item step away
        c.many = undoRedo(c.design, 11, 5);

        // What the first history query after opening a design pays: the index is built then.
        std::vector<double> rebuilds;
        for (int i = 0; i < 5; ++i) {
            c.design.invalidateCaches();
            const auto t0 = Clock::now();
            canUndo(c.design);
            rebuilds.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        }
        std::sort(rebuilds.begin(), rebuilds.end());
        c.rebuildMs = rebuilds[rebuilds.size() / 2];
    }

    std::printf("median per operation over batches of undo+redo pairs (1-item step: 21 x 2000 pairs;"
                " big step: 11 x 5 pairs)\n");
    std::printf("%-34s %14s %14s\n", "", "2,000 records", "200,000 records");
    const Case& small = cases[0];
    const Case& large = cases[1];
    std::printf("%-34s %11.2f us %11.2f us\n", "undo, step of 1 item", small.one.undoUs, large.one.undoUs);
    std::printf("%-34s %11.2f us %11.2f us\n", "redo, step of 1 item", small.one.redoUs, large.one.redoUs);
    std::printf("%-34s %11.3f ms %11s\n", "undo, step of 1,000 items", small.many.undoUs / 1000, "");
    std::printf("%-34s %11.3f ms %11s\n", "redo, step of 1,000 items", small.many.redoUs / 1000, "");
    std::printf("%-34s %11s %11.3f ms\n", "undo, step of 10,000 items", "", large.many.undoUs / 1000);
    std::printf("%-34s %11s %11.3f ms\n", "redo, step of 10,000 items", "", large.many.redoUs / 1000);
    std::printf("%-34s %11.2f ms %11.2f ms\n", "index built at first query", small.rebuildMs,
                large.rebuildMs);
    std::printf("1-item step, 200,000 against 2,000 records: undo x%.2f, redo x%.2f (must stay under 2)\n",
                large.one.undoUs / small.one.undoUs, large.one.redoUs / small.one.redoUs);
    std::printf("per item of the big step: 1,000 of 2,000 records %.3f us, 10,000 of 200,000 records"
                " %.3f us (undo+redo)\n",
                (small.many.undoUs + small.many.redoUs) / 1000,
                (large.many.undoUs + large.many.redoUs) / 10000);
}
