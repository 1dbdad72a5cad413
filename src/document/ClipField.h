#pragma once

#include "document/itemRec.h"

#include <QString>

#include <optional>

namespace quillmark::document {

// A picture clip of a merged design may show, on each label, the picture that a field of the
// label's record names (a file beside the data file, or a whole path), in place of its own: a
// photo per badge. The clip keeps its place, size, shape, frame and effects; the record's
// picture is fitted inside it whole, or fills it and is cut. Its own picture stays what the
// design shows unmerged.
//
// The field's name lies in bytes of the clip's block that no other field uses, so that a reader
// that does not know them carries them along with the clip, and a design without such clips is
// written as before.
struct ClipPictureField
{
    QString name;
    bool fill = false;
    friend bool operator==(const ClipPictureField&, const ClipPictureField&) = default;
};

inline constexpr int kMaxPictureFieldBytes = int(sizeof(itemBlock_t::pictureField));

// The field of a live clip, or none: also for a record whose bytes hold no valid field (a name
// that is empty, too long or not UTF-8, a version not known).
std::optional<ClipPictureField> clipPictureField(const itemRec_t& clip);
// False, with the record unchanged, when the name is empty, longer than kMaxPictureFieldBytes in
// UTF-8, or holds "}" or a line break (no field is named so). None takes the field away.
bool setClipPictureField(itemRec_t& clip, const std::optional<ClipPictureField>& field);

} // namespace quillmark::document
