// A merge of many records on a sheet of 30 labels to a vector PDF: sheets per second beside
// exporting one sheet of the design alone, and the peak memory with 1,000 and 100,000 records
// (it must not grow with the file: records are read as the sheets ask for them). Then badges
// with a photo per record beside the same badges without.
#include "Bench.h"
#include "BenchDesigns.h"

#include "document/ClipField.h"
#include "document/TextFit.h"
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"
#include "merge/RecordCheck.h"
#include "output/Export.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "output/SheetLayout.h"
#include "output/SheetSeries.h"
#include "render/StandardEffects.h"
#include "render/clip/FieldPictures.h"
#include "render/text/TextLayout.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <climits>
#include <map>

namespace quillmark::bench {
namespace {

constexpr document::ScreenMetrics kScreen{96, 96};

// Badges of 10 to a Letter sheet (business cards, 3.5 x 2 inches): a name, and a clip on the
// right whose picture is the field "Photo" of each record when `photos`.
bool makeBadges(document::itemList_t& design, bool photos)
{
    if (!makeBusinessCards(design, kScreen))
        return false;
    document::itemRec_t* t = design.append(document::kind::kText);
    document::setFontName(*t, "DejaVu Sans");
    document::setText(t, u"${Name}");
    t->item.fontSize = 12;
    t->item.x1 = 16;
    t->item.y1 = 100;
    t->item.x2 = 180;
    t->item.y2 = 100;
    t->setStackOrder(1);
    render::text::computeTextBox(*t, kScreen);
    if (!photos)
        return true;
    // The clip's own picture: grey, never printed once the merge gives each badge its photo.
    QImage own(60, 80, QImage::Format_RGB32);
    own.fill(qRgb(128, 128, 128));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    own.save(&buffer, "PNG");
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->picture.pictureType = 6;
    data->picture.pictureKey = 7;
    data->pictureStream = png;
    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.clipShape = 1;
    clip->item.pictureKey = 7;
    clip->item.x1 = 230;
    clip->item.y1 = 30;
    clip->item.x2 = 310;
    clip->item.y2 = 140;
    clip->item.srcRight = 60;
    clip->item.srcBottom = 80;
    clip->setStackOrder(2);
    document::deriveFields(*clip);
    return document::setClipPictureField(*clip, document::ClipPictureField{QStringLiteral("Photo"), true});
}

// The colour of photo `n`: twenty far apart around the colour wheel.
QColor photoColour(int n)
{
    return QColor::fromHsv(n * 18, 220, 200);
}

// The most frequent strong colour of a card, as the index of the nearest photo colour; -1 when
// the card shows none.
int photoOn(const QImage& sheet, const QRect& card, int photos)
{
    std::map<QRgb, int> seen;
    for (int y = std::max(0, card.top()); y <= std::min(sheet.height() - 1, card.bottom()); y += 2)
        for (int x = std::max(0, card.left()); x <= std::min(sheet.width() - 1, card.right()); x += 2) {
            const QColor c = QColor::fromRgb(sheet.pixel(x, y));
            if (c.hsvSaturation() > 120 && c.value() > 80)
                ++seen[sheet.pixel(x, y) & 0xF0F0F0];
        }
    if (seen.empty())
        return -1;
    const QColor c = QColor::fromRgb(std::max_element(seen.begin(), seen.end(), [](const auto& a, const auto& b) {
                                         return a.second < b.second;
                                     })->first);
    int best = -1, bestDistance = INT32_MAX;
    for (int n = 0; n < photos; ++n) {
        const QColor p = photoColour(n);
        const int d = std::abs(p.red() - c.red()) + std::abs(p.green() - c.green()) + std::abs(p.blue() - c.blue());
        if (d < bestDistance) {
            bestDistance = d;
            best = n;
        }
    }
    return best;
}

// 200 badges to PNG sheets at 150 dpi, with a photo per record (20 photographs of 1200 x 1600
// pixels, each shown by 10 badges) and without: the time, whether every badge shows its own
// photo, and the peak memory, which the photos must keep within the bound of their cache and
// the pictures of one sheet.
void badgeMerge(const QTemporaryDir& dir)
{
    constexpr int kBadges = 200, kPhotos = 20;
    constexpr double kDpi = 150;
    QDir(dir.path()).mkpath(QStringLiteral("photos"));
    for (int n = 0; n < kPhotos; ++n) {
        QImage photo(1200, 1600, QImage::Format_RGB32);
        photo.fill(photoColour(n));
        photo.save(dir.filePath(QStringLiteral("photos/%1.jpg").arg(n)), "JPEG", 90);
    }
    const QString data = dir.filePath(QStringLiteral("badges.csv"));
    {
        QFile f(data);
        f.open(QIODevice::WriteOnly);
        f.write("Name,Photo\n");
        for (int i = 0; i < kBadges; ++i)
            f.write(QStringLiteral("Guest %1,photos/%2.jpg\n").arg(i + 1).arg(i % kPhotos).toUtf8());
    }
    for (bool photos : {false, true}) {
        render::clip::clearFieldPictures();
        resetPeakMemory();
        document::itemList_t design;
        if (!makeBadges(design, photos)) {
            std::printf("the badges design could not be made\n");
            return;
        }
        merge::SourceError error;
        const auto source = merge::MergeSource::open(data, {}, error);
        merge::MergeRun::Setup setup;
        setup.design = &design;
        setup.source = source.get();
        setup.metrics = kScreen;
        const auto start = std::chrono::steady_clock::now();
        QString problem;
        bool checked = true;
        if (photos) {
            const std::optional<merge::RecordCheck> check = merge::checkRecords(setup, problem);
            checked = check && check->badRecords == 0;
            if (check)
                setup.labels = check->labels;
        }
        const output::SheetLayout layout =
            output::layoutSheet(*design.header(), output::exportDevice(*design.header(), kDpi, kScreen), kScreen);
        auto run = merge::MergeRun::plan(setup, layout.cardsOnSheet(), {}, problem);
        if (!run || !checked) {
            std::printf("the badges cannot be merged: %s\n", qPrintable(problem));
            return;
        }
        output::ExportOptions options(&render::standardEffects());
        options.metrics = kScreen;
        options.sheetDpi = kDpi;
        options.series = run.get();
        const QString out = dir.filePath(photos ? QStringLiteral("photos.png") : QStringLiteral("plain.png"));
        output::exportDesign(design, out, options);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        const double peak = peakMemoryMiB();
        // Every badge, in the order the records fill the sheets, shows its record's photo.
        int right = 0;
        if (photos)
            for (std::int64_t sheet = 0; sheet < run->sheetCount(); ++sheet) {
                const QImage picture(output::sheetFileName(out, sheet, run->sheetCount()));
                for (std::int64_t k = 0; k < layout.cardCount(); ++k) {
                    const std::int64_t badge = sheet * layout.cardCount() + k;
                    const QRect card = layout.cardSource().translated(
                        layout.cardShift(std::int32_t(k / layout.cardsAcross) + 1, std::int32_t(k % layout.cardsAcross) + 1));
                    right += badge < kBadges && photoOn(picture, card, kPhotos) == badge % kPhotos;
                }
            }
        std::printf("%d badges %s: %lld sheets to PNG at %.0f dpi in %.2f s (%.1f ms a badge)%s; peak memory %.1f "
                    "MiB%s\n",
                    kBadges, photos ? "with 20 photos of 1200 x 1600" : "without photos",
                    static_cast<long long>(run->sheetCount()), kDpi, ms / 1000, ms / kBadges,
                    photos ? qPrintable(QStringLiteral(", %1 of %2 badges showing their own photo").arg(right).arg(kBadges))
                           : "",
                    peak, photos ? " (bound: 256 MiB of kept photos beside the run without them)" : "");
    }
}

// The same 1,000 address labels with every text wrapped in the label's width, beside the texts
// as they stand: what fitting each record's texts costs a sheet.
void fitMerge(const QTemporaryDir& dir, document::itemList_t& design, output::ExportOptions options)
{
    const QString data = writeAddressData(dir.filePath(QStringLiteral("fit.csv")), 1000);
    const double cardWidth = design.header()->header.cardWidth * design.header()->header.scaleX;
    const auto exportMs = [&](document::FitMode mode) {
        for (document::itemRec_t& r : design)
            if (r.isClass0() && r.item.kind == document::kind::kText) {
                const std::int32_t width = std::max(1, int(cardWidth) - r.item.x1);
                document::setTextFit(r, document::TextFit{mode, width, 6, 0});
            }
        merge::SourceError error;
        const auto source = merge::MergeSource::open(data, {}, error);
        if (!source)
            return -1.0;
        QString problem;
        auto run = planMerge(design, *source, kScreen, 300, problem);
        if (!run)
            return -1.0;
        options.series = run.get();
        const auto start = std::chrono::steady_clock::now();
        output::exportDesign(design, dir.filePath("fit.pdf"), options);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        return ms / double(run->sheetCount());
    };
    const double plain = exportMs(document::FitMode::None);
    const double wrapped = exportMs(document::FitMode::Wrap);
    exportMs(document::FitMode::None);
    std::printf("1000 records, texts as they stand: %.1f ms a sheet; every text wrapped in the label's width: %.1f ms a "
                "sheet (fitting %+.1f ms, %+.0f %%)\n",
                plain, wrapped, wrapped - plain, 100 * (wrapped - plain) / plain);
}

QUILLMARK_BENCH_SECTION(merge, "merge")
{
    QTemporaryDir dir;
    document::itemList_t design;
    if (!makeAddressLabels(design, kScreen)) {
        std::printf("the page setup of 30 labels was refused\n");
        return;
    }
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen;

    // One sheet of the design as it stands, tokens and all.
    const double oneSheetMs = medianMs(3, [&] { output::exportDesign(design, dir.filePath("one.pdf"), options); });
    std::printf("one sheet, no merge:              %8.1f ms\n", oneSheetMs);

    for (int records : {1000, 100000}) {
        resetPeakMemory();
        const QString data = writeAddressData(dir.filePath(QStringLiteral("data-%1.csv").arg(records)), records);
        const auto openStart = std::chrono::steady_clock::now();
        merge::SourceError error;
        const auto source = merge::MergeSource::open(data, {}, error);
        const double openMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - openStart).count();
        if (!source) {
            std::printf("%s\n", qPrintable(error.text()));
            return;
        }
        QString problem;
        auto run = planMerge(design, *source, kScreen, 300, problem);
        options.series = run.get();
        const auto start = std::chrono::steady_clock::now();
        output::exportDesign(design, dir.filePath("all.pdf"), options);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        options.series = nullptr;
        const double sheets = double(run->sheetCount());
        std::printf("%6d records: file %.1f MB read through in %.0f ms; %.0f sheets to PDF in %.1f s: %.1f sheets/s, "
                    "%.1f ms a sheet (%.2f x one sheet alone); PDF %.1f MB; peak memory %.1f MiB\n",
                    records, QFileInfo(data).size() / 1e6, openMs, sheets, ms / 1000, sheets * 1000 / ms,
                    ms / sheets, ms / sheets / oneSheetMs, QFileInfo(dir.filePath("all.pdf")).size() / 1e6,
                    peakMemoryMiB());
    }
    fitMerge(dir, design, options);
    badgeMerge(dir);
}

} // namespace
} // namespace quillmark::bench
