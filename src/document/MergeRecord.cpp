/*
 * Reads, validates and writes a design's merge settings in a record of their own. The data path,
 * the copies field's name and the sheet's name share one byte buffer split over pathHead and
 * pathTail, with a length for each part; the sheet's length borrows the first reserved byte.
 * setDesignMerge and readMergeRecord apply the same bounds, so a record this code wrote always
 * reads back. settleMergeForSave ties the path helpers together: it resolves the stored path
 * against the old folder, re-expresses it against the new one, refreshes the file's size and time,
 * and rewrites the record only when something changed.
 */
#include "document/MergeRecord.h"
#include "document/SettingsRecord.h"

#include "document/itemList.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

namespace quillmark::document {

namespace {

constexpr std::int32_t kMergeVersion = 1;
constexpr std::size_t kHeadBytes = sizeof(mergeBlock_t::pathHead);
// The first reserved byte holds the bytes of a workbook's sheet name, stored after the field's
// name; 0: none. Older readers leave the reserved bytes alone, and write zero when they write.
std::uint8_t& sheetNameLength(mergeBlock_t& b) { return b.reserved440[0]; }
std::uint8_t sheetNameLength(const mergeBlock_t& b) { return b.reserved440[0]; }
// The three texts together must fit the head and tail buffers exactly, so the single check against
// kMaxMergePathBytes is enough to bound the copies.
static_assert(kHeadBytes + sizeof(mergeBlock_t::pathTail) == kMaxMergePathBytes);

// A record counts only when both its class and its kind match.
bool isMergeRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kMerge && r.item.kind == kind::kMerge;
}

// Both bounds are inclusive.
bool inRange(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

// The numbers of settings: a problem, or empty.
QString numbersProblem(std::int32_t first, std::int32_t last, std::int32_t copies, std::int32_t start,
                       std::int32_t number, std::uint8_t delimiter)
{
    if (first < 1)
        return QStringLiteral("The first record must be 1 or more.");
    // A last record of 0 means up to the end, so it is exempt from the ordering check.
    if (last != 0 && last < first)
        return QStringLiteral("The last record must not come before the first.");
    if (!inRange(copies, 1, kMaxMergeCopies))
        return QStringLiteral("Copies per record must be from 1 to %1.").arg(kMaxMergeCopies);
    if (!inRange(start, 1, kMaxStartLabel))
        return QStringLiteral("The label to start at must be from 1 to %1.").arg(kMaxStartLabel);
    if (!inRange(number, 0, kMaxFirstNumber))
        return QStringLiteral("The first number must be from 0 to %1.").arg(kMaxFirstNumber);
    if (delimiter > 3)
        return QStringLiteral("The delimiter is unknown.");
    return {};
}

} // namespace

QString mergeSettingsProblem(const MergeSettings& s)
{
    // Limits are in UTF-8 bytes, not characters: "é" counts as 2.
    const qsizetype field = s.copiesField.toUtf8().size();
    const qsizetype sheet = s.sheet.toUtf8().size();
    if (field > kMaxCopiesFieldBytes)
        return QStringLiteral("The name of the field of copies is longer than %1 bytes.").arg(kMaxCopiesFieldBytes);
    if (sheet > kMaxSheetNameBytes)
        return QStringLiteral("The name of the sheet is longer than %1 bytes.").arg(kMaxSheetNameBytes);
    // The path gets whatever the field and sheet leave: with a 64-byte field and a 10-byte sheet,
    // the message allows 181 bytes for the path.
    if (s.dataPath.toUtf8().size() + field + sheet > kMaxMergePathBytes)
        return QStringLiteral("The data file's path is longer than %1 bytes; a design cannot keep it. Move the data "
                              "file nearer to the design.")
            .arg(kMaxMergePathBytes - field - sheet);
    return numbersProblem(s.firstRecord, s.lastRecord, s.copies, s.startLabel, s.firstNumber, s.delimiter);
}

const itemRec_t* findMergeRecord(const itemList_t& design)
{
    return findFirstRecord(design, isMergeRecord);
}

std::optional<MergeSettings> readMergeRecord(const itemRec_t& record)
{
    if (!isMergeRecord(record))
        return std::nullopt;
    const mergeBlock_t& b = record.merge;
    // A record from a damaged or foreign file may hold lengths whose sum overruns the buffer; it
    // is rejected here before any slicing.
    if (b.mergeVersion < kMergeVersion || b.pathLength + b.copiesFieldLength + sheetNameLength(b) > kMaxMergePathBytes
        || b.copiesFieldLength > kMaxCopiesFieldBytes || sheetNameLength(b) > kMaxSheetNameBytes)
        return std::nullopt;
    if (!numbersProblem(b.firstRecord, b.lastRecord, b.copies, b.startLabel, b.firstNumber, b.delimiter).isEmpty())
        return std::nullopt;
    // Head and tail are joined into one 255-byte buffer, which is then sliced by the three
    // lengths.
    QByteArray text(reinterpret_cast<const char*>(b.pathHead), qsizetype(kHeadBytes));
    text.append(reinterpret_cast<const char*>(b.pathTail), qsizetype(sizeof b.pathTail));
    MergeSettings s;
    // For example, lengths 20, 5 and 3 take bytes 0..19 as the path, 20..24 as the field and
    // 25..27 as the sheet.
    s.dataPath = QString::fromUtf8(text.left(b.pathLength));
    s.copiesField = QString::fromUtf8(text.mid(b.pathLength, b.copiesFieldLength));
    s.sheet = QString::fromUtf8(text.mid(b.pathLength + b.copiesFieldLength, sheetNameLength(b)));
    s.absolutePath = (b.pathFlags & 1) != 0;
    // A negative stored size is read as 0, which means not known.
    s.dataBytes = std::max<std::int64_t>(0, b.dataBytes);
    s.dataModifiedMs = b.dataModifiedMs;
    s.delimiter = b.delimiter;
    s.firstRowNames = b.firstRowNames != 0;
    s.firstRecord = b.firstRecord;
    s.lastRecord = b.lastRecord;
    s.copies = b.copies;
    s.startLabel = b.startLabel;
    s.firstNumber = b.firstNumber;
    return s;
}

std::optional<MergeSettings> designMerge(const itemList_t& design)
{
    const itemRec_t* r = findMergeRecord(design);
    return r ? readMergeRecord(*r) : std::nullopt;
}

bool setDesignMerge(itemList_t& design, const MergeSettings& s)
{
    // Validation comes first, so a rejected setting leaves the design untouched.
    if (!mergeSettingsProblem(s).isEmpty())
        return false;
    mergeBlock_t& b = freshSettingsRecord(design, isMergeRecord, recordClass::kMerge, kind::kMerge).merge;
    b.mergeVersion = kMergeVersion;
    b.firstRecord = s.firstRecord;
    b.lastRecord = s.lastRecord;
    b.copies = s.copies;
    b.startLabel = s.startLabel;
    b.firstNumber = s.firstNumber;
    b.delimiter = s.delimiter;
    b.firstRowNames = s.firstRowNames ? 1 : 0;
    b.pathFlags = s.absolutePath ? 1 : 0;
    b.dataBytes = s.dataBytes;
    b.dataModifiedMs = s.dataModifiedMs;
    // The field's name follows the path's bytes, where a reader that knows only the path never
    // looks; a design without one is written as before.
    // The sheet's name follows the field's, with its length in a byte older readers leave alone.
    const QByteArray path = s.dataPath.toUtf8();
    const QByteArray field = s.copiesField.toUtf8();
    const QByteArray sheet = s.sheet.toUtf8();
    // These narrowing casts cannot truncate, because mergeSettingsProblem has already limited each
    // length and their sum to 255.
    b.pathLength = static_cast<std::uint8_t>(path.size());
    b.copiesFieldLength = static_cast<std::uint8_t>(field.size());
    sheetNameLength(b) = static_cast<std::uint8_t>(sheet.size());
    const QByteArray text = path + field + sheet;
    // The first kHeadBytes bytes of the joined text go into pathHead and any remainder into
    // pathTail.
    const std::size_t head = std::min<std::size_t>(std::size_t(text.size()), kHeadBytes);
    std::memcpy(b.pathHead, text.constData(), head);
    std::memcpy(b.pathTail, text.constData() + head, std::size_t(text.size()) - head);
    return true;
}

void removeDesignMerge(itemList_t& design)
{
    removeRecords(design, isMergeRecord);
}

QString storedDataPath(const QString& absolute, const QString& designFolder, bool keepAbsolute)
{
    // The path stays whole if the user asked for that, or if there is no path or no folder to
    // relate it to.
    if (keepAbsolute || absolute.isEmpty() || designFolder.isEmpty())
        return QDir::cleanPath(absolute);
    const QString relative = QDir(designFolder).relativeFilePath(absolute);
    // Another drive has no relative path: the whole one comes back.
    return QDir::isAbsolutePath(relative) ? QDir::cleanPath(absolute) : relative;
}

QString absoluteDataPath(const QString& stored, const QString& designFolder)
{
    if (stored.isEmpty() || QDir::isAbsolutePath(stored))
        return stored;
    // A relative path with no design folder, as for a design never saved, resolves against the
    // process's current directory.
    return QDir::cleanPath(QDir(designFolder.isEmpty() ? QDir::currentPath() : designFolder).filePath(stored));
}

bool settleMergeForSave(itemList_t& design, const QString& oldFolder, const QString& newFolder)
{
    std::optional<MergeSettings> s = designMerge(design);
    // With no merge record, or one naming no file, there is nothing to settle.
    if (!s || s->dataPath.isEmpty())
        return false;
    MergeSettings settled = *s;
    // For example, stored "data/x.csv" with old folder /a/d gives /a/d/data/x.csv; with new folder
    // /a/e it is stored as "../d/data/x.csv".
    const QString absolute = absoluteDataPath(s->dataPath, oldFolder);
    settled.dataPath = storedDataPath(absolute, newFolder, s->absolutePath);
    const QFileInfo file(absolute);
    // A file gone keeps what was known of it: the design opened again still says it is missing.
    if (file.exists()) {
        settled.dataBytes = file.size();
        settled.dataModifiedMs = file.lastModified().toMSecsSinceEpoch();
    }
    // Nothing is written if nothing changed, or if the new relative path no longer fits the byte
    // limits; in that case the old record stays as it was.
    if (settled == *s || !mergeSettingsProblem(settled).isEmpty())
        return false;
    return setDesignMerge(design, settled);
}

} // namespace quillmark::document
