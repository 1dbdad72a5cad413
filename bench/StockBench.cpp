// The stock catalogue: loading the installed database of the label-template format beside a
// bare XML stream pass over the same files, and a search per keystroke while a part number or
// words are typed (a keystroke must stay well within a 60 Hz frame, 16.7 ms).
#include "Bench.h"

#include "stock/StockCatalog.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstdio>

using namespace quillmark;
using quillmark::bench::median;
using quillmark::bench::medianMs;

namespace {

const QString kDatabase = QStringLiteral("/usr/share/libglabels-3.0/templates");

// Every file read and parsed to its end, nothing kept: the least any reader must do.
std::int64_t bareXmlPass(const QStringList& files)
{
    std::int64_t elements = 0;
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(file.readAll());
        while (!xml.atEnd())
            elements += xml.readNext() == QXmlStreamReader::StartElement;
    }
    return elements;
}

} // namespace

QUILLMARK_BENCH_SECTION(stock, "stock")
{
    if (!QFile::exists(kDatabase)) {
        std::printf("the label-template database is not installed (%s): scripts/deps.sh installs it\n",
                    qPrintable(kDatabase));
        return;
    }
    stock::CatalogSources sources;
    sources.systemFolders << kDatabase;

    constexpr int kRuns = 15;
    QStringList files;
    std::size_t templates = 0;
    double constructMs = 0;
    // Each round loads a fresh catalogue and makes the bare pass, so both meet the same caches.
    std::vector<double> load, bare;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        stock::StockCatalog catalog(sources);
        constructMs = std::max(constructMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        load.push_back(medianMs(1, [&] { catalog.load(); }));
        files = catalog.files();
        templates = catalog.templates().size();
        bare.push_back(medianMs(1, [&] { bareXmlPass(files); }));
    }
    const double loadMs = median(load);
    const double bareMs = median(bare);
    std::printf("database: %lld files, %zu sheets\n", static_cast<long long>(files.size()), templates);
    std::printf("owning a catalogue (nothing read):   %8.3f ms (largest of %d)\n", constructMs, kRuns);
    std::printf("loading the whole database:          %8.2f ms (median of %d)\n", loadMs, kRuns);
    std::printf("bare XML stream pass, same files:    %8.2f ms\n", bareMs);
    std::printf("ratio load / bare pass:              %8.2f\n", loadMs / bareMs);

    // Typing each query a key at a time: one search per keystroke, as the list refreshes.
    stock::StockCatalog catalog(sources);
    catalog.load();
    const char* queries[] = {"5371", "avery business", "L7163", "round 40", "online labels cd", "zweckform 3475"};
    std::vector<double> perKey;
    std::size_t lastCount = 0;
    for (const char* q : queries) {
        const QString query = QString::fromUtf8(q);
        for (qsizetype n = 1; n <= query.size(); ++n) {
            const QString typed = query.left(n);
            perKey.push_back(medianMs(5, [&] { lastCount = catalog.search(typed).size(); }));
        }
        std::printf("  \"%s\": %zu matches\n", q, lastCount);
    }
    std::sort(perKey.begin(), perKey.end());
    std::printf("search per keystroke: median %.3f ms, worst %.3f ms over %zu keystrokes (frame: 16.7 ms)\n",
                perKey[perKey.size() / 2], perKey.back(), perKey.size());
}
