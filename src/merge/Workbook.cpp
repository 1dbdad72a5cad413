/*
 * Opens a workbook archive and hands it to the reader for its kind, and holds the XML helpers both
 * readers share. Each helper threads a depth counter through readNext(), which refuses document
 * types, undefined entity references and nesting past kMaxDepth by raising a parser error, so
 * callers need only check hasError(). skipElement() and elementText() are called just after a
 * start element and stop once depth falls below the level it had then. cellName() and checkCell()
 * name a cell for messages and hold a cell's text to the field bound.
 */
#include "merge/Workbook.h"

#include "merge/CsvReader.h"
#include "merge/OdsWorkbook.h"
#include "merge/XlsxWorkbook.h"
#include "merge/ZipArchive.h"

#include <QXmlStreamReader>

namespace quillmark::merge {

Workbook::Workbook(std::unique_ptr<ZipArchive> archive) : m_archive(std::move(archive)) {}

Workbook::~Workbook() = default;

std::unique_ptr<Workbook> Workbook::open(const QString& path, Kind kind, QString& problem)
{
    std::unique_ptr<ZipArchive> archive = ZipArchive::open(path, problem);
    if (!archive)
        return nullptr;
    // Any kind other than Ods is read as .xlsx.
    if (kind == Kind::Ods)
        return OdsWorkbook::open(std::move(archive), problem);
    return XlsxWorkbook::open(std::move(archive), problem);
}

QString Workbook::cellName(int column, std::int64_t row)
{
    QString letters;
    // Letters in bijective base 26: column 27 gives c = 28, so 'B' from (28 - 1) % 26 = 1, then c
    // = 27 / 26 = 1 gives 'A', making "AB"; column 25 gives just "Z".
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

QString Workbook::xmlProblem(const QXmlStreamReader& xml, const ZipEntryDevice& device)
{
    // A problem the entry's device reports is given in place of the parser's message.
    if (!device.problem().isEmpty())
        return device.problem();
    return QStringLiteral("The entry %1 is not well-formed XML (line %2: %3).")
        .arg(device.name())
        .arg(xml.lineNumber())
        .arg(xml.errorString());
}

void Workbook::readNext(QXmlStreamReader& xml, int& depth)
{
    switch (xml.readNext()) {
    case QXmlStreamReader::DTD:
        // A workbook part never has one; entities it declares could expand a few bytes into
        // gigabytes, so none is read.
        xml.raiseError(QStringLiteral("it declares a document type or entities, which no workbook does; refused"));
        break;
    case QXmlStreamReader::EntityReference:
        xml.raiseError(QStringLiteral("it uses an entity it does not define; refused"));
        break;
    case QXmlStreamReader::StartElement:
        // The element is counted before the error is raised, so the caller's loop ends on
        // hasError() rather than on depth.
        if (++depth > kMaxDepth)
            xml.raiseError(QStringLiteral("its elements nest more than %1 deep; refused").arg(kMaxDepth));
        break;
    // The fall in depth at each end is how skipElement() and elementText() find the end of the
    // element they began in.
    case QXmlStreamReader::EndElement: --depth; break;
    default: break;
    }
}

void Workbook::skipElement(QXmlStreamReader& xml, int& depth)
{
    // Depth already counts the element just started; its own end brings depth below level and ends
    // the loop.
    const int level = depth;
    while (depth >= level && !xml.atEnd() && !xml.hasError())
        readNext(xml, depth);
}

QString Workbook::elementText(QXmlStreamReader& xml, int& depth)
{
    QString text;
    const int level = depth;
    while (!xml.hasError() && !xml.atEnd()) {
        readNext(xml, depth);
        if (depth < level)
            break;
        // Beyond the field bound the rest only needs reading past: checkCell() refuses it.
        if (xml.isCharacters() && text.size() <= kMaxFieldBytes)
            text += xml.text();
    }
    return text;
}

bool Workbook::checkCell(const QString& text, const QString& sheet, int column, std::int64_t row, QString& problem)
{
    // A UTF-16 unit takes at most 3 UTF-8 bytes, so text of at most a third of the bound passes
    // without the conversion.
    if (text.size() * 3 <= kMaxFieldBytes || text.toUtf8().size() <= kMaxFieldBytes)
        return true;
    problem = QStringLiteral("Sheet \"%1\", cell %2 holds more than %3 MiB of text; a field holds at most that.")
                  .arg(sheet, cellName(column, row))
                  .arg(kMaxFieldBytes >> 20);
    return false;
}

bool Workbook::usableSheetName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace quillmark::merge
