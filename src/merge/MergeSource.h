#pragma once

#include "merge/CsvReader.h"
#include "merge/TableText.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark::merge {

// How to read a data file: its delimiter (found from the first lines when unset) and whether its
// first row names the fields.
struct SourceOptions
{
    std::optional<Delimiter> delimiter;
    bool firstRowNames = true;
    QString sheet;              // a workbook's sheet; empty: the first
    friend bool operator==(const SourceOptions&, const SourceOptions&) = default;
};

// Why a data file cannot be used.
struct SourceError
{
    QString path;
    QString message;            // a sentence, naming the line where there is one
    bool cancelled = false;     // the progress callback said stop
    // "names.csv: Line 7 is not UTF-8 text. ..."
    QString text() const;
};

// Called while a file is read through, with the bytes done and the file's size; false stops.
using ScanProgress = std::function<bool(std::int64_t done, std::int64_t total)>;

// The delimiter of text whose first lines are `sample`. The first line names the fields: a
// delimiter that splits it into more than one comes first, and of several, the one that splits
// most lines into as many fields as the first; ties go to the one that splits the lines alike
// most often. Comma when nothing tells them apart, or tab first for a name ending in .tsv or .tab.
Delimiter detectDelimiter(const QByteArray& sample, bool wholeFile, const QString& fileName = {});

// Field names from a first row: trimmed; a name that is empty, repeats an earlier one, holds "}"
// or a line break (no token could name it) or is one of the program's own ("#", "date" and their
// forms with ":") is "Field N" after its column, and is listed in `renamed` (columns from 1).
QStringList fieldNamesFrom(const std::vector<QString>& row, std::vector<int>* renamed = nullptr);

// One record's values, as many as there are field names: a short row is made up with empty
// values, the fields of a long row beyond the names are dropped.
using RecordValues = std::vector<QString>;

class MergeSource;

// Reads the records of a source one after another, from any record on, without holding more
// than the record being read.
class RecordCursor
{
public:
    RecordCursor(const MergeSource& source, std::unique_ptr<QFile> file, std::int64_t offset, std::int64_t line,
                 std::int64_t index);
    // The next record, or false at the end or on an error (error() says which).
    bool next(RecordValues& values);
    std::int64_t index() const { return m_index; }
    const std::optional<SourceError>& error() const { return m_error; }

private:
    const MergeSource& m_source;
    std::unique_ptr<QFile> m_file;
    CsvReader m_reader;
    std::int64_t m_index;
    std::optional<SourceError> m_error;
};

// A data file for a merge: a CSV or tab-separated file as spreadsheets export it. Opening reads
// it through once: every record is checked (UTF-8, quotes, bounds: see CsvReader), counted, and
// every 1024th record's place is kept, so that any record is found again by reading at most 1024
// from a kept place. Nothing else of the file is kept: a million records cost a thousand places.
//
// A workbook's sheet (.xlsx, .ods) or an address book (.vcf), told by its content, is read
// through once as it is opened and its records copied as comma-separated text to a temporary
// file that lives as long as the source: a compressed sheet cannot be entered at a record, and
// the copy can. Its records are then read from the copy in the same way.
//
// The records are read from the file whenever they are asked for. When the file changes on
// disk afterwards (its size or time), reading says so instead of reading something else.
class MergeSource
{
public:
    static std::unique_ptr<MergeSource> open(const QString& path, const SourceOptions& options, SourceError& error,
                                             const ScanProgress& progress = {});

    const QString& path() const { return m_path; }
    const SourceOptions& options() const { return m_options; }
    Delimiter delimiter() const { return m_delimiter; }
    const QStringList& fieldNames() const { return m_names; }
    // Records after the row of names.
    std::int64_t recordCount() const { return m_recordCount; }
    // What was made of rows that did not fit the names (ragged rows, names renamed), as
    // sentences for the user; empty when the file is regular.
    const QStringList& warnings() const { return m_warnings; }
    DataFileType type() const { return m_type; }
    // A workbook's sheets, in order, and the one read; empty for other files.
    const QStringList& sheetNames() const { return m_sheets; }
    const QString& sheet() const { return m_sheet; }

    // Reading from record `index` (from 0) on; null with `error` set when the file cannot be read
    // or has changed.
    std::unique_ptr<RecordCursor> cursor(std::int64_t index, SourceError& error) const;
    // One record, or nothing with `error` set.
    std::optional<RecordValues> record(std::int64_t index, SourceError& error) const;
    // The file is no longer what was read (size or modification time).
    bool changedOnDisk() const;

    static constexpr std::int64_t kPlaceEvery = 1024;

private:
    friend class RecordCursor;
    struct Place
    {
        std::int64_t offset;
        std::int64_t line;
    };
    SourceError errorFor(const QString& message) const;
    // Copies a workbook's sheet or an address book's cards to m_copy, and reads from there.
    bool copyRecords(SourceError& error);
    void fitToNames(std::vector<QString>& fields) const;

    QString m_path;
    QString m_readPath;                // m_path, or the copy of a workbook's or address book's records
    std::unique_ptr<QTemporaryFile> m_copy;
    DataFileType m_type = DataFileType::Text;
    QStringList m_sheets;
    QString m_sheet;
    SourceOptions m_options;
    Delimiter m_delimiter = Delimiter::Comma;
    QStringList m_names;
    std::int64_t m_recordCount = 0;
    std::vector<Place> m_places;       // of records 0, 1024, 2048, ...
    QStringList m_warnings;
    std::int64_t m_size = 0;
    QDateTime m_modified;
};

} // namespace quillmark::merge
