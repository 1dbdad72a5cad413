#include "merge/MergeRun.h"

#include "document/itemList.h"
#include "output/SheetLayout.h"

#include <QFileInfo>

#include <algorithm>

namespace quillmark::merge {

QString pictureFolderOf(const MergeRun::Setup& setup)
{
    // A folder that was set wins. Without one, pictures are looked up beside the data file; with
    // neither, the empty folder is returned, which pictureOfValue takes as the current directory.
    if (!setup.pictureFolder.isEmpty() || !setup.source)
        return setup.pictureFolder;
    return QFileInfo(setup.source->path()).absolutePath();
}

bool fillsInTokens(const document::itemList_t& design, bool mergeAsked)
{
    return mergeAsked || document::designMerge(design).has_value();
}

MergeRun::MergeRun(const Setup& setup, LabelPlan plan, const std::vector<std::int64_t>& cardsOnSheet,
                   const QString& selection)
    : m_setup(setup), m_plan(std::move(plan)), m_cardsOnSheet(cardsOnSheet), m_selection(selection)
{
    if (setup.source)
        m_fields = FieldTable(setup.source->fieldNames());
    m_context = ExpansionContext{&m_fields, setup.date, setup.locale, pictureFolderOf(setup)};
    m_texts = tokenTexts(*setup.design);
    for (const document::itemRec_t* text : m_texts)
        for (const TextPiece& piece : splitTokens(document::textView(text)))
            m_numbered = m_numbered || piece.kind == TextPiece::Kind::Number;
    // firstRecord counts from 1, while record indexes count from 0.
    m_firstRecord = setup.settings.firstRecord - 1;
}

std::unique_ptr<MergeRun> MergeRun::plan(const Setup& setup, const std::vector<std::int64_t>& cardsOnSheet,
                                         const QString& selection, QString& problem)
{
    const document::MergeSettings& s = setup.settings;
    std::int64_t labels = 0;
    if (setup.source) {
        const std::int64_t count = setup.source->recordCount();
        const std::int64_t first = s.firstRecord;
        // A lastRecord of 0 or less means up to the file's last record; a larger one is cut to the
        // file's count.
        const std::int64_t last = s.lastRecord > 0 ? std::min<std::int64_t>(s.lastRecord, count) : count;
        if (first > count) {
            problem = count == 0 ? QStringLiteral("The data file holds no records.")
                                 : QStringLiteral("Printing is to start at record %1, but the data file has %2 records.")
                                       .arg(first)
                                       .arg(count);
            return nullptr;
        }
        // Records 3 to 7 with 2 copies give (7 - 3 + 1) * 2 = 10 labels. Copies below 1 count as
        // 1, and per-record counts, when given, replace this product.
        labels = setup.labels ? setup.labels->labelCount() : (last - first + 1) * std::int64_t(std::max(1, s.copies));
    } else {
        // As many sheets as asked, every card printed: the first sheet from the start label.
        std::int64_t printed = 0, first = 0;
        for (std::int64_t card : cardsOnSheet)
            if (output::isCardSelected(card, selection)) {
                ++printed;
                first += card >= s.startLabel;
            }
        // With 10 printed cards, 7 of them from the start label on, and 3 sheets asked for, labels
        // = 7 + 2 * 10 = 27: a partly used first sheet and two full ones.
        labels = first + std::int64_t(std::max(0, setup.sheetsWithoutData - 1)) * printed;
    }
    // Checked here so the message can say why there are none; otherwise LabelPlan::make would only
    // report that no records are chosen.
    if (setup.source && setup.labels && labels == 0) {
        problem = QStringLiteral("There are no labels to print: every record chosen is left out or asks for none.");
        return nullptr;
    }
    std::optional<LabelPlan> p = LabelPlan::make(cardsOnSheet, selection, s.startLabel, labels, problem);
    if (!p)
        return nullptr;
    return std::unique_ptr<MergeRun>(new MergeRun(setup, std::move(*p), cardsOnSheet, selection));
}

bool MergeRun::takeCopies(std::int32_t copies)
{
    // Only a run without a data file takes copies as more sheets: 2 sheets with 3 copies are
    // planned again as 6 sheets. If the new plan cannot be made, the run keeps its old one.
    if (m_setup.source || copies <= 1)
        return false;
    Setup more = m_setup;
    more.sheetsWithoutData = m_setup.sheetsWithoutData * copies;
    QString problem;
    std::unique_ptr<MergeRun> planned = plan(more, m_cardsOnSheet, m_selection, problem);
    if (!planned)
        return false;
    m_setup.sheetsWithoutData = more.sheetsWithoutData;
    m_plan = std::move(planned->m_plan);
    return true;
}

bool MergeRun::readRecord(std::int64_t index, QString& problem)
{
    // m_recordIndex names the record held in m_record, so the copies of one record read it only
    // once.
    if (index == m_recordIndex)
        return true;
    SourceError error;
    // Going back (the preview paging backwards) starts reading again from the kept place.
    if (!m_cursor || m_cursor->index() > index) {
        m_cursor = m_setup.source->cursor(index, error);
        if (!m_cursor) {
            problem = error.text();
            return false;
        }
    }
    // Reads forward until the cursor has passed `index`; the last record read is then the one
    // asked for.
    while (m_cursor->index() <= index) {
        if (!m_cursor->next(m_record)) {
            problem = m_cursor->error() ? m_cursor->error()->text() : QStringLiteral("The data file ends early.");
            // Cleared so that m_record, which may be partly read, is never taken for a record
            // later.
            m_recordIndex = -1;
            return false;
        }
    }
    m_recordIndex = index;
    return true;
}

void MergeRun::drawFrom(const document::itemList_t& design)
{
    m_setup.design = &design;
    m_texts = tokenTexts(design);
}

void MergeRun::drawBackFrom(const document::itemList_t& back)
{
    // The stand-ins of a label cover both sides: each side's drawing asks for its own texts.
    for (const document::itemRec_t* text : tokenTexts(back)) {
        m_texts.push_back(text);
        for (const TextPiece& piece : splitTokens(document::textView(text)))
            m_numbered = m_numbered || piece.kind == TextPiece::Kind::Number;
    }
}

bool MergeRun::sheetCards(std::int64_t index, output::SheetCards& cards, QString& problem)
{
    cards.cards.clear();
    const std::int32_t copies = std::max(1, m_setup.settings.copies);
    std::shared_ptr<render::StandIns> shared;
    std::int64_t sharedRecord = -1;
    for (const auto& [card, label] : m_plan.cardsOf(index)) {
        // Without per-record counts, each record has `copies` labels in a row: with 3 copies,
        // labels 0 to 2 go to record 0 and label 3 to record 1. A record of -1 stands for no data
        // file.
        const std::int64_t chosen = m_setup.labels ? m_setup.labels->recordOf(label) : label / copies;
        const std::int64_t record = m_setup.source ? m_firstRecord + chosen : -1;
        if (record >= 0 && !readRecord(record, problem))
            return false;
        // The copies of a record share their stand-ins unless a number tells them apart.
        if (!m_numbered && shared && sharedRecord == record) {
            cards.cards.emplace_back(card, shared);
            continue;
        }
        // Label numbers start at firstNumber and count every label of the run, across sheets.
        const LabelValues values{record >= 0 ? &m_record : nullptr, m_setup.settings.firstNumber + label};
        shared = std::make_shared<LabelStandIns>(m_texts, m_context, values, m_setup.metrics, &m_missing);
        sharedRecord = record;
        cards.cards.emplace_back(card, shared);
    }
    return true;
}

QString MergeRun::warning() const
{
    // Reports the fields gathered in m_missing by every sheetCards call so far.
    return missingFieldsWarning(m_missing, m_setup.source != nullptr);
}

} // namespace quillmark::merge
