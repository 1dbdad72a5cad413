#pragma once

#include "document/Geometry.h"
#include "document/itemRec.h"
#include "merge/Tokens.h"
#include "render/StandIns.h"

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace quillmark::document {
class itemList_t;
}
namespace quillmark::render::clip {
class FieldPicture;
}

namespace quillmark::merge {

// The live texts and barcodes of a design that fill in differently from how they stand
// (holdsTokens), and the clips that show a picture a field names, in list order: what a label
// replaces.
std::vector<const document::itemRec_t*> tokenTexts(const document::itemList_t& design);
// The fields those items name that are not among `names`.
std::set<QString> missingFields(const document::itemList_t& design, const QStringList& names);

// The picture a record's value names for a clip: a file relative to `folder` or a whole path.
// Null with `error` set when it cannot be had; null without an error for an empty value (the
// clip then shows nothing on that label).
std::shared_ptr<const render::clip::FieldPicture> pictureOfValue(const QString& value, const QString& folder,
                                                                 QString* error = nullptr);

// A clip standing in for `clip` on a label: the same place, shape, frame and effects, showing
// `picture` fitted inside or filling it as the clip's field says; showing nothing without one.
std::unique_ptr<document::itemRec_t> makeClipStandIn(const document::itemRec_t& clip,
                                                     const render::clip::FieldPicture* picture);

// A barcode with `filled` as its data, in its own box. A text with `filled` in place of its
// text, laid out as typing lays a text out: the baseline as
// long as the widest line, held where the justification holds it (start, middle or end), and
// the box around it. A name centred on a badge stays centred however long it is. A text with a
// fit keeps its start and width, and is fitted as it is drawn.
std::unique_ptr<document::itemRec_t> makeStandIn(const document::itemRec_t& text, std::u16string filled,
                                                 const document::ScreenMetrics& metrics);

// The stand-ins of one label: each text that holds tokens, filled in with the label's values.
class LabelStandIns : public render::StandIns
{
public:
    LabelStandIns(const std::vector<const document::itemRec_t*>& texts, const ExpansionContext& context,
                  const LabelValues& label, const document::ScreenMetrics& metrics,
                  std::set<QString>* missing = nullptr);
    const document::itemRec_t* standInFor(const document::itemRec_t& item) override;

private:
    std::vector<std::pair<const document::itemRec_t*, std::unique_ptr<document::itemRec_t>>> m_items;
    // The pictures the clips show, held while the label may be drawn.
    std::vector<std::shared_ptr<const render::clip::FieldPicture>> m_pictures;
};

// The stand-ins of the canvas: the texts of the design as the record shown by the navigator
// fills them in. The design changes under it (every edit, typing), so each stand-in is made when
// first asked for and kept as long as its text's record is what it was made from.
class CanvasStandIns : public render::StandIns
{
public:
    explicit CanvasStandIns(const document::ScreenMetrics& metrics = document::screenMetrics());
    // The label shown; the fields' names come with the context.
    void setLabel(const ExpansionContext& context, std::optional<RecordValues> record, std::int64_t number);
    const document::itemRec_t* standInFor(const document::itemRec_t& item) override;
    // The fields the texts named that the data file does not have, as far as they were drawn.
    const std::set<QString>& missing() const { return m_missing; }

private:
    struct Made
    {
        std::array<std::uint8_t, document::kBlockSize> block;
        std::u16string text;
        std::unique_ptr<document::itemRec_t> standIn;    // null: the text holds no tokens
        std::shared_ptr<const render::clip::FieldPicture> picture;
    };
    document::ScreenMetrics m_metrics;
    ExpansionContext m_context;
    std::optional<RecordValues> m_record;
    std::int64_t m_number = 1;
    std::unordered_map<const document::itemRec_t*, Made> m_made;
    std::set<QString> m_missing;
};

} // namespace quillmark::merge
