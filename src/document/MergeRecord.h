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
    QString copiesField;                // a field that gives each record its labels; empty: none
    bool absolutePath = false;          // the user asked to keep the data file's whole path
    QString sheet;                      // a workbook's sheet; empty: its first
    // The data file as it was when the design was last saved, so that a design opened again can
    // say that its data changed since; 0: not known.
    std::int64_t dataBytes = 0;
    std::int64_t dataModifiedMs = 0;
    friend bool operator==(const MergeSettings&, const MergeSettings&) = default;
};

// What the record can hold and what makes sense to print.
inline constexpr int kMaxMergePathBytes = 255;             // UTF-8, with the field of copies
inline constexpr int kMaxCopiesFieldBytes = 64;            // UTF-8
inline constexpr int kMaxSheetNameBytes = 96;              // UTF-8, with the path and the field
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

// The data file's path as a design in `designFolder` keeps it: relative to that folder, so that
// the two can move together, unless the user asked for it whole (or no relative path leads
// there). `absolute` is the file's absolute path.
QString storedDataPath(const QString& absolute, const QString& designFolder, bool keepAbsolute);
// The absolute path of a stored one, for a design in `designFolder`.
QString absoluteDataPath(const QString& stored, const QString& designFolder);

// Before the design is written into `newFolder` (from `oldFolder`, the working folder for a
// design never saved): the data file's path is stored relative to the new folder, and the
// file's size and time as they are now. False when the design keeps no merge or nothing
// changed. The record is written afresh; the design is not marked modified by it.
bool settleMergeForSave(itemList_t& design, const QString& oldFolder, const QString& newFolder);

} // namespace quillmark::document
