#pragma once

#include "document/itemRec.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmark::document {

class itemList_t;

// A design merged with a data file: which file (relative to the design's folder, so that the
// two can move together), how to read it, which of its records are printed, how often each, on
// which label of the first sheet printing starts and the number the first label gets. Kept in a
// record of its own (kind 7000000, class 10) whose data lies in its block alone, as the stock
// record's does: a reader that does not know the kind carries it along, and a design without a
// merge is written as before.
struct MergeSettings
{
    QString dataPath;                   // '/' between folders; empty: no data file
    std::uint8_t delimiter = 0;         // 0 found from the file, 1 comma, 2 semicolon, 3 tab
    bool firstRowNames = true;
    std::int32_t firstRecord = 1;       // from 1
    std::int32_t lastRecord = 0;        // 0: to the last
    std::int32_t copies = 1;            // labels per record
    std::int32_t startLabel = 1;        // the first sheet starts at this label
    std::int32_t firstNumber = 1;       // what ${#} is on the first label printed
    friend bool operator==(const MergeSettings&, const MergeSettings&) = default;
};

// What the record can hold and what makes sense to print.
inline constexpr int kMaxMergePathBytes = 255;             // UTF-8
inline constexpr std::int32_t kMaxMergeCopies = 1000;
inline constexpr std::int32_t kMaxStartLabel = 100000;
inline constexpr std::int32_t kMaxFirstNumber = 999999999;

// Why settings cannot be stored (a sentence), or empty when they can.
QString mergeSettingsProblem(const MergeSettings& settings);

// The merge record of a design (the first in list order), or null.
const itemRec_t* findMergeRecord(const itemList_t& design);
// Its settings; empty without one, or when it holds values beyond the bounds above (a damaged
// file): such a record is kept and written back, but not merged from.
std::optional<MergeSettings> readMergeRecord(const itemRec_t& record);
std::optional<MergeSettings> designMerge(const itemList_t& design);

// Stores the settings, making the record when there is none (the caller marks the design
// modified). False, with nothing changed, when mergeSettingsProblem() names a problem.
bool setDesignMerge(itemList_t& design, const MergeSettings& settings);
// The design is merged no more: every merge record goes.
void removeDesignMerge(itemList_t& design);

} // namespace quillmark::document
