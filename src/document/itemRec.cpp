/*
 * Record-level helpers: rectangles for grid line markers, setters that report changes to the
 * owning list's cached state, new-record defaults, the length-prefixed font name, copying a record
 * into a list, and keeping the rounded canvas coordinates, the box fields and the unrounded fx/fy
 * coordinates consistent. The owner (an itemListState_t) learns of changes to recordClass,
 * recordId, editStep, stackOrder, groupId, hidden and historyState only through the setters here.
 * Any raw write to those fields must be followed by invalidateCaches. Text is read through
 * boundedText, which stops at the first NUL or at kMaxTextUnits.
 */
#include "document/itemRec.h"

#include "document/BarcodeRecord.h"
#include "document/Geometry.h"
#include "document/itemList.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace quillmark::document {

namespace {

// The marker's extent along its axis: from half its size before the position to the rest after.
std::pair<std::int32_t, std::int32_t> markerSpan(std::int32_t position)
{
    // Saturating, so a position near the int32 limits clamps instead of overflowing; with a marker
    // size of 9, position 100 spans 96 to 105.
    return {saturatingAdd(position, -(kMarkerSize / 2)), saturatingAdd(position, kMarkerSize - kMarkerSize / 2)};
}

} // namespace

rect_t verticalMarker(const gridline_t& g)
{
    const auto [left, right] = markerSpan(g.position);
    // The marker spans the line's position across and runs from 1 to just past the marker and the
    // ruler gap along the other axis.
    return {left, 1, right, kMarkerSize + kRulerGap + 1};
}

rect_t horizontalMarker(const gridline_t& g)
{
    const auto [top, bottom] = markerSpan(g.position);
    return {1, top, kMarkerSize + 1 + kRulerGap, bottom};
}

itemRec_t::itemRec_t() noexcept
{
    // Zero-fills the block so that appendBlank's records start with every field zero and no
    // defaults.
    std::memset(block, 0, kBlockSize);
}

itemRec_t::~itemRec_t() = default;

void itemRec_t::setRecordClass(std::int32_t value)
{
    // An unchanged class returns early so the class-0 index sees no spurious leave and rejoin.
    if (item.recordClass == value)
        return;
    // Removal is reported under the old class and addition under the new, so a record moving into
    // or out of class 0 enters or leaves the history index.
    if (owner)
        owner->noteRemoved(*this);
    item.recordClass = value;
    if (owner)
        owner->noteAdded(*this);
}

void itemRec_t::setRecordId(std::int32_t value)
{
    const std::int32_t old = item.recordId;
    item.recordId = value;
    if (owner) {
        // The old value lets the state tell a rise, which only raises the maximum, from a drop,
        // which marks the maxima stale.
        owner->noteValueChanged(*this, itemListState_t::kRecordId, old, value);
        // Moves the record's entry in the index by recordId from the old id to the new one.
        owner->noteRecordIdChanged(*this, old);
    }
}

void itemRec_t::setHidden(std::uint8_t value)
{
    // Only a real change reaches the watcher.
    if (item.hidden == value)
        return;
    item.hidden = value;
    if (owner)
        owner->noteShownChanged(*this);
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

void itemRec_t::setHistoryState(std::int32_t value)
{
    const std::int32_t old = item.historyState;
    item.historyState = value;
    // Reported only on change, so the done and undone id sets are not updated for a no-op.
    if (owner && old != value)
        owner->noteHistoryStateChanged(*this, old);
}

void itemRec_t::assignBlock(const std::uint8_t* bytes)
{
    // A raw overwrite bypasses every setter, so all of the owner's caches are marked stale and its
    // watcher is told that anything may have changed.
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
    // New records start as done (historyState 1).
    b.historyState = 1;
    b.curveTension = kDefaultCurveTension;
    b.clipScaleX = 1.0;
    b.clipScaleY = 1.0;
    b.clipParamScale = 1.0;
    b.clipParamA = 1;
    b.clipParamB = 1;
    // Barcode defaults come last and may override the ones above.
    if (kindCode == kind::kBarcode)
        setBarcodeDefaults(r);
}

std::string fontName(const itemRec_t& r)
{
    // The first byte holds the length, capped at 32; "Arial" is stored as 5 followed by its five
    // bytes.
    const std::size_t n = std::min<std::size_t>(r.item.fontName[0], 32);
    return std::string(reinterpret_cast<const char*>(r.item.fontName + 1), n);
}

void setFontName(itemRec_t& r, std::string_view name)
{
    // Longer names are cut to 32 bytes with no terminator, and the cut can fall inside a
    // multi-byte character.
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
    // Inclusive bounds: copying 128 to 180 copies 53 bytes.
    std::memcpy(to.block + first, from.block + first, lastInclusive - first + 1);
}

} // namespace

itemRec_t* copyRecord(itemList_t* list, itemRec_t* source)
{
    if (!list || !source)
        return nullptr;
    // append supplies the defaults and marks the design modified; recordId, editStep and
    // historyState are not copied below and keep what append gave the copy.
    itemRec_t* copy = list->append(source->item.kind);
    itemBlock_t& d = copy->item;
    const itemBlock_t& s = source->item;

    // Goes through the setter so the class-0 index follows the copy into its class.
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
    // Through the setter so the stack order maximum learns of it.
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
    // The field a clip takes its picture from (418..447).
    copyRange(*copy, *source, 418, 447);

    // The unrounded coordinates are recomputed from the copied canvas coordinates at the current
    // screen resolution, not copied.
    const ScreenMetrics metrics = screenMetrics();
    deriveFromCanvasUnits(copy, metrics.dpiX, metrics.dpiY);

    copy->wideText = source->wideText;
    copy->historyTags = source->historyTags;
    copy->points = source->points;
    // A deep copy: the copy's bytes must not change when the source's shared ones are edited.
    copy->pictureStream = QByteArray(source->pictureStream.constData(), source->pictureStream.size());
    return copy;
}

void takeReferencePoints(itemRec_t& record)
{
    // Saves the current vertices and handles as the reference that restoreReferencePoints returns
    // them to.
    for (pointRec_t& p : record.points) {
        p.refX = p.x;
        p.refY = p.y;
        p.startInX = p.inX;
        p.startInY = p.inY;
        p.startOutX = p.outX;
        p.startOutY = p.outY;
    }
}

void restoreReferencePoints(itemRec_t& record)
{
    for (pointRec_t& p : record.points) {
        p.x = p.refX;
        p.y = p.refY;
        p.inX = p.startInX;
        p.inY = p.startInY;
        p.outX = p.startOutX;
        p.outY = p.startOutY;
    }
}

void deriveFields(itemRec_t& r)
{
    itemBlock_t& b = r.item;
    b.minX = std::min(b.x1, b.x2);
    b.maxX = std::max(b.x1, b.x2);
    b.minY = std::min(b.y1, b.y2);
    b.maxY = std::max(b.y1, b.y2);
    // The difference is taken in 64 bits so that extreme coordinates cannot overflow; x1 = 10 and
    // x2 = -5 give width 15.
    b.width = static_cast<std::int32_t>(std::abs(static_cast<std::int64_t>(b.x2) - b.x1));
    b.height = static_cast<std::int32_t>(std::abs(static_cast<std::int64_t>(b.y2) - b.y1));
    const double w = b.width, h = b.height;   // squares of int32 values are exact enough here
    // Width 3 and height 4 give length 5.
    b.length = roundToInt(std::sqrt(w * w + h * h));
    if (b.kind == kind::kText || b.kind == kind::kLine)
        b.angle = direction(b.x1, b.y1, b.x2, b.y2);
}

void deriveFromPageUnits(itemRec_t* r, double dpiX, double dpiY)
{
    if (!r)
        return;
    itemBlock_t& b = r->item;
    // Each rounded coordinate is the unrounded one divided by dpi/25.4; at 254 dpi that factor is
    // 10, so fx1 = 500 gives x1 = 50.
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
    // A round clip has its centre at (x1, y1) and a rim point at (x2, y2); centre (100,100) and
    // rim (103,104) give radius 5, box 95..105 and width 10.
    if (b.kind == kind::kPictureClip && isRoundClip(*r)) {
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
    // Not rounded, so a trip through deriveFromPageUnits and back need not return the same fx/fy
    // values.
    b.fx1 = b.x1 * (dpiX / 25.4);
    b.fy1 = b.y1 * (dpiY / 25.4);
    b.fx2 = b.x2 * (dpiX / 25.4);
    b.fy2 = b.y2 * (dpiY / 25.4);
}

void moveRecord(itemRec_t& r, std::int32_t dx, std::int32_t dy, double dpiX, double dpiY)
{
    itemBlock_t& b = r.item;
    // Corners, box, vertices and handles all shift by the same saturating offset.
    for (std::int32_t* x : {&b.x1, &b.x2, &b.minX, &b.maxX})
        *x = saturatingAdd(*x, dx);
    for (std::int32_t* y : {&b.y1, &b.y2, &b.minY, &b.maxY})
        *y = saturatingAdd(*y, dy);
    for (pointRec_t& p : r.points) {
        for (std::int32_t* x : {&p.x, &p.inX, &p.outX})
            *x = saturatingAdd(*x, dx);
        for (std::int32_t* y : {&p.y, &p.inY, &p.outY})
            *y = saturatingAdd(*y, dy);
    }
    // The start corners, clip rotation and reference points are reset to the moved position, so a
    // later restore returns to it and not to where the record was before.
    b.startX1 = b.x1;
    b.startY1 = b.y1;
    b.startX2 = b.x2;
    b.startY2 = b.y2;
    b.clipRotationStart = b.clipRotation;
    takeReferencePoints(r);
    deriveFromCanvasUnits(&r, dpiX, dpiY);
}

namespace {

std::u16string_view boundedText(const itemRec_t* r)
{
    if (!r)
        return {};
    std::u16string_view text(r->wideText);
    // find gives npos when there is no NUL, so the min picks kMaxTextUnits; the second min keeps
    // the end within the text when the limit exceeds its length.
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
    // Empty text has no lines; otherwise one more than the separators, so two separators give
    // three lines.
    return 1 + static_cast<int>(std::count(text.begin(), text.end(), kTextSeparator));
}

std::u16string textLine(const itemRec_t* r, int i)
{
    const std::u16string_view text = boundedText(r);
    // Lines are numbered from 1, and an index past the last line gives empty text.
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
    // Truncated to kMaxTextUnits; a NUL may be stored, but every reader stops at it.
    r->wideText = std::u16string(text.substr(0, std::min(text.size(), kMaxTextUnits)));
}

std::u16string getText(const itemRec_t* r)
{
    return std::u16string(boundedText(r));
}

std::u16string_view textView(const itemRec_t* r)
{
    return boundedText(r);
}

itemRec_t* findRecord(const itemList_t* list, std::int32_t kindCode)
{
    return list ? list->findByKind(kindCode) : nullptr;
}

itemRec_t* findLiveRecord(const itemList_t* list, std::int32_t kindCode)
{
    if (!list)
        return nullptr;
    // The first record of the kind in list order that is not hidden, where findRecord accepts
    // hidden records too.
    for (itemRec_t& r : *list)
        if (r.item.kind == kindCode && r.item.hidden == 0)
            return &r;
    return nullptr;
}

bool isSelected(const itemRec_t* r)
{
    // Only a shown class-item record that is selected and not extending counts.
    return r && r->item.recordClass == recordClass::kItem && r->item.extending == 0
           && r->item.hidden == 0 && r->item.selected != 0;
}

} // namespace quillmark::document
