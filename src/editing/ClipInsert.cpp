#include "editing/ClipInsert.h"

#include "document/Identifiers.h"
#include "document/itemList.h"
#include "document/itemRec.h"
#include "editing/ClipEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
using document::roundToInt;
namespace kind = document::kind;

namespace {

// The hint page that says where the new clips went.
constexpr std::int32_t kInsertedHintPage = 1077;
// A clip re-centred by an edit keeps this far from the canvas's top and left edges.
constexpr std::int32_t kMinimumEdge = 10;
constexpr std::int32_t kFirstPlacement = 20;
constexpr std::int32_t kPlacementStep = 10;

bool isUsableClip(const itemRec_t* r)
{
    return r && r->item.kind == kind::kPictureClip && r->item.pictureKey >= 1;
}

// Never an empty clip: an outline smaller than a pixel at a low zoom still gets one.
std::int32_t atLeastOne(std::int32_t placed) { return std::max(1, placed); }

// The other side of the card counts too: a key is the picture's wherever the design shows it.
bool keyInUse(const document::itemList_t& design, std::int32_t key)
{
    if (key < 1 || design.findPictureData(key))
        return true;
    for (const itemRec_t& r : design)
        if (r.item.pictureKey == key && r.isClass0())
            return true;
    return design.otherSide() && keyInUse(*design.otherSide(), key);
}

std::int32_t newPictureKey(const document::itemList_t& design, const ClipInsertSettings& settings)
{
    const auto inUse = [&design](std::int32_t key) { return keyInUse(design, key); };
    // A key from the window is free in every open design, but this design is checked anyway:
    // a key given twice would make two pictures one.
    if (settings.drawPictureKey) {
        const std::int32_t key = settings.drawPictureKey();
        if (!inUse(key))
            return key;
    }
    return document::drawIdentifier(1, inUse);
}

bool hasPositiveSize(const itemRec_t& outline)
{
    if (outline.item.kind == kind::kRoundClipOutline)
        return outlineRadius(outline) >= 1;
    return outline.item.maxX - outline.item.minX >= 1 && outline.item.maxY - outline.item.minY >= 1;
}

// The fields every clip of this insertion shares besides its placement.
void setCommonFields(itemRec_t& clip, const ClipEditor& editor, std::int32_t key, QSize shown, const ClipSourceRect& source)
{
    document::itemBlock_t& b = clip.item;
    b.srcLeft = source.left;
    b.srcTop = source.top;
    b.srcRight = source.right;
    b.srcBottom = source.bottom;
    b.pictureKey = key;
    b.clipScaleX = editor.zoom();
    b.clipScaleY = editor.zoom();
    b.clipParamA = editor.mirrorX();
    b.clipParamB = editor.mirrorY();
    b.clipParamC = editor.quarterTurn();
    b.clipParamScale = editor.zoom();
    b.pictureWidth = shown.width();
    b.pictureHeight = shown.height();
}

void setStyle(itemRec_t& clip, const ClipStyle& style)
{
    document::itemBlock_t& b = clip.item;
    b.frameOn = style.clframe == 1 ? 1 : 0;
    b.lineColor = style.frcolor;
    b.lineWeight = style.frwidth;
    b.shadowElevation = style.shpict[0];
    b.shadowFade = style.shpict[1];
    b.shadowLightness = style.shpict[2];
    b.plastic = static_cast<std::uint8_t>(std::clamp(style.frplas, 0, 255));
}

void place(itemRec_t& clip, QPoint first, QPoint second, const document::ScreenMetrics& metrics)
{
    document::itemBlock_t& b = clip.item;
    b.x1 = first.x();
    b.y1 = first.y();
    b.x2 = second.x();
    b.y2 = second.y();
    b.startX1 = b.x1;
    b.startY1 = b.y1;
    b.startX2 = b.x2;
    b.startY2 = b.y2;
    document::deriveFromCanvasUnits(&clip, metrics.dpiX, metrics.dpiY);
    // The box of a round clip is the square around its circle.
    document::deriveFromPageUnits(&clip, metrics.dpiX, metrics.dpiY);
}

// What one outline (or the whole picture) becomes: shape, source and size on the canvas.
struct ClipPlan
{
    document::ClipShape shape = document::ClipShape::WholePicture;
    ClipSourceRect source;
    QSize size;              // rectangles: the placed size
    std::int32_t radius = 0; // round: the placed radius
    QPoint vector;           // round: from the centre to the placed circle point
};

ClipPlan planOf(const itemRec_t& outline, double zoom)
{
    ClipPlan plan;
    const document::itemBlock_t& o = outline.item;
    plan.source = {o.x1, o.y1, o.x2, o.y2};
    if (outline.item.kind == kind::kRoundClipOutline) {
        plan.shape = document::ClipShape::Round;
        plan.radius = atLeastOne(roundToInt(zoom * outlineRadius(outline)));
        plan.vector = QPoint(roundToInt(zoom * std::abs(o.x2 - o.x1)), roundToInt(zoom * std::abs(o.y2 - o.y1)));
        if (plan.vector.isNull())
            plan.vector = std::abs(o.x2 - o.x1) >= std::abs(o.y2 - o.y1) ? QPoint(1, 0) : QPoint(0, 1);
    } else {
        plan.shape = document::ClipShape::Rectangle;
        plan.size = QSize(atLeastOne(roundToInt(zoom * (o.maxX - o.minX))), atLeastOne(roundToInt(zoom * (o.maxY - o.minY))));
    }
    return plan;
}

// A new clip at the origin of its place in the row of inserted clips.
void placeNew(itemRec_t& clip, const ClipPlan& plan, QPoint origin, const document::ScreenMetrics& metrics)
{
    clip.item.clipShape = std::int32_t(plan.shape);
    if (plan.shape == document::ClipShape::Round) {
        const QPoint centre = origin + QPoint(plan.radius, plan.radius);
        place(clip, centre, centre + plan.vector, metrics);
    } else {
        place(clip, origin, origin + QPoint(plan.size.width(), plan.size.height()), metrics);
    }
}

// The edited clip takes the new shape where the old one was: a rectangle replacing a circle is
// centred on it, a circle replacing a rectangle sits at its centre.
void placeEdited(itemRec_t& clip, const ClipPlan& plan, const document::ScreenMetrics& metrics)
{
    const document::itemBlock_t& b = clip.item;
    const bool wasRound = document::isRoundClip(clip);
    // The box follows the new shape.
    clip.item.clipShape = std::int32_t(plan.shape);
    if (plan.shape == document::ClipShape::Round) {
        QPoint centre(b.x1, b.y1);
        if (!wasRound)
            centre = QPoint(std::max(kMinimumEdge, b.x1 + (b.x2 - b.x1) / 2), std::max(kMinimumEdge, b.y1 + (b.y2 - b.y1) / 2));
        place(clip, centre, centre + plan.vector, metrics);
        return;
    }
    QPoint origin(b.x1, b.y1);
    if (wasRound)
        origin = QPoint(std::max(kMinimumEdge, b.x1 - plan.size.width() / 2), std::max(kMinimumEdge, b.y1 - plan.size.height() / 2));
    place(clip, origin, origin + QPoint(plan.size.width(), plan.size.height()), metrics);
}

itemRec_t* appendClip(document::itemList_t& design, ClipInsertResult& result)
{
    // Each clip is a step of its own; only the first purge can find undone records.
    document::ChangeResult step = document::beginNewItems(design);
    result.purged.recordIds.insert(result.purged.recordIds.end(), step.purged.recordIds.begin(), step.purged.recordIds.end());
    result.purged.pictureKeys.insert(result.purged.pictureKeys.end(), step.purged.pictureKeys.begin(), step.purged.pictureKeys.end());
    itemRec_t* clip = design.append(kind::kPictureClip);
    clip->setStackOrder(document::saturatingAdd(design.topStackPosition(), 1));
    document::recordNewItem(*clip, step.step);
    clip->item.clipRotation = 0;
    result.appended.push_back(clip);
    return clip;
}

} // namespace

ClipSourceRect wholePictureSource(std::int32_t shownWidth, std::int32_t shownHeight, double zoom)
{
    if (!(zoom > 0))
        zoom = 1.0;
    std::int32_t w = roundToInt(shownWidth / zoom);
    std::int32_t h = roundToInt(shownHeight / zoom);
    if (w % 2 == 0)
        w -= 1;
    if (h % 2 == 0)
        h -= 1;
    return {0, 0, w, h};
}

ClipInsertResult::Failure checkInsertTarget(const ClipEditor& editor, const document::itemList_t& design)
{
    using Failure = ClipInsertResult::Failure;
    const ClipEditorMode mode = editor.mode();
    if (!editor.hasPicture() || (mode == ClipEditorMode::NewPicture && editor.pictureBytes().isEmpty()))
        return Failure::NoPicture;
    if (mode == ClipEditorMode::NewPicture)
        return Failure::None;
    const itemRec_t* selected = design.firstSelected();
    if (!isUsableClip(selected))
        return Failure::NoClip;
    // Outlines are picture pixels of the editor's picture: on another picture they would cut
    // whatever happens to lie there.
    if (selected->item.pictureKey != editor.pictureKey())
        return Failure::OtherPicture;
    return Failure::None;
}

ClipInsertResult insertFromEditor(const ClipEditor& editor, document::itemList_t& design, const ClipInsertSettings& settings)
{
    ClipInsertResult result;
    const ClipEditorMode mode = editor.mode();
    // Checked before anything changes, so that a failed insert leaves no empty undo step behind.
    result.failure = checkInsertTarget(editor, design);
    if (!result.ok())
        return result;
    itemRec_t* selected = design.firstSelected();

    const QSize shown = editor.shownSize();
    const double zoom = editor.zoom();
    std::int32_t key = 0;
    itemRec_t* edited = nullptr;
    if (mode == ClipEditorMode::EditClip) {
        for (const itemRec_t& r : design)
            if (document::isSelected(&r))
                result.droppedCaches.push_back(r.item.recordId);
        document::ChangeResult lift = document::beginChange(design);
        result.purged = std::move(lift.purged);
        edited = design.firstSelected();
        Q_ASSERT(isUsableClip(edited));
        key = edited->item.pictureKey;
    } else if (mode == ClipEditorMode::NewClips) {
        result.droppedCaches.push_back(selected->item.recordId);
        key = selected->item.pictureKey;
    } else {
        result.purged = document::purgeUndone(design);
        key = newPictureKey(design, settings);
        itemRec_t* data = design.append(kind::kPictureData);
        data->setRecordClass(document::recordClass::kPictureData);
        data->pictureStream = editor.pictureBytes();
        document::setText(data, editor.pictureFile().toStdU16String());
        data->picture.pictureType = editor.pictureType();
        data->picture.pictureKey = key;
        data->picture.pictureScale = zoom;
        data->picture.x2 = data->picture.width = data->picture.maxX = shown.width();
        data->picture.y2 = data->picture.height = data->picture.maxY = shown.height();
        data->setHistoryState(0);
    }

    std::vector<const itemRec_t*> outlines;
    if (editor.insertMode() != ClipInsertMode::EntireImage)
        for (const itemRec_t& r : editor.outlines())
            if (r.isLive() && isClipOutline(r) && hasPositiveSize(r))
                outlines.push_back(&r);

    if (outlines.empty()) {
        ClipPlan plan;
        plan.size = shown;
        itemRec_t* clip = edited;
        if (clip) {
            placeEdited(*clip, plan, settings.metrics);
        } else {
            clip = appendClip(design, result);
            setStyle(*clip, settings.style);
            placeNew(*clip, plan, {kFirstPlacement, kFirstPlacement}, settings.metrics);
        }
        setCommonFields(*clip, editor, key, shown, wholePictureSource(shown.width(), shown.height(), zoom));
    } else {
        for (std::size_t k = 0; k < outlines.size(); ++k) {
            const ClipPlan plan = planOf(*outlines[k], zoom);
            itemRec_t* clip = nullptr;
            if (k == 0 && edited) {
                clip = edited;
                placeEdited(*clip, plan, settings.metrics);
            } else {
                clip = appendClip(design, result);
                setStyle(*clip, settings.style);
                const std::int32_t at = kFirstPlacement + kPlacementStep * std::int32_t(k);
                placeNew(*clip, plan, {at, at}, settings.metrics);
            }
            setCommonFields(*clip, editor, key, shown, plan.source);
        }
    }

    design.selectOnly(nullptr);
    design.setModified(1);
    result.pictureKey = key;
    if (edited) {
        result.fullRepaint = true;
        itemRec_t* last = design.last;
        result.select = (last && last->isLive() && last->item.kind == kind::kPictureClip) ? last : edited;
        design.selectOnly(result.select);
        result.page = result.select ? PageCode::SelectedClip : PageCode::Pointer;
    } else {
        result.page = settings.hint1077 ? PageCode(kInsertedHintPage) : PageCode::Pointer;
    }
    return result;
}

} // namespace quillmark::editing
