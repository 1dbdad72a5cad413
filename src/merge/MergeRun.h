#pragma once

#include "document/Geometry.h"
#include "document/MergeRecord.h"
#include "merge/LabelPlan.h"
#include "merge/LabelStandIns.h"
#include "merge/MergeSource.h"
#include "merge/Tokens.h"
#include "output/SheetSeries.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace quillmark::document {
class itemList_t;
}

namespace quillmark::merge {

// Whether a print or export fills in the tokens of the design's texts: only when the design
// keeps a merge (choosing a data file or the merge options made one) or the print asks for a
// merge. Any other design prints its texts as typed, "$$" and "${Name}" included, as designs
// made before there were merges always printed.
bool fillsInTokens(const document::itemList_t& design, bool mergeAsked = false);

// What a print of a design with tokens prints: the labels of the chosen records (each record
// `copies` times), or without a data file the cards of as many sheets as asked, each label with
// its record's values and its number, sheet after sheet as the LabelPlan lays them out. Records
// are read from the data file as the sheets are asked for, front to back, so a run of a million
// records holds one sheet's labels at a time.
//
// The design and the source are borrowed and must outlive the run, unless the run keeps the
// source (keptSource) and draws from its own copy of the design (drawFrom).
class MergeRun : public output::SheetSeries
{
public:
    struct Setup
    {
        const document::itemList_t* design = nullptr;
        const MergeSource* source = nullptr;              // null: no data file
        std::shared_ptr<const MergeSource> keptSource;    // when the run must keep `source` itself
        document::MergeSettings settings;                 // records, copies, start label, first number
        // Labels per record when they differ (a field of copies, records left out); null: each
        // record settings.copies times. RecordCheck gives them.
        std::shared_ptr<const RecordLabels> labels;
        std::int32_t sheetsWithoutData = 1;               // without a data file
        // Where the picture files that fields name lie, unless whole paths; empty: the data
        // file's folder.
        QString pictureFolder;
        QDate date = QDate::currentDate();                // what ${date} writes
        QLocale locale;
        document::ScreenMetrics metrics = document::screenMetrics();
    };

    // A run for sheets with these cards (output::SheetLayout::cardsOnSheet) and print selection;
    // null with `problem` set when there is nothing to print (see LabelPlan) or the records
    // chosen lie beyond the data file.
    static std::unique_ptr<MergeRun> plan(const Setup& setup, const std::vector<std::int64_t>& cardsOnSheet,
                                          const QString& selection, QString& problem);

    std::int64_t sheetCount() const override { return m_plan.sheetCount(); }
    bool sheetCards(std::int64_t index, output::SheetCards& cards, QString& problem) override;
    void drawFrom(const document::itemList_t& design) override;
    void drawBackFrom(const document::itemList_t& back) override;
    // Without a data file the copies of a print are further sheets, numbered on: three copies
    // of a sheet of 30 tickets are tickets 1 to 90.
    bool takeCopies(std::int32_t copies) override;

    std::int64_t labelCount() const { return m_plan.labelCount(); }
    // The fields that texts named and the data file does not have, as far as sheets were made,
    // as one sentence; empty when there were none.
    QString warning() const;
    const std::set<QString>& missingFields() const { return m_missing; }

private:
    MergeRun(const Setup& setup, LabelPlan plan, const std::vector<std::int64_t>& cardsOnSheet, const QString& selection);
    bool readRecord(std::int64_t index, QString& problem);

    Setup m_setup;
    LabelPlan m_plan;
    std::vector<std::int64_t> m_cardsOnSheet;
    QString m_selection;
    FieldTable m_fields;
    ExpansionContext m_context;
    std::vector<const document::itemRec_t*> m_texts;
    bool m_numbered = false;            // some text shows the label's number
    std::int64_t m_firstRecord = 0;     // from 0
    std::unique_ptr<RecordCursor> m_cursor;
    std::int64_t m_recordIndex = -1;    // the record in m_record
    RecordValues m_record;
    std::set<QString> m_missing;
};

// The folder that the picture files a run's fields name are found in.
QString pictureFolderOf(const MergeRun::Setup& setup);

} // namespace quillmark::merge
