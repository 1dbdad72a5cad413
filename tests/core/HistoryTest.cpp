/*
 * Tests the design's undo history. An edit gives each selected record a new version, a copy whose
 * replacesId names the record it replaces, and files every copy under one step. Undo and redo
 * toggle whole steps. The helpers build a fresh design, add items the way the creation tools do,
 * select records by setting their flag, find an item's live version by walking replacesId back to
 * its first version, and round-trip a design through writeDesign and readDesign in a QBuffer. A
 * randomized test at the end compares the live state against a snapshot taken after every step.
 */
#include "document/DesignFile.h"
#include "document/History.h"
#include "document/NewDesign.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <vector>

using namespace quillmark::document;

namespace {

// The same metrics go to the new-design settings and to every read, so a design and its reread
// copy are built alike.
const ScreenMetrics k96{96, 96};

void newDesign(itemList_t& design)
{
    // A fresh design holds a live grid record, which GridEditsAreUndoneLikeItems finds and which
    // ClearingKeepsTheLiveStateNumberedFromOne counts as recordId 1.
    buildNewDesign(design, 1, NewDesignSettings::factory(k96));
}

// A new item as the creation tools make one: its own step, on top of the others.
itemRec_t* create(itemList_t& design, std::int32_t k, std::int32_t x)
{
    // The step is opened before the record is appended. The purge test shows that beginNewItems
    // also clears any redo steps, so the new item comes after the last done record.
    const std::int32_t step = beginNewItems(design).step;
    itemRec_t* r = design.append(k);
    // One above the current top: the third line created in a fresh design gets stack order 3,
    // which gives the {1, 2, 3} the restacking cases start from.
    r->setStackOrder(design.topStackPosition() + 1);
    r->item.x1 = x;
    r->item.x2 = x + 10;
    // Triangle points run x, x+5, x+10 with y 0, 7, 14. For x = 100 the last point lies at 110,
    // which the first test reads back as refX.
    if (k == kind::kTriangle)
        for (int i = 0; i < 3; ++i)
            r->points.push_back(pointRec_t{.x = x + 5 * i, .y = 7 * i});
    if (k == kind::kText)
        setText(r, u"Hi");
    // This ties the finished record to the step opened above, so a single undo removes the whole
    // creation.
    recordNewItem(*r, step);
    return r;
}

// Clears every selection first, then sets the flag directly on each given record. An empty list
// leaves nothing selected.
void select(itemList_t& design, const std::vector<itemRec_t*>& records)
{
    design.selectOnly(nullptr);
    for (itemRec_t* r : records)
        r->item.selected = 255;
}

// The live version of the item whose first version is `root`, or null.
itemRec_t* liveVersion(const itemList_t& design, std::int32_t root)
{
    // A record can be the live version of only one item. A second match is reported as a failure,
    // and the later match is the one returned.
    itemRec_t* found = nullptr;
    for (itemRec_t& r : design) {
        if (!r.isClass0() || !r.isLive())
            continue;
        const itemRec_t* v = &r;
        // Walks the chain of replaced versions back to the version that replaces nothing; that
        // version's recordId identifies the item.
        while (v->item.replacesId != 0)
            v = design.findByRecordId(v->item.replacesId);
        if (v->item.recordId == root) {
            EXPECT_EQ(found, nullptr) << "two live versions of item " << root;
            found = &r;
        }
    }
    return found;
}

std::vector<std::int32_t> stackOrders(const itemList_t& design, const std::vector<std::int32_t>& roots)
{
    std::vector<std::int32_t> orders;
    for (const std::int32_t root : roots) {
        const itemRec_t* r = liveVersion(design, root);
        // -1 stands for an item with no live version, for example one whose creation has been
        // undone.
        orders.push_back(r ? r->item.stackOrder : -1);
    }
    return orders;
}

QByteArray saved(itemList_t& design)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A failed write is reported as a test failure, but the bytes written so far are still
    // returned.
    EXPECT_TRUE(writeDesign(design, buffer));
    return bytes;
}

void load(const QByteArray& bytes, itemList_t& design)
{
    // QBuffer wants a non-const array. The buffer is opened read-only, so the bytes are not
    // changed.
    QBuffer buffer(const_cast<QByteArray*>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    ReadOptions options;
    options.metrics = k96;
    // ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on after
    // a failed read.
    ASSERT_TRUE(readDesign(buffer, design, options).ok());
}

int countKind(const itemList_t& design, std::int32_t k)
{
    // Counts records of every state, live or not, so dead copies and undone versions count too.
    return static_cast<int>(std::count_if(design.begin(), design.end(),
                                          [k](const itemRec_t& r) { return r.item.kind == k; }));
}

} // namespace

TEST(History, TriangleMovedThenUndoneTwiceAndRedoneTwice)
{
    itemList_t design;
    newDesign(design);
    EXPECT_FALSE(canUndo(design));
    // The first version's recordId is the key that liveVersion resolves to whatever version is
    // current.
    const std::int32_t root = create(design, kind::kTriangle, 100)->item.recordId;

    select(design, {liveVersion(design, root)});
    // beginChange makes one copy per selected record, and the test edits that copy in place.
    const ChangeResult move = beginChange(design);
    ASSERT_EQ(move.replaced.size(), 1u);
    itemRec_t* copy = move.replaced[0].copy;
    EXPECT_EQ(copy->points[2].refX, 110);          // taken at the start of the change
    for (pointRec_t& p : copy->points)
        p.x += 50;

    // Undoing the move toggles two records: the moved copy goes out and the original comes back.
    EXPECT_EQ(undo(design).toggled.size(), 2u);
    EXPECT_EQ(liveVersion(design, root)->points[0].x, 100);
    // The second undo takes back the creation step, so the item has no live version at all.
    undo(design);
    EXPECT_EQ(liveVersion(design, root), nullptr);
    EXPECT_FALSE(canUndo(design));
    EXPECT_FALSE(undo(design).acted());

    // Redo replays the steps in order: first the creation at x 100, then the move to 150.
    redo(design);
    EXPECT_EQ(liveVersion(design, root)->points[0].x, 100);
    redo(design);
    EXPECT_EQ(liveVersion(design, root)->points[0].x, 150);
    EXPECT_FALSE(canRedo(design));
    EXPECT_TRUE(canUndo(design));
}

TEST(History, ItemsChangedTogetherAreOneStep)
{
    itemList_t design;
    newDesign(design);
    std::vector<std::int32_t> roots;
    std::vector<itemRec_t*> items;
    for (const std::int32_t k : {kind::kLine, kind::kTriangle, kind::kText}) {
        // Creates three items at x 0, 10 and 20, each as its own step.
        items.push_back(create(design, k, 10 * int(items.size())));
        roots.push_back(items.back()->item.recordId);
    }
    select(design, items);
    const ChangeResult move = beginChange(design);
    ASSERT_EQ(move.replaced.size(), 3u);
    for (const Replacement& r : move.replaced) {
        // Every copy shares the step of the change, replaces its old version and takes over the
        // selection flag.
        EXPECT_EQ(r.copy->item.editStep, move.step);
        EXPECT_EQ(r.copy->item.replacesId, r.old->item.recordId);
        EXPECT_EQ(r.copy->item.selected, 255);
        EXPECT_EQ(r.old->item.selected, 0);
        r.copy->item.x1 += 1000;
    }
    // The three copies get consecutive recordIds.
    EXPECT_EQ(move.replaced[2].copy->item.recordId, move.replaced[0].copy->item.recordId + 2);

    undo(design);
    for (const std::int32_t root : roots)
        EXPECT_LT(liveVersion(design, root)->item.x1, 1000);
    redo(design);
    for (const std::int32_t root : roots)
        EXPECT_GE(liveVersion(design, root)->item.x1, 1000);
}

TEST(History, AnEditAfterUndoClearsTheRedoSteps)
{
    itemList_t design;
    newDesign(design);
    itemRec_t* item = create(design, kind::kLine, 0);
    select(design, {item});
    // Keeps the id of the version that is undone next, so the purge below can be checked against
    // it.
    const std::int32_t redId = beginChange(design).replaced[0].copy->item.recordId;
    undo(design);
    EXPECT_TRUE(canRedo(design));

    select(design, {item});
    const ChangeResult blue = beginChange(design);
    // The new change clears the redo step, and the purged list names exactly the undone version.
    EXPECT_EQ(blue.purged.recordIds, std::vector<std::int32_t>{redId});
    EXPECT_FALSE(canRedo(design));
    // The new version takes the place of the purged one, right after the last done record.
    EXPECT_EQ(blue.replaced[0].copy->item.recordId, redId);
    EXPECT_FALSE(redo(design).acted());
}

TEST(History, ErasedItemComesBackAtItsPlaceAndIsNotSavedMeanwhile)
{
    itemList_t design;
    newDesign(design);
    std::vector<std::int32_t> roots;
    for (int i = 0; i < 3; ++i)
        roots.push_back(create(design, kind::kLine, 10 * i)->item.recordId);
    select(design, {liveVersion(design, roots[1])});
    // Erasing is a change whose copy is a dead copy, and it leaves nothing selected.
    const ChangeResult erase = eraseSelection(design);
    ASSERT_EQ(erase.replaced.size(), 1u);
    EXPECT_EQ(erase.replaced[0].copy->item.kind, kind::kDeadCopy);
    EXPECT_EQ(design.firstSelected(), nullptr);

    itemList_t reread;
    load(saved(design), reread);
    // The saved file leaves out both the erased line and its dead copy.
    EXPECT_EQ(countKind(reread, kind::kLine), 2);
    EXPECT_EQ(countKind(reread, kind::kDeadCopy), 0);

    undo(design);
    // Undo restores the erased item to its old stack position between the other two.
    EXPECT_EQ(stackOrders(design, roots), (std::vector<std::int32_t>{1, 2, 3}));
    load(saved(design), reread);
    EXPECT_EQ(countKind(reread, kind::kLine), 3);
}

TEST(History, RestackingIsUndoneAndRedoneWithTheOthersInPlace)
{
    // which is the index of the item moved. after gives the three items' stack orders afterwards,
    // for example ToBack on item 2 gives it 1 and lifts the others to 2 and 3.
    const struct {
        StackMove move;
        int which;
        std::vector<std::int32_t> after;
    } cases[] = {
        {StackMove::ToFront, 0, {3, 1, 2}},
        {StackMove::ToFront, 1, {1, 3, 2}},
        {StackMove::ToBack, 2, {2, 3, 1}},
        {StackMove::ToBack, 1, {2, 1, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        itemList_t design;
        newDesign(design);
        std::vector<std::int32_t> roots;
        for (int i = 0; i < 3; ++i)
            roots.push_back(create(design, kind::kLine, 10 * i)->item.recordId);
        select(design, {liveVersion(design, roots[c.which])});
        restackSelection(design, c.move);
        EXPECT_EQ(stackOrders(design, roots), c.after);
        undo(design);
        EXPECT_EQ(stackOrders(design, roots), (std::vector<std::int32_t>{1, 2, 3}));
        redo(design);
        EXPECT_EQ(stackOrders(design, roots), c.after);

        // Undone again and then changed otherwise: undoing that change must leave the others
        // where they are, whatever the earlier restacking was.
        undo(design);
        select(design, {liveVersion(design, roots[c.which])});
        // This new change purges the undone restacking, so undoing it must rebuild the stack
        // orders from the versions that remain.
        beginChange(design);
        undo(design);
        EXPECT_EQ(stackOrders(design, roots), (std::vector<std::int32_t>{1, 2, 3}));
    }
}

TEST(History, RestackingALoadedItemDoesNotPutItIntoTheHistory)
{
    itemList_t built;
    newDesign(built);
    for (int i = 0; i < 2; ++i)
        create(built, kind::kLine, 10 * i);
    itemList_t design;
    load(saved(built), design);
    // Records read from a file start outside the history.
    EXPECT_FALSE(canUndo(design));
    EXPECT_FALSE(canRedo(design));

    itemRec_t* bottom = design.findByStackPosition(1);
    select(design, {bottom});
    restackSelection(design, StackMove::ToFront);
    // The undo takes back only the restacking step. Nothing from the file sits below it, so no
    // further undo remains.
    undo(design);
    EXPECT_FALSE(canUndo(design));
    EXPECT_FALSE(undo(design).acted());
    EXPECT_TRUE(bottom->isLive());
    // The loaded record itself comes back live at its old place.
    EXPECT_EQ(bottom->item.stackOrder, 1);
}

TEST(History, PurgeTakesPictureDataWithTheLastClipAndLeavesOtherClassesAlone)
{
    for (const bool otherClip : {false, true}) {
        SCOPED_TRACE(otherClip);
        itemList_t design;
        newDesign(design);
        // The header's page-setup bytes lie where an item keeps historyState.
        design.header()->item.historyState = 2;
        itemRec_t* data = design.append(kind::kPictureData);
        // The picture data is a record of its own class, keyed by 7, which the clip records refer
        // to through pictureKey.
        data->setRecordClass(recordClass::kPictureData);
        data->picture.pictureKey = 7;
        if (otherClip)
            create(design, kind::kPictureClip, 0)->item.pictureKey = 7;
        create(design, kind::kPictureClip, 50)->item.pictureKey = 7;
        // Undoes the last clip's creation, leaving it as the one undone record.
        undo(design);

        // Opening a new step purges the undone clip. Its picture data goes too only when no other
        // clip still uses key 7.
        const Purged purged = beginNewItems(design).purged;
        EXPECT_EQ(purged.recordIds.size(), 1u);
        EXPECT_EQ(design.findPictureData(7) != nullptr, otherClip);
        EXPECT_EQ(purged.pictureKeys.empty(), otherClip);
        EXPECT_NE(design.header(), nullptr);
    }
}

TEST(History, ClearingKeepsTheLiveStateNumberedFromOne)
{
    itemList_t design;
    newDesign(design);
    itemRec_t* a = create(design, kind::kLine, 0);
    itemRec_t* b = create(design, kind::kTriangle, 10);
    itemRec_t* c = create(design, kind::kText, 20);
    // This text is not among the records that remain after clearing, which the id list below
    // shows.
    create(design, kind::kText, 30)->wideText = std::u16string();   // a text of no lines
    a->setGroupId(5);
    b->setGroupId(2);
    select(design, {a, b});
    beginChange(design);                                            // a and b get new versions
    select(design, {c});
    eraseSelection(design);
    create(design, kind::kLine, 40);
    undo(design);                                                   // leaves an undone record

    // clearHistory keeps only the live state: the erased c, the undone line and the empty text are
    // gone, and the records are renumbered.
    clearHistory(design);
    EXPECT_FALSE(canUndo(design));
    EXPECT_FALSE(canRedo(design));
    std::vector<std::int32_t> ids, groups;
    for (const itemRec_t& r : design) {
        if (!r.isClass0())
            continue;
        EXPECT_TRUE(r.isLive());
        EXPECT_EQ(r.item.historyState, 0);
        EXPECT_EQ(r.item.replacesId, 0);
        EXPECT_NE(r.item.kind, kind::kDeadCopy);
        ids.push_back(r.item.recordId);
        groups.push_back(r.item.groupId);
    }
    // Grid, then the new versions of a and b: their group 5 moves into the free 1.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(groups, (std::vector<std::int32_t>{0, 1, 2}));
    // New records continue from the last renumbered id.
    EXPECT_EQ(design.nextRecordId(), 4);
    EXPECT_FALSE(undo(design).acted());
}

TEST(History, GroupsAreRenumberedFromOneWithoutGaps)
{
    // Ids already in 1..count are kept, and the others fill the free numbers; zero and negative
    // ids are left alone. {7, 3, 9} keeps 3 and gives 9 and 7 the free 1 and 2.
    const struct {
        std::vector<std::int32_t> before, after;
    } cases[] = {
        {{2, 5, 5, 0}, {2, 1, 1, 0}},
        {{7, 3, 9}, {2, 3, 1}},
        {{1, 2, 3}, {1, 2, 3}},
        {{4}, {1}},
        {{-3, 6}, {-3, 1}},
    };
    for (const auto& c : cases) {
        itemList_t list;
        for (const std::int32_t g : c.before)
            list.append(kind::kLine)->setGroupId(g);
        list.renumberGroups();
        std::vector<std::int32_t> after;
        for (const itemRec_t& r : list)
            after.push_back(r.item.groupId);
        EXPECT_EQ(after, c.after);
    }
}

TEST(History, GridEditsAreUndoneLikeItems)
{
    itemList_t design;
    newDesign(design);
    itemRec_t* grid = design.findLiveByKind(kind::kGrid);
    const std::size_t lines = grid->gridlinesX.size();
    // The grid is versioned like an item: the change replaces the grid record with a copy.
    const ChangeResult edit = beginGridChange(design);
    ASSERT_EQ(edit.replaced.size(), 1u);
    edit.replaced[0].copy->gridlinesX.push_back(verticalGridline(500));
    EXPECT_FALSE(grid->isLive());

    undo(design);
    // Undo brings back the very same grid record, not another copy.
    EXPECT_EQ(design.findLiveByKind(kind::kGrid), grid);
    redo(design);
    EXPECT_EQ(design.findLiveByKind(kind::kGrid)->gridlinesX.size(), lines + 1);
}

TEST(History, FilesThatKeepForeignHistoryNeitherHangNorLoseTheHeader)
{
    // Shared ids, a record that replaces itself, a live undone record and one outside the
    // history in the middle of the steps.
    itemList_t design;
    newDesign(design);
    // Fields are recordId, historyState, editStep, replacesId and hidden. Record 5 appears twice,
    // once replacing itself, and 7 is marked undone yet shown.
    struct Rec { std::int32_t id, state, step, replaces; std::uint8_t hidden; };
    itemRec_t* outside = nullptr;
    for (const Rec& f : {Rec{5, 1, 3, 5, 0}, Rec{5, 2, 3, 0, 0}, Rec{6, 0, 3, 0, 0},
                         Rec{7, 2, 3, 5, 255}, Rec{8, 1, 0, 9, 0}}) {
        itemRec_t* r = design.append(kind::kLine);
        if (f.state == 0)
            outside = r;
        r->setRecordId(f.id);
        r->setHistoryState(f.state);
        r->setEditStep(f.step);
        r->item.replacesId = f.replaces;
        r->item.hidden = f.hidden;
    }
    // Capped at ten rounds, so a history that never empties ends the loop instead of hanging the
    // test. beginNewItems purges whatever redo steps remain.
    for (int i = 0; i < 10 && (canUndo(design) || canRedo(design)); ++i) {
        undo(design);
        redo(design);
        undo(design);
        beginNewItems(design);
    }
    EXPECT_FALSE(canRedo(design));
    EXPECT_NE(design.header(), nullptr);
    // Redo follows the latest done record to the next undone one, past a record outside the
    // history: taking "the next recordId" would toggle that one for ever.
    EXPECT_TRUE(outside->isLive());
    EXPECT_EQ(outside->item.historyState, 0);
}

TEST(History, AVersionShownWhileMarkedUndoneOutlivesTheStepThatReplacesIt)
{
    // Only a file that keeps its history can mark the version it shows as undone. Every
    // operation that starts a step over the selection clears the redo steps first; it must not
    // free the selected version it is about to replace, nor lose the item.
    const struct {
        const char* name;
        std::function<ChangeResult(itemList_t&)> edit;
    } operations[] = {
        {"change", [](itemList_t& d) { return beginChange(d); }},
        {"erase", [](itemList_t& d) { return eraseSelection(d); }},
        {"place on top", [](itemList_t& d) { return restackSelection(d, StackMove::ToFront); }},
    };
    for (const auto& op : operations) {
        SCOPED_TRACE(op.name);
        itemList_t design;
        newDesign(design);
        create(design, kind::kLine, 0);
        itemRec_t* shown = create(design, kind::kLine, 50);
        // State 2 marks the record undone while it stays live, which is why canRedo turns true
        // below.
        shown->setHistoryState(2);
        select(design, {shown});
        ASSERT_TRUE(canRedo(design));
        const ChangeResult step = op.edit(design);
        ASSERT_EQ(step.replaced.size(), 1u);
        EXPECT_EQ(step.replaced[0].old, shown);
        // The only undone record is the one being replaced, so nothing is purged.
        EXPECT_TRUE(step.purged.recordIds.empty());
        EXPECT_FALSE(canRedo(design));
        undo(design);
        // Undoing the new step makes the shown version live again.
        EXPECT_TRUE(shown->isLive());
    }
}

TEST(History, RecordIdTableStaysSmallForForeignIdsAndSendsSharedOnesToTheList)
{
    itemRec_t a, b, c;
    RecordIdTable table;
    table.add(1, &a);
    table.add(9000, &b);            // far beyond the records held: kept aside, not a huge vector
    table.add(-4, &c);
    table.add(2000000000, &c);
    EXPECT_EQ(table.find(9000), &b);
    EXPECT_EQ(table.find(-4), &c);
    EXPECT_EQ(table.find(2000000000), &c);
    EXPECT_EQ(table.find(2), nullptr);

    // As the records grow, the vector grows over the id kept aside.
    for (std::int32_t id = 2; id < 6000; ++id)
        table.add(id, &a);
    EXPECT_EQ(table.find(9000), &b);
    // Ids 1 to 5999 plus the three kept aside (9000, -4 and 2000000000) make 6002.
    EXPECT_EQ(table.ids(), 6002u);

    table.add(9000, &c);
    // An id held by two records is no longer tied to one of them: find returns kShared.
    EXPECT_EQ(table.find(9000), RecordIdTable::kShared);
    table.remove(9000);
    EXPECT_EQ(table.carriers(9000), 1);
    // Once only one carrier is left, settle names it and find returns it again.
    table.settle(9000, &c);
    EXPECT_EQ(table.find(9000), &c);
    table.remove(9000);
    table.remove(2000000000);
    EXPECT_EQ(table.find(9000), nullptr);
    EXPECT_EQ(table.find(2000000000), nullptr);
    // Removing 9000 and 2000000000 leaves 6000 ids.
    EXPECT_EQ(table.ids(), 6000u);
}

TEST(History, LoadedDesignStartsWithBothCommandsDisabled)
{
    itemList_t design;
    newDesign(design);
    itemRec_t* a = create(design, kind::kLine, 0);
    create(design, kind::kText, 10);
    select(design, {a});
    beginChange(design);
    undo(design);
    ASSERT_TRUE(canUndo(design) && canRedo(design));

    // Read into the same list, as reopening a design does.
    load(saved(design), design);
    EXPECT_FALSE(canUndo(design));
    EXPECT_FALSE(canRedo(design));
    EXPECT_FALSE(undo(design).acted());
    EXPECT_FALSE(redo(design).acted());
}

namespace {

// What the user sees of a design: every live class-0 record by the item it is a version of.
using LiveState = std::vector<std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                                         std::int32_t, std::size_t>>;

// Builds one tuple per live class-0 record: root id, kind, x1, line color, stack order and
// gridline count. Sorting makes the comparison independent of list order.
LiveState liveState(const itemList_t& design)
{
    LiveState state;
    std::map<std::int32_t, const itemRec_t*> byId;   // not the list's own index, which is on trial
    for (const itemRec_t& r : design)
        if (r.isClass0())
            byId.emplace(r.item.recordId, &r);
    std::map<std::int32_t, int> versions;
    for (const itemRec_t& r : design) {
        if (!r.isClass0() || !r.isLive())
            continue;
        const itemRec_t* v = &r;
        // An id missing from the map ends the walk with null, which is reported rather than
        // followed.
        while (v && v->item.replacesId != 0)
            v = byId.count(v->item.replacesId) ? byId.at(v->item.replacesId) : nullptr;
        EXPECT_NE(v, nullptr) << "a version without its first version";
        const std::int32_t root = v ? v->item.recordId : -1;
        EXPECT_EQ(++versions[root], 1) << "two live versions of item " << root;
        state.emplace_back(root, r.item.kind, r.item.x1, r.item.lineColor, r.item.stackOrder,
                           r.gridlinesX.size());
    }
    std::sort(state.begin(), state.end());
    return state;
}

} // namespace

TEST(History, RandomEditsUndosAndRedosFollowTheSteps)
{
    for (const unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // Draws an int in [0, n). Each seed gives a repeatable run.
        const auto roll = [&](int n) { return static_cast<int>(random() % unsigned(n)); };
        itemList_t design;
        newDesign(design);
        // The live state after each step of the history, and where the design stands in it.
        std::vector<LiveState> steps{liveState(design)};
        std::size_t at = 0;
        // Mirrors the history's own rule: a new step drops every snapshot after at, just as the
        // design purges its redo steps.
        const auto edited = [&] {
            steps.resize(at + 1);
            steps.push_back(liveState(design));
            ++at;
        };
        const auto someItems = [&] {
            std::vector<itemRec_t*> picked;
            for (itemRec_t& r : design)
                if (r.isClass0() && r.isLive() && kind::isItem(r.item.kind) && roll(3) == 0)
                    picked.push_back(&r);
            select(design, picked);
            return !picked.empty();
        };

        for (int op = 0; op < 60; ++op) {
            design.selectOnly(nullptr);
            // Cases 0 and 1 both create, so creation is twice as likely as any other operation.
            switch (roll(8)) {
            case 0:
            case 1: {
                const std::int32_t kinds[] = {kind::kLine, kind::kTriangle, kind::kText};
                create(design, kinds[roll(3)], roll(1000));
                edited();
                break;
            }
            case 2:
                if (someItems()) {
                    for (const Replacement& r : beginChange(design).replaced) {
                        r.copy->item.x1 += 1 + roll(50);
                        r.copy->item.lineColor = roll(0xFFFFFF);
                    }
                    edited();
                }
                break;
            case 3:
                if (someItems()) {
                    eraseSelection(design);
                    edited();
                }
                break;
            case 4:
                if (someItems()) {
                    restackSelection(design, roll(2) ? StackMove::ToFront : StackMove::ToBack);
                    edited();
                }
                break;
            case 5:
                beginGridChange(design).replaced[0].copy->gridlinesX.push_back(verticalGridline(roll(900)));
                edited();
                break;
            case 6:
                EXPECT_EQ(undo(design).acted(), at > 0);
                // Undo moves back only when there is a step to undo, matching acted().
                at -= at > 0;
                break;
            default:
                EXPECT_EQ(redo(design).acted(), at + 1 < steps.size());
                at += at + 1 < steps.size();
                break;
            }
            ASSERT_EQ(liveState(design), steps[at]) << "after operation " << op;
            ASSERT_EQ(canUndo(design), at > 0);
            ASSERT_EQ(canRedo(design), at + 1 < steps.size());

            // All the way back and forward, then back to where it stood.
            for (std::size_t i = at; i > 0; --i)
                undo(design);
            ASSERT_EQ(liveState(design), steps[0]);
            for (std::size_t i = 0; i + 1 < steps.size(); ++i)
                redo(design);
            ASSERT_EQ(liveState(design), steps.back());
            for (std::size_t i = steps.size() - 1; i > at; --i)
                undo(design);
            ASSERT_EQ(liveState(design), steps[at]);
        }
    }
}
