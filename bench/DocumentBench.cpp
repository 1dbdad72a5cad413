// Design files: write and read of large designs against plain buffered I/O of the same bytes.
#include "Bench.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <malloc.h>
#include <vector>

using namespace quillmark::document;

namespace {

// A design of `items` items: mostly lines, with a text and a triangle every tenth item, so
// that the payload paths are on the clock too.
void makeDesign(itemList_t& design, int items)
{
    buildNewDesign(design, 1, NewDesignSettings::factory(ScreenMetrics{96, 96}));
    for (int i = 0; i < items; ++i) {
        const int k = i % 10 == 3 ? kind::kText : i % 10 == 7 ? kind::kTriangle : kind::kLine;
        itemRec_t* r = design.append(k);
        r->item.x1 = i % 800;
        r->item.y1 = i % 1000;
        r->item.x2 = r->item.x1 + 40;
        r->item.y2 = r->item.y1 + 25;
        r->setStackOrder(i + 1);
        deriveFromCanvasUnits(r, 96, 96);
        deriveFields(*r);
        if (k == kind::kText)
            setText(r, u"Happy birthday\u07ECfrom all of us");
        if (k == kind::kTriangle)
            r->points.resize(3);
    }
}

double plainReadMs(const QString& path)
{
    std::vector<char> buffer(1 << 16);
    return quillmark::bench::medianMs(5, [&] {
        FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
        while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {}
        std::fclose(f);
    });
}

// The same bytes read into memory of their own, as a program that keeps them must.
double plainReadAllMs(const QString& path)
{
    return quillmark::bench::medianMs(5, [&] {
        FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fseek(f, 0, SEEK_SET);
        char* bytes = static_cast<char*>(std::malloc(size_t(size)));
        std::size_t at = 0;
        while (at < size_t(size)) {
            const std::size_t got = std::fread(bytes + at, 1, std::min<std::size_t>(1 << 16, size_t(size) - at), f);
            if (got == 0)
                break;
            at += got;
        }
        std::fclose(f);
        std::free(bytes);
    });
}

double plainWriteMs(const QString& from, const QString& to)
{
    QFile in(from);
    in.open(QIODevice::ReadOnly);
    const QByteArray bytes = in.readAll();
    return quillmark::bench::medianMs(5, [&] {
        FILE* f = std::fopen(to.toLocal8Bit().constData(), "wb");
        for (qsizetype at = 0; at < bytes.size(); at += 1 << 16)
            std::fwrite(bytes.constData() + at, 1, std::min<qsizetype>(1 << 16, bytes.size() - at), f);
        std::fflush(f);
        std::fclose(f);
    });
}

struct Figures
{
    double writeMs, readMs, plainReadMs, plainReadAllMs, plainWriteMs, fileMiB, readPeakMiB;
};

Figures measure(int items, const QString& folder)
{
    const QString path = folder + QStringLiteral("/design-%1.qlmk").arg(items);
    Figures f{};
    {
        itemList_t design;
        makeDesign(design, items);
        f.writeMs = quillmark::bench::medianMs(5, [&] { writeDesign(design, path); });
    }
    f.fileMiB = QFileInfo(path).size() / (1024.0 * 1024.0);
    // Write-back of what the writes left dirty would otherwise run on the other core while the
    // reads are timed.
    ::sync();
    f.plainReadMs = plainReadMs(path);
    f.plainReadAllMs = plainReadAllMs(path);
    f.plainWriteMs = plainWriteMs(path, folder + QStringLiteral("/plain.bin"));
    // The read alone: freeing the design afterwards is not on the clock.
    std::vector<double> reads;
    for (int i = 0; i < 5; ++i) {
        itemList_t design;
        reads.push_back(quillmark::bench::medianMs(1, [&] { readDesign(path, design); }));
    }
    std::sort(reads.begin(), reads.end());
    f.readMs = reads[reads.size() / 2];
    // Peak memory of one read into an empty design, above what the process held before it.
    malloc_trim(0);   // hand freed memory back, or the read reuses it unseen
    quillmark::bench::resetPeakMemory();
    const double base = quillmark::bench::peakMemoryMiB();
    {
        itemList_t design;
        readDesign(path, design);
    }
    f.readPeakMiB = quillmark::bench::peakMemoryMiB() - base;
    return f;
}

} // namespace

QUILLMARK_BENCH_SECTION(document, "document")
{
    QTemporaryDir folder;
    const Figures small = measure(10000, folder.path());
    const Figures large = measure(100000, folder.path());
    for (const auto& [items, f] : {std::pair{10000, small}, {100000, large}}) {
        std::printf("design file, %d items (%.1f MiB)\n", items, f.fileMiB);
        std::printf("  write  %8.1f ms   plain buffered write %7.1f ms   ratio %.2f\n", f.writeMs,
                    f.plainWriteMs, f.writeMs / f.plainWriteMs);
        std::printf("  read   %8.1f ms   plain buffered read  %7.1f ms   ratio %.2f"
                    "   (into memory of its own %.1f ms, ratio %.2f)\n",
                    f.readMs, f.plainReadMs, f.readMs / f.plainReadMs, f.plainReadAllMs,
                    f.readMs / f.plainReadAllMs);
        std::printf("  peak memory of a read: %.1f MiB (%.2f x the file)\n", f.readPeakMiB,
                    f.readPeakMiB / f.fileMiB);
    }
    std::printf("growth 10,000 -> 100,000 items: write x%.1f, read x%.1f (linear: x10)\n",
                large.writeMs / small.writeMs, large.readMs / small.readMs);
}
