// The back of the card: a second list of items in the same design, kept in the file where older
// readers step over it, and one history over both sides.

#include "DesignBytes.h"
#include "EditingFixtures.h"

#include "document/BackSide.h"
#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "document/History.h"
#include "editing/DesignEditor.h"
#include "output/Export.h"
#include "output/Preview.h"
#include "output/SheetRenderer.h"
#include "output/SheetSeries.h"
#include "output/SheetSides.h"
#include "render/StandIns.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

namespace quillmark::testing {
namespace {

using document::Side;
namespace kind = document::kind;
namespace rc = document::recordClass;

document::ReadResult readBytes(QByteArray bytes, itemList_t& design)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    document::ReadOptions options;
    options.metrics = kScreen96;
    return document::readDesign(buffer, design, options);
}

// What a side shows, by kind, text and points: what survives a file.
struct Shown
{
    std::int32_t kind;
    std::u16string text;
    std::vector<std::pair<int, int>> points;
    QByteArray picture;
    friend bool operator==(const Shown&, const Shown&) = default;
};

std::vector<Shown> shown(const itemList_t* records)
{
    std::vector<Shown> out;
    if (!records)
        return out;
    for (const itemRec_t& r : *records) {
        if (!document::belongsToSide(r) || !r.isLive())
            continue;
        Shown s{r.item.kind, r.wideText, {}, r.pictureStream};
        for (const document::pointRec_t& p : r.points)
            s.points.emplace_back(p.x, p.y);
        out.push_back(s);
    }
    return out;
}

// A pixel design with a blue box on its front, and on its back a text, a red box and a picture
// (kept in the back's own records).
void buildTwoSides(itemList_t& design)
{
    loadTestFont();
    buildPixelDesign(design, 400, 250);
    addBox(design, 10, 10, 60, 40, 1, 0xFF0000);
    design.showSide(Side::Back);
    addText(design, 20, 100, 200, 100, 1);
    addBox(design, 300, 20, 380, 90, 2, 0x0000FF);
    addPictureData(design, encoded(numbered(6, 4), "PNG"), 6, 7);
    itemRec_t* clip = addClip(design, QRect(100, 150, 60, 40), QRect(0, 0, 6, 4), 7);
    clip->setStackOrder(3);
    design.showSide(Side::Front);
}

// The blocks of a file as a reader that knows no back walks them: a block, then the payloads of
// the kinds it knows, every other kind none.
struct OldView
{
    std::vector<std::int32_t> drawnKinds;           // class-0 items, in file order
    std::vector<qsizetype> unknownRecordsAt;        // offsets of blocks of kinds it does not know
    bool endsOnABlock = false;
};

OldView walkAsAnOlderReader(const QByteArray& file)
{
    OldView view;
    qsizetype at = 0;
    const auto int32At = [&file](qsizetype offset) {
        std::int32_t v = 0;
        std::memcpy(&v, file.constData() + offset, 4);
        return v;
    };
    while (at + qsizetype(document::kBlockSize) <= file.size()) {
        const std::int32_t recordClass = int32At(at), k = int32At(at + 4), payload = int32At(at + 112);
        const std::int32_t length = int32At(at + 56);
        qsizetype next = at + qsizetype(document::kBlockSize);
        if (k == kind::kText || k == kind::kHeader || kind::isPointDefined(k) || k == kind::kGrid
            || k == kind::kPictureData)
            next += std::max(0, payload);
        if (k == kind::kPictureData)
            next += std::max(0, length);
        if (k == kind::kText)
            next += std::max(0, int32At(at + 405)) + std::max(0, int32At(at + 409));
        if (recordClass == rc::kItem && kind::isItem(k))
            view.drawnKinds.push_back(k);
        if (k == kind::kBackSide || k == kind::kBackSideData) {
            view.unknownRecordsAt.push_back(at);
            EXPECT_EQ(payload, 0) << "a reader that does not know the kind must find no payload to skip";
        }
        at = next;
    }
    view.endsOnABlock = at == file.size();
    return view;
}

} // namespace

TEST(BackSide, TheBackGoesThroughTheFileAndTheDumpWhileOlderReadersSeeTheFrontAlone)
{
    itemList_t built0;
    buildTwoSides(built0);
    const std::vector<Shown> front = shown(&built0), back = shown(built0.otherSide());
    ASSERT_EQ(back.size(), 4u);
    // Once opened, a design has its canvas positions derived from what the file keeps.
    itemList_t design;
    ASSERT_TRUE(readBytes(writeToBytes(built0), design).ok());
    const QByteArray file = writeToBytes(design);

    itemList_t read;
    const document::ReadResult result = readBytes(file, read);
    ASSERT_TRUE(result.ok());
    EXPECT_FALSE(result.cutShort);
    EXPECT_EQ(read.shownSide(), Side::Front);
    EXPECT_EQ(shown(&read), front);
    EXPECT_EQ(shown(read.otherSide()), back);
    EXPECT_EQ(writeToBytes(read), file) << "a design read and written again is the same file";

    // Written while the back is shown, the file is the same: the front is where readers look.
    read.showSide(Side::Back);
    EXPECT_EQ(shown(&read).size(), back.size());
    EXPECT_EQ(writeToBytes(read), file);
    read.showSide(Side::Front);

    itemList_t built;
    ASSERT_EQ(document::buildDesign(document::dumpDesign(read), built), std::nullopt);
    EXPECT_EQ(shown(built.otherSide()), back);
    EXPECT_EQ(writeToBytes(built), file);

    // A reader that knows no back steps over its records, which lie after the front's, and
    // draws the front's items alone.
    const OldView old = walkAsAnOlderReader(file);
    EXPECT_TRUE(old.endsOnABlock);
    EXPECT_EQ(old.drawnKinds, std::vector<std::int32_t>{kind::kRectangle});
    ASSERT_GE(old.unknownRecordsAt.size(), 2u);
    const qsizetype frontEnds = old.unknownRecordsAt.front();
    EXPECT_EQ(old.unknownRecordsAt.back(), file.size() - qsizetype(document::kBlockSize));

    // Such a reader writes the records back after rewriting what it derives in every block
    // (the points and box at 16..59, the angle at 104..111) and renumbering the history fields
    // (229..252); the back survives all of it.
    QByteArray rewritten = file;
    for (const qsizetype at : old.unknownRecordsAt) {
        std::memset(rewritten.data() + at + 16, 0x5A, 60 - 16);
        std::memset(rewritten.data() + at + 104, 0x5A, 8);
        std::memset(rewritten.data() + at + 229, 0x33, 24);
    }
    itemList_t again;
    ASSERT_TRUE(readBytes(rewritten, again).ok());
    EXPECT_EQ(shown(again.otherSide()), back);
    EXPECT_EQ(writeToBytes(again).left(frontEnds), file.left(frontEnds));
}

TEST(BackSide, ADesignWhoseBackHoldsNothingIsWrittenAsBefore)
{
    itemList_t design;
    loadTestFont();
    buildPixelDesign(design, 400, 250);
    addBox(design, 10, 10, 60, 40, 1, 0xFF0000);
    const QByteArray before = writeToBytes(design);
    design.showSide(Side::Back);
    EXPECT_TRUE(shown(&design).empty());
    // Drawn and erased: nothing of it is written.
    itemRec_t* box = addBox(design, 1, 1, 5, 5, 1, 0);
    document::recordNewItem(*box, design.nextEditStep());
    document::undo(design);
    EXPECT_EQ(writeToBytes(design), before);
    design.showSide(Side::Front);
    EXPECT_EQ(writeToBytes(design), before);
    itemList_t read;
    ASSERT_TRUE(readBytes(before, read).ok());
    EXPECT_EQ(read.otherSide(), nullptr);
    EXPECT_FALSE(document::dumpDesign(read).contains("backSide"));
}

// A back that cannot be taken is refused whole: the front opens, and the design counts as read
// in part from the back's record on, so that saving it says what it replaces.
TEST(BackSide, AMalformedHugeOrNestedBackIsRefusedAndTheFrontOpens)
{
    itemList_t design;
    buildTwoSides(design);
    const QByteArray file = writeToBytes(design);
    const qsizetype backAt = walkAsAnOlderReader(file).unknownRecordsAt.front();
    const qsizetype firstData = backAt + qsizetype(document::kBlockSize);
    const auto put32 = [](QByteArray& bytes, qsizetype at, std::int32_t v) { std::memcpy(bytes.data() + at, &v, 4); };

    // A back whose bytes hold records no back may: another back, or a header.
    const auto withBackBytes = [&](const QByteArray& inner) {
        QByteArray f = file.left(backAt);
        for (const document::BackSideBlock& b : document::backSideRecords(inner))
            f.append(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        return f;
    };
    const QByteArray nested = [&] {
        QByteArray inner;
        for (const document::BackSideBlock& b : document::backSideRecords(QByteArray(700, 'x')))
            inner.append(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        return withBackBytes(inner);
    }();
    const QByteArray holdingAHeader = withBackBytes(file.left(qsizetype(document::kBlockSize)));

    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"a byte of the back changed", [&] { QByteArray f = file; f[firstData + 200] = char(f[firstData + 200] ^ 1); return f; }()},
        {"its last data record missing", file.left(file.size() - qsizetype(document::kBlockSize))},
        {"two data records swapped", [&] {
             QByteArray f = file;
             const qsizetype b = firstData + qsizetype(document::kBlockSize);
             const QByteArray one = f.mid(firstData, qsizetype(document::kBlockSize));
             f.replace(firstData, qsizetype(document::kBlockSize), f.mid(b, qsizetype(document::kBlockSize)));
             f.replace(b, qsizetype(document::kBlockSize), one);
             return f;
         }()},
        {"a size beyond what a back may hold", [&] { QByteArray f = file; put32(f, backAt + 120, 1 << 30); return f; }()},
        {"a count that does not match the size", [&] { QByteArray f = file; put32(f, backAt + 124, 100000); return f; }()},
        {"a back inside the back", nested},
        {"a header inside the back", holdingAHeader},
        {"a second back", file + file.mid(backAt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t read;
        const document::ReadResult result = readBytes(c.bytes, read);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(shown(&read), shown(&design));
        EXPECT_TRUE(result.cutShort);
        if (std::strcmp(c.what, "a second back") == 0) {
            EXPECT_EQ(shown(read.otherSide()), shown(design.otherSide())) << "the first back is kept";
            EXPECT_EQ(result.cutAt, file.size());
        } else {
            EXPECT_TRUE(shown(read.otherSide()).empty());
            EXPECT_EQ(result.cutAt, backAt);
        }
    }
}

TEST(BackSide, TheJsonOfABackHoldsItemsAndPicturesOnly)
{
    itemList_t design;
    buildTwoSides(design);
    QByteArray dump = document::dumpDesign(design);
    // The header's record, the first of the front, put among the back's.
    const QByteArray backRecords = "\"backSide\":{\"records\":[";
    const qsizetype backAt = dump.indexOf(backRecords) + backRecords.size();
    const qsizetype headerEnd = dump.indexOf("},{") + 1;
    dump.insert(backAt, dump.mid(12, headerEnd - 12) + ',');
    itemList_t built;
    const std::optional<QString> error = document::buildDesign(dump, built);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->contains(QStringLiteral("back side"))) << error->toStdString();
}

// One history over both sides: undo and redo go through the steps in the order they were made,
// showing the side each belongs to, and a new step on either side ends every redo.
TEST(BackSide, UndoAndRedoShowTheSideOfTheirStep)
{
    itemList_t design;
    buildPixelDesign(design, 400, 250);
    const auto draw = [&design](int left) {
        const document::ChangeResult step = document::beginNewItems(design);
        itemRec_t* box = addBox(design, left, 10, left + 20, 30, design.topStackPosition() + 1, 0);
        document::recordNewItem(*box, step.step);
    };
    const auto live = [&design] { return shown(&design).size(); };
    draw(10);                         // front, step 1
    design.showSide(Side::Back);
    draw(50);                         // back, step 2
    draw(90);                         // back, step 3
    design.showSide(Side::Front);
    draw(130);                        // front, step 4

    const struct { bool redo; Side side; std::size_t shownItems; bool switched; } steps[] = {
        {false, Side::Front, 1, false},   // step 4 off the front
        {false, Side::Back, 1, true},     // step 3: the back is shown first
        {false, Side::Back, 0, false},
        {false, Side::Front, 0, true},
        {true, Side::Front, 1, false},
        {true, Side::Back, 1, true},
    };
    for (const auto& s : steps) {
        const document::HistoryResult r = s.redo ? document::redo(design) : document::undo(design);
        EXPECT_TRUE(r.acted());
        EXPECT_EQ(r.sideSwitched, s.switched);
        EXPECT_EQ(design.shownSide(), s.side);
        EXPECT_EQ(live(), s.shownItems);
    }
    EXPECT_TRUE(document::canRedo(design));
    design.showSide(Side::Front);
    draw(170);                        // a new step on the front: steps 3 and 4 are gone
    EXPECT_FALSE(document::canRedo(design));
    EXPECT_TRUE(document::canUndo(design));
    EXPECT_EQ(document::undo(design).sideSwitched, false);
    EXPECT_EQ(document::undo(design).sideSwitched, true);
    EXPECT_EQ(live(), 0u);

    // Clear Undo and Redo numbers the back's records after the front's.
    document::clearHistory(design);
    std::map<std::int32_t, int> ids;
    for (const itemList_t* side : {&design, design.otherSide()})
        for (const itemRec_t& r : *side)
            if (r.isClass0())
                ++ids[r.item.recordId];
    for (const auto& [id, count] : ids)
        EXPECT_EQ(count, 1) << id;
    EXPECT_FALSE(document::canUndo(design));
}

// The editor shows a side with nothing selected and nothing of the other side's records kept,
// and its commands say which side that is.
TEST(BackSide, TheEditorShowsASideWithNothingSelected)
{
    editing::DesignEditor editor(kScreen96);
    itemList_t& design = editor.design();
    buildTwoSides(design);
    editor.designChanged();
    editor.pipeline().layOut(QSize(500, 300));
    editor.pipeline().fullRepaint(false);
    design.selectOnly(design.last);
    EXPECT_TRUE(editor.hasSelection());

    const editing::EditOutcome out = editor.showSide(Side::Back);
    EXPECT_TRUE(out.canvasChanged);
    EXPECT_EQ(editor.commands().shownSide, Side::Back);
    EXPECT_FALSE(editor.hasSelection());
    // The back's red box is on the canvas, the front's blue one is not.
    EXPECT_EQ(colorAt(editor.view().bitmap(), 340, 50), 0xFF0000u);
    EXPECT_EQ(colorAt(editor.view().bitmap(), 30, 20), 0xFFFFFFu);
    EXPECT_FALSE(editor.showSide(Side::Back).canvasChanged) << "the side shown is shown already";
    editor.showSide(Side::Front);
    EXPECT_EQ(colorAt(editor.view().bitmap(), 30, 20), 0x0000FFu);
}

// The backs of a sheet lie where the fronts' backs land when it is turned over: for layouts of
// 2 x 5 and 3 x 7 cards with margins that differ on every side, a printer's unprintable edge and
// cards left out, each back card turned over covers exactly the front card it is printed for,
// and is left out when that card is.
TEST(BackSide, EachBackLandsBehindItsFrontWhenTheSheetIsTurned)
{
    const auto layoutOf = [](std::int32_t across, std::int32_t down) {
        output::SheetLayout l;
        l.family = output::DesignFamily::Card;
        l.picture = QSize(824, 1060);
        l.cardsAcross = across;
        l.cardsDown = down;
        l.cardPxW = 200;
        l.cardPxH = 120;
        l.gapPxX = 30;
        l.gapPxY = 12;
        l.originX = 37;           // 50 from the paper's left edge, so the right margin differs
        l.originY = 25;
        l.offsetX = 13;
        l.offsetY = 20;
        l.startX = 50;
        l.startY = 45;
        l.stepX = 230;
        l.stepY = 132;
        l.bleedX = 15;
        return l;
    };
    output::SheetDevice device = output::SheetDevice::picture(100, 100, 850, 1100);
    device.offsetX = 13;
    device.offsetY = 20;
    device.printable = QSize(824, 1060);

    const struct { std::int32_t across, down; const char* leftOut; output::TurnEdge turn; std::vector<std::int64_t> behind; } cases[] = {
        // Over the long edge a portrait sheet mirrors its columns, over the short edge its rows.
        {2, 5, "x  x", output::TurnEdge::Long, {2, 1, 4, 3, 6, 5, 8, 7, 10, 9}},
        {2, 5, "x  x", output::TurnEdge::Short, {9, 10, 7, 8, 5, 6, 3, 4, 1, 2}},
        {3, 7, " x    x          x   x", output::TurnEdge::Long,
         {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10, 15, 14, 13, 18, 17, 16, 21, 20, 19}},
        {3, 7, " x    x          x   x", output::TurnEdge::Short,
         {19, 20, 21, 16, 17, 18, 13, 14, 15, 10, 11, 12, 7, 8, 9, 4, 5, 6, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2, %3 edge").arg(c.across).arg(c.down).arg(c.turn == output::TurnEdge::Long ? "long" : "short").toStdString());
        const output::SheetLayout front = layoutOf(c.across, c.down);
        const QString selection = QString::fromLatin1(c.leftOut);
        const output::SheetFace back = output::backFace(front, device, selection, c.turn);
        const bool columns = c.turn == output::TurnEdge::Long;
        EXPECT_EQ(back.axis, columns ? output::MirrorAxis::Columns : output::MirrorAxis::Rows);
        // Where a card lies on the physical sheet, and where that is once the sheet is turned.
        const auto onPaper = [&](const output::SheetLayout& l, std::int64_t index) {
            const std::int32_t row = std::int32_t((index - 1) / l.cardsAcross) + 1;
            const std::int32_t column = std::int32_t((index - 1) % l.cardsAcross) + 1;
            return QRect(l.originX + device.offsetX, l.originY + device.offsetY, l.cardPxW, l.cardPxH)
                .translated(l.cardShift(row, column));
        };
        const auto turned = [&](QRect r) {
            return columns ? QRect(device.sheetWidth - r.left() - r.width(), r.top(), r.width(), r.height())
                           : QRect(r.left(), device.sheetHeight - r.top() - r.height(), r.width(), r.height());
        };
        std::vector<std::int64_t> behind;
        for (std::int64_t i = 1; i <= std::int64_t(c.across) * c.down; ++i) {
            SCOPED_TRACE(i);
            const std::int64_t f = output::cardBehind(i, back.layout, back.axis);
            behind.push_back(f);
            EXPECT_EQ(turned(onPaper(back.layout, i)), onPaper(front, f));
            EXPECT_EQ(output::isCardSelected(i, back.selection), output::isCardSelected(f, selection));
        }
        EXPECT_EQ(behind, c.behind);
    }
}

// A stand-in that marks which label a card shows.
class LabelMark : public render::StandIns
{
public:
    const itemRec_t* standInFor(const itemRec_t&) override { return nullptr; }
};

// On the sheet that is printed, the back's items go to the mirrored cards, none to a card left
// out; with a merge each back card shows the label of the front card it lies behind.
TEST(BackSide, TheBackSheetDrawsTheBackAtTheMirroredCards)
{
    itemList_t design;
    buildPixelDesign(design, 100, 60);
    addBox(design, 2, 2, 20, 20, 1, 0xFF0000);
    design.showSide(Side::Back);
    addBox(design, 70, 30, 95, 55, 1, 0x0000FF);
    design.showSide(Side::Front);

    output::SheetLayout front;
    front.family = output::DesignFamily::Card;
    front.picture = QSize(300, 400);          // portrait: the long edge turns the columns
    front.cardsAcross = 2;
    front.cardsDown = 2;
    front.cardPxW = 100;
    front.cardPxH = 60;
    front.gapPxX = 20;
    front.gapPxY = 10;
    front.originX = 30;           // the right margin is 50
    front.originY = 20;
    front.startX = 30;
    front.startY = 20;
    front.stepX = 120;
    front.stepY = 70;
    const output::SheetDevice device = output::SheetDevice::picture(96, 96, 300, 400);
    const output::SheetFace face = output::backFace(front, device, QStringLiteral("x"), output::TurnEdge::Long);
    EXPECT_EQ(face.layout.originX, 50);

    const itemList_t back = document::liveCopy(design, Side::Back);
    output::SheetRenderer renderer(back, face.layout, face.selection, nullptr, kScreen96);
    const QImage sheet = renderer.render();
    ASSERT_FALSE(sheet.isNull());
    // Front card 1 (top left) is left out: so is the back card behind it, top right.
    const QPoint inBox(80, 40);                      // the back's box within a card
    EXPECT_EQ(colorAt(sheet, 50 + inBox.x(), 20 + inBox.y()), 0xFF0000u);
    EXPECT_EQ(colorAt(sheet, 170 + inBox.x(), 20 + inBox.y()), 0xFFFFFFu);
    EXPECT_EQ(colorAt(sheet, 50 + inBox.x(), 90 + inBox.y()), 0xFF0000u);
    EXPECT_EQ(colorAt(sheet, 170 + inBox.x(), 90 + inBox.y()), 0xFF0000u);
    EXPECT_EQ(colorAt(sheet, 50 + 10, 20 + 10), 0xFFFFFFu) << "nothing of the front on the back";
    if (HasFailure())
        sheet.save(QStringLiteral("TheBackSheetDrawsTheBackAtTheMirroredCards.png"));

    // A merge's labels: the back card at the top left shows what the front card at the top
    // right shows.
    output::SheetCards labels;
    std::vector<std::shared_ptr<render::StandIns>> marks;
    for (std::int64_t i = 1; i <= 4; ++i) {
        marks.push_back(std::make_shared<LabelMark>());
        labels.cards.emplace_back(i, marks.back());
    }
    const output::SheetCards backLabels = face.cards(labels);
    EXPECT_EQ(backLabels.at(1), marks[1].get());
    EXPECT_EQ(backLabels.at(2), marks[0].get());
    EXPECT_EQ(backLabels.at(3), marks[3].get());
    EXPECT_EQ(backLabels.at(4), marks[2].get());
}

// What is printed does not depend on the side the window shows: the preview and the export of a
// design showing its back are those of the design showing its front.
TEST(BackSide, OutputIsTheSameWhicheverSideTheDesignShows)
{
    itemList_t design;
    buildTwoSides(design);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    output::ExportOptions options(nullptr);
    options.metrics = kScreen96;
    const auto outputs = [&](const QString& name) {
        std::vector<QImage> pictures;
        for (const output::PrintedSides sides : {output::PrintedSides::Front, output::PrintedSides::Both}) {
            pictures.push_back(output::renderPreview(design, QString(), nullptr, {}, 256, kScreen96, nullptr,
                                                     output::SidesChoice{sides})
                                   .picture);
            options.sides.sides = sides;
            const QString path = dir.filePath(name + QString::number(int(sides)) + QStringLiteral(".png"));
            EXPECT_EQ(output::exportDesign(design, path, options), std::nullopt);
            // Both sides are two pictures, the back's second.
            const bool both = sides == output::PrintedSides::Both;
            pictures.push_back(QImage(both ? output::sheetFileName(path, 1, 2) : path).convertToFormat(QImage::Format_RGB32));
        }
        return pictures;
    };
    const std::vector<QImage> front = outputs(QStringLiteral("front"));
    design.showSide(Side::Back);
    const std::vector<QImage> back = outputs(QStringLiteral("back"));
    ASSERT_EQ(front.size(), back.size());
    for (std::size_t i = 0; i < front.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(front[i].isNull());
        EXPECT_TRUE(front[i] == back[i]);
    }
    EXPECT_NE(front[0], front[2]) << "both sides show more than the front";
}

} // namespace quillmark::testing
