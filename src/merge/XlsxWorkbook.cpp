/*
 * Reads an .xlsx workbook: open() follows the archive's root relationships to the workbook part,
 * then that part's relationships to the shared strings, styles and sheet parts, and lists the
 * sheets; without this nothing else is read. On its first call readSheet() reads the shared
 * strings and the style number formats, then streams the chosen sheet's XML, turns each cell into
 * text through cellText() and passes each row with a value to the taker. Relationship targets are
 * resolved against the folder of the part that names them, and one with ".." is refused.
 * Relationship and workbook parts are read whole up to kMaxSmallPart; the other parts are streamed
 * through an entry device.
 */
#include "merge/XlsxWorkbook.h"

#include "merge/CsvReader.h"
#include "merge/NumberFormat.h"
#include "merge/ZipArchive.h"

#include <QXmlStreamReader>

#include <map>

namespace quillmark::merge {

namespace {

// 16 MiB.
constexpr std::int64_t kMaxSmallPart = std::int64_t(16) << 20;   // relationships and the workbook part

// A part named by a relationship of a part in `folder`: the archive's entry, or empty when the
// target reaches up out of its folder with "..", which no workbook needs for a sheet.
QString resolvePart(const QString& folder, const QString& target)
{
    // A leading '/' counts from the archive's root, else from folder: folder "xl" and target
    // "worksheets/sheet1.xml" give "xl/worksheets/sheet1.xml"; "/xl/./a.xml" gives "xl/a.xml".
    const QString joined = target.startsWith(u'/') ? target.mid(1)
                           : folder.isEmpty()      ? target
                                                   : folder + u'/' + target;
    QStringList kept;
    for (const QString& segment : joined.split(u'/')) {
        // Any "..", even one that would stay inside the archive, refuses the target.
        if (segment == QLatin1String(".."))
            return QString();
        if (!segment.isEmpty() && segment != QLatin1String("."))
            kept << segment;
    }
    return kept.join(u'/');
}

QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    // "xl/workbook.xml" gives "xl"; a part without a slash gives an empty folder.
    return slash < 0 ? QString() : part.left(slash);
}

QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString file = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; the empty part (the package root)
    // gives "_rels/.rels".
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + file + QStringLiteral(".rels");
}

QString attribute(const QXmlStreamReader& xml, QLatin1String name)
{
    // The name compared is the local one, so a prefixed attribute such as "r:id" matches "id".
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name)
            return a.value().toString();
    return QString();
}

// Column (from 0) and row of a reference like "AB12"; column -1 without letters, or beyond every
// sheet's columns for more than three letters.
void parseReference(QStringView ref, int& column, std::int64_t& row)
{
    int letters = 0;
    std::int64_t c = 0;
    // Only ASCII letters count: "AB12" gives 1, then 1 * 26 + 2 = 28, so column 27 and row 12.
    // Past three letters c is reset each time, so it cannot grow without bound.
    while (letters < ref.size() && ref[letters].isLetter() && ref[letters].unicode() < 128) {
        c = c * 26 + (ref[letters].toUpper().unicode() - u'A' + 1);
        if (++letters > 3)
            c = Workbook::kMaxColumns + 1;
    }
    // Without letters c stays 0 and column is -1; past three letters column is kMaxColumns, which
    // readSheet() refuses.
    column = int(std::min<std::int64_t>(c, Workbook::kMaxColumns + 1)) - 1;
    bool ok = false;
    const std::int64_t r = ref.mid(letters).toLongLong(&ok);
    // A row part that does not parse gives 0.
    row = ok ? r : 0;
}

} // namespace

std::unique_ptr<Workbook> XlsxWorkbook::open(std::unique_ptr<ZipArchive> archive, QString& problem)
{
    auto workbook = std::unique_ptr<XlsxWorkbook>(new XlsxWorkbook(std::move(archive)));
    // A workbook that fails to open is dropped together with its archive.
    if (!workbook->readWorkbook(problem))
        return nullptr;
    return workbook;
}

QStringList XlsxWorkbook::sheetNames()
{
    QStringList names;
    for (const Sheet& s : m_sheets)
        names << s.name;
    return names;
}

bool XlsxWorkbook::readRelationships(const QString& part, std::map<QString, Relationship>& out, QString& problem) const
{
    const ZipArchive& archive = *m_archive;
    const QString relsPart = relsOf(part);
    // A part without relationships is not an error; `out` is left as it was.
    if (!archive.contains(relsPart))
        return true;
    const std::optional<QByteArray> bytes = archive.small(relsPart, kMaxSmallPart, problem);
    if (!bytes)
        return false;
    QXmlStreamReader xml(*bytes);
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        Workbook::readNext(xml, depth);
        // Keyed by Id, so a repeated Id keeps the last; TargetMode "External" is matched in any
        // case.
        if (xml.isStartElement() && xml.name() == QLatin1String("Relationship"))
            out[attribute(xml, QLatin1String("Id"))] = Relationship{
                attribute(xml, QLatin1String("Type")), attribute(xml, QLatin1String("Target")),
                attribute(xml, QLatin1String("TargetMode")).compare(QLatin1String("External"), Qt::CaseInsensitive) == 0};
    }
    if (xml.hasError()) {
        problem = QStringLiteral("The entry %1 is not usable XML (line %2: %3).")
                      .arg(relsPart)
                      .arg(xml.lineNumber())
                      .arg(xml.errorString());
        return false;
    }
    return true;
}

bool XlsxWorkbook::readWorkbook(QString& problem)
{
    // Used when the root relationships name no office document.
    QString workbookPart = QStringLiteral("xl/workbook.xml");
    std::map<QString, Relationship> root;
    if (!readRelationships(QString(), root, problem))
        return false;
    // Only the type's last segment is compared; with several matches the last in Id order wins,
    // and a target with ".." leaves the part empty and refused below.
    for (const auto& [id, rel] : root)
        if (rel.type.endsWith(QLatin1String("/officeDocument")) && !rel.external)
            workbookPart = resolvePart(QString(), rel.target);
    if (workbookPart.isEmpty() || !m_archive->contains(workbookPart)) {
        problem = QStringLiteral("The archive has no workbook part.");
        return false;
    }
    const std::optional<QByteArray> bytes = m_archive->small(workbookPart, kMaxSmallPart, problem);
    if (!bytes)
        return false;
    std::map<QString, Relationship> rels;
    if (!readRelationships(workbookPart, rels, problem))
        return false;
    const QString folder = folderOf(workbookPart);
    for (const auto& [id, rel] : rels) {
        if (rel.external)
            continue;
        // External targets are passed over; a part found here but absent from the archive is not
        // an error.
        if (rel.type.endsWith(QLatin1String("/sharedStrings")))
            m_sharedPart = resolvePart(folder, rel.target);
        else if (rel.type.endsWith(QLatin1String("/styles")))
            m_stylesPart = resolvePart(folder, rel.target);
    }

    QXmlStreamReader xml(*bytes);
    int depth = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        readNext(xml, depth);
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("workbookPr")) {
            const QString d = attribute(xml, QLatin1String("date1904"));
            // Dates count from 1904 when the attribute is "1" or "true".
            m_date1904 = d == QLatin1String("1") || d.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        } else if (xml.name() == QLatin1String("sheet")) {
            const QString name = attribute(xml, QLatin1String("name"));
            if (!usableSheetName(name)) {
                problem = QStringLiteral("Sheet \"%1\" has a name no spreadsheet gives (empty, or with a slash or a "
                                         "control character); the workbook is refused.")
                              .arg(name);
                return false;
            }
            // Matched by local name, so this is the relationship id from the sheet's "r:id".
            const auto rel = rels.find(attribute(xml, QLatin1String("id")));
            if (rel == rels.end() || rel->second.external) {
                problem = QStringLiteral("Sheet \"%1\" names no part of the workbook.").arg(name);
                return false;
            }
            const QString part = resolvePart(folder, rel->second.target);
            if (part.isEmpty()) {
                problem = QStringLiteral("Sheet \"%1\" lies at \"%2\", outside the workbook; the workbook is refused.")
                              .arg(name, rel->second.target);
                return false;
            }
            // Sheets keep the workbook's order; the first is the one an empty name in readSheet()
            // picks.
            m_sheets.push_back(Sheet{name, part});
        }
    }
    if (xml.hasError()) {
        problem = QStringLiteral("The entry %1 is not usable XML (line %2: %3).")
                      .arg(workbookPart)
                      .arg(xml.lineNumber())
                      .arg(xml.errorString());
        return false;
    }
    if (m_sheets.empty()) {
        problem = QStringLiteral("The workbook has no sheets.");
        return false;
    }
    return true;
}

bool XlsxWorkbook::readShared(QString& problem)
{
    // Without shared strings every "s" cell of a sheet fails in cellText() as an index past the
    // end.
    if (m_sharedPart.isEmpty() || !m_archive->contains(m_sharedPart))
        return true;
    std::unique_ptr<ZipEntryDevice> device = m_archive->entry(m_sharedPart, problem);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    int depth = 0;
    std::int64_t chars = 0;
    while (!xml.atEnd() && !xml.hasError()) {
        readNext(xml, depth);
        if (!xml.isStartElement() || xml.name() != QLatin1String("si"))
            continue;
        // Rich text is runs of <t>; a reading aid (<rPh>) is not part of what the cell shows.
        QString text;
        const int level = depth;
        // Reads to the end of this <si>; the runs' text is joined in order.
        while (!xml.atEnd() && !xml.hasError() && depth >= level) {
            readNext(xml, depth);
            if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
                skipElement(xml, depth);
            else if (xml.isStartElement() && xml.name() == QLatin1String("t") && text.size() <= kMaxFieldBytes)
                text += elementText(xml, depth);
        }
        chars += text.size();
        // Checked before the push, so at most kMaxSharedStrings strings are kept; chars counts
        // this one's text too.
        if (std::int64_t(m_shared.size()) >= kMaxSharedStrings || chars > kMaxSharedChars) {
            problem = QStringLiteral("The workbook shares more strings than %1 or %2 MiB of text; it is refused.")
                          .arg(kMaxSharedStrings)
                          .arg(kMaxSharedChars >> 20);
            return false;
        }
        m_shared.push_back(std::move(text));
    }
    if (xml.hasError()) {
        problem = xmlProblem(xml, *device);
        return false;
    }
    return true;
}

bool XlsxWorkbook::readStyles(QString& problem)
{
    if (m_stylesPart.isEmpty() || !m_archive->contains(m_stylesPart))
        return true;
    std::unique_ptr<ZipEntryDevice> device = m_archive->entry(m_stylesPart, problem);
    if (!device)
        return false;
    QXmlStreamReader xml(device.get());
    int depth = 0;
    std::map<int, QString> custom;
    std::vector<int> ids;
    // Depth of the open <cellXfs>, or -1 outside it; only its direct <xf> children are the styles
    // a cell's "s" indexes, not the <xf> of other lists.
    int cellXfsDepth = -1;
    while (!xml.atEnd() && !xml.hasError()) {
        readNext(xml, depth);
        // The end of <cellXfs> takes depth below its own.
        if (xml.isEndElement() && depth < cellXfsDepth)
            cellXfsDepth = -1;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("numFmt")) {
            // A repeated numFmtId keeps the last format code.
            custom[attribute(xml, QLatin1String("numFmtId")).toInt()] = attribute(xml, QLatin1String("formatCode"));
        } else if (xml.name() == QLatin1String("cellXfs")) {
            cellXfsDepth = depth;
        } else if (xml.name() == QLatin1String("xf") && cellXfsDepth >= 0 && depth == cellXfsDepth + 1) {
            if (ids.size() >= std::size_t(kMaxSharedStrings)) {
                problem = QStringLiteral("The workbook has more cell styles than %1; it is refused.").arg(kMaxSharedStrings);
                return false;
            }
            ids.push_back(attribute(xml, QLatin1String("numFmtId")).toInt());
        }
    }
    if (xml.hasError()) {
        problem = xmlProblem(xml, *device);
        return false;
    }
    m_styleFormats.reserve(ids.size());
    // Resolved after the whole part is read, so formats declared after <cellXfs> are still found;
    // index i holds the format of style i.
    for (int id : ids) {
        const auto found = custom.find(id);
        m_styleFormats.push_back(found != custom.end() ? found->second : builtInNumberFormat(id));
    }
    return true;
}

QString XlsxWorkbook::cellText(const QString& type, const QString& style, const QString& value,
                               const QString& inlineText, bool& badIndex) const
{
    if (type == QLatin1String("s")) {
        bool ok = false;
        const qlonglong index = value.trimmed().toLongLong(&ok);
        // Index 3 with three shared strings is refused: valid indexes are 0 to 2.
        if (!ok || index < 0 || index >= qlonglong(m_shared.size())) {
            badIndex = true;
            return QString();
        }
        return m_shared[std::size_t(index)];
    }
    if (type == QLatin1String("inlineStr"))
        return inlineText;
    // Booleans read "TRUE" only for "1"; any other value reads "FALSE".
    if (type == QLatin1String("b"))
        return value.trimmed() == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // Formula strings, errors and date text are given as written.
    if (type == QLatin1String("str") || type == QLatin1String("e") || type == QLatin1String("d"))
        return value;
    if (value.isEmpty())
        return QString();
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    // A value that is not a number is given as written.
    if (!ok)
        return value;
    // A missing or unparsable style counts as 0; a style past the list gets an empty format code.
    const qlonglong xf = style.isEmpty() ? 0 : style.toLongLong();
    const QString code = xf >= 0 && xf < qlonglong(m_styleFormats.size()) ? m_styleFormats[std::size_t(xf)] : QString();
    return formatNumber(number, code, m_date1904);
}

bool XlsxWorkbook::readSheet(const QString& name, const SheetRowTaker& take, QString& problem)
{
    const Sheet* sheet = nullptr;
    // An empty name takes the first sheet; a repeated name takes the first match.
    for (const Sheet& s : m_sheets)
        if (name.isEmpty() || s.name == name) {
            sheet = &s;
            break;
        }
    if (!sheet) {
        problem = QStringLiteral("The workbook has no sheet \"%1\"; its sheets are: %2.")
                      .arg(name, sheetNames().join(QLatin1String(", ")));
        return false;
    }
    if (!m_sharedRead) {
        if (!readShared(problem) || !readStyles(problem))
            return false;
        m_sharedRead = true;
    }
    std::unique_ptr<ZipEntryDevice> device = m_archive->entry(sheet->part, problem);
    if (!device) {
        // The archive's message is prefixed with the sheet's name.
        problem = QStringLiteral("Sheet \"%1\": %2").arg(sheet->name, problem);
        return false;
    }
    QXmlStreamReader xml(device.get());
    int depth = 0;
    std::int64_t row = 0;
    int column = -1;
    std::vector<QString> cells;
    bool inData = false;
    const auto fail = [&](const QString& why) {
        // Names the current cell, column A when no cell of the row has been read.
        problem = QStringLiteral("Sheet \"%1\", cell %2 %3").arg(sheet->name, cellName(std::max(column, 0), row), why);
        return false;
    };
    while (!xml.atEnd() && !xml.hasError()) {
        readNext(xml, depth);
        if (xml.isEndElement() && xml.name() == QLatin1String("sheetData"))
            inData = false;
        if (xml.isEndElement() && xml.name() == QLatin1String("row")) {
            // Trailing empty cells are dropped, and a row left without any is not passed on.
            while (!cells.empty() && cells.back().isEmpty())
                cells.pop_back();
            if (!cells.empty() && !take(row, cells))
                return false;
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QStringView element = xml.name();
        // The root is entered rather than skipped, since it holds <sheetData>.
        if (element == QLatin1String("worksheet"))
            continue;
        if (element == QLatin1String("sheetData")) {
            inData = true;
            continue;
        }
        // Elements outside <sheetData>, such as columns or merged cells, are read past whole.
        if (!inData) {
            skipElement(xml, depth);
            continue;
        }
        if (element == QLatin1String("row")) {
            bool ok = false;
            const std::int64_t r = attribute(xml, QLatin1String("r")).toLongLong(&ok);
            // A row without a usable "r" follows the previous one: after row 5 it is row 6.
            row = ok && r > 0 ? r : row + 1;
            // Reset so a first cell without "r" lands in column A.
            column = -1;
            cells.clear();
            continue;
        }
        if (element != QLatin1String("c")) {
            skipElement(xml, depth);
            continue;
        }
        const QString ref = attribute(xml, QLatin1String("r"));
        if (ref.isEmpty()) {
            // A cell without a reference sits just right of the previous cell.
            ++column;
        } else {
            std::int64_t refRow = 0;
            parseReference(ref, column, refRow);
            // The reference's row is not used; a cell belongs to the row it lies in.
            if (column < 0)
                return fail(QStringLiteral("has no column in its reference \"%1\".").arg(ref.left(32)));
        }
        // Also catches references of four or more letters, which parseReference() sets to
        // kMaxColumns.
        if (column >= kMaxColumns)
            return fail(QStringLiteral("lies beyond column %1 (XFD); a data file has at most %1 fields.").arg(kMaxColumns));
        const QString type = attribute(xml, QLatin1String("t"));
        const QString style = attribute(xml, QLatin1String("s"));
        QString value, inlineText;
        const int level = depth;
        // Reads to the end of this <c>: <v> gives the value, <is> the inline runs, anything else
        // (a formula) is read past.
        while (!xml.atEnd() && !xml.hasError() && depth >= level) {
            readNext(xml, depth);
            if (!xml.isStartElement())
                continue;
            if (xml.name() == QLatin1String("v")) {
                value = elementText(xml, depth);
            } else if (xml.name() == QLatin1String("is")) {
                const int isLevel = depth;
                while (!xml.atEnd() && !xml.hasError() && depth >= isLevel) {
                    readNext(xml, depth);
                    if (xml.isStartElement() && xml.name() == QLatin1String("rPh"))
                        skipElement(xml, depth);
                    else if (xml.isStartElement() && xml.name() == QLatin1String("t") && inlineText.size() <= kMaxFieldBytes)
                        inlineText += elementText(xml, depth);
                }
            } else {
                skipElement(xml, depth);
            }
        }
        if (xml.hasError())
            break;
        bool badIndex = false;
        QString text = cellText(type, style, value, inlineText, badIndex);
        if (badIndex)
            return fail(QStringLiteral("refers to shared string \"%1\"; the workbook has %2.")
                            .arg(value.left(32))
                            .arg(m_shared.size()));
        if (!checkCell(text, sheet->name, column, row, problem))
            return false;
        // Empty cells are not stored; gaps before a later cell stay empty.
        if (text.isEmpty())
            continue;
        // Cells in A and C give three entries with B empty.
        if (std::size_t(column) >= cells.size())
            cells.resize(std::size_t(column) + 1);
        cells[std::size_t(column)] = std::move(text);
    }
    if (xml.hasError()) {
        // When the device stopped a run of text past its bound, the problem is told as an overlong
        // cell rather than as broken XML.
        if (device->runTooLong())
            return fail(QStringLiteral("holds a text longer than %1 MiB; a field holds at most %2 MiB.")
                            .arg(ZipEntryDevice::kMaxRunBytes >> 20)
                            .arg(kMaxFieldBytes >> 20));
        problem = QStringLiteral("Sheet \"%1\": %2").arg(sheet->name, xmlProblem(xml, *device));
        return false;
    }
    return true;
}

} // namespace quillmark::merge
