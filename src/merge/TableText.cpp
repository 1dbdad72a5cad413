/*
 * Recognises a data file by its opening bytes and, for ZIP archives, by the entries they list,
 * then turns a workbook sheet or an address book into comma-separated text. copyAsCsv drives
 * either a VCardReader, writing its field names first and then a row per card, or a Workbook whose
 * readSheet hands each row to a callback that evens it to the header's width before writeRow and
 * csvField write it. A write failure stops reading at once and is reported instead of the reader's
 * own message.
 */
#include "merge/TableText.h"

#include "merge/VCardReader.h"
#include "merge/Workbook.h"
#include "merge/ZipArchive.h"

#include <QFile>
#include <QIODevice>

namespace quillmark::merge {

namespace {

// At most this many long row numbers are named in the warning; the rest are only counted.
constexpr int kListedRows = 5;

bool writeRow(QIODevice& out, const std::vector<QString>& cells)
{
    // A row with no cells also ends up empty here, so it is written as two quotes, the same as a
    // single empty value.
    QByteArray line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += ',';
        line += csvField(cells[i]);
    }
    // A row of one empty value would read back as an empty line, which is no record.
    if (line.isEmpty())
        line = "\"\"";
    line += '\n';
    // False when the device accepts fewer bytes than the line has.
    return out.write(line) == line.size();
}

QString writeProblem(const QIODevice& out)
{
    return QStringLiteral("The copy of its records could not be written: %1.").arg(out.errorString());
}

} // namespace

// Quotes only when needed and doubles inner quotes: say "hi" becomes "say ""hi""", while plain
// text passes through as its UTF-8 bytes.
QByteArray csvField(const QString& value)
{
    QByteArray bytes = value.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

std::optional<DataFileType> detectDataFile(const QString& path, QString& problem)
{
    QFile file(path);
    // Only the first 512 bytes are examined; a shorter file gives what it has.
    if (!file.open(QIODevice::ReadOnly))
        return DataFileType::Text;   // the text reader says why it cannot be read
    const QByteArray head = file.read(512);
    file.close();
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) {
        problem = QStringLiteral("This is a workbook in the old binary format (.xls); save it as .xlsx or .ods and "
                                 "choose it again.");
        return std::nullopt;
    }
    if (head.startsWith("PK\x03\x04") || head.startsWith("PK\x05\x06")) {
        std::unique_ptr<ZipArchive> archive = ZipArchive::open(path, problem);
        if (!archive)
            return std::nullopt;
        // An OpenDocument spreadsheet names its type in the mimetype entry; at most 256 bytes are
        // read, and a failed read counts as no type.
        if (archive->contains(QStringLiteral("mimetype"))) {
            QString ignored;
            const QByteArray type = archive->small(QStringLiteral("mimetype"), 256, ignored).value_or(QByteArray()).trimmed();
            if (type.startsWith("application/vnd.oasis.opendocument.spreadsheet"))
                return DataFileType::Ods;
        }
        // Otherwise the content-types list, read up to 1 MiB, must mention spreadsheetml; any
        // other package falls through to the refusal below.
        if (archive->contains(QStringLiteral("[Content_Types].xml"))) {
            QString ignored;
            const QByteArray types = archive->small(QStringLiteral("[Content_Types].xml"), 1 << 20, ignored)
                                         .value_or(QByteArray());
            if (types.contains("spreadsheetml"))
                return DataFileType::Xlsx;
        }
        problem = QStringLiteral("This is a ZIP archive, but not a workbook (.xlsx or .ods).");
        return std::nullopt;
    }
    QByteArray start = head;
    // These three leading bytes are skipped, and the keyword test ignores case and surrounding
    // white space.
    if (start.startsWith("\xEF\xBB\xBF"))
        start = start.mid(3);
    if (start.trimmed().left(11).toUpper() == "BEGIN:VCARD")
        return DataFileType::VCard;
    return DataFileType::Text;
}

QStringList workbookSheets(const QString& path)
{
    QString problem;
    // The type is detected first, so a text file or an address book gives an empty list without
    // being opened as a workbook.
    const std::optional<DataFileType> type = detectDataFile(path, problem);
    if (type != DataFileType::Xlsx && type != DataFileType::Ods)
        return {};
    std::unique_ptr<Workbook> workbook =
        Workbook::open(path, type == DataFileType::Ods ? Workbook::Kind::Ods : Workbook::Kind::Xlsx, problem);
    return workbook ? workbook->sheetNames() : QStringList();
}

std::optional<QString> copyAsCsv(const QString& path, DataFileType type, const QString& sheet, bool firstRowNames,
                                 QIODevice& out, TableCopy& copy)
{
    // An address book has no sheets: copy stays untouched, and the header row is always
    // VCardReader's fixed names, so firstRowNames plays no part here.
    if (type == DataFileType::VCard) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return file.errorString() + QLatin1Char('.');
        if (!writeRow(out, [] {
                const QStringList names = VCardReader::fieldNames();
                return std::vector<QString>(names.begin(), names.end());
            }()))
            return writeProblem(out);
        VCardReader reader(file);
        std::vector<QString> values;
        while (reader.next(values))
            if (!writeRow(out, values))
                return writeProblem(out);
        if (reader.problem())
            return *reader.problem();
        return std::nullopt;
    }

    QString problem;
    std::unique_ptr<Workbook> workbook = Workbook::open(path, type == DataFileType::Ods ? Workbook::Kind::Ods
                                                                                      : Workbook::Kind::Xlsx,
                                                        problem);
    if (!workbook)
        return problem;
    std::size_t width = 0;
    bool named = false;
    std::vector<std::int64_t> longRows;
    std::int64_t longCount = 0;
    QString stop;
    const SheetRowTaker take = [&](std::int64_t row, std::vector<QString>& cells) {
        // The first row sets the width. Each later row is cut or padded to it, so a short row
        // gains empty trailing values.
        if (firstRowNames && !named) {
            named = true;
            width = cells.size();
        } else if (firstRowNames) {
            if (cells.size() > width) {
                if (std::int64_t(longRows.size()) < kListedRows)
                    longRows.push_back(row);
                ++longCount;
            }
            cells.resize(width);
        }
        // The message is kept in stop, and returning false makes readSheet stop, so the write
        // error is reported instead of readSheet's problem.
        if (!writeRow(out, cells)) {
            stop = writeProblem(out);
            return false;
        }
        return true;
    };
    if (!workbook->readSheet(sheet, take, problem))
        return stop.isEmpty() ? problem : stop;
    copy.sheets = workbook->sheetNames();
    // An empty sheet name means the first sheet, so the name reported is the first one listed.
    copy.sheet = sheet.isEmpty() && !copy.sheets.isEmpty() ? copy.sheets.front() : sheet;
    if (longCount > 0) {
        QStringList rows;
        for (std::int64_t r : longRows)
            rows << QString::number(r);
        QString list = rows.join(QLatin1String(", "));
        // With seven long rows the text reads "Rows 2, 4, 5, 9, 11 and 2 more of sheet ... have";
        // with one, "Row 2 ... has".
        if (longCount > std::int64_t(longRows.size()))
            list += QStringLiteral(" and %1 more").arg(longCount - std::int64_t(longRows.size()));
        copy.warnings << QStringLiteral("%1 %2 of sheet \"%3\" %4 values beyond the columns the first row names; "
                                        "they are not used.")
                             .arg(longCount == 1 ? QStringLiteral("Row") : QStringLiteral("Rows"), list, copy.sheet,
                                  longCount == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    }
    return std::nullopt;
}

} // namespace quillmark::merge
