#pragma once

#include "merge/Workbook.h"

namespace quillmark::merge {

// An OpenDocument spreadsheet: the tables of its content part, each a sheet. A cell shows the
// text of its paragraphs, as the spreadsheet drew it (a number with its format, a date as
// written); a cell covered by a merged one is empty. Repeated rows and cells are expanded only
// where they hold something: the million empty rows a sheet's end declares cost nothing.
class OdsWorkbook : public Workbook
{
public:
    static std::unique_ptr<Workbook> open(std::unique_ptr<ZipArchive> archive, QString& problem);

    QStringList sheetNames() override;
    bool readSheet(const QString& sheet, const SheetRowTaker& take, QString& problem) override;

    static constexpr int kMaxSheets = 4096;

private:
    using Workbook::Workbook;
    struct Reading;
    bool readTable(Reading& r);
    bool readRow(Reading& r, std::vector<QString>& cells);
    QString readCell(Reading& r, bool covered);
    QString readParagraph(Reading& r);
    // Reads content.xml; the sheet `wanted` (or the first, for an empty name) goes to `take`
    // when given, and the names of all sheets are gathered.
    bool scan(const QString& wanted, const SheetRowTaker* take, QString& problem);

    QStringList m_names;
    bool m_namesComplete = false;
};

} // namespace quillmark::merge
