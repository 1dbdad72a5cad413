// Design files: write and read of large designs against plain buffered I/O of the same bytes.
#include "Bench.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/RecoveryStore.h"

#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <iterator>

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

// One timed call, in milliseconds.
template <class Work>
double timeMs(Work&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The bytes read through a 64 KiB buffer and dropped.
void plainRead(const QString& path)
{
    static std::vector<char> buffer(1 << 16);
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
    while (std::fread(buffer.data(), 1, buffer.size(), f) == buffer.size()) {}
    std::fclose(f);
}

// The same bytes read through a 64 KiB buffer into memory that keeps them, as a program that
// keeps what it reads must: `memory` when given (memory kept from an earlier read, as the heap
// keeps much of what a closed design gave back), else memory of their own, fresh.
void plainReadKept(const QString& path, std::vector<char>* memory)
{
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "rb");
    std::fseek(f, 0, SEEK_END);
    const std::size_t size = std::size_t(std::ftell(f));
    std::fseek(f, 0, SEEK_SET);
    char* bytes = memory ? memory->data() : static_cast<char*>(std::malloc(size));
    std::size_t at = 0;
    while (at < size) {
        const std::size_t got = std::fread(bytes + at, 1, std::min<std::size_t>(1 << 16, size - at), f);
        if (got == 0)
            break;
        at += got;
    }
    std::fclose(f);
    if (!memory)
        std::free(bytes);
}

// The bytes written through a 64 KiB buffer; with `flush`, flushed to the disk as a save must
// before it may replace the old file.
void plainWrite(const QByteArray& bytes, const QString& to, bool flush)
{
    FILE* f = std::fopen(to.toLocal8Bit().constData(), "wb");
    for (qsizetype at = 0; at < bytes.size(); at += 1 << 16)
        std::fwrite(bytes.constData() + at, 1, std::min<qsizetype>(1 << 16, bytes.size() - at), f);
    std::fflush(f);
    if (flush)
        ::fdatasync(fileno(f));
    std::fclose(f);
}

// Times of each round; the figures are their medians, and ratios are taken per round, so that
// the reader and its peers meet the same load of this shared machine.
struct Samples
{
    std::vector<double> write, plainWrite, writeUnflushed, plainWriteUnflushed, read, plainRead,
        plainReadKept, freshRead, plainFreshRead;
    double fileMiB = 0, readPeakMiB = 0;
};

struct Case
{
    int items;
    QString path;
    itemList_t design;
    QByteArray bytes;
    std::vector<char> kept;   // the plain reads' memory kept from round to round
    Samples samples;
};

double medianRatio(const std::vector<double>& a, const std::vector<double>& b)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < a.size(); ++i)
        ratios.push_back(a[i] / b[i]);
    return median(ratios);
}

} // namespace

QUILLMARK_BENCH_SECTION(document, "document")
{
    constexpr int kRounds = 12;
    constexpr int kFreshRounds = 6;
    QTemporaryDir folder;
    Case cases[2];
    cases[0].items = 10000;
    cases[1].items = 100000;
    for (Case& c : cases) {
        c.path = folder.path() + QStringLiteral("/design-%1.qlmk").arg(c.items);
        makeDesign(c.design, c.items);
        writeDesign(c.design, c.path);
        QFile in(c.path);
        in.open(QIODevice::ReadOnly);
        c.bytes = in.readAll();
        c.samples.fileMiB = c.bytes.size() / (1024.0 * 1024.0);
    }
    const QString plainPath = folder.path() + QStringLiteral("/plain.bin");

    // Each write starts with nothing dirty: the disk's flush would otherwise take the last
    // write's data along with its own.
    // Each round runs the operations in a turned order, so that each follows every other one
    // equally often: what ran before (a cache full of its data, memory it just gave back)
    // weighs on the one that follows.
    for (int round = 0; round < kRounds; ++round) {
        for (Case& c : cases) {
            Samples& s = c.samples;
            const std::function<void()> writes[] = {
                [&] { s.write.push_back(timeMs([&] { writeDesign(c.design, c.path); })); },
                [&] { s.plainWrite.push_back(timeMs([&] { plainWrite(c.bytes, plainPath, true); })); },
                [&] {
                    s.plainWriteUnflushed.push_back(timeMs([&] { plainWrite(c.bytes, plainPath, false); }));
                },
                [&] {
                    s.writeUnflushed.push_back(timeMs([&] {
                        QFile file(plainPath);
                        file.open(QIODevice::WriteOnly);
                        writeDesign(c.design, file);
                    }));
                },
            };
            for (std::size_t i = 0; i < std::size(writes); ++i) {
                // A new file each time, as a save writes, with nothing dirty left to flush.
                QFile::remove(plainPath);
                ::sync();
                writes[(i + std::size_t(round)) % std::size(writes)]();
            }
        }
    }
    ::sync();
    for (Case& c : cases)
        c.kept.assign(std::size_t(c.bytes.size()), '\0');
    // The reader into memory the process already holds, as its peer: the heap would otherwise
    // give a freed large design back to the system at once, and every large read would be one
    // into fresh memory, which the rounds after these measure on their own.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    for (int round = 0; round < kRounds; ++round) {
        for (Case& c : cases) {
            Samples& s = c.samples;
            const std::function<void()> reads[] = {
                [&] { s.plainRead.push_back(timeMs([&] { plainRead(c.path); })); },
                [&] { s.plainReadKept.push_back(timeMs([&] { plainReadKept(c.path, &c.kept); })); },
                [&] {
                    itemList_t design;   // freeing it is not on the clock
                    s.read.push_back(timeMs([&] { readDesign(c.path, design); }));
                },
            };
            for (std::size_t i = 0; i < std::size(reads); ++i)
                reads[(i + std::size_t(round)) % std::size(reads)]();
        }
    }
    mallopt(M_TRIM_THRESHOLD, 128 << 10);
    // The same into fresh memory, as the first design a program opens: the system must clear
    // every page before it is used.
    for (int round = 0; round < kFreshRounds; ++round) {
        for (Case& c : cases) {
            Samples& s = c.samples;
            const std::function<void()> reads[] = {
                [&] { s.plainFreshRead.push_back(timeMs([&] { plainReadKept(c.path, nullptr); })); },
                [&] {
                    itemList_t design;
                    s.freshRead.push_back(timeMs([&] { readDesign(c.path, design); }));
                },
            };
            for (std::size_t i = 0; i < std::size(reads); ++i) {
                malloc_trim(0);
                reads[(i + std::size_t(round)) % std::size(reads)]();
            }
        }
    }

    for (Case& c : cases) {
        // Peak memory of one read into an empty design, above what the process held before it.
        c.design.clear();
        malloc_trim(0);   // hand freed memory back, or the read reuses it unseen
        quillmark::bench::resetPeakMemory();
        const double base = quillmark::bench::peakMemoryMiB();
        {
            itemList_t design;
            readDesign(c.path, design);
        }
        c.samples.readPeakMiB = quillmark::bench::peakMemoryMiB() - base;
    }

    std::printf("medians of %d rounds (%d into fresh memory); each round times the writer or the reader"
                " and its peers one after the other, in turned order\n",
                kRounds, kFreshRounds);
    for (const Case& c : cases) {
        const Samples& s = c.samples;
        std::printf("design file, %d items (%.1f MiB)\n", c.items, s.fileMiB);
        std::printf("  save   %8.1f ms   plain buffered write and flush %7.1f ms   ratio %.2f\n",
                    median(s.write), median(s.plainWrite), medianRatio(s.write, s.plainWrite));
        std::printf("  write to a file without the save's flush %.1f ms   plain buffered write %.1f ms"
                    "   ratio %.2f\n",
                    median(s.writeUnflushed), median(s.plainWriteUnflushed),
                    medianRatio(s.writeUnflushed, s.plainWriteUnflushed));
        std::printf("  read   %8.1f ms   plain buffered read into memory kept %7.1f ms   ratio %.2f"
                    "   (bytes dropped: %.1f ms, ratio %.2f)\n",
                    median(s.read), median(s.plainReadKept), medianRatio(s.read, s.plainReadKept),
                    median(s.plainRead), medianRatio(s.read, s.plainRead));
        std::printf("  read into fresh memory %.1f ms   plain buffered read into fresh memory %.1f ms"
                    "   ratio %.2f\n",
                    median(s.freshRead), median(s.plainFreshRead),
                    medianRatio(s.freshRead, s.plainFreshRead));
        std::printf("  peak memory of a read: %.1f MiB (%.2f x the file)\n", s.readPeakMiB,
                    s.readPeakMiB / s.fileMiB);
    }
    const Samples& small = cases[0].samples;
    const Samples& large = cases[1].samples;
    std::printf("growth 10,000 -> 100,000 items: save x%.1f, read x%.1f, read into fresh memory x%.1f"
                " (linear: x10)\n",
                medianRatio(large.write, small.write), medianRatio(large.read, small.read),
                medianRatio(large.freshRead, small.freshRead));
}

// A recovery copy of a 10,000-item design beside a plain save of it. The window's thread pays
// for encoding the design and queueing the bytes; the store's worker writes the note and the copy,
// each through QSaveFile as a save writes, while the window goes on.
QUILLMARK_BENCH_SECTION(recovery, "recovery")
{
    constexpr int kRounds = 12;
    constexpr int kItems = 10000;
    QTemporaryDir folder;
    itemList_t design;
    makeDesign(design, kItems);
    const QString savePath = folder.path() + QStringLiteral("/design.qlmk");
    RecoveryStore store(folder.path() + QStringLiteral("/recovery"));
    if (!store.open()) {
        std::printf("the recovery folder cannot be made in %s\n", qPrintable(folder.path()));
        return;
    }
    const RecoveryNote note{savePath, QStringLiteral("design"), QDateTime::currentDateTimeUtc()};
    std::vector<double> save, window, encodeOnly, worker;
    qsizetype bytes = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::function<void()> work[] = {
            [&] { save.push_back(timeMs([&] { writeDesign(design, savePath); })); },
            [&] {
                QByteArray copy;
                window.push_back(timeMs([&] {
                    copy = RecoveryStore::encode(design);
                    store.write(1, copy, note);
                }));
                bytes = copy.size();
                // What is left for the worker once the window's thread has gone back to the user.
                worker.push_back(timeMs([&] { store.waitForWrites(); }));
            },
            [&] { encodeOnly.push_back(timeMs([&] { RecoveryStore::encode(design); })); },
        };
        for (std::size_t i = 0; i < std::size(work); ++i) {
            ::sync();   // nothing dirty from the last write for this one's flush to take along
            work[(i + std::size_t(round)) % std::size(work)]();
        }
    }
    store.removeAll();
    std::printf("medians of %d rounds, %d items (%.1f MiB)\n", kRounds, kItems, bytes / (1024.0 * 1024.0));
    std::printf("  plain save (encode, write, flush, replace)   %7.1f ms\n", median(save));
    std::printf("  recovery copy, window's thread (encode, queue) %5.1f ms   %.0f %% of the save"
                "   (encode alone %.1f ms)\n",
                median(window), 100.0 * median(window) / median(save), median(encodeOnly));
    std::printf("  recovery copy, worker (note and copy written, flushed, replaced) %.1f ms\n", median(worker));
}
