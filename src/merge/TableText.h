#pragma once


#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace quillmark::merge {

// What a data file holds, told by its first bytes and, for a ZIP archive, by what it lists,
// never by its name alone.
enum class DataFileType { Text, Xlsx, Ods, VCard };

// The type of the file at `path`, or nothing with `problem` set for what cannot be a data file
// (a workbook of the old binary format, an archive that is no workbook, one its bounds refuse).
std::optional<DataFileType> detectDataFile(const QString& path, QString& problem);

// The sheets of a workbook in order, read without reading their rows (an .ods file's content is
// read through for its tables' names); empty for a file that is not a workbook.
QStringList workbookSheets(const QString& path);

// What copying a workbook's sheet or an address book gave besides its rows.
struct TableCopy
{
    QStringList sheets;        // a workbook's sheets, in order
    QString sheet;             // the one read
    QStringList warnings;      // as sentences for the user
};

// Writes the sheet `sheet` (the first when empty) of a workbook, or the cards of an address
// book, to `out` as comma-separated text that CsvReader reads back value for value. Rows are
// written as the sheet has them (empty rows left out); when the first row names the fields,
// every row is made as wide as the names, and values beyond them are left out and stated.
// Nothing, or a sentence naming the sheet and cell (or line) that stopped it.
std::optional<QString> copyAsCsv(const QString& path, DataFileType type, const QString& sheet, bool firstRowNames,
                                 QIODevice& out, TableCopy& copy);

// A value as a field of comma-separated text: quoted when it holds a comma, a quote or a line
// break, as spreadsheets write it.
QByteArray csvField(const QString& value);

} // namespace quillmark::merge
