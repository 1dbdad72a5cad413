/*
 * Tests the reading and writing of design files by going through whole files in memory, hand-made
 * files, failing and streaming devices, and files on disk. Most tests build a design, write it to
 * bytes with writeToBytes, read it back through readDesign and compare records or rewritten bytes.
 * Hand-made files are built from raw record blocks, which the tests take as 448 bytes each, and
 * each block is followed by its payload. The cases check that the writer keeps only the live
 * state, that the reader renumbers history and rescales canvas units, and that cut-short files
 * open what came whole. They also check that failures and refusals leave an already open design
 * untouched.
 */
#include "DesignBytes.h"
#include "document/DesignFile.h"
#include "document/NewDesign.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

using namespace quillmark::document;
using quillmark::testing::writeToBytes;

namespace {

// The default opening screen, 96 by 96, which every read uses unless a test overrides the metrics.
const ScreenMetrics k96{96, 96};

// `ask` is the reader's question about accepting a file with a wrong signature; the tests show
// that an empty one ends in a Declined error.
ReadOptions options96(std::function<bool()> ask = {})
{
    ReadOptions o;
    o.metrics = k96;
    o.acceptInvalidFile = std::move(ask);
    return o;
}

// A design with one record of each kind that the file treats differently.
void fillSampleDesign(itemList_t& design)
{
    // The comment on kSampleRecords counts what this makes as a header and a grid; the six records
    // appended below follow them.
    buildNewDesign(design, 7, NewDesignSettings::factory(k96));
    // The header text is two parts joined by the U+07EC separator, which the writer stores as
    // little-endian UTF-16.
    setText(design.header(), u"8.5\u07EC11");

    itemRec_t* text = design.append(kind::kText);
    text->item.x1 = 10; text->item.y1 = 20; text->item.x2 = 200; text->item.y2 = 20;
    deriveFromCanvasUnits(text, 96, 96);
    setText(text, u"First\u07ECSecond");

    itemRec_t* triangle = design.append(kind::kTriangle);
    // Each point stores its position twice and a distinct flags[1] value, so the byte comparison
    // of saved points catches any field that gets lost or reordered.
    for (int i = 0; i < 3; ++i) {
        pointRec_t p;
        p.x = p.refX = 10 * i;
        p.y = p.refY = 5 + i;
        p.flags[1] = static_cast<std::uint8_t>(i);
        triangle->points.push_back(p);
    }
    triangle->item.minX = 0; triangle->item.maxX = 20;

    itemRec_t* data = design.append(kind::kPictureData);
    data->setRecordClass(recordClass::kPictureData);
    // Key 99 is what links this data record to the clip below; erasing the only clip that uses the
    // key makes the writer drop this record too.
    data->picture.pictureKey = 99;
    data->picture.pictureType = 4;
    // Twenty bytes, so the stream's length is explicit and the two leading bytes are kept as
    // written.
    data->pictureStream = QByteArray("\xFF\xD8 not really a JPEG", 20);
    setText(data, u"/home/me/Pictures/cat.jpg");

    itemRec_t* clip = design.append(kind::kPictureClip);
    clip->item.pictureKey = 99;
    clip->item.x2 = 300; clip->item.y2 = 200;
    deriveFromCanvasUnits(clip, 96, 96);

    // The line below names this pattern by its kind; the round-trip test expects that reference to
    // read back as -1, and the writer always keeps a pattern of kind -1.
    itemRec_t* pattern = design.append(design.nextLinePatternKind());
    pattern->setRecordClass(recordClass::kLinePattern);
    pattern->pattern.segmentCount = 2;
    pattern->pattern.segmentMm[0] = 2.5;
    pattern->pattern.segmentMm[1] = 1.0;

    itemRec_t* line = design.append(kind::kLine);
    line->item.x2 = 50; line->item.y2 = 50;
    line->item.linePattern = pattern->item.kind;
    deriveFromCanvasUnits(line, 96, 96);
}

// Reads from memory through a QBuffer on a copy, because QBuffer needs a non-const array while
// callers pass const bytes.
ReadResult readBytes(const QByteArray& bytes, itemList_t& design, const ReadOptions& options = options96())
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readDesign(buffer, design, options);
}

QByteArray blockOf(const itemRec_t& r)
{
    // Exactly the record's fixed-size block and no payload; payload bytes are appended separately
    // by each test.
    return QByteArray(reinterpret_cast<const char*>(r.block), kBlockSize);
}

// A raw record for hand-made files: the block of a fresh record of `kind`, adjusted by `edit`.
QByteArray rawBlock(std::int32_t k, const std::function<void(itemRec_t&)>& edit = {})
{
    // A fresh record of the kind, with the defaults the design code gives it.
    itemRec_t r;
    setRecordDefaults(r, k);
    // A header also gets a class, a zoom, a units mode and the current format version, so a
    // hand-made file reads as current; the version loop below changes only the version.
    if (k == kind::kHeader) {
        r.item.recordClass = recordClass::kHeader;
        r.header.zoom = 1.0;
        r.header.unitsMode = 1;
        r.header.formatVersion = kFormatVersion;
    }
    if (edit)
        edit(r);
    return blockOf(r);
}

QByteArray utf16(const std::u16string& s)
{
    // Two bytes per UTF-16 unit in host order; the size test expects the same little-endian bytes
    // the writer produces.
    return QByteArray(reinterpret_cast<const char*>(s.data()), qsizetype(s.size() * 2));
}

int recordCount(const itemList_t& list) { return static_cast<int>(list.size()); }

} // namespace

TEST(DesignFile, EveryKindSurvivesARoundTrip)
{
    itemList_t design;
    fillSampleDesign(design);
    const QByteArray first = writeToBytes(design);

    itemList_t read;
    const ReadResult result = readBytes(first, read);
    ASSERT_TRUE(result.ok());
    // 164 is the current format version, which is also what a new design's header carries after
    // writing.
    EXPECT_EQ(result.fileVersion, 164);
    EXPECT_FALSE(result.newerVersion());
    ASSERT_EQ(read.size(), design.size());

    // Walks both lists in step; the size assertion above guarantees that b is never null while a
    // is not.
    for (itemRec_t *a = design.first, *b = read.first; a; a = a->next, b = b->next) {
        SCOPED_TRACE(a->item.kind);
        EXPECT_EQ(b->item.kind, a->item.kind);
        EXPECT_EQ(b->item.x1, a->item.x1);
        EXPECT_EQ(b->item.x2, a->item.x2);
        EXPECT_EQ(getText(b), getText(a));
        EXPECT_EQ(b->points.size(), a->points.size());
        if (!a->points.empty()) {
            // Compares the saved bytes of every point, so flags and reference coordinates must
            // survive as well as x and y.
            EXPECT_EQ(std::memcmp(b->points.data(), a->points.data(), a->points.size() * kSavedPointSize), 0);
        }
        EXPECT_EQ(b->gridlinesX.size(), a->gridlinesX.size());
        EXPECT_EQ(b->gridlinesY.size(), a->gridlinesY.size());
        EXPECT_EQ(b->pictureStream, a->pictureStream);
    }
    // A design that has just been read is not marked as modified.
    EXPECT_EQ(read.first->header.modified, 0);
    EXPECT_EQ(read.last->item.linePattern, -1);

    // What was read writes back to the same bytes: the file is a fixed point of read + write.
    const QByteArray second = writeToBytes(read);
    itemList_t again;
    ASSERT_TRUE(readBytes(second, again).ok());
    EXPECT_EQ(writeToBytes(again), second);
}

TEST(DesignFile, ANewDesignWritesHeaderAndGridWithTheirPayloads)
{
    itemList_t design;
    buildNewDesign(design, 1, NewDesignSettings::factory(k96));
    setText(design.header(), u"ab\u07ECc");
    const QByteArray bytes = writeToBytes(design);
    const std::size_t gridlines = design.last->gridlinesX.size() + design.last->gridlinesY.size();
    // 448 for the header block, 8 for "ab", separator and "c" as four UTF-16 units, 448 for the
    // grid block, then 8 bytes for each gridline.
    EXPECT_EQ(std::size_t(bytes.size()), 448 + 8 + 448 + 8 * gridlines);
    EXPECT_EQ(bytes.mid(448, 8), utf16(u"ab\u07ECc"));
    // The separator is the third unit, at bytes 452 and 453.
    EXPECT_EQ(bytes.mid(452, 2), QByteArray("\xEC\x07", 2));   // the separator, little-endian
    std::int32_t firstEntry[2];
    // The grid payload starts right after the grid block; each entry is an int32 axis and an int32
    // position, here axis 1 at position 19.
    std::memcpy(firstEntry, bytes.constData() + 448 + 8 + 448, 8);
    EXPECT_EQ(firstEntry[0], 1);
    EXPECT_EQ(firstEntry[1], 19);
    // Writing also updates the design's own header: the format version and the payload size of its
    // text.
    EXPECT_EQ(design.first->header.formatVersion, 164);
    EXPECT_EQ(design.first->header.payloadSize, 8);
}

// Erased items, dead copies, empty texts and pictures without a visible clip are left out of the
// file.
TEST(DesignFile, OnlyTheLiveStateIsWritten)
{
    itemList_t design;
    fillSampleDesign(design);
    itemRec_t* erased = design.append(kind::kCircle);
    // A hidden value of 255 marks the circle as erased.
    erased->item.hidden = 255;
    design.append(kind::kDeadCopy);
    itemRec_t* emptyText = design.append(kind::kText);
    setText(emptyText, u"");
    itemRec_t* clip = design.findByKind(kind::kPictureClip);

    auto kinds = [](const QByteArray& bytes) {
        itemList_t read;
        // Reads with the default 96-dpi options and lists the kinds of the records that came back.
        readBytes(bytes, read);
        std::vector<std::int32_t> out;
        for (const itemRec_t& r : read)
            out.push_back(r.item.kind);
        return out;
    };
    auto written = kinds(writeToBytes(design));
    EXPECT_EQ(std::count(written.begin(), written.end(), kind::kCircle), 0);
    EXPECT_EQ(std::count(written.begin(), written.end(), kind::kDeadCopy), 0);
    // Only the sample's text survives, because the empty text is dropped.
    EXPECT_EQ(std::count(written.begin(), written.end(), kind::kText), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), kind::kPictureData), 1);

    // Undoing the erase brings the item back; erasing the only clip drops its picture too.
    erased->item.hidden = 0;
    clip->item.hidden = 255;
    written = kinds(writeToBytes(design));
    EXPECT_EQ(std::count(written.begin(), written.end(), kind::kCircle), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), kind::kPictureData), 0);
    // The custom pattern has kind -1 and is written even when nothing visible uses it.
    EXPECT_EQ(std::count(written.begin(), written.end(), -1), 1);   // custom patterns always

    itemList_t noHeader;
    noHeader.append(kind::kLine);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Without a header the writer refuses and puts no bytes on the device.
    EXPECT_FALSE(writeDesign(noHeader, buffer));
    EXPECT_TRUE(out.isEmpty());
}

// With keepHistory off the reader numbers records 1, 2, … in file order and clears history state
// and replaced ids; editing order, stacking, grouping and selection are kept either way.
TEST(DesignFile, HistoryIsRenumberedUnlessTheFileKeepsIt)
{
    for (const std::uint8_t keep : {0, 1}) {
        SCOPED_TRACE(int(keep));
        QByteArray file = rawBlock(kind::kHeader, [keep](itemRec_t& r) { r.header.keepHistory = keep; });
        // Two lines with ids 40 and 41 follow the header, so kept ids give nextRecordId 42, while
        // renumbered ones (1, 2) give 3.
        for (const std::int32_t id : {40, 41}) {
            file += rawBlock(kind::kLine, [id](itemRec_t& r) {
                r.item.recordId = id;
                r.item.historyState = 2;
                r.item.replacesId = 5;
                r.item.editStep = 9;
                r.item.stackOrder = 3;
                r.item.groupId = 4;
                r.item.selected = 255;
            });
        }
        itemList_t read;
        ASSERT_TRUE(readBytes(file, read).ok());
        const itemRec_t* a = read.first->next;
        const itemRec_t* b = a->next;
        EXPECT_EQ(a->item.recordId, keep ? 40 : 1);
        EXPECT_EQ(b->item.recordId, keep ? 41 : 2);
        EXPECT_EQ(a->item.historyState, keep ? 2 : 0);
        EXPECT_EQ(a->item.replacesId, keep ? 5 : 0);
        EXPECT_EQ(a->item.editStep, 9);
        EXPECT_EQ(a->item.stackOrder, 3);
        EXPECT_EQ(a->item.groupId, 4);
        EXPECT_EQ(a->item.selected, 255);
        EXPECT_EQ(read.nextRecordId(), keep ? 42 : 3);
    }
}

// Canvas coordinates are rescaled to the dpi of the opening screen, while point coordinates are
// read unchanged.
TEST(DesignFile, CanvasUnitsFollowTheOpeningScreenWhilePointsStay)
{
    itemList_t design;
    fillSampleDesign(design);
    const QByteArray bytes = writeToBytes(design);
    itemList_t at96, at120;
    ASSERT_TRUE(readBytes(bytes, at96).ok());
    ReadOptions wide = options96();
    wide.metrics = ScreenMetrics{120, 120};
    ASSERT_TRUE(readBytes(bytes, at120, wide).ok());
    const itemRec_t* clip96 = at96.findByKind(kind::kPictureClip);
    const itemRec_t* clip120 = at120.findByKind(kind::kPictureClip);
    EXPECT_EQ(clip96->item.x2, 300);
    EXPECT_EQ(clip120->item.x2, 240);   // 300 * 96 / 120
    // The triangle's third point was written at x = 10 * 2 = 20 and stays 20 at 120 dpi.
    EXPECT_EQ(at120.findByKind(kind::kTriangle)->points[2].x, 20);
    // Reading at 120 dpi gives the header units mode 3, which is why its scale is set to the
    // screen's dpi.
    EXPECT_EQ(at120.first->header.unitsMode, 3);
    EXPECT_EQ(at120.first->header.scaleX, 120.0);   // inches: the opening screen's dpi
}

// A text followed by two old payloads of 6 and 3 bytes: the reader reads the 10 bytes of text,
// skips the other 9 and then finds the line block in its place.
TEST(DesignFile, OldTextPayloadsAreSkippedAndForgotten)
{
    const std::u16string text = u"Hello";
    QByteArray file = rawBlock(kind::kHeader);
    file += rawBlock(kind::kText, [&](itemRec_t& r) {
        r.item.payloadSize = int(text.size() * 2);
        r.item.oldPayloadA = 6;
        r.item.oldPayloadB = 3;
    });
    file += utf16(text) + QByteArray("AAAAAA") + QByteArray("BBB");
    file += rawBlock(kind::kLine);
    itemList_t read;
    ASSERT_TRUE(readBytes(file, read).ok());
    // Header, text and line: the skipped bytes are not taken for a record.
    ASSERT_EQ(recordCount(read), 3);
    const itemRec_t* t = read.first->next;
    EXPECT_EQ(getText(t), text);
    // The old sizes are cleared, so writing the design back does not claim payloads it no longer
    // has.
    EXPECT_EQ(t->item.oldPayloadA, 0);
    EXPECT_EQ(t->item.oldPayloadB, 0);
    EXPECT_EQ(read.last->item.kind, kind::kLine);
}

// A file cut short opens what was read before the cut and says where that was: the start of the
// block or payload that the file ends in. The payload is not applied and nothing after it read.
TEST(DesignFile, AFileCutShortOpensWhatWasReadAndSaysWhere)
{
    const QByteArray header = rawBlock(kind::kHeader);
    const QByteArray line = rawBlock(kind::kLine);
    // This text's 10-byte payload is followed by a 6-byte old payload, so a cut inside the old
    // payload is reported at the old payload's start.
    const QByteArray text = rawBlock(kind::kText, [](itemRec_t& t) {
        t.item.payloadSize = 10;
        t.item.oldPayloadA = 6;
    });
    // Three points of 56 bytes each, 168 bytes, of which the triangle case gives only 100.
    const QByteArray triangle = rawBlock(kind::kTriangle, [](itemRec_t& t) { t.item.payloadSize = 3 * 56; });
    const QByteArray grid = rawBlock(kind::kGrid, [](itemRec_t& g) { g.item.payloadSize = 24; });
    // payloadSize counts the 4 picture bytes and length the 8-byte name that follows them, so a
    // cut in the name is reported 4 bytes into the payload.
    const QByteArray picture = rawBlock(kind::kPictureData, [](itemRec_t& p) {
        p.item.payloadSize = 4;
        p.item.length = 8;
    });
    // A whole block is 448 bytes, so the third block or first payload begins at 896.
    const qint64 second = 448, third = 2 * 448;   // where the second and third blocks begin
    const struct
    {
        const char* what;
        QByteArray bytes;
        std::size_t records;
        // The offset the reader reports as the cut, and -1 when the file is whole.
        qint64 cutAt;   // -1: not cut
    } cases[] = {
        {"whole", header + line, 2, -1},
        {"inside a block", header + line + line.left(100), 2, third},
        {"a byte into a block", header + line.left(1), 1, second},
        {"inside points", header + triangle + QByteArray(100, '\0'), 2, third},
        {"inside a text", header + text + QByteArray(6, 'a'), 2, third},
        {"inside an old payload", header + text + QByteArray(10, 'a') + QByteArray(2, 'b'), 2, third + 10},
        {"inside gridlines", header + grid + QByteArray(20, '\1'), 2, third},
        {"inside a picture's name", header + picture + "JPEG" + QByteArray(3, 'n'), 2, third + 4},
        {"a payload claiming 2 GiB",
         header + rawBlock(kind::kPictureData, [](itemRec_t& p) { p.item.payloadSize = 0x7FFFFFFF; }) + line, 2,
         third},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t read;
        const ReadResult r = readBytes(c.bytes, read);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(read.size(), c.records);
        EXPECT_EQ(r.cutShort, c.cutAt >= 0);
        if (c.cutAt >= 0) {
            EXPECT_EQ(r.cutAt, c.cutAt);
        }
        // The record whose payload was cut is kept, without it.
        EXPECT_TRUE(read.last->points.empty());
        EXPECT_TRUE(read.last->gridlinesX.empty());
        // Opening a cut-short file does not mark the design as modified, unlike accepting an
        // invalid one.
        EXPECT_EQ(read.modified(), 0);
    }
    // A picture whose name is cut keeps its bytes, which came whole.
    itemList_t named;
    // Index 7 is the picture-name case; index 8 below is the 2 GiB claim, so these indices follow
    // the order of the table.
    readBytes(cases[7].bytes, named);
    EXPECT_EQ(named.last->pictureStream, QByteArray("JPEG"));
    EXPECT_TRUE(named.last->wideText.empty());
    itemList_t claiming;
    readBytes(cases[8].bytes, claiming);
    // A payload larger than what the file holds gives the picture no bytes at all, and the line
    // after it is not read.
    EXPECT_TRUE(claiming.last->pictureStream.isEmpty());
}

// A grid may hold 10,001 gridlines per axis; a file that holds more opens with the first ones,
// cut short at the first gridline ignored, and reads on after the payload.
TEST(DesignFile, GridlinesPastTheBoundAreIgnored)
{
    // 10003 entries on axis 1 at positions 0 to 10002, then two on axis 2 at the ends of int32.
    std::vector<std::int32_t> entries;
    for (std::int32_t i = 0; i < 10003; ++i)
        entries.insert(entries.end(), {1, i});
    entries.insert(entries.end(), {2, -2147483647 - 1, 2, 2147483647});
    const QByteArray payload(reinterpret_cast<const char*>(entries.data()), qsizetype(entries.size() * 4));
    const QByteArray file = rawBlock(kind::kHeader)
                            + rawBlock(kind::kGrid, [&](itemRec_t& g) { g.item.payloadSize = int(payload.size()); })
                            + payload + rawBlock(kind::kLine);
    itemList_t read;
    const ReadResult r = readBytes(file, read);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(read.size(), 3u);
    const itemRec_t* grid = read.first->next;
    ASSERT_EQ(grid->gridlinesX.size(), kMaxGridlinesPerAxis);
    // With 10001 kept, the last one read is at position 10000.
    EXPECT_EQ(grid->gridlinesX.back().position, 10000);
    ASSERT_EQ(grid->gridlinesY.size(), 2u);
    EXPECT_TRUE(r.cutShort);
    // 896 is where the grid payload begins, and 10001 entries of 8 bytes take it to the first one
    // ignored, at 80904.
    EXPECT_EQ(r.cutAt, 2 * 448 + 10001 * 8);

    // Positions at the ends of int32 keep their markers inside it.
    EXPECT_EQ(horizontalMarker(grid->gridlinesY[0]), (rect_t{1, -2147483647 - 1, 12, -2147483647 + 3}));
    // Each marker spans 3 units from its position, and at the top of int32 the span is placed
    // below the position instead of running past the maximum.
    EXPECT_EQ(horizontalMarker(grid->gridlinesY[1]), (rect_t{1, 2147483644, 12, 2147483647}));
    EXPECT_EQ(verticalMarker(grid->gridlinesY[1]), (rect_t{2147483644, 1, 2147483647, 12}));

    // Written back, the design is what was read.
    itemList_t again;
    ASSERT_TRUE(readBytes(writeToBytes(read), again).ok());
    EXPECT_EQ(again.first->next->gridlinesX, grid->gridlinesX);
    EXPECT_EQ(again.first->next->gridlinesY, grid->gridlinesY);
}

// Each failure of the reader, on a small hand-made file.
TEST(DesignFile, ReaderFailures)
{
    // The signature of 1 in the bad blocks is enough to make the reader ask whether to accept the
    // file.
    const QByteArray header = rawBlock(kind::kHeader);
    const QByteArray line = rawBlock(kind::kLine);
    const QByteArray badLine = rawBlock(kind::kLine, [](itemRec_t& r) { r.item.signature = 1; });
    const QByteArray badHeader = rawBlock(kind::kHeader, [](itemRec_t& r) { r.item.signature = 1; });

    itemList_t target;
    buildNewDesign(target, 3, NewDesignSettings::factory(k96));
    const QByteArray before = writeToBytes(target);
    // The target is written to bytes before and after each failing read, so any change to it shows
    // up as a byte difference.
    auto targetUnchanged = [&] { EXPECT_EQ(writeToBytes(target), before); };

    // Missing or empty path.
    EXPECT_EQ(readDesign(QString(), target, options96()).error->kind, FileError::Kind::NotFound);
    // A path padded with spaces is still reported as not found.
    EXPECT_EQ(readDesign(QStringLiteral("  /no/such/file.qlmk  "), target, options96()).error->kind,
              FileError::Kind::NotFound);
    // A folder says it is one, not that it does not exist.
    const QTemporaryDir folder;
    const ReadResult fromFolder = readDesign(folder.path(), target, options96());
    ASSERT_TRUE(fromFolder.error);
    EXPECT_EQ(fromFolder.error->kind, FileError::Kind::NotFound);
    EXPECT_EQ(fromFolder.error->message, QStringLiteral("This is a folder, not a design file."));
    EXPECT_EQ(readDesign(QStringLiteral("/no/such/file.qlmk"), target, options96()).error->message,
              QStringLiteral("The file does not exist."));
    targetUnchanged();

    // A wrong signature asks once; No leaves the open design as it was.
    int asked = 0;
    // The bad header and the bad line give two bad blocks, yet the question is asked only once.
    ReadResult r = readBytes(badHeader + badLine, target, options96([&] { ++asked; return false; }));
    EXPECT_EQ(r.error->kind, FileError::Kind::Declined);
    EXPECT_EQ(asked, 1);
    targetUnchanged();
    // With no question given, a bad signature is declined.
    EXPECT_EQ(readBytes(badHeader, target, options96()).error->kind, FileError::Kind::Declined);

    // Yes reads on without asking again, and the design counts as modified.
    asked = 0;
    itemList_t accepted;
    r = readBytes(badHeader + badLine, accepted, options96([&] { ++asked; return true; }));
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.acceptedInvalid);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(recordCount(accepted), 2);
    EXPECT_EQ(accepted.modified(), 1);

    // Versions: only a newer one warns.
    for (const auto& [version, newer] : {std::pair{165, true}, {164, false}, {100, false}, {0, false}}) {
        itemList_t read;
        r = readBytes(rawBlock(kind::kHeader, [v = version](itemRec_t& h) { h.header.formatVersion = v; }), read);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.newerVersion(), newer) << version;
    }

    // An empty file, or one cut short in its first block, holds no design; nor do records
    // without a header.
    for (const QByteArray& nothing : {QByteArray(), header.left(10), line + line}) {
        const ReadResult none = readBytes(nothing, target, options96());
        ASSERT_FALSE(none.ok());
        EXPECT_EQ(none.error->kind, FileError::Kind::NoDesign);
    }
    targetUnchanged();

    // A text size outside 1..1023999 is neither read nor skipped: reading goes on right after
    // the block, here at the line that follows.
    for (const std::int32_t size : {0, -8, 1024000}) {
        itemList_t odd;
        const QByteArray text = rawBlock(kind::kText, [size](itemRec_t& t) { t.item.payloadSize = size; });
        ASSERT_TRUE(readBytes(header + text + line, odd).ok());
        EXPECT_EQ(recordCount(odd), 3) << size;
        EXPECT_TRUE(odd.first->next->wideText.empty());
    }

    // Grid entries with an unknown axis are skipped; a payload under 8 bytes gives no gridlines.
    const std::int32_t entries[] = {1, 40, 3, 99, 2, 60};
    const QByteArray grid = rawBlock(kind::kGrid, [](itemRec_t& g) { g.item.payloadSize = 24; });
    itemList_t withGrid;
    ASSERT_TRUE(readBytes(header + grid + QByteArray(reinterpret_cast<const char*>(entries), 24), withGrid).ok());
    ASSERT_EQ(withGrid.last->gridlinesX.size(), 1u);
    EXPECT_EQ(verticalPosition(withGrid.last->gridlinesX[0]), 40);
    ASSERT_EQ(withGrid.last->gridlinesY.size(), 1u);
    EXPECT_EQ(horizontalPosition(withGrid.last->gridlinesY[0]), 60);
}

namespace {

// A device that fails after a number of bytes, as a disk or network share can.
class FailingDevice : public QIODevice
{
public:
    // `failAt` is the offset at which reading starts to fail; bytes before it are handed out
    // normally.
    FailingDevice(QByteArray data, qint64 failAt) : m_data(std::move(data)), m_failAt(failAt) {}
    // A random-access device whose size is known, unlike StreamDevice below.
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // Once the position reaches failAt, every read fails with an error string, which the
        // reader is expected to pass on as the error message.
        if (pos() >= m_failAt) {
            setErrorString(QStringLiteral("I/O error 5"));
            return -1;
        }
        // Hands out no more than was asked, no more than is left before failAt, and no more than
        // the data holds; at the end of the data this gives 0.
        const qint64 n = std::min({max, m_failAt - pos(), qint64(m_data.size()) - pos()});
        std::memcpy(out, m_data.constData() + pos(), size_t(n));
        return n;
    }
    // Read-only: any write fails.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_failAt;
};

} // namespace

TEST(DesignFile, AReadErrorLeavesTheOpenDesignAlone)
{
    itemList_t target;
    buildNewDesign(target, 3, NewDesignSettings::factory(k96));
    const QByteArray before = writeToBytes(target);
    itemList_t sample;
    fillSampleDesign(sample);
    // Failing at 1000 lets the 448-byte header and part of the next block through before the
    // error.
    FailingDevice device(writeToBytes(sample), 1000);
    // Unbuffered, so each read by the reader reaches readData directly and fails where failAt
    // says.
    device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const ReadResult r = readDesign(device, target, options96());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, FileError::Kind::CannotRead);
    EXPECT_EQ(r.error->message, QStringLiteral("I/O error 5"));
    // Nothing of the partial read reaches the open design.
    EXPECT_EQ(writeToBytes(target), before);
}

namespace {

// The same bytes as a stream of unknown length, which hands out what it has, chunk by chunk.
class StreamDevice : public QIODevice
{
public:
    explicit StreamDevice(QByteArray data) : m_data(std::move(data)) {}
    // A sequential device, so the reader cannot learn the length in advance or seek.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        // Keeps its own offset m_at because Qt gives no current position for sequential devices;
        // at the end it returns 0 bytes.
        const qint64 n = std::min(max, qint64(m_data.size()) - m_at);
        std::memcpy(out, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_at = 0;
};

// A design of a few megabytes: reading it takes many chunks, and payloads of many sizes
// straddle their borders.
QByteArray largeDesignBytes()
{
    itemList_t design;
    fillSampleDesign(design);
    for (int i = 0; i < 6000; ++i) {
        // The kinds cycle text, triangle, line, so the 6000 records are 2000 of each.
        const int k = i % 3 == 0 ? kind::kText : i % 3 == 1 ? kind::kTriangle : kind::kLine;
        itemRec_t* r = design.append(k);
        r->item.x1 = i;
        r->item.x2 = i + 7;
        r->item.y2 = i % 300;
        deriveFromCanvasUnits(r, 96, 96);
        if (k == kind::kText)
            setText(r, std::u16string(std::size_t(i % 97 + 1), char16_t(u'a' + i % 26)));
        if (k == kind::kTriangle)
            r->points.resize(std::size_t(3 + i % 5));
    }
    return writeToBytes(design);
}

// Header, grid, text, triangle, picture data, clip, pattern and line.
constexpr std::size_t kSampleRecords = 8;   // fillSampleDesign: header, grid and six more

} // namespace

TEST(DesignFile, LargeFilesReadTheSameFromAFileAndFromAStream)
{
    const QByteArray bytes = largeDesignBytes();
    // More than 2 MiB, so both devices deliver the file in many reads.
    ASSERT_GT(bytes.size(), 2 << 20);
    // Whole, and cut inside blocks and payloads near the end, at a chunk border and early on.
    for (const qsizetype length : {bytes.size(), bytes.size() - 1, bytes.size() - 3000,
                                   qsizetype(1 << 20) + 7, qsizetype(700000)}) {
        SCOPED_TRACE(length);
        const QByteArray part = bytes.left(length);
        itemList_t fromBytes, fromStream;
        const ReadResult r = readBytes(part, fromBytes);
        ASSERT_TRUE(r.ok());
        StreamDevice stream(part);
        stream.open(QIODevice::ReadOnly);
        const ReadResult s = readDesign(stream, fromStream, options96());
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(fromBytes.size(), fromStream.size());
        // Comparing the rewritten bytes checks every record, not just their number.
        EXPECT_EQ(writeToBytes(fromBytes), writeToBytes(fromStream));
        EXPECT_EQ(r.cutShort, length < bytes.size());
        EXPECT_EQ(s.cutShort, r.cutShort);
        // The stream, read without a known length, reports the same cut offset as the buffer.
        EXPECT_EQ(s.cutAt, r.cutAt);
        if (length == bytes.size()) {
            EXPECT_EQ(fromBytes.size(), kSampleRecords + 6000);
        }
    }

    // And from a real file by its name.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("large.qlmk"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    itemList_t fromFile, fromBytes;
    ASSERT_TRUE(readDesign(path, fromFile, options96()).ok());
    ASSERT_TRUE(readBytes(bytes, fromBytes).ok());
    EXPECT_EQ(writeToBytes(fromFile), writeToBytes(fromBytes));
}

TEST(DesignFile, ErrorsAndRefusalsInALargeFileLeaveTheOpenDesignAlone)
{
    const QByteArray bytes = largeDesignBytes();
    itemList_t target;
    buildNewDesign(target, 3, NewDesignSettings::factory(k96));
    const QByteArray before = writeToBytes(target);

    // The device fails far into the file, or at once.
    for (const qint64 failAt : {qint64(3) << 20, qint64(1000)}) {
        FailingDevice device(bytes, failAt);
        device.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        const ReadResult r = readDesign(device, target, options96());
        ASSERT_FALSE(r.ok()) << failAt;
        EXPECT_EQ(r.error->kind, FileError::Kind::CannotRead);
        EXPECT_EQ(r.error->message, QStringLiteral("I/O error 5"));
    }

    // Declined at the first block of many.
    QByteArray invalid = bytes;
    // Flips one bit of the first block's signature, which is the header's, so the question comes
    // at the very first block.
    invalid[qsizetype(offsetof(itemBlock_t, signature))] ^= 1;
    const ReadResult declined = readBytes(invalid, target, options96([] { return false; }));
    ASSERT_FALSE(declined.ok());
    EXPECT_EQ(declined.error->kind, FileError::Kind::Declined);

    // Neither the failures nor the refusal changed the open design.
    EXPECT_EQ(writeToBytes(target), before);
}

TEST(DesignFile, AFailedSaveKeepsTheOldFileAndTheModifiedFlag)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("card.qlmk"));

    itemList_t design;
    fillSampleDesign(design);
    // A successful save returns no error and clears the modified flag.
    ASSERT_FALSE(writeDesign(design, path).has_value());
    EXPECT_EQ(design.modified(), 0);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray old = saved.readAll();
    saved.close();

    // Grow the design past a file-size limit so that the write fails half-way.
    itemRec_t* big = design.findByKind(kind::kPictureData);
    // 200000 bytes of picture data put the file well past the 100000-byte limit set below.
    big->pictureStream = QByteArray(200000, 'x');
    design.setModified(1);
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    // Ignoring SIGXFSZ makes writing past the file-size limit fail with an error instead of ending
    // the test process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = original;
    small.rlim_cur = 100000;
    setrlimit(RLIMIT_FSIZE, &small);
    const auto error = writeDesign(design, path);
    // The limit and the signal handler are restored before any assertion, so an early return from
    // a failed ASSERT cannot leave them changed.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, FileError::Kind::CannotWrite);
    EXPECT_FALSE(error->message.isEmpty());
    // A failed save keeps the design marked as modified.
    EXPECT_EQ(design.modified(), 1);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), old);
    // The directory still holds only the first file, with its old bytes.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);   // no temporary left behind

    // A folder that cannot exist, and a design without a header.
    EXPECT_EQ(writeDesign(design, path + QStringLiteral("/inside-a-file.qlmk"))->kind,
              FileError::Kind::CannotWrite);
    itemList_t headless;
    headless.append(kind::kLine);
    const QString never = dir.filePath(QStringLiteral("never.qlmk"));
    // A design without a header gives NoHeader, and no file is created.
    EXPECT_EQ(writeDesign(headless, never)->kind, FileError::Kind::NoHeader);
    EXPECT_FALSE(QFile::exists(never));
}
