#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillmark::merge {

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
