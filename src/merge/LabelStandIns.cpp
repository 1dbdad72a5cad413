#include "merge/LabelStandIns.h"

#include "document/itemList.h"
#include "editing/TextTyping.h"
#include "render/PaintPipeline.h"
#include "render/text/TextLayout.h"

#include <algorithm>
#include <cstring>

namespace quillmark::merge {

using document::itemRec_t;

namespace {

// Kept stand-ins of texts that went away are forgotten past this many.
constexpr std::size_t kMaxKeptStandIns = 4096;

// Texts fill in their tokens, and so does a barcode's data: each label encodes its own.
bool takesTokens(const itemRec_t& r)
{
    return r.item.kind == document::kind::kText || r.item.kind == document::kind::kBarcode;
}

} // namespace

std::vector<const itemRec_t*> tokenTexts(const document::itemList_t& design)
{
    std::vector<const itemRec_t*> texts;
    for (const itemRec_t& r : design)
        if (r.isClass0() && r.item.hidden == 0 && takesTokens(r) && holdsTokens(document::textView(&r)))
            texts.push_back(&r);
    return texts;
}

std::set<QString> missingFields(const document::itemList_t& design, const QStringList& names)
{
    std::set<QString> missing;
    for (const itemRec_t* text : tokenTexts(design))
        for (const TextPiece& piece : splitTokens(document::textView(text)))
            if (piece.kind == TextPiece::Kind::Field) {
                const QString name = QString::fromStdU16String(piece.text);
                if (!names.contains(name))
                    missing.insert(name);
            }
    return missing;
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
    editing::fitTextToItsLines(*standIn, metrics);
    return standIn;
}

LabelStandIns::LabelStandIns(const std::vector<const itemRec_t*>& texts, const ExpansionContext& context,
                             const LabelValues& label, const document::ScreenMetrics& metrics,
                             std::set<QString>* missing)
{
    m_items.reserve(texts.size());
    for (const itemRec_t* text : texts)
        m_items.emplace_back(text, makeStandIn(*text, expandTokens(document::textView(text), context, label, missing),
                                               metrics));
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
    if (holdsTokens(text)) {
        const LabelValues label{m_record ? &*m_record : nullptr, m_number};
        m.standIn = makeStandIn(item, expandTokens(text, m_context, label, &m_missing), m_metrics);
    }
    return m.standIn.get();
}

} // namespace quillmark::merge
