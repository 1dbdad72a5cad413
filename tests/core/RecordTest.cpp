/*
 * Tests the item record helpers. They cover text counted into characters and lines up to a cap,
 * record ids numbered from class-0 records, which fields copyRecord carries and which it resets,
 * and canvas units and the bounding box derived from page units. Records are built directly or
 * through itemList_t::append, then read back through the free functions and fields.
 */
#include "document/Geometry.h"
#include "document/itemList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace quillmark::document;

TEST(RecordText, CountsLinesAndCharactersUpToTheTerminator)
{
    const char16_t sep = kTextSeparator;
    // Counting ends at the first 0 unit, so the fifth case sees only 'A'. A unit other than
    // kTextSeparator, as in the last case, stays inside its line.
    const struct {
        std::u16string text;
        int characters;
        int lines;
        std::u16string line1, line2, line3;
    } cases[] = {
        {u"", 0, 0, u"", u"", u""},
        {u"A", 1, 1, u"A", u"", u""},
        {std::u16string{u'A', sep, u'B'}, 3, 2, u"A", u"B", u""},
        {std::u16string{sep}, 1, 2, u"", u"", u""},
        {std::u16string{u'A', u'\0', sep, u'B'}, 1, 1, u"A", u"", u""},   // stops at the 0 unit
        {std::u16string{u'x', 0x2028, u'y'}, 3, 1, std::u16string{u'x', 0x2028, u'y'}, u"", u""},
    };
    for (const auto& c : cases) {
        itemRec_t r;
        setText(&r, c.text);
        EXPECT_EQ(textCharacterCount(&r), c.characters);
        EXPECT_EQ(textLineCount(&r), c.lines);
        EXPECT_EQ(textLine(&r, 1), c.line1);
        EXPECT_EQ(textLine(&r, 2), c.line2);
        EXPECT_EQ(textLine(&r, 3), c.line3);
        EXPECT_EQ(textLine(&r, 0), u"");
    }
    // A record never given text and a null record both read as no lines and empty text rather than
    // failing.
    itemRec_t none;
    EXPECT_EQ(textLineCount(&none), 0);
    EXPECT_EQ(getText(&none), u"");
    EXPECT_EQ(textLineCount(nullptr), 0);
    EXPECT_EQ(textLine(nullptr, 1), u"");
}

TEST(RecordText, ScansStopAtTheCap)
{
    itemRec_t r;
    // Writing wideText directly skips setText, so the cap is checked on reading. It is checked
    // again on writing, where setText cuts the text to kMaxTextUnits.
    r.wideText = std::u16string(kMaxTextUnits + 10, u'a');   // as a hostile file could leave it
    EXPECT_EQ(textCharacterCount(&r), int(kMaxTextUnits));
    EXPECT_EQ(getText(&r).size(), kMaxTextUnits);
    setText(&r, std::u16string(kMaxTextUnits + 10, u'b'));
    EXPECT_EQ(r.wideText.size(), kMaxTextUnits);
}

// nextRecordId is one above the largest recordId among class-0 records only. The header's 50 is
// ignored, and after id 7 the next append gets 8.
TEST(RecordNumbering, NextIdIsOneAboveTheLargestClassZeroId)
{
    itemList_t list;
    EXPECT_EQ(list.append(kind::kLine)->item.recordId, 1);

    itemList_t withHeader;
    itemRec_t* header = withHeader.append(kind::kHeader);
    header->setRecordClass(recordClass::kHeader);
    header->setRecordId(50);                              // not class 0: not counted
    EXPECT_EQ(withHeader.nextRecordId(), 1);
    withHeader.append(kind::kLine)->setRecordId(7);
    EXPECT_EQ(withHeader.append(kind::kCircle)->item.recordId, 8);

    // Lowering the largest value is seen on the next query, and removal too.
    itemRec_t* top = withHeader.last;
    // The circle with id 8 drops to 3, leaving 7 as the largest, so the answer stays 8. Removing 7
    // leaves 3, giving 4. The value is worked out on each query, not kept from the last one.
    top->setRecordId(3);
    EXPECT_EQ(withHeader.nextRecordId(), 8);
    withHeader.remove(withHeader.findByRecordId(7));
    EXPECT_EQ(withHeader.nextRecordId(), 4);
}

TEST(RecordCopy, CopiesTheListedFieldsAndLeavesHistoryToTheNewRecord)
{
    itemList_t list;
    itemRec_t* src = list.append(kind::kPictureClip);
    src->item.x1 = 10; src->item.y1 = 20; src->item.x2 = 110; src->item.y2 = 220;
    src->item.startX1 = 5;
    src->item.minX = 10; src->item.maxY = 220; src->item.width = 100; src->item.length = 222;
    src->item.angle = 0.5;
    src->item.lineColor = 0x0000FF;
    src->item.lineWeight = 0.75;
    src->item.linePattern = -3;
    src->item.fill = 0x00FF00;
    src->item.selected = 255;
    src->setStackOrder(4);
    src->setGroupId(9);
    src->setEditStep(6);
    src->item.historyState = 2;
    src->item.replacesId = 3;
    src->item.stackMove = 1;
    src->item.reserved116 = 77;
    src->item.clipShape = 1;
    src->item.pictureKey = 1234;
    src->item.clipRotation = 1.25;
    src->item.clipRotationStart = 2.5;
    src->item.saturation = -20;
    src->item.clipParamA = -1;
    src->item.frameOn = 1;
    src->item.shadowElevation = 85;
    src->item.plastic = 40;
    src->historyTags = {3, 4};
    src->pictureStream = QByteArray("picture bytes");
    setText(src, u"name");

    // The source got id 1 on append, so the copy takes the next id, 2.
    itemRec_t* copy = copyRecord(&list, src);
    ASSERT_NE(copy, nullptr);
    const itemBlock_t& c = copy->item;
    EXPECT_EQ(c.kind, kind::kPictureClip);
    EXPECT_EQ(c.x2, 110);
    EXPECT_EQ(c.startX1, 5);
    EXPECT_EQ(c.maxY, 220);
    EXPECT_EQ(c.length, 222);
    EXPECT_EQ(c.angle, 0.5);
    EXPECT_EQ(c.lineColor, 0x0000FF);
    EXPECT_EQ(c.lineWeight, 0.75);
    EXPECT_EQ(c.linePattern, -3);
    EXPECT_EQ(c.fill, 0x00FF00);
    EXPECT_EQ(c.selected, 255);
    EXPECT_EQ(c.stackOrder, 4);
    EXPECT_EQ(c.groupId, 9);
    EXPECT_EQ(c.pictureKey, 1234);
    EXPECT_EQ(c.clipRotation, 1.25);
    EXPECT_EQ(c.saturation, -20);
    EXPECT_EQ(c.clipParamA, -1);
    EXPECT_EQ(c.frameOn, 1);
    EXPECT_EQ(c.shadowElevation, 85);
    EXPECT_EQ(c.plastic, 40);
    // fx2 is x2 turned into page units at 96 per 25.4, that is 110 × 96 / 25.4 ≈ 415.75.
    EXPECT_NEAR(c.fx2, 110 * 96 / 25.4, 1e-9);
    // Not carried over.
    EXPECT_EQ(c.recordId, 2);
    EXPECT_EQ(c.editStep, 0);
    EXPECT_EQ(c.historyState, 1);
    EXPECT_EQ(c.replacesId, 0);
    EXPECT_EQ(c.stackMove, 0);
    EXPECT_EQ(c.reserved116, kWhite);
    EXPECT_EQ(c.clipRotationStart, 0.0);
    // Lists: same contents, own storage.
    EXPECT_EQ(copy->historyTags, src->historyTags);
    EXPECT_EQ(getText(copy), u"name");
    EXPECT_EQ(copy->pictureStream, QByteArray("picture bytes"));
    // Different data pointers show the copy's bytes are its own buffer, not shared with the
    // source.
    EXPECT_NE(copy->pictureStream.constData(), src->pictureStream.constData());
    // Group 9, held by the source and the copy, is the largest, so the next group id is 10.
    EXPECT_EQ(list.nextGroupId(), 10);
    EXPECT_EQ(copyRecord(&list, nullptr), nullptr);
}

TEST(RecordDerive, PageUnitsGiveCanvasUnitsAndTheBox)
{
    itemRec_t line;
    setRecordDefaults(line, kind::kLine);
    // Page units at 96 per 25.4 map back to canvas units (10,40) and (40,0). This gives a width of
    // 30, a height of 40, a length of 50 (a 3-4-5 triangle) and an angle of atan2(40, 30).
    line.item.fx1 = 10 * 96 / 25.4;
    line.item.fy1 = 40 * 96 / 25.4;
    line.item.fx2 = 40 * 96 / 25.4;
    line.item.fy2 = 0;
    deriveFromPageUnits(&line, 96, 96);
    EXPECT_EQ(line.item.x1, 10);
    EXPECT_EQ(line.item.y1, 40);
    EXPECT_EQ(line.item.minX, 10);
    EXPECT_EQ(line.item.maxY, 40);
    EXPECT_EQ(line.item.width, 30);
    EXPECT_EQ(line.item.height, 40);
    EXPECT_EQ(line.item.length, 50);
    EXPECT_NEAR(line.item.angle, std::atan2(40.0, 30.0), 1e-12);

    itemRec_t round;
    setRecordDefaults(round, kind::kPictureClip);
    // With clipShape 2 the expected box matches a circle centred on the first point whose radius
    // is the distance to the second: √(3² + 4²) = 5, giving 95..105 and a size of 10 on both axes.
    round.item.clipShape = 2;
    round.item.fx1 = 100 * 96 / 25.4;
    round.item.fy1 = 100 * 96 / 25.4;
    round.item.fx2 = 103 * 96 / 25.4;
    round.item.fy2 = 104 * 96 / 25.4;
    deriveFromPageUnits(&round, 96, 96);
    EXPECT_EQ(round.item.minX, 95);
    EXPECT_EQ(round.item.maxX, 105);
    EXPECT_EQ(round.item.minY, 95);
    EXPECT_EQ(round.item.width, 10);
    EXPECT_EQ(round.item.height, 10);

    deriveFromPageUnits(nullptr, 96, 96);       // a null record is ignored
}

