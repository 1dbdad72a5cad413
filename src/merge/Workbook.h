#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QXmlStreamReader;

namespace quillmark::merge {

class ZipArchive;
class ZipEntryDevice;

// Takes a sheet's rows one at a time: its number on the sheet (from 1) and its cells from
// column A on, as the spreadsheet shows them, without the empty cells at the end. False stops
// the reading; the taker says why.
using SheetRowTaker = std::function<bool(std::int64_t row, std::vector<QString>& cells)>;

// A spreadsheet workbook (.xlsx or .ods) read as a data file: the names of its sheets and, for
// one sheet, its rows streamed from the archive, so that only a row and what the whole workbook
// shares (its strings and number formats) are held at a time. Rows without a value are not
// passed on however many a sheet says it repeats. A cell's column beyond kMaxColumns, a cell
// longer than the merge's field bound, an XML document type (which could declare entities that
// expand) and anything the archive's bounds refuse stop the reading with a sentence naming the
// sheet and cell.
class Workbook
{
public:
    enum class Kind { Xlsx, Ods };
    virtual ~Workbook();

    static std::unique_ptr<Workbook> open(const QString& path, Kind kind, QString& problem);

    // The sheets in the workbook's order. An .ods file lists them as it is read: all of them
    // after readSheet() (which reads past the rest for their names).
    virtual QStringList sheetNames() = 0;
    // Reads the sheet of that name, or the first one for an empty name. False with `problem`.
    virtual bool readSheet(const QString& sheet, const SheetRowTaker& take, QString& problem) = 0;

    static constexpr int kMaxColumns = 16384;
    static constexpr std::int64_t kMaxRows = 1048576;
    static constexpr int kMaxDepth = 128;

    // "B3" for column 1 (from 0) of row 3.
    static QString cellName(int column, std::int64_t row);

protected:
    explicit Workbook(std::unique_ptr<ZipArchive> archive);
    // Why an XML part stopped: what the entry's device says, or the parser's message with its line.
    static QString xmlProblem(const QXmlStreamReader& xml, const ZipEntryDevice& device);
    // The next token, refusing a document type and entities the reader would have to expand.
    static void readNext(QXmlStreamReader& xml, int& depth);
    // Past the element just started, its children and its end.
    static void skipElement(QXmlStreamReader& xml, int& depth);
    // The text of the element just started and of the elements within it, up to its end.
    static QString elementText(QXmlStreamReader& xml, int& depth);
    // A cell's text within the merge's bounds: false with `problem` naming it.
    static bool checkCell(const QString& text, const QString& sheet, int column, std::int64_t row, QString& problem);
    // A sheet name a spreadsheet can give: no '/' or '\', no control characters, not empty.
    static bool usableSheetName(const QString& name);

    std::unique_ptr<ZipArchive> m_archive;
};

} // namespace quillmark::merge
