#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillmark::merge {

// How many labels each record of a run gets when they are not all alike: a number from a field
// of copies, or none for a record left out. Labels go record after record, so the label of any
// number is found from a place kept every 1024 records: a million records cost two bytes each.
class RecordLabels
{
public:
    // The next record's labels, at most document::kMaxMergeCopies.
    void add(std::int32_t labels);
    std::int64_t recordCount() const { return std::int64_t(m_labels.size()); }
    std::int64_t labelCount() const { return m_total; }
    std::int32_t labelsOf(std::int64_t record) const { return m_labels[std::size_t(record)]; }
    // The record (from 0) that label `label` (from 0, below labelCount()) belongs to.
    std::int64_t recordOf(std::int64_t label) const;

    static constexpr std::int64_t kPlaceEvery = 1024;

private:
    std::vector<std::uint16_t> m_labels;
    std::vector<std::int64_t> m_firstLabels;   // of records 0, 1024, 2048, ...
    std::int64_t m_total = 0;
};

// Where the labels of a print go: label after label, sheet after sheet, each sheet's cards in
// the order of the print selection (row by row, then a stock's further grids), leaving out the
// cards the selection leaves out and, on the first sheet only, the cards before the start label
// (a sheet partly used before).
class LabelPlan
{
public:
    // The cards a sheet has (output::SheetLayout::cardsOnSheet), `labels` labels in all. Empty
    // with `problem` set when the labels cannot go anywhere: none at all, a start label beyond
    // the sheet, every card left out.
    static std::optional<LabelPlan> make(const std::vector<std::int64_t>& cardsOnSheet, const QString& selection,
                                         std::int64_t startLabel, std::int64_t labels, QString& problem);

    std::int64_t labelCount() const { return m_labels; }
    std::int64_t sheetCount() const;
    // The cards of sheet `sheet` (from 0) that show a label: (card index, label from 0), by card.
    std::vector<std::pair<std::int64_t, std::int64_t>> cardsOf(std::int64_t sheet) const;

private:
    std::vector<std::int64_t> m_printed;   // the cards the selection prints, ascending
    std::size_t m_firstSheetFrom = 0;      // where in m_printed the first sheet begins
    std::int64_t m_labels = 0;
};

} // namespace quillmark::merge
