#pragma once

#include "document/itemRec.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::document {

class itemList_t;

// A text may keep within a width along its baseline, from its start point: it shrinks until
// each of its lines fits, or wraps its lines within the width and shrinks only when it would
// take more lines than it may. Its size never grows, and never goes below the smallest size.
//
// In memory the fit lies in bytes of the text's block that texts do not otherwise use (a clip
// keeps its picture field there), so that copies, the history and the clipboard carry it. In
// the file it is a record of its own kind after the text's block, found by a key that the
// text's block holds: a reader that does not know the kind steps over it and prints the text
// at its own size, and a design whose texts have no fit is written as before.
enum class FitMode : std::uint8_t { None = 0, Shrink = 1, Wrap = 2 };

struct TextFit
{
    FitMode mode = FitMode::None;
    std::int32_t widthUnits = 0;     // canvas units along the baseline, from the start point
    std::int32_t smallestPt = 6;     // never below this size, nor above the text's own
    std::int32_t mostLines = 0;      // wrap: more lines than this shrink the text; 0 any number
    friend bool operator==(const TextFit&, const TextFit&) = default;
};

inline constexpr std::int32_t kMaxFitLines = 255;
inline constexpr std::int32_t kMaxFitWidthUnits = 1 << 24;

// The fit of a text, or none: also for a record that is no text or whose bytes hold no valid
// fit (a mode or version not known, a width of nothing).
std::optional<TextFit> textFit(const itemRec_t& text);
// False, with the record unchanged, for a record that is no text or a fit out of range (a
// width of nothing or beyond kMaxFitWidthUnits, a smallest size below 1 point, more than
// kMaxFitLines lines). None, or a fit of mode None, takes the fit away.
bool setTextFit(itemRec_t& text, const std::optional<TextFit>& fit);

// The renderer's copy of a text as its fit laid it out (lines, size, baseline): it draws each
// line at the width the layout gave it, and is not fitted again. Never in a list or a file.
bool isLaidOutCopy(const itemRec_t& text);
void markLaidOutCopy(itemRec_t& text);

// --- the file --------------------------------------------------------------------------------

using TextFitBlock = std::array<std::uint8_t, kBlockSize>;

// What the writer puts down for a text with a fit: its block with the fit's bytes replaced by
// `key`, and the fit record that follows it. None for a text without a fit, which is written as
// it lies.
struct WrittenFit
{
    std::array<std::uint8_t, kBlockSize> textBlock;
    TextFitBlock fitBlock;
};
std::optional<WrittenFit> textFitRecords(const itemRec_t& text, std::int32_t key);

bool isTextFitRecord(const itemRec_t& record);

// After a file was read: every text whose block names a key takes the fit of the fit record
// with that key (none when there is none, or when it is not valid); the fit records then leave
// the list.
void attachTextFits(itemList_t& design);

} // namespace quillmark::document
