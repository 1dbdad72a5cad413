/*
 * Reads an OpenDocument spreadsheet by streaming its content.xml part from the zip archive. It
 * gathers the name of every table (sheet) and hands the rows of one chosen table to a row taker.
 * scan walks the whole part. For the chosen table, readTable walks its rows, readRow the cells of
 * a row, readCell the paragraphs of a cell and readParagraph the text of one paragraph. All of
 * them share one Reading: the XML reader, the nesting depth, the sheet, row and cell for messages,
 * the taker, the count of records handed over and the first problem. A failure anywhere is raised
 * on the reader so that every enclosing loop ends, and scan then turns it into one message.
 */
#include "merge/OdsWorkbook.h"

#include "merge/CsvReader.h"
#include "merge/ZipArchive.h"

#include <QXmlStreamReader>

#include <algorithm>

namespace quillmark::merge {

namespace {

const QLatin1String kTableNs("urn:oasis:names:tc:opendocument:xmlns:table:1.0");
const QLatin1String kTextNs("urn:oasis:names:tc:opendocument:xmlns:text:1.0");
const QLatin1String kOfficeNs("urn:oasis:names:tc:opendocument:xmlns:office:1.0");

// Matches on local name and namespace URI, so any prefix the file binds to the namespace works.
bool isElement(const QXmlStreamReader& xml, QLatin1String ns, QLatin1String name)
{
    return xml.isStartElement() && xml.name() == name && xml.namespaceUri() == ns;
}

// A repeat count: at least 1; a count beyond any sheet is kept as it is, for the bounds to judge.
std::int64_t repeatOf(const QXmlStreamReader& xml, QLatin1String name)
{
    bool ok = false;
    const std::int64_t n = xml.attributes().value(kTableNs, name).toLongLong(&ok);
    // A missing, unreadable, zero or negative count gives 1: "0" and "-5" both read as one, while
    // "1048576" is kept as written.
    return ok && n > 1 ? n : 1;
}

} // namespace

// State of one pass of scan, shared down the read methods; it refers to scan's reader and device,
// so it lives no longer than that call.
struct OdsWorkbook::Reading
{
    QXmlStreamReader& xml;
    ZipEntryDevice& device;
    // The element nesting level handed to readNext and skipElement; each read method saves it on
    // entry and returns once it falls below that level, that is, once its element has closed.
    int depth = 0;
    QString sheet;
    // Null while no sheet has been chosen.
    const SheetRowTaker* take = nullptr;
    std::int64_t row = 0;          // the row being read, from 1
    int column = 0;                // the cell being read, from 0
    // Records handed to the taker, each copy of a repeated row counted, judged against kMaxRows.
    std::int64_t taken = 0;
    QString problem;
    bool stopped = false;          // the taker said stop, and says why itself

    // Names the sheet and cell in the message and keeps only the first message; a text already in
    // problem (as checkCell may leave it) is raised as it stands. Raising the error on the reader
    // ends every loop above, and returning false lets callers return it directly.
    bool fail(const QString& why)
    {
        if (problem.isEmpty())
            problem = QStringLiteral("Sheet \"%1\", cell %2 %3").arg(sheet, cellName(column, row), why);
        xml.raiseError(problem);
        return false;
    }
};

std::unique_ptr<Workbook> OdsWorkbook::open(std::unique_ptr<ZipArchive> archive, QString& problem)
{
    // Only the presence of content.xml is checked here; it is parsed later, by sheetNames or
    // readSheet.
    if (!archive->contains(QStringLiteral("content.xml"))) {
        problem = QStringLiteral("The spreadsheet has no content.xml.");
        return nullptr;
    }
    return std::unique_ptr<Workbook>(new OdsWorkbook(std::move(archive)));
}

QStringList OdsWorkbook::sheetNames()
{
    // Names come from a full pass without a taker. A failed pass leaves m_namesComplete false, so
    // the next call reads again, and m_names then holds only the names met before the failure.
    if (!m_namesComplete) {
        QString problem;
        scan(QString(), nullptr, problem);
    }
    return m_names;
}

bool OdsWorkbook::readSheet(const QString& sheet, const SheetRowTaker& take, QString& problem)
{
    // Reading a sheet also rebuilds the full list of names, since scan goes on past the chosen
    // table.
    return scan(sheet, &take, problem);
}

bool OdsWorkbook::scan(const QString& wanted, const SheetRowTaker* take, QString& problem)
{
    // Each pass opens the entry anew and reads it from its start.
    std::unique_ptr<ZipEntryDevice> device = m_archive->entry(QStringLiteral("content.xml"), problem);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    Reading r{xml, *device};
    // Names are gathered afresh on every pass.
    m_names.clear();
    bool found = false;
    while (!xml.atEnd() && !xml.hasError()) {
        readNext(xml, r.depth);
        // Every other element is descended into by readNext, so a table is found wherever it sits
        // in the part.
        if (!isElement(xml, kTableNs, QLatin1String("table")))
            continue;
        const QString name = xml.attributes().value(kTableNs, QLatin1String("name")).toString();
        // One unusable name refuses the whole file, even when a different sheet is wanted.
        if (!usableSheetName(name)) {
            problem = QStringLiteral("Sheet \"%1\" has a name no spreadsheet gives (empty, or with a slash or a control "
                                     "character); the spreadsheet is refused.")
                          .arg(name);
            return false;
        }
        // Checked before adding, so at most kMaxSheets names are kept.
        if (m_names.size() >= kMaxSheets) {
            problem = QStringLiteral("The spreadsheet has more than %1 sheets; it is refused.").arg(kMaxSheets);
            return false;
        }
        m_names << name;
        // Only the first table that matches is read: with an empty name this is the first table,
        // and of two tables with the same name only the earlier one is read. The others are
        // skipped whole, but their names are still gathered.
        if (take && !found && (wanted.isEmpty() || wanted == name)) {
            found = true;
            r.sheet = name;
            r.take = take;
            // readTable returns false only with an error raised on the reader, which the branch
            // below reports.
            if (!readTable(r))
                break;
        } else {
            skipElement(xml, r.depth);
        }
    }
    // The taker asked to stop and has given its own reason, so no problem is set here.
    if (r.stopped)
        return false;
    if (xml.hasError()) {
        // The first message kept while reading comes first. Otherwise, if the device refused a run
        // that was too long while a sheet was being read, the cell is named, with the limits
        // shifted right by 20 bits to give MiB. Any other error goes to xmlProblem.
        problem = !r.problem.isEmpty() ? r.problem
                  : device->runTooLong() && !r.sheet.isEmpty()
                      ? QStringLiteral("Sheet \"%1\", cell %2 holds a text longer than %3 MiB; a field holds at most %4 MiB.")
                            .arg(r.sheet, cellName(r.column, r.row))
                            .arg(ZipEntryDevice::kMaxRunBytes >> 20)
                            .arg(kMaxFieldBytes >> 20)
                      : xmlProblem(xml, *device);
        return false;
    }
    // Only a pass that reached the end without error marks the names as complete.
    m_namesComplete = true;
    if (take && !found) {
        // The message lists every sheet the file has, to help choose the right one.
        problem = m_names.isEmpty() ? QStringLiteral("The spreadsheet has no sheets.")
                                    : QStringLiteral("The spreadsheet has no sheet \"%1\"; its sheets are: %2.")
                                          .arg(wanted, m_names.join(QLatin1String(", ")));
        return false;
    }
    return true;
}

bool OdsWorkbook::readTable(Reading& r)
{
    // Depth at the table's start element; once it falls below this, the table has closed.
    const int level = r.depth;
    std::vector<QString> cells;
    while (!r.xml.atEnd() && !r.xml.hasError()) {
        readNext(r.xml, r.depth);
        if (r.depth < level)
            return true;
        if (!r.xml.isStartElement())
            continue;
        // Row groups are containers: they are descended into rather than skipped, so the rows
        // inside them are reached.
        if (r.xml.namespaceUri() == kTableNs
            && (r.xml.name() == QLatin1String("table-header-rows") || r.xml.name() == QLatin1String("table-row-group")
                || r.xml.name() == QLatin1String("table-rows")))
            continue;
        if (!isElement(r.xml, kTableNs, QLatin1String("table-row"))) {
            skipElement(r.xml, r.depth);
            continue;
        }
        // Read before readRow, which moves the reader on and past these attributes.
        const std::int64_t repeat = repeatOf(r.xml, QLatin1String("number-rows-repeated"));
        ++r.row;
        if (!readRow(r, cells))
            return false;
        if (!cells.empty()) {
            // Rows alike are written once with a count: each is a record.
            for (std::int64_t i = 0; i < repeat; ++i) {
                if (++r.taken > kMaxRows) {
                    // So the message names the first cell of the row.
                    r.column = 0;
                    return r.fail(QStringLiteral("starts more rows than a sheet has (%1).").arg(kMaxRows));
                }
                // The taker receives a vector it may change, and the same cells are needed again
                // for the next copy of the row.
                std::vector<QString> copy = cells;
                if (!(*r.take)(r.row + i, copy)) {
                    r.stopped = true;
                    // The text of this error is never shown: scan returns early on stopped.
                    r.xml.raiseError(QStringLiteral("stopped"));
                    return false;
                }
            }
        }
        // An empty row repeated a million times only moves the number on.
        r.row += repeat - 1;
    }
    return !r.xml.hasError();
}

bool OdsWorkbook::readRow(Reading& r, std::vector<QString>& cells)
{
    cells.clear();
    const int level = r.depth;
    // The position of the next cell, counting empty and covered cells.
    std::int64_t column = 0;
    while (!r.xml.atEnd() && !r.xml.hasError()) {
        readNext(r.xml, r.depth);
        if (r.depth < level)
            break;
        if (!r.xml.isStartElement())
            continue;
        const bool cell = isElement(r.xml, kTableNs, QLatin1String("table-cell"));
        const bool covered = isElement(r.xml, kTableNs, QLatin1String("covered-table-cell"));
        if (!cell && !covered) {
            skipElement(r.xml, r.depth);
            continue;
        }
        // Read before readCell, which moves the reader past this element.
        const std::int64_t repeat = repeatOf(r.xml, QLatin1String("number-columns-repeated"));
        // Clamped so that the int used in messages stays in range.
        r.column = int(std::min<std::int64_t>(column, kMaxColumns));
        QString text = readCell(r, covered);
        if (r.xml.hasError())
            return false;
        if (!text.isEmpty()) {
            // Example: text at index column with repeat 2 fails once column + 2 passes
            // kMaxColumns, before anything is allocated.
            if (column + repeat > kMaxColumns)
                return r.fail(QStringLiteral("lies beyond column %1 (XFD); a data file has at most %1 fields.")
                                  .arg(kMaxColumns));
            if (!checkCell(text, r.sheet, r.column, r.row, r.problem))
                return r.fail(QString());
            // Gaps before the text become empty strings, and cells end at the last cell with text.
            cells.resize(std::size_t(column + repeat));
            for (std::int64_t i = 0; i < repeat; ++i)
                cells[std::size_t(column + i)] = text;
        }
        // Empty cells only move the column on: the thousand a row's end repeats are never made.
        column = std::min<std::int64_t>(column + repeat, std::int64_t(1) << 40);
    }
    return !r.xml.hasError();
}

QString OdsWorkbook::readCell(Reading& r, bool covered)
{
    // Copied because the attributes of the current element change as the reader moves on.
    const QXmlStreamAttributes attributes = r.xml.attributes();
    const QString type = attributes.value(kOfficeNs, QLatin1String("value-type")).toString();
    const int level = r.depth;
    QString text;
    bool paragraphs = false;
    while (!r.xml.atEnd() && !r.xml.hasError()) {
        readNext(r.xml, r.depth);
        if (r.depth < level)
            break;
        if (!r.xml.isStartElement())
            continue;
        if (!covered && r.xml.namespaceUri() == kTextNs
            && (r.xml.name() == QLatin1String("p") || r.xml.name() == QLatin1String("h"))) {
            // Paragraphs (text:p and text:h) are joined with a newline between them.
            if (paragraphs)
                text += u'\n';
            paragraphs = true;
            text += readParagraph(r);
        } else {
            skipElement(r.xml, r.depth);   // notes, pictures, what a covered cell still holds
        }
    }
    // A covered cell gives empty text. A cell with paragraphs gives their text even when a value
    // type is set, and a cell without a type gives its text, which may be empty.
    if (covered || paragraphs || type.isEmpty())
        return covered ? QString() : text;
    // A file written without the text a spreadsheet shows: its value as stored.
    const char* attribute = type == QLatin1String("date")      ? "date-value"
                            : type == QLatin1String("time")    ? "time-value"
                            : type == QLatin1String("boolean") ? "boolean-value"
                            : type == QLatin1String("string")  ? "string-value"
                                                               : "value";
    return attributes.value(kOfficeNs, QLatin1String(attribute)).toString();
}

QString OdsWorkbook::readParagraph(Reading& r)
{
    // Spaces in the text collapse to one, as a paragraph shows them; <text:s/> are spaces kept.
    QString text;
    // True after a collapsed space or at the start, so leading spaces and a run of spaces such as
    // "a  b" come out as one or none: "a b".
    bool collapsible = true;   // the paragraph starts without spaces of the text
    const int level = r.depth;
    while (!r.xml.atEnd() && !r.xml.hasError()) {
        readNext(r.xml, r.depth);
        if (r.depth < level)
            break;
        // Past the field limit the rest of the paragraph is passed over, elements skipped and
        // characters ignored, until the paragraph closes.
        if (text.size() > kMaxFieldBytes) {
            if (r.xml.isStartElement())
                skipElement(r.xml, r.depth);
            continue;
        }
        if (r.xml.isCharacters()) {
            for (QChar c : r.xml.text()) {
                const bool space = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
                if (space && collapsible)
                    continue;
                text += space ? QChar(u' ') : c;
                collapsible = space;
            }
            continue;
        }
        if (!r.xml.isStartElement())
            continue;
        // Elements of other namespaces are skipped together with their text.
        if (r.xml.namespaceUri() != kTextNs) {
            skipElement(r.xml, r.depth);
            continue;
        }
        const QStringView name = r.xml.name();
        if (name == QLatin1String("s")) {
            bool ok = false;
            const std::int64_t n = r.xml.attributes().value(kTextNs, QLatin1String("c")).toLongLong(&ok);
            const std::int64_t count = std::clamp<std::int64_t>(ok ? n : 1, 1, kMaxFieldBytes + 1 - text.size());
            text += QString(qsizetype(count), u' ');
            // Kept spaces are never collapsed, and the text that follows them keeps its first
            // space.
            collapsible = false;
        } else if (name == QLatin1String("tab")) {
            text += u'\t';
            collapsible = false;
        } else if (name == QLatin1String("line-break")) {
            text += u'\n';
            collapsible = false;
        } else if (name == QLatin1String("note") || name == QLatin1String("ruby-text")) {
            skipElement(r.xml, r.depth);
        }
        // Spans, links and the like: their text is part of the paragraph.
    }
    // Only a trailing space that came from collapsed text is dropped; one added by text:s stays.
    if (collapsible && text.endsWith(u' '))
        text.chop(1);
    return text;
}

} // namespace quillmark::merge
