/*
 * Converts a label sheet's stock between StockRecord (millimetres, a vector of extra grids) and
 * the fixed stockBlock_t of its settings record (micrometres, length-prefixed names, a fixed array
 * of extra grids). stockRecordProblem decides what setDesignStock may store, so a write either
 * fits the block whole or changes nothing. readStockRecord checks every field read from a file
 * against the same bounds and returns nothing for any damage. Records are found by class and kind,
 * walking from the list's first record.
 */
#include "document/StockRecord.h"
#include "document/SettingsRecord.h"

#include "document/Geometry.h"
#include "document/itemList.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace quillmark::document {

namespace {

constexpr std::int32_t kStockVersion = 1;
constexpr std::int32_t kMaxUm = static_cast<std::int32_t>(kMaxStockLengthMm * 1000);
// The number of extra grids the block's fixed array holds; the static asserts tie the header's
// limits to the block's field sizes, so a change to one without the other stops the build.
constexpr std::size_t kMaxExtraLayouts = sizeof(stockBlock_t::extraLayouts) / sizeof(stockLayout_t);
static_assert(kMaxExtraLayouts + 1 == kMaxStockLayouts);
static_assert(sizeof(stockBlock_t::brand) == kMaxStockNameBytes + 1);
static_assert(sizeof(stockBlock_t::part) == kMaxStockNameBytes + 1);
static_assert(kMaxStockLabels <= INT16_MAX);

bool isLength(double mm) { return mm >= 0 && mm <= kMaxStockLengthMm; }   // NaN fails
bool isLengthUm(std::int32_t um) { return um >= 0 && um <= kMaxUm; }
std::int32_t toUm(double mm) { return roundToInt(mm * 1000); }
double toMm(std::int32_t um) { return um / 1000.0; }

bool isShape(std::int32_t code) { return code >= 0 && code <= std::int32_t(LabelShape::Disc); }

// Labels of the grids together, or -1 when a grid has none or they are more than a sheet holds.
std::int64_t labelCount(const StockRecord& s)
{
    std::vector<StockLayout> layouts = s.extraLayouts;
    layouts.push_back(s.firstLayout);
    std::int64_t total = 0;
    for (const StockLayout& l : layouts) {
        // Each side is checked before multiplying, so the int64 product cannot overflow, and the
        // running total stops at the first grid past the limit. Grids of 3 by 4 and 2 by 5 give 12
        // + 10 = 22.
        if (l.across < 1 || l.down < 1 || l.across > kMaxStockLabels || l.down > kMaxStockLabels)
            return -1;
        total += std::int64_t(l.across) * l.down;
        if (total > kMaxStockLabels)
            return -1;
    }
    return total;
}

void putName(std::uint8_t (&field)[kMaxStockNameBytes + 1], const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    Q_ASSERT(utf8.size() <= kMaxStockNameBytes);
    std::memset(field, 0, sizeof field);
    // Byte 0 holds the length, the UTF-8 bytes follow and the rest stays zero; the assert only
    // acts in debug builds, so callers must first pass stockRecordProblem.
    field[0] = static_cast<std::uint8_t>(utf8.size());
    std::memcpy(field + 1, utf8.constData(), std::size_t(utf8.size()));
}

std::optional<QString> takeName(const std::uint8_t (&field)[kMaxStockNameBytes + 1])
{
    // A length byte beyond the field's room would read past its end, so such a name makes the
    // record unusable.
    if (field[0] > kMaxStockNameBytes)
        return std::nullopt;
    return QString::fromUtf8(reinterpret_cast<const char*>(field + 1), field[0]);
}

bool isStockRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kStock && r.item.kind == kind::kStock;
}

} // namespace

QString stockRecordProblem(const StockRecord& s)
{
    if (s.brand.toUtf8().size() > kMaxStockNameBytes || s.part.toUtf8().size() > kMaxStockNameBytes)
        return QStringLiteral("a brand or part name is longer than %1 bytes").arg(kMaxStockNameBytes);
    // The check is on the extras while the message counts the first grid too: kMaxExtraLayouts + 1
    // == kMaxStockLayouts.
    if (s.extraLayouts.size() > kMaxExtraLayouts)
        return QStringLiteral("the sheet has more than %1 grids of labels").arg(kMaxStockLayouts);
    if (labelCount(s) < 0)
        return QStringLiteral("a grid has no labels, or the sheet more than %1").arg(kMaxStockLabels);
    // isLength refuses negatives and NaN, so no such value reaches toUm when the record is stored.
    bool lengths = isLength(s.widthMm) && isLength(s.heightMm) && isLength(s.cornerRadiusMm)
                   && isLength(s.radiusMm) && isLength(s.holeRadiusMm) && isLength(s.safeMarginMm)
                   && isLength(s.wasteXMm) && isLength(s.wasteYMm);
    for (const StockLayout& l : s.extraLayouts)
        lengths = lengths && isLength(l.x0Mm) && isLength(l.y0Mm) && isLength(l.stepXMm) && isLength(l.stepYMm);
    const StockLayout& f = s.firstLayout;
    lengths = lengths && isLength(f.x0Mm) && isLength(f.y0Mm) && isLength(f.stepXMm) && isLength(f.stepYMm);
    if (!lengths)
        return QStringLiteral("a length lies outside 0 to %1 mm").arg(kMaxStockLengthMm);
    // An empty text means the record can be stored.
    return {};
}

const itemRec_t* findStockRecord(const itemList_t& design)
{
    return findFirstRecord(design, isStockRecord);
}

const itemRec_t* stockRecordBeside(const itemRec_t& header)
{
    const itemRec_t* first = &header;
    // Walking back from the header to the list's first record finds a stock record wherever it
    // lies in the design.
    while (first->prev)
        first = first->prev;
    for (const itemRec_t* r = first; r; r = r->next)
        if (isStockRecord(*r))
            return r;
    return nullptr;
}

std::optional<StockRecord> readStockRecord(const itemRec_t& record)
{
    if (!isStockRecord(record))
        return std::nullopt;
    const stockBlock_t& b = record.stock;
    const std::optional<QString> brand = takeName(b.brand);
    const std::optional<QString> part = takeName(b.part);
    // An older version, a bad name length, an unknown shape or more extra grids than the array
    // holds each make the record unusable; the count is checked here before the loop below indexes
    // extraLayouts by it.
    if (b.stockVersion < kStockVersion || !brand || !part || !isShape(b.labelShape)
        || b.extraLayoutCount > kMaxExtraLayouts)
        return std::nullopt;
    const std::int32_t lengths[] = {b.labelWidthUm, b.labelHeightUm, b.cornerRadiusUm, b.radiusUm,
                                    b.holeRadiusUm, b.safeMarginUm,  b.wasteXUm,       b.wasteYUm};
    if (!std::all_of(std::begin(lengths), std::end(lengths), isLengthUm))
        return std::nullopt;

    StockRecord s;
    s.brand = *brand;
    s.part = *part;
    s.shape = static_cast<LabelShape>(b.labelShape);
    s.widthMm = toMm(b.labelWidthUm);
    s.heightMm = toMm(b.labelHeightUm);
    s.cornerRadiusMm = toMm(b.cornerRadiusUm);
    s.radiusMm = toMm(b.radiusUm);
    s.holeRadiusMm = toMm(b.holeRadiusUm);
    s.safeMarginMm = toMm(b.safeMarginUm);
    s.wasteXMm = toMm(b.wasteXUm);
    s.wasteYMm = toMm(b.wasteYUm);
    const auto layout = [](const stockLayout_t& l) -> std::optional<StockLayout> {
        if (!isLengthUm(l.x0Um) || !isLengthUm(l.y0Um) || !isLengthUm(l.stepXUm) || !isLengthUm(l.stepYUm))
            return std::nullopt;
        return StockLayout{l.across, l.down, toMm(l.x0Um), toMm(l.y0Um), toMm(l.stepXUm), toMm(l.stepYUm)};
    };
    const std::optional<StockLayout> first = layout(b.firstLayout);
    if (!first)
        return std::nullopt;
    s.firstLayout = *first;
    for (std::size_t i = 0; i < b.extraLayoutCount; ++i) {
        const std::optional<StockLayout> extra = layout(b.extraLayouts[i]);
        if (!extra)
            return std::nullopt;
        s.extraLayouts.push_back(*extra);
    }
    // Grid sizes come from the file as 16-bit numbers that the layout lambda lets through;
    // labelCount refuses a zero, negative or oversized grid.
    if (labelCount(s) < 0)
        return std::nullopt;
    return s;
}

std::optional<StockRecord> designStock(const itemList_t& design)
{
    const itemRec_t* r = findStockRecord(design);
    return r ? readStockRecord(*r) : std::nullopt;
}

bool setDesignStock(itemList_t& design, const StockRecord& s)
{
    // All checks come before freshSettingsRecord, so a refused stock leaves the design as it was.
    if (!stockRecordProblem(s).isEmpty())
        return false;
    stockBlock_t& b = freshSettingsRecord(design, isStockRecord, recordClass::kStock, kind::kStock).stock;
    b.stockVersion = kStockVersion;
    b.labelShape = std::int32_t(s.shape);
    b.labelWidthUm = toUm(s.widthMm);
    b.labelHeightUm = toUm(s.heightMm);
    b.cornerRadiusUm = toUm(s.cornerRadiusMm);
    b.radiusUm = toUm(s.radiusMm);
    b.holeRadiusUm = toUm(s.holeRadiusMm);
    b.safeMarginUm = toUm(s.safeMarginMm);
    b.wasteXUm = toUm(s.wasteXMm);
    b.wasteYUm = toUm(s.wasteYMm);
    putName(b.brand, s.brand);
    putName(b.part, s.part);
    // Counts fit 16 bits: a sheet holds at most kMaxStockLabels.
    const auto layout = [](const StockLayout& l) {
        return stockLayout_t{std::int16_t(l.across), std::int16_t(l.down), toUm(l.x0Mm), toUm(l.y0Mm),
                             toUm(l.stepXMm), toUm(l.stepYMm)};
    };
    b.firstLayout = layout(s.firstLayout);
    // The cast fits because stockRecordProblem keeps the extras at most kMaxExtraLayouts; slots
    // past the count stay as freshSettingsRecord blanked them.
    b.extraLayoutCount = static_cast<std::uint8_t>(s.extraLayouts.size());
    for (std::size_t i = 0; i < s.extraLayouts.size(); ++i)
        b.extraLayouts[i] = layout(s.extraLayouts[i]);
    return true;
}

void removeDesignStock(itemList_t& design)
{
    removeRecords(design, isStockRecord);
}

} // namespace quillmark::document
