#include "document/MergeRecord.h"
#include "document/SettingsRecord.h"

#include "document/itemList.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace quillmark::document {

namespace {

constexpr std::int32_t kMergeVersion = 1;
constexpr std::size_t kHeadBytes = sizeof(mergeBlock_t::pathHead);
static_assert(kHeadBytes + sizeof(mergeBlock_t::pathTail) == kMaxMergePathBytes);

bool isMergeRecord(const itemRec_t& r)
{
    return r.item.recordClass == recordClass::kMerge && r.item.kind == kind::kMerge;
}

bool inRange(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

// The numbers of settings: a problem, or empty.
QString numbersProblem(std::int32_t first, std::int32_t last, std::int32_t copies, std::int32_t start,
                       std::int32_t number, std::uint8_t delimiter)
{
    if (first < 1)
        return QStringLiteral("The first record must be 1 or more.");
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
    if (s.dataPath.toUtf8().size() > kMaxMergePathBytes)
        return QStringLiteral("The data file's path is longer than %1 bytes; a design cannot keep it. Move the data "
                              "file nearer to the design.")
            .arg(kMaxMergePathBytes);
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
    if (b.mergeVersion < kMergeVersion || b.pathLength > kMaxMergePathBytes)
        return std::nullopt;
    if (!numbersProblem(b.firstRecord, b.lastRecord, b.copies, b.startLabel, b.firstNumber, b.delimiter).isEmpty())
        return std::nullopt;
    QByteArray path(reinterpret_cast<const char*>(b.pathHead), qsizetype(std::min<std::size_t>(b.pathLength, kHeadBytes)));
    if (b.pathLength > kHeadBytes)
        path.append(reinterpret_cast<const char*>(b.pathTail), qsizetype(b.pathLength - kHeadBytes));
    MergeSettings s;
    s.dataPath = QString::fromUtf8(path);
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
    const QByteArray path = s.dataPath.toUtf8();
    b.pathLength = static_cast<std::uint8_t>(path.size());
    const std::size_t head = std::min<std::size_t>(std::size_t(path.size()), kHeadBytes);
    std::memcpy(b.pathHead, path.constData(), head);
    std::memcpy(b.pathTail, path.constData() + head, std::size_t(path.size()) - head);
    return true;
}

void removeDesignMerge(itemList_t& design)
{
    removeRecords(design, isMergeRecord);
}

} // namespace quillmark::document
