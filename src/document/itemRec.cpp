#include "document/itemRec.h"

#include "document/Geometry.h"
#include "document/itemList.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

// Sanitizer builds take every record from the heap, so that a record used after it was freed
// is caught there too.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_RECORD_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_RECORD_SLABS 0
#endif
#endif
#ifndef QUILLMARK_RECORD_SLABS
#define QUILLMARK_RECORD_SLABS 1
#endif

namespace quillmark::document {

namespace {

// Every record is preceded by the slab it was carved from, or null when it came from the heap.
constexpr std::size_t kRecordHead = 16;   // keeps records aligned as the heap would
constexpr std::size_t kSlotSize = kRecordHead + (sizeof(itemRec_t) + 15) / 16 * 16;
constexpr std::size_t kFirstSlabRecords = 64;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMappedSlabBytes = 2 * kHugePage;

struct recordSlab_t
{
    // Records not yet freed; every slot counts until the carving batch lets go of the slab,
    // so that handing one out needs no atomic operation.
    std::atomic<std::size_t> unreleased;
    std::size_t capacity;
    std::size_t bytes;
    bool mapped;

    unsigned char* storage() { return reinterpret_cast<unsigned char*>(this) + kSlabHead; }
    static constexpr std::size_t kSlabHead = 64;
};

recordSlab_t* newSlab(std::size_t capacity)
{
    const std::size_t wanted = recordSlab_t::kSlabHead + capacity * kSlotSize;
    void* memory = nullptr;
    bool mapped = false;
    std::size_t bytes = wanted;
    if (wanted >= kMappedSlabBytes / 2) {
        // Large slabs are mapped on huge-page borders and asked to be backed by huge pages: a
        // large design's records would otherwise cost a page fault every 4 KiB.
        bytes = kMappedSlabBytes;
        void* area = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area != MAP_FAILED) {
            const auto start = reinterpret_cast<std::uintptr_t>(area);
            const std::uintptr_t aligned = (start + kHugePage - 1) & ~(kHugePage - 1);
            if (aligned > start)
                ::munmap(area, aligned - start);
            if (const std::size_t tail = start + bytes + kHugePage - (aligned + bytes))
                ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
            memory = reinterpret_cast<void*>(aligned);
            ::madvise(memory, bytes, MADV_HUGEPAGE);
            mapped = true;
            capacity = (bytes - recordSlab_t::kSlabHead) / kSlotSize;
        }
    }
    if (!memory) {
        bytes = wanted;
        memory = ::operator new(bytes);
    }
    auto* slab = new (memory) recordSlab_t;
    slab->unreleased.store(capacity, std::memory_order_relaxed);
    slab->capacity = capacity;
    slab->bytes = bytes;
    slab->mapped = mapped;
    return slab;
}

void release(recordSlab_t* slab, std::size_t count) noexcept
{
    if (slab->unreleased.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    const bool mapped = slab->mapped;
    const std::size_t bytes = slab->bytes;
    slab->~recordSlab_t();
    if (mapped)
        ::munmap(slab, bytes);
    else
        ::operator delete(slab);
}

struct carver_t
{
    int batches = 0;
    recordSlab_t* slab = nullptr;
    std::size_t used = 0;
    std::size_t nextCapacity = kFirstSlabRecords;

    void* take()
    {
        if (!slab || used == slab->capacity) {
            // Slabs grow with the batch: a small design gets a small one.
            slab = newSlab(nextCapacity);
            nextCapacity = std::min(nextCapacity * 2, kMappedSlabBytes / kSlotSize);
            used = 0;
        }
        unsigned char* slot = slab->storage() + used++ * kSlotSize;
        *reinterpret_cast<recordSlab_t**>(slot) = slab;
        return slot + kRecordHead;
    }

    // The slots never handed out are released with the slab's last record.
    void letGo() noexcept
    {
        if (slab && used < slab->capacity)
            release(slab, slab->capacity - used);
        slab = nullptr;
        nextCapacity = kFirstSlabRecords;
    }
};

thread_local carver_t carver;

} // namespace

recordBatch_t::recordBatch_t()
{
    ++carver.batches;
}

recordBatch_t::~recordBatch_t()
{
    if (--carver.batches == 0)
        carver.letGo();
}

void* itemRec_t::operator new(std::size_t size)
{
    if (QUILLMARK_RECORD_SLABS && carver.batches > 0 && size == sizeof(itemRec_t))
        return carver.take();
    auto* bytes = static_cast<unsigned char*>(::operator new(kRecordHead + size));
    *reinterpret_cast<recordSlab_t**>(bytes) = nullptr;
    return bytes + kRecordHead;
}

void itemRec_t::operator delete(void* p) noexcept
{
    if (!p)
        return;
    unsigned char* head = static_cast<unsigned char*>(p) - kRecordHead;
    if (recordSlab_t* slab = *reinterpret_cast<recordSlab_t**>(head))
        release(slab, 1);
    else
        ::operator delete(head);
}

gridNode_t verticalGridline(std::int32_t position)
{
    gridNode_t g;
    g.marker = {position - kMarkerSize / 2, 1, position - kMarkerSize / 2 + kMarkerSize,
                kMarkerSize + kRulerGap + 1};
    g.picture = {0, 0, kMarkerSize, kMarkerSize};
    return g;
}

gridNode_t horizontalGridline(std::int32_t position)
{
    gridNode_t g;
    g.marker = {1, position - kMarkerSize / 2, kMarkerSize + 1 + kRulerGap,
                position - kMarkerSize / 2 + kMarkerSize};
    g.picture = {0, 0, kMarkerSize, kMarkerSize};
    return g;
}

itemRec_t::itemRec_t() noexcept
{
    std::memset(block, 0, kBlockSize);
}

itemRec_t::~itemRec_t() = default;

void itemRec_t::setRecordClass(std::int32_t value)
{
    if (item.recordClass == value)
        return;
    item.recordClass = value;
    if (owner)
        owner->invalidateCaches();
}

void itemRec_t::setRecordId(std::int32_t value)
{
    const std::int32_t old = item.recordId;
    item.recordId = value;
    if (owner)
        owner->noteValueChanged(*this, itemListState_t::kRecordId, old, value);
}

void itemRec_t::setEditStep(std::int32_t value)
{
    const std::int32_t old = item.editStep;
    item.editStep = value;
    if (owner)
        owner->noteValueChanged(*this, itemListState_t::kEditStep, old, value);
}

void itemRec_t::setStackOrder(std::int32_t value)
{
    const std::int32_t old = item.stackOrder;
    item.stackOrder = value;
    if (owner)
        owner->noteValueChanged(*this, itemListState_t::kStackOrder, old, value);
}

void itemRec_t::setGroupId(std::int32_t value)
{
    const std::int32_t old = item.groupId;
    item.groupId = value;
    if (owner)
        owner->noteValueChanged(*this, itemListState_t::kGroupId, old, value);
}

void itemRec_t::assignBlock(const std::uint8_t* bytes)
{
    std::memcpy(block, bytes, kBlockSize);
    if (owner)
        owner->invalidateCaches();
}

void setRecordDefaults(itemRec_t& r, std::int32_t kindCode)
{
    itemBlock_t& b = r.item;
    b.recordClass = recordClass::kItem;
    b.kind = kindCode;
    b.signature = kSignature;
    b.windowId = -1;
    b.reserved116 = kWhite;
    b.reserved189 = kWhite;
    b.lineWidthPx = 1;
    b.fontSize = 12;
    b.fontWeight = 400;
    b.textOptions[3] = 1;
    setFontName(r, "Arial");
    b.fill = -2;
    b.directionLock = -1.0;
    b.historyState = 1;
    b.curveTension = kDefaultCurveTension;
    b.clipScaleX = 1.0;
    b.clipScaleY = 1.0;
    b.clipParamScale = 1.0;
    b.clipParamA = 1;
    b.clipParamB = 1;
}

std::string fontName(const itemRec_t& r)
{
    const std::size_t n = std::min<std::size_t>(r.item.fontName[0], 32);
    return std::string(reinterpret_cast<const char*>(r.item.fontName + 1), n);
}

void setFontName(itemRec_t& r, std::string_view name)
{
    const std::size_t n = std::min<std::size_t>(name.size(), 32);
    r.item.fontName[0] = static_cast<std::uint8_t>(n);
    std::memcpy(r.item.fontName + 1, name.data(), n);
}

itemRec_t* createRecord(itemList_t* list, std::int32_t kindCode)
{
    return list ? list->append(kindCode) : nullptr;
}

namespace {

// Copies block bytes [from, to] inclusive.
void copyRange(itemRec_t& to, const itemRec_t& from, std::size_t first, std::size_t lastInclusive)
{
    std::memcpy(to.block + first, from.block + first, lastInclusive - first + 1);
}

} // namespace

itemRec_t* copyRecord(itemList_t* list, itemRec_t* source)
{
    if (!list || !source)
        return nullptr;
    itemRec_t* copy = list->append(source->item.kind);
    itemBlock_t& d = copy->item;
    const itemBlock_t& s = source->item;

    copy->setRecordClass(s.recordClass);
    d.signature = s.signature;
    d.reserved8 = s.reserved8;
    d.windowId = s.windowId;
    d.x1 = s.x1; d.y1 = s.y1; d.x2 = s.x2; d.y2 = s.y2;
    d.startX1 = s.startX1; d.startY1 = s.startY1; d.startX2 = s.startX2; d.startY2 = s.startY2;
    d.minX = s.minX; d.maxX = s.maxX; d.minY = s.minY; d.maxY = s.maxY;
    d.width = s.width; d.height = s.height; d.length = s.length;
    d.angle = s.angle;
    // The font fields: size, colour, angle, weight, options and name (128..180).
    copyRange(*copy, *source, 128, 180);
    d.charset = s.charset;
    d.textDirection = s.textDirection;
    d.reserved189 = s.reserved189;
    d.reserved193 = s.reserved193;
    d.lineColor = s.lineColor;
    d.lineWidthPx = s.lineWidthPx;
    d.lineWeight = s.lineWeight;
    d.outlineWeight = s.outlineWeight;
    d.linePattern = s.linePattern;
    d.fill = s.fill;
    d.directionLock = s.directionLock;
    d.sides = s.sides;
    d.reserved269 = s.reserved269;
    d.shapeState = s.shapeState;
    d.curveTension = s.curveTension;
    d.selected = s.selected; d.extending = s.extending; d.hidden = s.hidden; d.marked = s.marked;
    copy->setStackOrder(s.stackOrder);
    d.payloadSize = s.payloadSize;
    d.oldPayloadA = s.oldPayloadA; d.oldPayloadB = s.oldPayloadB;
    // Clip shape, picture key, source rectangle, scales, rotation (285..332), then colour
    // adjustments, mirror signs, quarter turn, editor zoom, picture size and group (341..404).
    copyRange(*copy, *source, 285, 332);
    copyRange(*copy, *source, 341, 404);
    // groupId came in with the raw copy; pass it through its setter for the list's cache.
    const std::int32_t groupId = std::exchange(d.groupId, 0);
    copy->setGroupId(groupId);
    d.frameOn = s.frameOn;
    d.shadowElevation = s.shadowElevation;
    d.shadowFade = s.shadowFade;
    d.shadowLightness = s.shadowLightness;
    d.plastic = s.plastic;

    const ScreenMetrics metrics = screenMetrics();
    deriveFromCanvasUnits(copy, metrics.dpiX, metrics.dpiY);

    copy->wideText = source->wideText;
    copy->historyTags = source->historyTags;
    copy->points = source->points;
    if (source->pictureStream)
        copy->pictureStream = QByteArray(source->pictureStream->constData(),
                                         source->pictureStream->size());
    for (const auto& sub : source->subRecords) {
        auto cache = std::make_unique<itemRec_t>();
        setRecordDefaults(*cache, sub->item.kind);
        if (sub->pictureStream)
            cache->pictureStream = *sub->pictureStream;
        cache->item.x1 = sub->item.x1;
        cache->item.y1 = sub->item.y1;
        cache->item.x2 = sub->item.x2;
        cache->item.y2 = sub->item.y2;
        copy->subRecords.push_back(std::move(cache));
    }
    source->subRecords.clear();
    return copy;
}

void deriveFields(itemRec_t& r)
{
    itemBlock_t& b = r.item;
    b.minX = std::min(b.x1, b.x2);
    b.maxX = std::max(b.x1, b.x2);
    b.minY = std::min(b.y1, b.y2);
    b.maxY = std::max(b.y1, b.y2);
    b.width = static_cast<std::int32_t>(std::abs(static_cast<std::int64_t>(b.x2) - b.x1));
    b.height = static_cast<std::int32_t>(std::abs(static_cast<std::int64_t>(b.y2) - b.y1));
    const double w = b.width, h = b.height;   // squares of int32 values are exact enough here
    b.length = roundToInt(std::sqrt(w * w + h * h));
    if (b.kind == kind::kText || b.kind == kind::kLine)
        b.angle = direction(b.x1, b.y1, b.x2, b.y2);
}

void deriveFromPageUnits(itemRec_t* r, double dpiX, double dpiY)
{
    if (!r)
        return;
    itemBlock_t& b = r->item;
    const double mmX = dpiX / 25.4;
    const double mmY = dpiY / 25.4;
    b.x1 = roundToInt(b.fx1 / mmX);
    b.y1 = roundToInt(b.fy1 / mmY);
    b.x2 = roundToInt(b.fx2 / mmX);
    b.y2 = roundToInt(b.fy2 / mmY);
    // A point-defined item's box comes from its vertices by rules of its own kind, and the
    // vertices are kept as stored, so its stored box stays valid.
    if (kind::isPointDefined(b.kind))
        return;
    if (b.kind == kind::kPictureClip && b.clipShape == 2) {
        const double dx = static_cast<double>(b.x1) - b.x2;
        const double dy = static_cast<double>(b.y1) - b.y2;
        const std::int32_t radius = roundToInt(std::sqrt(dx * dx + dy * dy));
        b.minX = saturatingAdd(b.x1, -radius);
        b.maxX = saturatingAdd(b.x1, radius);
        b.minY = saturatingAdd(b.y1, -radius);
        b.maxY = saturatingAdd(b.y1, radius);
        b.width = saturatingAdd(radius, radius);
        b.height = b.width;
        return;
    }
    deriveFields(*r);
}

void deriveFromCanvasUnits(itemRec_t* r, double dpiX, double dpiY)
{
    if (!r)
        return;
    itemBlock_t& b = r->item;
    b.fx1 = b.x1 * (dpiX / 25.4);
    b.fy1 = b.y1 * (dpiY / 25.4);
    b.fx2 = b.x2 * (dpiX / 25.4);
    b.fy2 = b.y2 * (dpiY / 25.4);
}

namespace {

std::u16string_view boundedText(const itemRec_t* r)
{
    if (!r || !r->wideText)
        return {};
    std::u16string_view text(*r->wideText);
    const std::size_t end = std::min(text.find(u'\0'), kMaxTextUnits);
    return text.substr(0, std::min(end, text.size()));
}

} // namespace

int textCharacterCount(const itemRec_t* r)
{
    return static_cast<int>(boundedText(r).size());
}

int textLineCount(const itemRec_t* r)
{
    const std::u16string_view text = boundedText(r);
    if (text.empty())
        return 0;
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), kTextSeparator));
}

std::u16string textLine(const itemRec_t* r, int i)
{
    const std::u16string_view text = boundedText(r);
    if (i < 1 || text.empty())
        return {};
    std::size_t start = 0;
    for (int line = 1; line < i; ++line) {
        const std::size_t sep = text.find(kTextSeparator, start);
        if (sep == std::u16string_view::npos)
            return {};
        start = sep + 1;
    }
    const std::size_t end = text.find(kTextSeparator, start);
    return std::u16string(text.substr(start, end == std::u16string_view::npos ? end : end - start));
}

void setText(itemRec_t* r, std::u16string_view text)
{
    if (!r)
        return;
    r->wideText = std::u16string(text.substr(0, std::min(text.size(), kMaxTextUnits)));
}

std::u16string getText(const itemRec_t* r)
{
    return std::u16string(boundedText(r));
}

itemRec_t* findRecord(const itemList_t* list, std::int32_t kindCode)
{
    return list ? list->findByKind(kindCode) : nullptr;
}

itemRec_t* findLiveRecord(const itemList_t* list, std::int32_t kindCode)
{
    if (!list)
        return nullptr;
    for (itemRec_t& r : *list)
        if (r.item.kind == kindCode && r.item.hidden == 0)
            return &r;
    return nullptr;
}

bool isSelected(const itemRec_t* r)
{
    return r && r->item.recordClass == recordClass::kItem && r->item.extending == 0
           && r->item.hidden == 0 && r->item.selected != 0;
}

} // namespace quillmark::document
