/*
 * Keeps each record's label count, with a running first label every kPlaceEvery records, so that a
 * label number can be traced back to its record. It also turns a sheet's selected cards and a
 * start label into a plan of sheets. LabelPlan::make checks its inputs once. sheetCount and
 * cardsOf then work out every sheet from three values (the printed cards, where the first sheet
 * begins and the label total) without keeping anything per sheet.
 */
#include "merge/LabelPlan.h"

#include "document/MergeRecord.h"
#include "output/SheetLayout.h"

#include <algorithm>

namespace quillmark::merge {

void RecordLabels::add(std::int32_t labels)
{
    // The place is taken before this record's labels are added, so it is the first label of
    // records 0, 1024, 2048 and so on, and m_firstLabels[0] is always 0.
    if (m_labels.size() % kPlaceEvery == 0)
        m_firstLabels.push_back(m_total);
    // Negative counts become 0 and larger ones are cut to the limit, which also keeps each count
    // within uint16.
    const std::int32_t n = std::clamp(labels, 0, document::kMaxMergeCopies);
    m_labels.push_back(std::uint16_t(n));
    m_total += n;
}

std::int64_t RecordLabels::recordOf(std::int64_t label) const
{
    // The last kept place at or before the label, then record by record.
    const auto place = std::upper_bound(m_firstLabels.begin(), m_firstLabels.end(), label);
    // upper_bound finds the first place past the label, and one back is the last place at or
    // before it; the walk then steps over records with no labels, since first + 0 <= label. For
    // counts {2, 0, 3}, label 2 starts at record 0 with first 0, passes record 0 (0 + 2 <= 2) and
    // record 1 (2 + 0 <= 2), and returns record 2.
    std::int64_t record = std::int64_t(place - m_firstLabels.begin() - 1) * kPlaceEvery;
    std::int64_t first = m_firstLabels[std::size_t(record / kPlaceEvery)];
    while (record + 1 < recordCount() && first + m_labels[std::size_t(record)] <= label)
        first += m_labels[std::size_t(record++)];
    return record;
}

std::optional<LabelPlan> LabelPlan::make(const std::vector<std::int64_t>& cardsOnSheet, const QString& selection,
                                         std::int64_t startLabel, std::int64_t labels, QString& problem)
{
    LabelPlan plan;
    plan.m_labels = labels;
    if (labels <= 0) {
        problem = QStringLiteral("There are no labels to print: no records are chosen.");
        return std::nullopt;
    }
    // cardsOnSheet is taken as ascending, so its last entry is the highest card; the lower_bound
    // below relies on the same order.
    if (cardsOnSheet.empty() || startLabel > cardsOnSheet.back()) {
        problem = QStringLiteral("Printing is to start at label %1, but a sheet has %2 labels.")
                      .arg(startLabel)
                      .arg(cardsOnSheet.size());
        return std::nullopt;
    }
    for (std::int64_t card : cardsOnSheet)
        if (output::isCardSelected(card, selection))
            plan.m_printed.push_back(card);
    if (plan.m_printed.empty()) {
        problem = QStringLiteral("The print selection leaves every label out.");
        return std::nullopt;
    }
    // The first printed card at or after the start label; the first sheet leaves the cards before
    // it empty.
    plan.m_firstSheetFrom = std::size_t(std::lower_bound(plan.m_printed.begin(), plan.m_printed.end(), startLabel)
                                        - plan.m_printed.begin());
    if (plan.m_firstSheetFrom == plan.m_printed.size()) {
        problem = QStringLiteral("The print selection leaves out label %1 and every label after it on the sheet.")
                      .arg(startLabel);
        return std::nullopt;
    }
    return plan;
}

std::int64_t LabelPlan::sheetCount() const
{
    // With 10 printed cards and the first sheet starting at m_firstSheetFrom 3, the first sheet
    // takes 7 labels, and 25 labels need 1 + ceil(18 / 10) = 3 sheets.
    const std::int64_t first = std::int64_t(m_printed.size() - m_firstSheetFrom);
    if (m_labels <= first)
        return 1;
    const std::int64_t per = std::int64_t(m_printed.size());
    return 1 + (m_labels - first + per - 1) / per;
}

std::vector<std::pair<std::int64_t, std::int64_t>> LabelPlan::cardsOf(std::int64_t sheet) const
{
    std::vector<std::pair<std::int64_t, std::int64_t>> cards;
    if (sheet < 0 || sheet >= sheetCount())
        return cards;
    const std::int64_t first = std::int64_t(m_printed.size() - m_firstSheetFrom);
    const std::int64_t per = std::int64_t(m_printed.size());
    // Label numbers run on from the first sheet. In the example above, sheet 2 starts at label 7 +
    // 10 = 17, and its cards take labels 17 to 24 before the loop stops at m_labels.
    std::int64_t label = sheet == 0 ? 0 : first + (sheet - 1) * per;
    for (std::size_t k = sheet == 0 ? m_firstSheetFrom : 0; k < m_printed.size() && label < m_labels; ++k, ++label)
        cards.emplace_back(m_printed[k], label);
    return cards;
}

} // namespace quillmark::merge
