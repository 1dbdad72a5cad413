#include "merge/LabelStandIns.h"

#include "document/ClipField.h"
#include "document/Geometry.h"
#include "document/TextFit.h"
#include "document/itemList.h"
#include "editing/TextTyping.h"
#include "render/PaintPipeline.h"
#include "render/clip/FieldPictures.h"
#include "render/text/TextLayout.h"

#include <QDir>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace quillmark::merge {

using document::itemRec_t;

namespace {

// Kept stand-ins of texts that went away are forgotten past this many.
constexpr std::size_t kMaxKeptStandIns = 4096;
// The key of a clip whose record names a picture that cannot be read: no picture has it, so the
// screen shows the crossed box.
constexpr std::int32_t kUnreadablePicture = INT32_MIN;

// Texts fill in their tokens, and so does a barcode's data: each label encodes its own. A clip
// may show a picture a field names.
bool takesTokens(const itemRec_t& r)
{
    return r.item.kind == document::kind::kText || r.item.kind == document::kind::kBarcode
           || r.item.kind == document::kind::kPictureClip;
}

bool variesPerLabel(const itemRec_t& r)
{
    if (r.item.kind == document::kind::kPictureClip)
        return document::clipPictureField(r).has_value();
    return takesTokens(r) && holdsTokens(document::textView(&r));
}

// What a clip's field gives on a label, with the same rules as a token in a text.
QString fieldValue(const itemRec_t& clip, const ExpansionContext& context, const LabelValues& label,
                   std::set<QString>* missing)
{
    const std::u16string token = fieldToken(document::clipPictureField(clip)->name).toStdU16String();
    return QString::fromStdU16String(expandTokens(token, context, label, missing));
}

} // namespace

std::vector<const itemRec_t*> tokenTexts(const document::itemList_t& design)
{
    std::vector<const itemRec_t*> texts;
    for (const itemRec_t& r : design)
        if (r.isClass0() && r.item.hidden == 0 && variesPerLabel(r))
            texts.push_back(&r);
    return texts;
}

std::set<QString> missingFields(const document::itemList_t& design, const QStringList& names)
{
    std::set<QString> missing;
    for (const itemRec_t* text : tokenTexts(design)) {
        if (const std::optional<document::ClipPictureField> field = document::clipPictureField(*text)) {
            if (!names.contains(field->name))
                missing.insert(field->name);
            continue;
        }
        for (const TextPiece& piece : splitTokens(document::textView(text)))
            if (piece.kind == TextPiece::Kind::Field) {
                const QString name = QString::fromStdU16String(piece.text);
                if (!names.contains(name))
                    missing.insert(name);
            }
    }
    return missing;
}

std::shared_ptr<const render::clip::FieldPicture> pictureOfValue(const QString& value, const QString& folder,
                                                                 QString* error)
{
    const QString name = value.trimmed();
    if (name.isEmpty())
        return nullptr;
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(name);
    return render::clip::fieldPicture(QDir::cleanPath(path), error);
}

std::unique_ptr<itemRec_t> makeClipStandIn(const itemRec_t& clip, const render::clip::FieldPicture* picture)
{
    auto standIn = std::make_unique<itemRec_t>();
    standIn->assignBlock(clip.block);
    document::itemBlock_t& b = standIn->item;
    // The record's picture as it is: no turn or mirror of the design's own picture.
    b.clipParamA = 1;
    b.clipParamB = 1;
    b.clipParamC = 0;
    b.clipScaleX = std::abs(double(b.clipScaleX));
    b.clipScaleY = std::abs(double(b.clipScaleY));
    if (!picture) {
        // No source region: nothing is drawn, frame and all.
        b.pictureKey = 0;
        b.srcLeft = b.srcRight = b.srcTop = b.srcBottom = 0;
        return standIn;
    }
    const double w = picture->image().width(), h = picture->image().height();
    b.pictureKey = picture->key();
    b.pictureWidth = picture->image().width();
    b.pictureHeight = picture->image().height();
    const bool fill = document::clipPictureField(clip)->fill;
    if (document::isRoundClip(clip)) {
        // The square around the circle: the picture's shorter side fills it, or its longer one fits.
        const double r = (fill ? std::min(w, h) : std::max(w, h)) / 2;
        b.srcLeft = document::roundToInt(w / 2);
        b.srcTop = document::roundToInt(h / 2);
        b.srcRight = document::roundToInt(w / 2 + r);
        b.srcBottom = b.srcTop;
        return standIn;
    }
    const double boxW = std::max(1.0, std::abs(double(b.x2) - b.x1)), boxH = std::max(1.0, std::abs(double(b.y2) - b.y1));
    // Picture pixels per unit of the box: the larger scale covers the box, the smaller fits in it.
    const double k = fill ? std::min(w / boxW, h / boxH) : std::max(w / boxW, h / boxH);
    const double sw = boxW * k, sh = boxH * k;
    b.srcLeft = document::roundToInt((w - sw) / 2);
    b.srcTop = document::roundToInt((h - sh) / 2);
    b.srcRight = document::roundToInt((w + sw) / 2);
    b.srcBottom = document::roundToInt((h + sh) / 2);
    return standIn;
}

std::unique_ptr<itemRec_t> makeStandIn(const itemRec_t& text, std::u16string filled,
                                       const document::ScreenMetrics& metrics)
{
    auto standIn = std::make_unique<itemRec_t>();
    standIn->assignBlock(text.block);
    standIn->wideText = std::move(filled);
    // A barcode keeps its box, whatever it encodes; an empty text draws nothing, in its own box.
    if (text.item.kind == document::kind::kBarcode || standIn->wideText.empty())
        return standIn;
    // A text with a fit keeps its start and width: each label's text is fitted as it is drawn.
    if (document::textFit(*standIn)) {
        render::text::computeTextBox(*standIn, metrics);
        return standIn;
    }
    editing::fitTextToItsLines(*standIn, metrics);
    return standIn;
}

LabelStandIns::LabelStandIns(const std::vector<const itemRec_t*>& texts, const ExpansionContext& context,
                             const LabelValues& label, const document::ScreenMetrics& metrics,
                             std::set<QString>* missing)
{
    m_items.reserve(texts.size());
    for (const itemRec_t* text : texts) {
        if (text->item.kind == document::kind::kPictureClip) {
            std::shared_ptr<const render::clip::FieldPicture> picture =
                pictureOfValue(fieldValue(*text, context, label, missing), context.pictureFolder);
            m_items.emplace_back(text, makeClipStandIn(*text, picture.get()));
            if (picture)
                m_pictures.push_back(std::move(picture));
            continue;
        }
        m_items.emplace_back(text, makeStandIn(*text, expandTokens(document::textView(text), context, label, missing),
                                               metrics));
    }
    std::sort(m_items.begin(), m_items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

const itemRec_t* LabelStandIns::standInFor(const itemRec_t& item)
{
    const auto it = std::lower_bound(m_items.begin(), m_items.end(), &item,
                                     [](const auto& entry, const itemRec_t* key) { return entry.first < key; });
    return it != m_items.end() && it->first == &item ? it->second.get() : nullptr;
}

CanvasStandIns::CanvasStandIns(const document::ScreenMetrics& metrics) : m_metrics(metrics) {}

void CanvasStandIns::setLabel(const ExpansionContext& context, std::optional<RecordValues> record, std::int64_t number)
{
    m_context = context;
    m_record = std::move(record);
    m_number = number;
    m_made.clear();
    m_missing.clear();
}

const itemRec_t* CanvasStandIns::standInFor(const itemRec_t& item)
{
    if (!takesTokens(item))
        return nullptr;
    const std::u16string_view text = document::textView(&item);
    if (const auto known = m_made.find(&item); known != m_made.end()) {
        const Made& m = known->second;
        if (std::memcmp(m.block.data(), item.block, document::kBlockSize) == 0 && m.text == text)
            return m.standIn.get();
    }
    if (m_made.size() >= kMaxKeptStandIns)
        m_made.clear();
    Made& m = m_made[&item];
    std::memcpy(m.block.data(), item.block, document::kBlockSize);
    m.text.assign(text);
    m.standIn.reset();
    m.picture.reset();
    const LabelValues label{m_record ? &*m_record : nullptr, m_number};
    if (item.item.kind == document::kind::kPictureClip) {
        if (variesPerLabel(item)) {
            // Without a record the clip shows its own picture, as the design does unmerged.
            if (!m_record)
                return nullptr;
            QString error;
            m.picture = pictureOfValue(fieldValue(item, m_context, label, &m_missing), m_context.pictureFolder, &error);
            if (!m.picture && !error.isEmpty()) {
                // A picture that cannot be had shows as the crossed box, where the clip is.
                m.standIn = std::make_unique<itemRec_t>();
                m.standIn->assignBlock(item.block);
                m.standIn->item.pictureKey = kUnreadablePicture;
            } else {
                m.standIn = makeClipStandIn(item, m.picture.get());
            }
        }
        return m.standIn.get();
    }
    if (holdsTokens(text))
        m.standIn = makeStandIn(item, expandTokens(text, m_context, label, &m_missing), m_metrics);
    return m.standIn.get();
}

} // namespace quillmark::merge
