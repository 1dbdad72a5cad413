// Groups joined and split as steps of the history, turned and mirrored about their pivot; the
// program's clipboard: copy, paste as one step, between designs and after Cut.

#include "EditingFixtures.h"

#include "document/Clipboard.h"
#include "document/Groups.h"
#include "document/History.h"
#include "document/LinePatternRecord.h"
#include "editing/ShapeGeometry.h"
#include "editing/Transforms.h"
#include "output/ClipboardPicture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <tuple>
#include <vector>

namespace quillmark::testing {
namespace {

using namespace quillmark::document;
using editing::SelectionTransform;

constexpr double kPi = std::numbers::pi;
constexpr std::int32_t kWiden = 4;      // the handles: wider than the thin pens at 100 %
constexpr double kZoom = 1.0;

// A shape whose defining points are the corners of its box, as the tools leave them.
itemRec_t* shape(itemList_t& design, std::int32_t k, const std::vector<std::pair<int, int>>& points, std::int32_t stack)
{
    // The box is recomputed once the points are placed, with the handle widening, so box fields
    // read later match the points.
    itemRec_t* r = addPoints(design, k, points, stack);
    editing::recomputeShapeBox(*r, kWiden);
    return r;
}

// The difference of two angles, brought into (-π, π].
double angleOff(double a, double b) { return std::remainder(a - b, 2 * kPi); }

void select(itemList_t& design, const std::vector<itemRec_t*>& records)
{
    // The existing selection is cleared first, so only the given records end up marked; 255 is the
    // selected value these tests write.
    design.selectOnly(nullptr);
    for (itemRec_t* r : records)
        r->item.selected = 255;
}

std::vector<itemRec_t*> selected(const itemList_t& design)
{
    // Gathers the selected records in list order, which lets a paste result be compared with the
    // selection as a whole.
    std::vector<itemRec_t*> out;
    for (itemRec_t& r : design)
        if (isSelected(&r))
            out.push_back(&r);
    return out;
}

// The live records of a kind (every item kind when 0), in list order.
std::vector<itemRec_t*> live(const itemList_t& design, std::int32_t k = 0)
{
    // Group records are not among the records that live() returns: after one paste is undone it
    // counts 6 records beside 3 group records.
    std::vector<itemRec_t*> out;
    for (itemRec_t& r : design)
        if (r.isClass0() && r.isLive() && (k == 0 ? kind::isItem(r.item.kind) : r.item.kind == k))
            out.push_back(&r);
    return out;
}

// Selects the group of `member` (its members and group record) as a click would.
void selectGroupOf(itemList_t& design, std::int32_t groupId)
{
    // The group record carries its group's id too, so it is selected along with the members: a
    // group of two lines gives three selected records.
    design.selectOnly(nullptr);
    for (itemRec_t& r : design)
        if (r.isClass0() && r.isLive() && r.item.groupId == groupId)
            r.item.selected = 255;
}

std::int32_t joined(itemList_t& design, const std::vector<itemRec_t*>& records)
{
    // Returns 0 when the join made no group record, so a failed join shows up in the ASSERTs of
    // the callers.
    select(design, records);
    const JoinResult join = joinSelection(design, kScreen96);
    return join.group ? join.group->item.groupId : 0;
}

// Where an item is and what it looks like: enough to tell whether a transform came back.
using Placement = std::tuple<std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                             std::vector<std::int32_t>, std::int32_t, double>;
// Every stored point goes in with both of its handles, so a transform that comes back only
// approximately fails the comparison.
Placement placement(const itemRec_t& r)
{
    std::vector<std::int32_t> points;
    for (const pointRec_t& p : r.points)
        points.insert(points.end(), {p.x, p.y, p.inX, p.inY, p.outX, p.outY});
    const itemBlock_t& b = r.item;
    // A clip's rotation comes back within the rounding of its arithmetic.
    return {b.kind, b.x1, b.y1, b.x2, b.y2, points, b.textAngle, std::round(b.clipRotation * 1e9) / 1e9};
}

std::vector<Placement> placements(const itemList_t& design)
{
    // Takes the live items in list order, so a whole design can be compared before and after a
    // transform.
    std::vector<Placement> out;
    for (const itemRec_t* r : live(design))
        out.push_back(placement(*r));
    return out;
}

class GroupsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The transform tests call SetUp again inside their loops on the same fixture; without
        // clearing, each case would add onto the last one's items.
        design.clear();
        buildPixelDesign(design);
    }
    // Four lines, joined two by two into groups 1 and 2.
    void addTwoGroups(const std::array<std::array<int, 4>, 4>& lines)
    {
        std::vector<itemRec_t*> added;
        // Stack orders run 1 to 4 in the order the lines are given.
        for (const auto& [x1, y1, x2, y2] : lines)
            added.push_back(addLine(design, x1, y1, x2, y2, std::int32_t(added.size()) + 1));
        // In a fresh design the first join gets group id 1 and the second gets 2; the tests below
        // rely on these ids.
        ASSERT_EQ(joined(design, {added[0], added[1]}), 1);
        ASSERT_EQ(joined(design, {added[2], added[3]}), 2);
    }

    itemList_t design;
};

TEST_F(GroupsTest, JoiningTwoGroupsMakesOneGroupWithOneGroupRecordAndUndoBringsBothBack)
{
    addTwoGroups({{{0, 0, 10, 0}, {0, 10, 10, 10}, {20, 0, 20, 10}, {30, 0, 31, 0}}});

    // One group selected is one unit: nothing to join, and no step is begun.
    selectGroupOf(design, 1);
    // Joining a single group changes nothing: step 0 and no record appended.
    const std::size_t before = design.size();
    EXPECT_EQ(joinSelection(design).change.step, 0);
    EXPECT_EQ(design.size(), before);

    selectGroupOf(design, 1);
    // Both groups are selected in full, members and group records, so the join has two units to
    // merge.
    for (itemRec_t* r : live(design))
        r->item.selected = 255;
    for (itemRec_t* g : live(design, kind::kGroup))
        g->item.selected = 255;
    const JoinResult join = joinSelection(design, kScreen96);
    ASSERT_NE(join.group, nullptr);
    // The new group takes the next id after 1 and 2.
    EXPECT_EQ(join.group->item.groupId, 3);
    // The mean of the four lines' two points: x 121 / 8, y 30 / 8.
    EXPECT_EQ(join.group->item.x1, 15);
    EXPECT_EQ(join.group->item.x2, 15);
    // 121 / 8 = 15.125 gives 15 and 30 / 8 = 3.75 gives 4, so the pivot is rounded to the nearest
    // unit rather than truncated.
    EXPECT_EQ(join.group->item.y1, 4);
    EXPECT_EQ(join.group->item.editStep, join.change.step);
    EXPECT_TRUE(isSelected(join.group));
    ASSERT_EQ(live(design, kind::kGroup).size(), 1u);
    // The two merged groups leave two live records of kind kDeadCopy; undo takes them away again.
    EXPECT_EQ(live(design, kind::kDeadCopy).size(), 2u);
    for (const itemRec_t* r : live(design))
        EXPECT_EQ(r->item.groupId, 3);

    undo(design);
    std::map<std::int32_t, int> members;
    for (const itemRec_t* r : live(design))
        ++members[r->item.groupId];
    // Undo gives each of the two old groups its two members back.
    EXPECT_EQ(members, (std::map<std::int32_t, int>{{1, 2}, {2, 2}}));
    ASSERT_EQ(live(design, kind::kGroup).size(), 2u);
    EXPECT_TRUE(live(design, kind::kDeadCopy).empty());

    redo(design);
    EXPECT_EQ(live(design, kind::kGroup).size(), 1u);
}

TEST_F(GroupsTest, SplittingLeavesTheMembersUngroupedAndNothingSelected)
{
    itemRec_t* a = addLine(design, 0, 0, 10, 0, 1);
    itemRec_t* b = addLine(design, 0, 10, 10, 10, 2);
    itemRec_t* single = addLine(design, 50, 0, 60, 0, 3);
    ASSERT_EQ(joined(design, {a, b}), 1);

    // A lone ungrouped line is nothing to split: no step is begun.
    select(design, {single});
    EXPECT_EQ(splitSelection(design).step, 0);

    selectGroupOf(design, 1);
    EXPECT_NE(splitSelection(design).step, 0);
    // The split clears the selection, which the test's name requires.
    EXPECT_TRUE(selected(design).empty());
    EXPECT_TRUE(live(design, kind::kGroup).empty());
    for (const itemRec_t* r : live(design))
        EXPECT_EQ(r->item.groupId, 0);

    undo(design);
    EXPECT_EQ(live(design, kind::kGroup).size(), 1u);
    int grouped = 0;
    for (const itemRec_t* r : live(design))
        grouped += r->item.groupId == 1;
    EXPECT_EQ(grouped, 2);
}

TEST_F(GroupsTest, CopyThenPasteTwiceLandsOnOneSpotOnTopWithFreshGroupIds)
{
    Clipboard clipboard;
    EXPECT_FALSE(clipboard.canPaste());
    addTwoGroups({{{0, 0, 10, 0}, {0, 10, 10, 10}, {100, 0, 110, 0}, {100, 10, 110, 10}}});

    selectGroupOf(design, 2);
    const std::size_t size = design.size();
    // Copying touches neither the list nor the history: it is not an undo step.
    const std::size_t done = design.doneCount();
    clipboard.copyFrom(design);
    EXPECT_EQ(design.size(), size);
    EXPECT_EQ(design.doneCount(), done);
    EXPECT_EQ(selected(design).size(), 3u);
    ASSERT_TRUE(clipboard.canPaste());
    // Clipboard records are unselected, and their group ids are renumbered from 1, so group 2
    // becomes 1 here.
    for (const itemRec_t& r : clipboard.list()) {
        EXPECT_EQ(r.item.selected, 0);
        if (r.isClass0()) {
            EXPECT_EQ(r.item.groupId, 1);   // renumbered from 1
        }
    }

    std::vector<std::int32_t> groupIds;
    std::vector<std::vector<std::tuple<int, int, int, int>>> spots;
    for (int paste = 0; paste < 2; ++paste) {
        // Pasted items go above everything already stacked, in their copied order.
        const std::int32_t top = design.topStackPosition();
        const PasteResult result = clipboard.pasteInto(design);
        ASSERT_TRUE(result.acted());
        ASSERT_EQ(result.pasted.size(), 3u);
        EXPECT_EQ(selected(design), result.pasted);
        EXPECT_EQ(result.pasted[0]->item.stackOrder, top + 1);
        EXPECT_EQ(result.pasted[1]->item.stackOrder, top + 2);
        EXPECT_EQ(result.pasted[2]->item.kind, kind::kGroup);
        // The group's pivot was the mean of its lines, (105, 5); the paste offset of 10 on each
        // axis takes it to (115, 15).
        EXPECT_EQ(result.pasted[2]->item.x1, 105 + 10);   // the pivot moved with the members
        EXPECT_EQ(result.centreX, 115);
        EXPECT_EQ(result.centreY, 15);
        std::vector<std::tuple<int, int, int, int>> spot;
        for (const itemRec_t* r : result.pasted) {
            EXPECT_EQ(r->item.groupId, result.pasted[0]->item.groupId);
            EXPECT_EQ(r->item.replacesId, 0);
            EXPECT_EQ(r->item.editStep, result.step);
            spot.emplace_back(r->item.x1, r->item.y1, r->item.x2, r->item.y2);
        }
        // The first pasted line started at x 100 and the second at y 10; each moved 10, and both
        // pastes land on the same spot.
        EXPECT_EQ(std::get<0>(spot[0]), 110);
        EXPECT_EQ(std::get<1>(spot[1]), 20);
        spots.push_back(spot);
        // With groups 1 and 2 present the next id is 3, so the first paste gives 3 + 1 = 4; the
        // highest id is then 4, the next 5, so the second paste gives 6.
        groupIds.push_back(result.pasted[0]->item.groupId);
    }
    EXPECT_EQ(spots[0], spots[1]);
    // Each paste adds the design's next group id to the clipboard's ids, which run from 1.
    EXPECT_EQ(groupIds, (std::vector<std::int32_t>{4, 6}));

    // One undo takes one paste away, all of it.
    undo(design);
    // The four original lines and the two of the first paste remain; groups 1, 2 and the first
    // paste's group make 3.
    EXPECT_EQ(live(design).size(), 6u);
    EXPECT_EQ(live(design, kind::kGroup).size(), 3u);
}

TEST_F(GroupsTest, PastedClipsShareThePictureTheDesignHoldsAndBringTheirOwnElsewhere)
{
    const QByteArray bytes("picture bytes");
    addPictureData(design, bytes, 4, 77);
    itemRec_t* clip = addClip(design, QRect(0, 0, 40, 20), QRect(0, 0, 40, 20), 77);
    clip->setStackOrder(1);
    select(design, {clip});
    Clipboard clipboard;
    clipboard.copyFrom(design);
    // The copy keeps the picture data under its key 77 along with the clip.
    EXPECT_TRUE(clipboard.holdsPicture(77));

    const auto pictures = [](const itemList_t& d) {
        std::vector<std::pair<std::int32_t, QByteArray>> out;
        for (const itemRec_t& r : d)
            if (r.item.kind == kind::kPictureData)
                out.emplace_back(r.picture.pictureKey, r.pictureStream);
        return out;
    };
    ASSERT_TRUE(clipboard.pasteInto(design).acted());
    // In the design that already holds key 77 no second picture record is added; the pasted clip
    // uses the one present.
    EXPECT_EQ(pictures(design).size(), 1u);

    itemList_t other;
    buildPixelDesign(other);
    const PasteResult intoOther = clipboard.pasteInto(other);
    ASSERT_EQ(intoOther.pasted.size(), 1u);
    EXPECT_EQ(intoOther.pasted[0]->item.pictureKey, 77);
    // A design without the picture receives the copied bytes under the same key.
    EXPECT_EQ(pictures(other), (std::vector<std::pair<std::int32_t, QByteArray>>{{77, bytes}}));

    // A design read from another file may use the key for another picture: the paste takes a
    // key of its own rather than showing that picture.
    itemList_t clash;
    buildPixelDesign(clash);
    addPictureData(clash, "another picture", 4, 77);
    // The callback supplies the new key when 77 is already taken by other bytes; both pictures
    // stay in the design.
    const PasteResult intoClash = clipboard.pasteInto(clash, [] { return 78; });
    ASSERT_EQ(intoClash.pasted.size(), 1u);
    EXPECT_EQ(intoClash.pasted[0]->item.pictureKey, 78);
    EXPECT_EQ(pictures(clash), (std::vector<std::pair<std::int32_t, QByteArray>>{{77, "another picture"}, {78, bytes}}));
}

TEST_F(GroupsTest, CutThenPastePastesWhatWasCopiedBefore)
{
    itemRec_t* copied = addLine(design, 0, 0, 10, 0, 1);
    itemRec_t* cut = addLine(design, 50, 50, 60, 50, 2);
    Clipboard clipboard;
    select(design, {copied});
    clipboard.copyFrom(design);
    select(design, {cut});
    // Erasing does not touch the clipboard, so the paste still brings the earlier copy.
    eraseSelection(design);

    const PasteResult result = clipboard.pasteInto(design);
    ASSERT_EQ(result.pasted.size(), 1u);
    // The copied line started at (0, 0); the paste offset of 10 gives (10, 10).
    EXPECT_EQ(result.pasted[0]->item.x1, 10);
    EXPECT_EQ(result.pasted[0]->item.y1, 10);
}

TEST_F(GroupsTest, TheClipboardOutlivesItsDesignAndCarriesItsLinePatterns)
{
    Clipboard clipboard;
    const double ours[] = {2.0, 1.0};
    const double theirs[] = {5.0, 5.0};
    {
        // The source design is destroyed at the end of this block, so the clipboard must hold
        // everything it needs itself.
        itemList_t source;
        buildPixelDesign(source);
        itemRec_t* line = addLine(source, 0, 0, 100, 0, 1);
        line->item.linePattern = addLinePatternRecord(source, ours);
        // The first line pattern of a design gets number -1; patterns are numbered downward.
        ASSERT_EQ(line->item.linePattern, -1);
        select(source, {line});
        clipboard.copyFrom(source);
    }
    // The target has a pattern of the same number and other lengths: the pasted line must not
    // take it.
    ASSERT_EQ(addLinePatternRecord(design, theirs), -1);
    // A line pattern record is found by its kind field, which holds the pattern's number.
    const auto patternOf = [this](std::int32_t k) -> const itemRec_t* {
        for (const itemRec_t& r : design)
            if (r.pattern.recordClass == recordClass::kLinePattern && r.pattern.kind == k)
                return &r;
        return nullptr;
    };
    for (int paste = 0; paste < 2; ++paste) {
        const PasteResult result = clipboard.pasteInto(design);
        ASSERT_EQ(result.pasted.size(), 1u);
        const itemRec_t* pattern = patternOf(result.pasted[0]->item.linePattern);
        ASSERT_NE(pattern, nullptr);
        EXPECT_EQ(pattern->pattern.segmentMm[0], 2.0);
        // The target's -1 has other lengths, so the first paste adds the copied pattern as -2; the
        // second paste finds an identical -2 and reuses it.
        EXPECT_EQ(result.pasted[0]->item.linePattern, -2);   // the second paste finds it there
        // The placement drags the pasted line from where it lies, whatever its last change was.
        EXPECT_EQ(result.pasted[0]->item.startX2, 110);
    }
}

TEST_F(GroupsTest, PastingADesignFileWithHostilePositionsNeitherHangsNorOverflows)
{
    itemList_t file;
    buildPixelDesign(file);
    Clipboard clipboard;
    // A design of only a header and a grid record gives the clipboard nothing to paste, and the
    // paste does nothing.
    clipboard.takeDesign(file);
    EXPECT_FALSE(clipboard.canPaste());   // a header and a grid record are nothing to paste
    EXPECT_FALSE(clipboard.pasteInto(design).acted());

    itemList_t hostile;
    buildPixelDesign(hostile);
    addLine(hostile, INT32_MAX - 5, 0, INT32_MAX, 0, INT32_MAX);
    addLine(hostile, 0, 0, 10, 0, 2'000'000'000)->setGroupId(INT32_MAX);
    clipboard.takeDesign(hostile);
    addLine(design, 0, 0, 1, 1, 1);

    const PasteResult result = clipboard.pasteInto(design);
    ASSERT_EQ(result.pasted.size(), 2u);
    // Whatever stack orders the file held, the pasted lines go just above the one existing item,
    // at 2 and 3.
    EXPECT_EQ(result.pasted[0]->item.stackOrder, 2);
    EXPECT_EQ(result.pasted[1]->item.stackOrder, 3);
    // The coordinate at the top of the int32 range stays there instead of wrapping around.
    EXPECT_EQ(result.pasted[1]->item.x2, INT32_MAX);
    EXPECT_EQ(result.pasted[0]->item.groupId, INT32_MAX);
}

// A group of one of each kind of member, about the pivot (200, 200).
class GroupTransformTest : public GroupsTest
{
protected:
    void SetUp() override
    {
        GroupsTest::SetUp();
        std::vector<itemRec_t*> members{
            shape(design, kind::kTriangle, {{210, 200}, {240, 200}, {240, 170}}, 1),
            shape(design, kind::kPie, {{150, 150}, {170, 150}, {150, 130}}, 2),
            addLine(design, 180, 220, 190, 230, 3),
            addText(design, 230, 250, 290, 250, 4),
            addClip(design, 160, 230, 200, 250, 5),
        };
        // The text member's direction field is given as -1; the mirror test below checks how it
        // ends up reading.
        members[3]->item.textDirection = -1;
        for (itemRec_t* m : members)
            m->setGroupId(1);
        // The group record holds the pivot (200, 200) about which the members turn and mirror.
        addGroupRecord(design, 1, 200, 200);
        // The ungrouped triangle lets the tests check that a group rotation leaves other items
        // alone.
        shape(design, kind::kTriangle, {{0, 0}, {30, 0}, {0, 30}}, 6);   // of no group
    }

    // The new versions of everything, as the editor hands them to a change.
    std::vector<itemRec_t*> beginChangeOfAll()
    {
        // Every item and every group record is selected, so the change covers the group as a whole
        // and the loose triangle too.
        select(design, live(design));
        for (itemRec_t* g : live(design, kind::kGroup))
            g->item.selected = 255;
        std::vector<itemRec_t*> copies;
        for (const Replacement& r : beginChange(design).replaced)
            copies.push_back(r.copy);
        return copies;
    }

    itemRec_t* liveGroup() { return live(design, kind::kGroup).at(0); }
    // at() throws when no record of the kind is live; both triangles are live, and at(0) is the
    // group's one because it was added first.
    itemRec_t* member(std::int32_t k) { return live(design, k).at(0); }
};

TEST_F(GroupTransformTest, TurnsAndMirrorsAboutThePivotAreUndoneByTheirInverse)
{
    const struct {
        SelectionTransform forth, back;
        std::pair<int, int> triangleFirst;   // (210, 200) afterwards
        std::pair<int, int> lineStart;       // (180, 220) afterwards
        double groupAngle;
    } cases[] = {
        {SelectionTransform::TurnCounterClockwise, SelectionTransform::TurnClockwise, {200, 190}, {220, 220}, kPi / 2},
        {SelectionTransform::TurnClockwise, SelectionTransform::TurnCounterClockwise, {200, 210}, {180, 180}, 3 * kPi / 2},
        {SelectionTransform::Mirror, SelectionTransform::Mirror, {190, 200}, {220, 220}, 0},
        {SelectionTransform::Flip, SelectionTransform::Flip, {210, 200}, {180, 180}, kPi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.forth));
        // Each case starts again from the fixture's fresh design.
        SetUp();
        const std::vector<Placement> before = placements(design);

        editing::transformSelection(beginChangeOfAll(), c.forth, kZoom, kScreen96);
        const itemRec_t* triangle = member(kind::kTriangle);
        // The triangle's first point is offset (10, 0) from the pivot and the line's start (-20,
        // 20); a counter-clockwise quarter on a y-down screen takes (dx, dy) to (dy, -dx), giving
        // (200, 190) and (220, 220).
        EXPECT_EQ(std::make_pair(triangle->points[0].x, triangle->points[0].y), c.triangleFirst);
        const itemRec_t* line = member(kind::kLine);
        EXPECT_EQ(std::make_pair(line->item.x1, line->item.y1), c.lineStart);
        // Angles are compared modulo a full turn, so 3π/2 and -π/2 count as equal.
        EXPECT_NEAR(angleOff(liveGroup()->item.angle, c.groupAngle), 0, 1e-9);
        EXPECT_EQ(liveGroup()->item.x1, 200);
        // The clip (160, 230)-(200, 250) keeps its size about its moved centre (180, 240).
        const itemRec_t* clip = member(kind::kPictureClip);
        EXPECT_EQ(clip->item.x2 - clip->item.x1, 40);
        EXPECT_EQ(clip->item.y2 - clip->item.y1, 20);

        editing::transformSelection(beginChangeOfAll(), c.back, kZoom, kScreen96);
        // The inverse transform must bring back every placement exactly, the clip's rotation to
        // nine decimals.
        EXPECT_EQ(placements(design), before);
        EXPECT_NEAR(angleOff(liveGroup()->item.angle, 0), 0, 1e-9);
    }
}

TEST_F(GroupTransformTest, AMirroredTextStillReadsFromLeftToRightAndAPieSweepsTheSameWay)
{
    editing::transformSelection(beginChangeOfAll(), SelectionTransform::Mirror, kZoom, kScreen96);
    const itemRec_t* text = member(kind::kText);
    // Mirroring about the pivot takes x to 400 - x: 230 and 290 become 170 and 110, and the ends
    // are swapped so the text still runs from left to right.
    EXPECT_EQ(std::make_tuple(text->item.x1, text->item.y1, text->item.x2, text->item.y2),
              std::make_tuple(110, 250, 170, 250));
    EXPECT_EQ(text->item.textAngle, 0);
    // The pie swept a quarter counter-clockwise from (170, 150) to (150, 130) about (150, 150);
    // its mirror image sweeps from the mirror of the end to that of the start.
    const std::vector<pointRec_t>& pie = member(kind::kPie)->points;
    EXPECT_EQ(std::make_tuple(pie[0].x, pie[0].y, pie[1].x, pie[1].y, pie[2].x, pie[2].y),
              std::make_tuple(250, 150, 250, 130, 230, 150));
}

TEST_F(GroupTransformTest, TheRotationDotTurnsTheGroupFromItsSnapshot)
{
    const std::vector<Placement> before = placements(design);
    const std::vector<itemRec_t*> records = beginChangeOfAll();
    editing::DragInput in;
    in.metrics = kScreen96;
    in.anchor = in.anchorImage = QPoint(300, 200);   // right of the pivot
    in.pointer = in.pointerImage = QPoint(200, 100); // above it: a quarter turn counter-clockwise
    ASSERT_TRUE(editing::rotateGroups(records, in));
    // The quarter turn takes the triangle's first point (210, 200) to (200, 190) and the line's
    // start (180, 220) to x 220, as in the button test.
    EXPECT_EQ(member(kind::kTriangle)->points[0].y, 190);
    EXPECT_EQ(member(kind::kLine)->item.x1, 220);
    EXPECT_NEAR(member(kind::kPictureClip)->item.clipRotation, kPi / 2, 1e-9);
    EXPECT_EQ(member(kind::kText)->item.textAngle, 900);
    EXPECT_NEAR(angleOff(liveGroup()->item.angle, kPi), 0, 1e-9);   // the dot lies where the pointer is
    // The loose triangle, last in list order, is untouched by the group rotation.
    EXPECT_EQ(placement(*live(design, kind::kTriangle).at(1)), before.back());

    in.pointer = in.pointerImage = in.anchor;
    // Each call turns from the records' state when the change began, not from the previous call,
    // so putting the pointer back on the anchor restores every placement.
    ASSERT_TRUE(editing::rotateGroups(records, in));
    EXPECT_EQ(placements(design), before);
}

TEST_F(GroupsTest, TransformButtonsTurnUngroupedShapesAboutTheirOwnCentreAndLeaveLinesAlone)
{
    shape(design, kind::kTriangle, {{10, 10}, {41, 10}, {10, 25}}, 1);
    shape(design, kind::kSquare, {{100, 100}, {120, 100}, {120, 120}, {100, 120}}, 2);
    itemRec_t* line = addLine(design, 0, 50, 30, 60, 3);
    const std::vector<Placement> before = placements(design);
    const struct {
        SelectionTransform transform;
        int times;
    } cases[] = {{SelectionTransform::Mirror, 2}, {SelectionTransform::Flip, 2},
                 {SelectionTransform::TurnCounterClockwise, 4}, {SelectionTransform::TurnClockwise, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.transform));
        for (int i = 0; i < c.times; ++i) {
            select(design, live(design));
            std::vector<itemRec_t*> copies;
            for (const Replacement& r : beginChange(design).replaced)
                copies.push_back(r.copy);
            const std::vector<itemRec_t*> changed = editing::transformSelection(copies, c.transform, kZoom, kScreen96);
            // Only the triangle and the square are changed; the line is left as it was.
            EXPECT_EQ(changed.size(), 2u);
            EXPECT_EQ(placement(*live(design, kind::kLine).at(0)), placement(*line));
            if (i == 0) {
                EXPECT_NE(placements(design), before);
            }
        }
        // Two mirrors, two flips or four quarter turns bring every shape back exactly.
        EXPECT_EQ(placements(design), before);
    }
}

TEST_F(GroupsTest, TransformButtonsTurnShapesBuiltAboutACentreAboutThatCentre)
{
    // Their stored points hold a rim point or box corners besides the centre: the mean of them
    // lies off the centre, and turning about it would move the shape.
    const struct {
        const char* name;
        editing::ShapeDefinition shape;
    } cases[] = {
        {"circle", {kind::kCircle, {{200, 200}, {260, 200}}, 0, 5}},
        {"ellipse", {kind::kEllipse, {{200, 200}, {270, 230}, {180, 240}}, 0, 0}},
        {"polygon", {kind::kPolygon, {{200, 200}, {250, 180}}, 0, 5}},
        {"star", {kind::kStar, {{200, 200}, {230, 200}, {260, 230}}, 0, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const SelectionTransform t : {SelectionTransform::Mirror, SelectionTransform::Flip,
                                           SelectionTransform::TurnClockwise, SelectionTransform::TurnCounterClockwise}) {
            SCOPED_TRACE(int(t));
            SetUp();
            itemRec_t* r = design.append(c.shape.kind);
            r->setStackOrder(1);
            editing::buildShape(*r, c.shape, 0.27614237, kWiden);
            // The first stored point is the shape's centre, which every transform must leave where
            // it was.
            const QPoint centre(r->points[0].x, r->points[0].y);
            const QPoint boxMiddle((r->item.minX + r->item.maxX) / 2, (r->item.minY + r->item.maxY) / 2);
            select(design, {r});
            std::vector<itemRec_t*> copies;
            for (const Replacement& rep : beginChange(design).replaced)
                copies.push_back(rep.copy);
            editing::transformSelection(copies, t, kWiden, kScreen96);
            const itemRec_t* turned = live(design).at(0);
            EXPECT_EQ(QPoint(turned->points[0].x, turned->points[0].y), centre);
            // For the circle, the middle of its box must stay put as well.
            if (c.shape.kind == kind::kCircle) {
                EXPECT_EQ(QPoint((turned->item.minX + turned->item.maxX) / 2, (turned->item.minY + turned->item.maxY) / 2),
                          boxMiddle);
            }
        }
    }
}

TEST_F(GroupsTest, TheCopiedItemsMakeAPictureOnWhiteCutToWhatTheyCover)
{
    Clipboard clipboard;
    QString problem;
    // An empty clipboard gives a null picture along with a message explaining why.
    EXPECT_TRUE(output::clipboardPicture(clipboard.list(), nullptr, kScreen96, &problem).isNull());
    EXPECT_FALSE(problem.isEmpty());

    itemRec_t* box = addBox(design, 100, 100, 140, 120, 1, render::colorRef(255, 0, 0));
    addBox(design, 300, 300, 310, 310, 2, 0);   // not copied
    select(design, {box});
    clipboard.copyFrom(design);
    const QImage picture = output::clipboardPicture(clipboard.list(), nullptr, kScreen96);
    ASSERT_FALSE(picture.isNull());
    // The box spans 100 to 140 by 100 to 120, 41 by 21 pixels counted inclusively; the tolerance
    // leaves room for the pen.
    EXPECT_NEAR(picture.width(), 41, 2);
    EXPECT_NEAR(picture.height(), 21, 2);
    EXPECT_EQ(picture.pixel(picture.width() / 2, picture.height() / 2), qRgb(255, 0, 0));

    // Coordinates from a hostile file would ask for a picture no clipboard can take.
    itemRec_t* far = addBox(design, -2'000'000'000, 0, 2'000'000'000, 10, 3, 0);
    select(design, {far});
    clipboard.copyFrom(design);
    problem.clear();
    EXPECT_TRUE(output::clipboardPicture(clipboard.list(), nullptr, kScreen96, &problem).isNull());
    EXPECT_FALSE(problem.isEmpty());
}

} // namespace
} // namespace quillmark::testing
