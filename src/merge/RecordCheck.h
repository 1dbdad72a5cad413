#pragma once

#include "merge/LabelPlan.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark::document {
class itemList_t;
struct MergeSettings;
} // namespace quillmark::document

namespace quillmark::merge {

// A record that cannot be printed as it stands: a value its code's symbology refuses, a picture
// file that cannot be read, a number of copies that is none.
struct RecordProblem
{
    std::int64_t record = 0;    // in the data file, from 1
    QString what;               // "the EAN-13 code", "the picture", "the copies"
    QString value;              // what the record gives
    QString reason;             // the library's or the reader's, a sentence without its full stop
    // "Record 2: the EAN-13 code "4006381333932" was refused: Invalid check digit '2', expecting '1'."
    QString text() const;
};

// A record whose text does not fit its width even at the smallest size: it is printed at that
// size, cut at the width.
struct CutText
{
    std::int64_t record = 0;    // in the data file, from 1
    QString field;              // the first field the text names
    QString start;              // the text's start as the record fills it in
    // "Record 7: the text "Hauptstraße 1234..." (field street) does not fit its width at its smallest size; it is cut."
    QString text() const;
};

// What reading the chosen records through found: the records that cannot be printed (a bad
// record gets no labels, so that a run planned with these labels leaves it out) and how many
// labels each record gets.
struct RecordCheck
{
    static constexpr std::size_t kListedProblems = 200;
    std::vector<RecordProblem> problems;     // the first kListedProblems, in record order
    std::int64_t badRecords = 0;
    std::shared_ptr<const RecordLabels> labels;
    // The texts cut, the first kListedProblems of them; these records are printed all the same.
    std::vector<CutText> cutTexts;
    std::int64_t cutCount = 0;
    // A line per problem listed, then how many records more there are.
    QStringList lines() const;
    // A line per text cut, then how many more there are.
    QStringList cutLines() const;
};

// Whether a run must read the chosen records through before it prints anything: a code of the
// design fills in a field (a symbology may refuse what a record gives), a clip shows the picture
// a field names (the file may be missing), a field gives the copies, or a text that fills in a
// field keeps within a width (a record's text may not fit). Other texts print whatever a record
// holds.
bool needsRecordCheck(const document::itemList_t& design, const document::MergeSettings& settings);

// Reads the records that `setup` chooses once, front to back, holding one at a time: encodes
// each code as the record fills it in (a value seen before is not encoded again) and reads the
// picture each clip's field names (into the cache of render/clip/FieldPictures.h). Empty,
// with `problem` set, when the file cannot be read, the field of copies is none of the file's,
// or `progress` said stop.
std::optional<RecordCheck> checkRecords(const MergeRun::Setup& setup, QString& problem,
                                        const ScanProgress& progress = {});

} // namespace quillmark::merge
