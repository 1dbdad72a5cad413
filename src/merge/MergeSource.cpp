/*
 * Opens a data file for a merge and scans it once, so that any record can later be read again
 * without keeping its text. open() takes the file's size and time, finds the type and turns a
 * workbook sheet or address book into a temporary comma-separated copy through copyRecords. It
 * then picks the delimiter from a sample and reads every record to take the field names, count the
 * records, collect ragged rows and keep a Place every kPlaceEvery records. cursor() starts a
 * RecordCursor at the nearest kept Place and reads forward to the record asked for. Each
 * RecordCursor has its own QFile and CsvReader, and next() resizes every row to the names with
 * fitToNames.
 */
#include "merge/MergeSource.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <array>
#include <map>

namespace quillmark::merge {

namespace {

// Only this first part of the file is sampled, and only when the options give no delimiter.
constexpr qint64 kSampleBytes = 64 * 1024;
// Each candidate delimiter is scored on at most this many sampled records.
constexpr int kSampleRecords = 50;
// Ragged lists this many line numbers in a warning; it still counts every ragged line.
constexpr int kListedLines = 5;
// With 1 << 20 bytes between calls, the progress callback runs at most once per MiB read.
constexpr std::int64_t kProgressEvery = 1 << 20;

bool isOwnName(const QString& name)
{
    // The comparison is case-sensitive, so a column named "Date" or "Date:x" keeps its name.
    return name == QLatin1String("#") || name.startsWith(QLatin1String("#:")) || name == QLatin1String("date")
           || name.startsWith(QLatin1String("date:"));
}

// "4, 9 and 12", or "4, 9, 12, 20, 31 and 7 more".
QString lineList(const std::vector<std::int64_t>& lines, std::int64_t total)
{
    QStringList shown;
    for (std::int64_t line : lines)
        shown << QString::number(line);
    // Once more lines were counted than kept, the kept ones are joined by commas and the rest is
    // counted: 5 kept of 8 gives "4, 9, 12, 20, 31 and 3 more".
    if (total > std::int64_t(lines.size()))
        return shown.join(QLatin1String(", ")) + QStringLiteral(" and %1 more").arg(total - std::int64_t(lines.size()));
    // Callers pass a Ragged with count > 0, and its first add always keeps a line, so shown holds
    // at least one entry here.
    if (shown.size() == 1)
        return shown.front();
    const QString last = shown.takeLast();
    return shown.join(QLatin1String(", ")) + QStringLiteral(" and ") + last;
}

// Rows that did not have as many fields as the names: the first few lines and how many.
struct Ragged
{
    std::vector<std::int64_t> lines;
    std::int64_t count = 0;
    void add(std::int64_t line)
    {
        // After five lines are kept, later lines only raise count, and lineList reports them as
        // "and N more".
        if (lines.size() < kListedLines)
            lines.push_back(line);
        ++count;
    }
};

} // namespace

QString SourceError::text() const
{
    const QString name = QFileInfo(path).fileName();
    // Only the file name goes before the message; a path with no file name part leaves the message
    // alone.
    return name.isEmpty() ? message : QStringLiteral("%1: %2").arg(name, message);
}

Delimiter detectDelimiter(const QByteArray& sample, bool wholeFile, const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // The suffix is lower-cased first, so "DATA.TSV" also tries tab first; the order matters
    // because a later delimiter must score strictly higher to win.
    const bool tabFirst = suffix == QLatin1String("tsv") || suffix == QLatin1String("tab");
    const std::array<Delimiter, 3> order = tabFirst
        ? std::array{Delimiter::Tab, Delimiter::Comma, Delimiter::Semicolon}
        : std::array{Delimiter::Comma, Delimiter::Semicolon, Delimiter::Tab};

    // The first delimiter in order is returned when no candidate parses a single record.
    Delimiter best = order.front();
    std::array<std::int64_t, 6> bestScore{};
    for (Delimiter d : order) {
        // Each delimiter reads its own buffer from byte 0, so one candidate's reading does not
        // move another's start.
        QByteArray bytes = sample;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        CsvReader reader(buffer, d);
        std::vector<std::int64_t> counts;
        std::int64_t count = 0, line = 0, offset = 0;
        // skip yields each record's field count without keeping its fields.
        while (int(counts.size()) < kSampleRecords && reader.skip(count, line, offset))
            counts.push_back(count);
        // The sample may end inside the last record it holds.
        if (!wholeFile && counts.size() > 1 && reader.offset() >= sample.size())
            counts.pop_back();
        // A delimiter under which nothing parsed is not scored and cannot win.
        if (counts.empty())
            continue;
        std::map<std::int64_t, std::int64_t> frequency;
        for (std::int64_t c : counts)
            ++frequency[c];
        // The frequencies are ordered by field count, and max_element keeps the first maximum, so
        // on a tie the mode is the smaller field count.
        const auto mode = std::max_element(frequency.begin(), frequency.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        // The first line names the fields: a delimiter that splits it, and that most lines split
        // as it does, is the file's, however ragged the other lines are.
        const std::int64_t header = counts.front();
        // The scores are compared element by element. Comma over a header "name,city" and lines of
        // 2, 2, 2 and 3 fields scores {1,3,1,0,3,2}. Semicolon gives one field per line and
        // {0,4,0,1,4,1}, so comma wins on the first element.
        const std::array<std::int64_t, 6> score{header > 1, frequency[header], mode->first > 1, frequency.size() == 1,
                                                mode->second, mode->first};
        if (score > bestScore) {
            bestScore = score;
            best = d;
        }
    }
    return best;
}

QStringList fieldNamesFrom(const std::vector<QString>& row, std::vector<int>* renamed)
{
    QStringList names;
    QSet<QString> seen;
    for (std::size_t i = 0; i < row.size(); ++i) {
        QString name = row[i].trimmed();
        // The checks use the trimmed cell. The generated "Field N" is also added to seen, so a
        // later cell with that exact text counts as a repeat.
        const bool usable = !name.isEmpty() && !seen.contains(name) && !name.contains(QLatin1Char('}'))
                            && !name.contains(QLatin1Char('\n')) && !isOwnName(name);
        if (!usable) {
            // Columns count from 1: an empty third cell becomes "Field 3".
            name = QStringLiteral("Field %1").arg(i + 1);
            if (renamed)
                renamed->push_back(int(i) + 1);
        }
        seen.insert(name);
        names << name;
    }
    return names;
}

// --- the source ----------------------------------------------------------------------------------

SourceError MergeSource::errorFor(const QString& message) const
{
    // cancelled starts false; open sets it only when the progress callback stops the scan.
    return SourceError{m_path, message, false};
}

std::unique_ptr<MergeSource> MergeSource::open(const QString& path, const SourceOptions& options, SourceError& error,
                                               const ScanProgress& progress)
{
    auto source = std::unique_ptr<MergeSource>(new MergeSource);
    source->m_path = path;
    // m_readPath begins as the file itself, and copyRecords points it at the temporary copy.
    source->m_readPath = path;
    source->m_options = options;
    const QFileInfo info(path);
    if (info.isDir()) {
        error = source->errorFor(QStringLiteral("This is a folder, not a data file."));
        return nullptr;
    }
    // Size and time are taken before any reading; changedOnDisk compares against them later.
    source->m_size = info.size();
    source->m_modified = info.lastModified();
    QString problem;
    const std::optional<DataFileType> type = detectDataFile(path, problem);
    if (!type) {
        error = source->errorFor(problem);
        return nullptr;
    }
    source->m_type = *type;
    // Every type other than plain text is read from a comma-separated copy.
    if (*type != DataFileType::Text) {
        if (!source->copyRecords(error))
            return nullptr;
    } else if (!options.sheet.isEmpty()) {
        // A sheet name means something only for a workbook, so naming one for a text file is an
        // error.
        error = source->errorFor(QStringLiteral("It is a text file, which has no sheet \"%1\".").arg(options.sheet));
        return nullptr;
    }
    // This refers to m_options, not options, because copyRecords may have set the delimiter and
    // firstRowNames for the copy.
    const SourceOptions& read = source->m_options;
    QFile file(source->m_readPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = source->errorFor(file.errorString() + QLatin1Char('.'));
        return nullptr;
    }

    if (read.delimiter) {
        source->m_delimiter = *read.delimiter;
    } else {
        const QByteArray sample = file.read(kSampleBytes);
        // atEnd tells detectDelimiter whether the sample is the whole file, so its last record is
        // not dropped as cut off.
        source->m_delimiter = detectDelimiter(sample, file.atEnd(), path);
        // The scan below has to start again from byte 0, header included.
        if (!file.seek(0)) {
            error = source->errorFor(file.errorString() + QLatin1Char('.'));
            return nullptr;
        }
    }

    const std::int64_t total = file.size();
    CsvReader reader(file, source->m_delimiter);
    std::int64_t count = 0, line = 0, offset = 0;
    std::int64_t widest = 0;
    // -1 means there is no header row, which turns off the short and long row checks.
    std::int64_t expected = -1;
    if (read.firstRowNames) {
        CsvRecord header;
        // An empty file gives no header, so the names stay empty and the empty-file error below is
        // returned.
        if (reader.next(header)) {
            std::vector<int> renamed;
            source->m_names = fieldNamesFrom(header.fields, &renamed);
            expected = source->m_names.size();
            if (!renamed.empty()) {
                QStringList columns, names;
                for (int column : renamed) {
                    columns << QString::number(column);
                    // renamed lists columns from 1, and the names list is indexed from 0.
                    names << source->m_names.at(column - 1);
                }
                source->m_warnings << QStringLiteral("The first row gives columns %1 no name of their own (empty, "
                                                     "repeated, or one a token cannot hold); they are called %2.")
                                          .arg(columns.join(QLatin1String(", ")), names.join(QLatin1String(", ")));
            }
        }
    }
    Ragged shorter, longer;
    std::int64_t nextReport = kProgressEvery;
    // The loop ends at the end of the file or at the first reader problem.
    while (!reader.problem()) {
        if (progress && reader.offset() >= nextReport) {
            nextReport = reader.offset() + kProgressEvery;
            // A false from the callback aborts the open, and cancelled lets the caller tell this
            // apart from a read failure.
            if (!progress(reader.offset(), total)) {
                error = source->errorFor(QStringLiteral("Reading the file was cancelled."));
                error.cancelled = true;
                return nullptr;
            }
        }
        // skip gives the offset and line where the record starts, which is what a Place needs to
        // start a reader there.
        if (!reader.skip(count, line, offset))
            break;
        // m_recordCount is still this record's index, so places are kept for records 0, 1024, 2048
        // and so on.
        if (source->m_recordCount % kPlaceEvery == 0)
            source->m_places.push_back(Place{offset, line});
        ++source->m_recordCount;
        // The widest row sets the number of names when there is no header row.
        widest = std::max(widest, count);
        if (expected >= 0 && count < expected)
            shorter.add(line);
        else if (expected >= 0 && count > expected)
            longer.add(line);
    }
    if (reader.problem()) {
        error = source->errorFor(reader.problem()->text());
        return nullptr;
    }
    // Without a header row the names are Field 1 through Field widest, so fitToNames pads narrower
    // rows with empty values.
    if (!read.firstRowNames)
        for (std::int64_t i = 1; i <= widest; ++i)
            source->m_names << QStringLiteral("Field %1").arg(i);
    // Names are empty only when there was no header and no record. A workbook's message names the
    // sheet that was read.
    if (source->m_names.isEmpty()) {
        error = source->errorFor(source->m_type == DataFileType::Text || source->m_type == DataFileType::VCard
                                     ? QStringLiteral("The file holds no fields: it is empty.")
                                     : QStringLiteral("Sheet \"%1\" holds no fields: it is empty.").arg(source->m_sheet));
        return nullptr;
    }
    const auto ragged = [](const Ragged& r, const QString& rest) {
        return QStringLiteral("%1 %2 %3 %4").arg(r.count == 1 ? QStringLiteral("Line") : QStringLiteral("Lines"),
                                                lineList(r.lines, r.count),
                                                r.count == 1 ? QStringLiteral("has") : QStringLiteral("have"), rest);
    };
    if (shorter.count > 0)
        source->m_warnings << ragged(shorter, QStringLiteral("fewer fields than the first row; the missing ones are empty."));
    if (longer.count > 0)
        source->m_warnings << ragged(longer, QStringLiteral("more fields than the first row; the ones beyond it are not "
                                                            "used."));
    // The last call reports completion; its return is ignored because the file has already been
    // read.
    if (progress)
        progress(total, total);
    return source;
}

bool MergeSource::copyRecords(SourceError& error)
{
    // The temporary file belongs to the source and by default is removed when the source is
    // destroyed.
    m_copy = std::make_unique<QTemporaryFile>();
    if (!m_copy->open()) {
        error = errorFor(QStringLiteral("A copy of its records cannot be made: %1.").arg(m_copy->errorString()));
        return false;
    }
    TableCopy copy;
    // copyAsCsv writes the chosen sheet or the cards into m_copy and returns a problem text when
    // it fails.
    if (const std::optional<QString> problem = copyAsCsv(m_path, m_type, m_options.sheet, m_options.firstRowNames,
                                                         *m_copy, copy)) {
        error = errorFor(*problem);
        return false;
    }
    // Readers open the copy by name through a separate QFile, so buffered bytes must reach the
    // file first.
    if (!m_copy->flush()) {
        error = errorFor(QStringLiteral("A copy of its records cannot be made: %1.").arg(m_copy->errorString()));
        return false;
    }
    m_readPath = m_copy->fileName();
    // m_sheet is the sheet actually read, which may be the first one when options.sheet is empty.
    m_sheets = copy.sheets;
    m_sheet = copy.sheet;
    m_warnings << copy.warnings;
    // The copy is comma-separated whatever was asked for a text file; an address book names its
    // fields in the copy's first row.
    m_options.delimiter = Delimiter::Comma;
    if (m_type == DataFileType::VCard)
        m_options.firstRowNames = true;
    return true;
}

bool MergeSource::changedOnDisk() const
{
    const QFileInfo info(m_path);
    // The original path is checked even when records come from the copy, so a changed workbook
    // also stops reading.
    return !info.exists() || info.size() != m_size || info.lastModified() != m_modified;
}

void MergeSource::fitToNames(std::vector<QString>& fields) const
{
    // resize pads a short row with empty strings and drops the fields of a long row beyond the
    // names.
    fields.resize(std::size_t(m_names.size()));
}

std::unique_ptr<RecordCursor> MergeSource::cursor(std::int64_t index, SourceError& error) const
{
    // Every new cursor checks again, so a file changed between sheets stops the run with this
    // error.
    if (changedOnDisk()) {
        error = errorFor(QStringLiteral("The file changed after it was read; choose it again."));
        return nullptr;
    }
    // Each cursor owns its file handle, so several cursors read without disturbing each other.
    auto file = std::make_unique<QFile>(m_readPath);
    if (!file->open(QIODevice::ReadOnly)) {
        error = errorFor(file->errorString() + QLatin1Char('.'));
        return nullptr;
    }
    // An index past the end gives a cursor whose next() at once returns false.
    index = std::clamp<std::int64_t>(index, 0, m_recordCount);
    std::int64_t offset = 0, line = 1, at = 0;
    // Places are empty only when there are no records; then the cursor starts at byte 0 and skips
    // the header.
    if (!m_places.empty()) {
        // Index 3000 uses place 2 (record 2048) and reads past 952 records. The min covers an
        // index equal to the count: with 2048 records, index 2048 falls back to place 1.
        const std::size_t place = std::min<std::size_t>(std::size_t(index / kPlaceEvery), m_places.size() - 1);
        offset = m_places[place].offset;
        line = m_places[place].line;
        at = std::int64_t(place) * kPlaceEvery;
    }
    auto cursor = std::make_unique<RecordCursor>(*this, std::move(file), offset, line, at);
    // The records between the kept place and the one asked for are read past.
    RecordValues skipped;
    // A read failure here means the file no longer holds what the scan counted.
    while (cursor->index() < index) {
        if (!cursor->next(skipped)) {
            error = cursor->error().value_or(errorFor(QStringLiteral("The file ends before record %1.").arg(index + 1)));
            return nullptr;
        }
    }
    return cursor;
}

std::optional<RecordValues> MergeSource::record(std::int64_t index, SourceError& error) const
{
    // Unlike cursor(), this rejects an out-of-range index instead of clamping it.
    if (index < 0 || index >= m_recordCount) {
        error = errorFor(QStringLiteral("There is no record %1; the file has %2.").arg(index + 1).arg(m_recordCount));
        return std::nullopt;
    }
    std::unique_ptr<RecordCursor> c = cursor(index, error);
    RecordValues values;
    // A null cursor has already set error; a failed read takes the cursor's error or the generic
    // one.
    if (!c || !c->next(values)) {
        if (c)
            error = c->error().value_or(errorFor(QStringLiteral("The file ends before record %1.").arg(index + 1)));
        return std::nullopt;
    }
    return values;
}

// --- reading records ------------------------------------------------------------------------------

RecordCursor::RecordCursor(const MergeSource& source, std::unique_ptr<QFile> file, std::int64_t offset,
                           std::int64_t line, std::int64_t index)
    : m_source(source), m_file(std::move(file)), m_reader(*m_file, source.m_delimiter, offset, line), m_index(index)
{
    // The row of names comes before the first record.
    if (offset == 0 && source.m_options.firstRowNames) {
        // Kept places lie past the row of names, so only a start at byte 0 has to skip it.
        std::int64_t count = 0, l = 0, o = 0;
        m_reader.skip(count, l, o);
    }
}

bool RecordCursor::next(RecordValues& values)
{
    // An error sticks, so every later call fails too. Reading stops at the scanned count even when
    // the file has since grown.
    if (m_error || m_index >= m_source.m_recordCount)
        return false;
    CsvRecord record;
    // Failing before the scanned count means the file is now shorter or different.
    if (!m_reader.next(record)) {
        m_error = m_source.errorFor(m_reader.problem() ? m_reader.problem()->text()
                                                       : QStringLiteral("The file ends before record %1; it changed "
                                                                        "after it was read.")
                                                             .arg(m_index + 1));
        return false;
    }
    // The fields are moved and then padded or cut to the number of names.
    values = std::move(record.fields);
    m_source.fitToNames(values);
    ++m_index;
    return true;
}

} // namespace quillmark::merge
