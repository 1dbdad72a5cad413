/*
 * Exercises the record list that holds a design, and the builder that fills an empty list as a new
 * design. buildNewDesign puts a header record first and a grid record last, with the grid's lines
 * and markers placed from the header's card area and the settings' step. The list tests append
 * records through a helper that sets stack order and group, then read lookups, numbering, picture
 * bookkeeping and selection back from flags such as hidden, selected and extending. The last test
 * switches off the list's static cache check while it copies thousands of records, and switches it
 * back on afterwards.
 */
#include "document/NewDesign.h"
#include "document/itemList.h"

#include <gtest/gtest.h>

using namespace quillmark::document;

namespace {

// Appends a record of kind k and gives it a stack order and a group id; the selection test uses
// group 0 for a record that counts on its own.
itemRec_t* item(itemList_t& list, std::int32_t k, std::int32_t stack = 0, std::int32_t group = 0)
{
    itemRec_t* r = list.append(k);
    r->setStackOrder(stack);
    r->setGroupId(group);
    return r;
}

} // namespace

TEST(NewDesign, HeaderThenGridAndUntouchedUntilAnItemIsAdded)
{
    itemList_t design;
    // The window id passed here is stored in the header record, and the 96 by 96 metrics set the
    // pixel sizes checked below.
    buildNewDesign(design, 4242, NewDesignSettings::factory(ScreenMetrics{96, 96}));
    ASSERT_EQ(design.size(), 2u);
    const itemRec_t* header = design.first;
    EXPECT_EQ(header->item.kind, kind::kHeader);
    EXPECT_EQ(header->item.recordClass, recordClass::kHeader);
    EXPECT_EQ(header->header.windowId, 4242);
    EXPECT_EQ(header->header.zoom, 1.0);
    EXPECT_EQ(header->header.unitsMode, 3);
    EXPECT_EQ(header->header.pageSetupValues[0], 8.5);
    EXPECT_EQ(header->header.pageSetupValues[1], 11.0);
    EXPECT_EQ(header->header.rows, 0);
    // Card area 0.2 in from the corner, 8.5 x 11 in, at 96 dpi.
    EXPECT_EQ(header->header.minX, 19);
    // Worked: 8.5 × 96 = 816 and 11 × 96 = 1056; the 0.2 in offset is 19.2 pixels, kept as 19.
    EXPECT_EQ(header->header.width, 816);
    EXPECT_EQ(header->header.height, 1056);
    const itemRec_t* grid = design.last;
    EXPECT_EQ(grid->item.kind, kind::kGrid);
    EXPECT_EQ(grid->item.historyState, 0);
    ASSERT_EQ(grid->gridlinesX.size(), 35u);   // 8.5 / 0.25 steps, both edges
    EXPECT_EQ(verticalPosition(grid->gridlinesX[0]), 19);
    // Neighbouring lines are 24 pixels apart, which is 0.25 in × 96.
    EXPECT_EQ(verticalPosition(grid->gridlinesX[1]), 43);
    // The marker runs from 3 pixels before the line at 19 to 4 pixels after it, and from 1 to 12
    // across; the horizontal marker below is the same box with its axes swapped.
    EXPECT_EQ(verticalMarker(grid->gridlinesX[0]), (rect_t{16, 1, 23, 12}));
    EXPECT_EQ(horizontalMarker(grid->gridlinesY[0]), (rect_t{1, 16, 12, 23}));
    EXPECT_TRUE(design.untouched());
    EXPECT_EQ(design.modified(), 0);

    // The first appended record sets modified to 1 and ends the untouched state.
    design.append(kind::kLine);
    EXPECT_EQ(design.modified(), 1);
    EXPECT_FALSE(design.untouched());

    // Each edit counts, also one that finds the design modified already (a character typed into
    // a text changes no record count); a save does not. Recovery copies go stale by this count.
    const std::uint64_t afterLine = design.editCount();
    // setModified(1) raises the edit count even though the design is already modified; the
    // setModified(0) below leaves it as it is.
    design.setModified(1);
    EXPECT_GT(design.editCount(), afterLine);
    const std::uint64_t edited = design.editCount();
    design.setModified(0);
    EXPECT_EQ(design.editCount(), edited);
}

TEST(NewDesign, GridCountsFollowTheCardAndSurviveBadSteps)
{
    // Worked: 100 / 10 gives 10 steps and 11 lines counting both edges; a step wider than the
    // card, a zero step or a negative step leaves only the first line; 1e12 / 1e-9 stops at 10001
    // lines.
    const struct { double width, step; std::size_t lines; } cases[] = {
        {100, 10, 11}, {5, 10, 1}, {100, 0, 1}, {100, -5, 1}, {1e12, 1e-9, 10001},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        NewDesignSettings s = NewDesignSettings::factory(ScreenMetrics{96, 96});
        s.unitsMode = 1;
        s.scaleX = s.scaleY = 1;
        s.cardWidth = c.width;
        s.gridStepX = c.step;
        itemList_t design;
        buildNewDesign(design, 1, s);
        EXPECT_EQ(design.last->gridlinesX.size(), c.lines);
        // Whatever the step, the first line sits at the card's left edge.
        EXPECT_EQ(verticalPosition(design.last->gridlinesX[0]), design.first->header.minX);
    }
}

TEST(ItemList, LookupsAndNumbering)
{
    itemList_t list;
    itemRec_t* header = list.append(kind::kHeader);
    header->setRecordClass(recordClass::kHeader);
    // With only the header in the list, ids start at 1 and the top stack position is 0.
    EXPECT_EQ(list.nextRecordId(), 1);
    EXPECT_EQ(list.topStackPosition(), 0);
    itemRec_t* a = item(list, kind::kLine, 2);
    itemRec_t* b = item(list, kind::kCircle, 2);
    itemRec_t* c = item(list, kind::kText, 5);
    // Flags are set with 255 for true.
    c->item.hidden = 255;
    EXPECT_EQ(list.findByStackPosition(2), a);      // a tie goes to the earlier record
    EXPECT_EQ(list.findByStackPosition(5), nullptr);  // hidden
    EXPECT_EQ(list.topStackPosition(), 5);          // hidden records still count
    EXPECT_EQ(list.findByRecordId(b->item.recordId), b);
    // findLiveByKind skips hidden records; findByKind does not.
    EXPECT_EQ(list.findLiveByKind(kind::kText), nullptr);
    EXPECT_EQ(list.findByKind(kind::kText), c);
    EXPECT_EQ(list.header(), header);
    EXPECT_EQ(list.latestRecord(), c);
    b->setEditStep(12);
    // The next edit step is one past the highest one in use: 12 gives 13.
    EXPECT_EQ(list.nextEditStep(), 13);

    itemRec_t* pattern = list.append(-1);
    pattern->setRecordClass(recordClass::kLinePattern);
    // Line-pattern records take negative kinds, so with -1 in use the next one is -2.
    EXPECT_EQ(list.nextLinePatternKind(), -2);

    itemRec_t* data = list.append(kind::kPictureData);
    data->setRecordClass(recordClass::kPictureData);
    data->picture.pictureKey = 77;
    EXPECT_EQ(list.findPictureData(77), data);
    EXPECT_TRUE(list.pictureDataPresent(data));
    EXPECT_FALSE(list.pictureInUse(77));
    itemRec_t* clip = list.append(kind::kPictureClip);
    clip->item.pictureKey = 77;
    // A picture is in use only while a clip that names its key is visible.
    EXPECT_TRUE(list.pictureInUse(77));
    clip->item.hidden = 255;
    EXPECT_FALSE(list.pictureInUse(77));
    EXPECT_EQ(list.countPictureUses(77), 1);       // class 0 only, live or not

    // Once the header is removed, modified reads 0 and setModified has nothing to store, yet the
    // list is not untouched because it still holds records.
    list.remove(header);
    EXPECT_EQ(list.header(), nullptr);
    EXPECT_EQ(list.first, a);
    EXPECT_EQ(list.modified(), 0);
    list.setModified(1);                              // no header: nothing to set
    EXPECT_FALSE(list.untouched());
}

TEST(ItemList, SelectionHelpers)
{
    itemList_t list;
    itemRec_t* m1 = item(list, kind::kLine, 1, 3);
    itemRec_t* m2 = item(list, kind::kLine, 2, 3);
    itemRec_t* m3 = item(list, kind::kLine, 3, 3);
    itemRec_t* loose = item(list, kind::kLine, 4);
    for (itemRec_t* r : {m1, m2, m3, loose})
        r->item.selected = 255;
    // With true, the three members of group 3 count as one, plus the loose record, giving 2; with
    // false, each of the 4 records counts.
    EXPECT_EQ(list.selectionCount(true), 2);
    EXPECT_EQ(list.selectionCount(false), 4);
    // Counting the selection marks no record.
    EXPECT_EQ(m1->item.marked, 0);
    EXPECT_TRUE(list.anyGroupedSelected());
    EXPECT_TRUE(list.sameKindSelection());
    EXPECT_EQ(list.soleSelected(), nullptr);

    // selectOnly clears every other selection, so m2 becomes both the first and the sole selected
    // record.
    list.selectOnly(m2);
    EXPECT_EQ(list.firstSelected(), m2);
    EXPECT_EQ(list.soleSelected(), m2);

    // Select last walks back over records of other classes.
    itemRec_t* data = list.append(kind::kPictureData);
    data->setRecordClass(recordClass::kPictureData);
    list.selectLast();
    EXPECT_EQ(list.soleSelected(), loose);
    // Once the last record is marked extending, selectLast after the selection is cleared selects
    // nothing, while lastExtending still finds that record.
    loose->item.extending = 255;
    list.selectOnly(nullptr);
    list.selectLast();
    EXPECT_EQ(list.firstSelected(), nullptr);
    EXPECT_EQ(list.lastExtending(), loose);
    EXPECT_FALSE(list.sameKindSelection());          // nothing selected

    itemRec_t* open = item(list, kind::kSpline);
    itemRec_t* closed = item(list, kind::kSpline);
    // Two splines differ as kinds when their shapeState differs; an open spline and a closed one
    // make a mixed selection.
    closed->item.shapeState = 1;
    open->item.selected = closed->item.selected = 255;
    EXPECT_FALSE(list.sameKindSelection());
    closed->item.shapeState = 0;
    EXPECT_TRUE(list.sameKindSelection());
}

TEST(ItemList, CopyingManyRecordsStaysLinear)
{
    // With a rescan per record this takes minutes; the cached maxima keep it instant.
    itemList_t::verifyCaches = false;   // the check itself rescans
    itemList_t list;
    for (int i = 0; i < 20000; ++i)
        list.append(kind::kLine)->setStackOrder(i + 1);
    itemRec_t* r = list.first;
    for (int i = 0; i < 20000; ++i, r = r->next)
        copyRecord(&list, r);
    // The flag is static, so it is set back on for the tests that run after this one.
    itemList_t::verifyCaches = true;
    // 40000 records in the list, so the next id is 40001.
    EXPECT_EQ(list.nextRecordId(), 40001);
    // The copies do not raise the top stack position above the originals' highest, 20000.
    EXPECT_EQ(list.topStackPosition(), 20000);
}
