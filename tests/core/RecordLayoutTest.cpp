/*
 * Checks that the named field views of an item record sit at fixed byte offsets in its raw block,
 * and that a new record starts with the values the tests expect. Each layout case clears the
 * block, writes a value through a pointer to one field, then reads the raw bytes at the expected
 * offset with int32At or doubleAt. The header, picture, pattern, stock and marks views reuse
 * offsets that the item view also uses, so one test writes through one view and reads the same
 * bytes through another. The last two tests cover the defaults set by itemList_t::append and the
 * length-prefixed font name.
 */
#include "document/itemList.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace quillmark::document;

namespace {

// Copies four bytes from the record's raw block without going through any named view, so the read
// needs no alignment even at odd packed offsets; offset + 4 must stay within kBlockSize.
std::int32_t int32At(const itemRec_t& r, std::size_t offset)
{
    std::int32_t v;
    std::memcpy(&v, r.block + offset, 4);
    return v;
}

// Reads eight bytes at the offset as a double, the same way, so it can be compared with exactly
// what was written through the field pointer.
double doubleAt(const itemRec_t& r, std::size_t offset)
{
    double v;
    std::memcpy(&v, r.block + offset, 8);
    return v;
}

} // namespace

// Writes each field through its view and finds the value at the documented offset; a field
// moved by one byte (the block is packed, so an int32 may start at an odd offset) shows here.
TEST(RecordLayout, NamedFieldsSitAtTheirOffsets)
{
    itemRec_t r;
    struct Int32Case { const char* name; std::int32_t* field; std::size_t offset; };
    // Each case pairs a field with its expected offset. Entries from different views may share an
    // offset, for example header.unitsMode and item.lineWidthPx both at 124, because the views
    // overlay the same bytes.
    const Int32Case ints[] = {
        {"recordClass", &r.item.recordClass, 0}, {"kind", &r.item.kind, 4},
        {"windowId", &r.item.windowId, 12}, {"x1", &r.item.x1, 16}, {"y2", &r.item.y2, 28},
        {"minX", &r.item.minX, 32}, {"maxY", &r.item.maxY, 44}, {"width", &r.item.width, 48},
        {"length", &r.item.length, 56}, {"stackOrder", &r.item.stackOrder, 68},
        {"payloadSize", &r.item.payloadSize, 112}, {"reserved116", &r.item.reserved116, 116},
        {"lineColor", &r.item.lineColor, 120}, {"lineWidthPx", &r.item.lineWidthPx, 124},
        {"fontSize", &r.item.fontSize, 128}, {"textColor", &r.item.textColor, 132},
        {"textAngle", &r.item.textAngle, 136}, {"fontWeight", &r.item.fontWeight, 140},
        {"charset", &r.item.charset, 181}, {"textDirection", &r.item.textDirection, 185},
        {"reserved189", &r.item.reserved189, 189}, {"linePattern", &r.item.linePattern, 213},
        {"fill", &r.item.fill, 217}, {"historyState", &r.item.historyState, 229},
        {"stackMove", &r.item.stackMove, 233}, {"recordId", &r.item.recordId, 237},
        {"editStep", &r.item.editStep, 241}, {"replacesId", &r.item.replacesId, 245},
        {"sides", &r.item.sides, 249}, {"startX1", &r.item.startX1, 253},
        {"startY2", &r.item.startY2, 265}, {"shapeState", &r.item.shapeState, 273},
        {"clipShape", &r.item.clipShape, 285}, {"pictureKey", &r.item.pictureKey, 289},
        {"srcLeft", &r.item.srcLeft, 293}, {"srcBottom", &r.item.srcBottom, 305},
        {"saturation", &r.item.saturation, 341}, {"lightness", &r.item.lightness, 349},
        {"clipParamA", &r.item.clipParamA, 365}, {"clipParamC", &r.item.clipParamC, 373},
        {"pictureWidth", &r.item.pictureWidth, 385}, {"groupId", &r.item.groupId, 393},
        {"oldPayloadA", &r.item.oldPayloadA, 405}, {"oldPayloadB", &r.item.oldPayloadB, 409},
        {"header.unitsMode", &r.header.unitsMode, 124},
        {"header.angleSetting", &r.header.angleSetting, 144},
        {"header.pageSetupType", &r.header.pageSetupType, 203},
        {"header.orientation", &r.header.orientation, 207},
        {"header.presetIndex", &r.header.presetIndex, 211}, {"header.rows", &r.header.rows, 311},
        {"header.columns", &r.header.columns, 315},
        {"header.formatVersion", &r.header.formatVersion, 323},
        {"picture.pictureType", &r.picture.pictureType, 285},
        {"picture.pictureKey", &r.picture.pictureKey, 289},
        {"pattern.segmentCount", &r.pattern.segmentCount, 212},
        {"stock.stockVersion", &r.stock.stockVersion, 116}, {"stock.labelShape", &r.stock.labelShape, 120},
        {"stock.labelWidthUm", &r.stock.labelWidthUm, 124}, {"stock.safeMarginUm", &r.stock.safeMarginUm, 144},
        {"stock.wasteYUm", &r.stock.wasteYUm, 152},
        {"stock.extraLayouts[0].x0Um", &r.stock.extraLayouts[0].x0Um, 322},
        {"stock.extraLayouts[4].stepYUm", &r.stock.extraLayouts[4].stepYUm, 414},
        {"stock.firstLayout.x0Um", &r.stock.firstLayout.x0Um, 422},
        {"marks.marksVersion", &r.marks.marksVersion, 116}, {"marks.bleedUm", &r.marks.bleedUm, 121},
    };
    // The value starts at 1000 and rises by one per case, so it is never zero and its bytes are
    // not all equal. A field that sits one byte off reads back as a different number; 1000 is E8
    // 03 00 00 in little-endian order, and a read one byte later sees 03 00 00 first.
    std::int32_t value = 1000;
    for (const auto& c : ints) {
        SCOPED_TRACE(c.name);
        // Clearing the whole block before each write means that the bytes found at the offset can
        // only come from this case's write.
        std::memset(r.block, 0, kBlockSize);
        std::memcpy(c.field, &value, 4);   // fields are packed: no aligned store through a pointer
        EXPECT_EQ(int32At(r, c.offset), value);
        ++value;
    }

    struct DoubleCase { const char* name; double* field; std::size_t offset; };
    const DoubleCase doubles[] = {
        {"fx1", &r.item.fx1, 72}, {"fy2", &r.item.fy2, 96}, {"angle", &r.item.angle, 104},
        {"lineWeight", &r.item.lineWeight, 197}, {"outlineWeight", &r.item.outlineWeight, 205},
        {"directionLock", &r.item.directionLock, 221}, {"curveTension", &r.item.curveTension, 277},
        {"clipScaleX", &r.item.clipScaleX, 309}, {"clipRotationStart", &r.item.clipRotationStart, 333},
        {"clipParamScale", &r.item.clipParamScale, 377}, {"header.zoom", &r.header.zoom, 116},
        {"header.scaleX", &r.header.scaleX, 128}, {"header.scaleY", &r.header.scaleY, 136},
        {"header.originX", &r.header.originX, 148}, {"header.cardHeight", &r.header.cardHeight, 172},
        {"header.gridStepX", &r.header.gridStepX, 181}, {"header.gridStepY", &r.header.gridStepY, 189},
        {"header.paperWidth", &r.header.pageSetupValues[0], 215},
        {"header.spare", &r.header.pageSetupValues[11], 303},
        {"picture.pictureScale", &r.picture.pictureScale, 116},
        {"pattern.segment1", &r.pattern.segmentMm[0], 116},
        {"pattern.segment12", &r.pattern.segmentMm[11], 204},
    };
    // The values 0.5, 1.75, 3.0 and so on are nonzero and exactly representable, so the exact
    // equality after a byte copy is meaningful.
    double d = 0.5;
    for (const auto& c : doubles) {
        SCOPED_TRACE(c.name);
        std::memset(r.block, 0, kBlockSize);
        std::memcpy(c.field, &d, 8);
        EXPECT_EQ(doubleAt(r, c.offset), d);
        d += 1.25;
    }

    struct ByteCase { const char* name; std::uint8_t* field; std::size_t offset; };
    const ByteCase bytes[] = {
        {"selected", &r.item.selected, 64}, {"extending", &r.item.extending, 65},
        {"hidden", &r.item.hidden, 66}, {"marked", &r.item.marked, 67},
        {"textOptions[3]", &r.item.textOptions[3], 147}, {"fontName", &r.item.fontName[0], 148},
        {"frameOn", &r.item.frameOn, 413}, {"shadowElevation", &r.item.shadowElevation, 414},
        {"shadowFade", &r.item.shadowFade, 415}, {"shadowLightness", &r.item.shadowLightness, 416},
        {"plastic", &r.item.plastic, 417}, {"header.modified", &r.header.modified, 180},
        {"header.gridFlags[5]", &r.header.gridFlags[5], 202}, {"header.rowFold", &r.header.rowFold, 319},
        {"header.columnFold", &r.header.columnFold, 320}, {"header.keepHistory", &r.header.keepHistory, 321},
        {"header.reserved322", &r.header.reserved322, 322},
        {"header.lightDirection", &r.header.lightDirection, 327},
        {"stock.brand", &r.stock.brand[0], 156}, {"stock.part", &r.stock.part[0], 253},
        {"stock.extraLayoutCount", &r.stock.extraLayoutCount, 317},
        {"stock.extraLayouts[0].across", reinterpret_cast<std::uint8_t*>(&r.stock.extraLayouts[0].across), 318},
        {"stock.firstLayout.down", reinterpret_cast<std::uint8_t*>(&r.stock.firstLayout.down), 420},
        {"marks.cropMarks", &r.marks.cropMarks, 120},
    };
    // The pattern 0xA5 is written straight through the byte pointer. For the arrays, and for
    // across and down, which are cast to a byte pointer, this checks only where the first byte
    // lands.
    for (const auto& c : bytes) {
        SCOPED_TRACE(c.name);
        std::memset(r.block, 0, kBlockSize);
        *c.field = 0xA5;
        EXPECT_EQ(r.block[c.offset], 0xA5);
    }
}

TEST(RecordLayout, OverlappingViewsShareTheirBytes)
{
    itemRec_t r;
    r.header.zoom = 1.5;                         // header 116..123 covers reserved116 and lineColor
    double zoom;
    // The raw read shows that the header write reached the block itself. The picture view then
    // reads the same eight bytes at 116 as its scale.
    std::memcpy(&zoom, &r.block[116], 8);
    EXPECT_EQ(zoom, 1.5);
    EXPECT_EQ(r.picture.pictureScale, 1.5);
    r.item.clipShape = 2;                        // 285: clip shape of a clip, type of picture data
    EXPECT_EQ(r.picture.pictureType, 2);
    r.header.gridFlags[0] = 1;                   // 197: first grid switch, low byte of lineWeight
    EXPECT_EQ(r.block[197], 1);
    r.header.modified = 1;                       // 180: last byte of a 32-letter font name
    // fontName starts at 148 with its length byte, so index 32 is byte 180, the slot of the 32nd
    // character.
    EXPECT_EQ(r.item.fontName[32], 1);
}

TEST(RecordLayout, NewRecordDefaults)
{
    itemList_t list;
    // append fills the fields checked below. Offsets 60 and 116 are read raw because the test uses
    // no named item field there.
    itemRec_t* r = list.append(kind::kLine);
    const itemBlock_t& b = r->item;
    EXPECT_EQ(b.recordClass, 0);
    EXPECT_EQ(b.kind, kind::kLine);
    EXPECT_EQ(b.signature, kSignature);
    // The default here is a fixed number, checked by value only.
    EXPECT_EQ(int32At(*r, 60), 147483647);
    EXPECT_EQ(b.windowId, -1);
    EXPECT_EQ(int32At(*r, 116), 16777215);
    EXPECT_EQ(b.reserved189, 16777215);
    EXPECT_EQ(b.lineWidthPx, 1);
    EXPECT_EQ(b.fontSize, 12);
    EXPECT_EQ(b.fontWeight, 400);
    EXPECT_EQ(b.textOptions[0] + b.textOptions[1] + b.textOptions[2], 0);
    EXPECT_EQ(b.textOptions[3], 1);
    EXPECT_EQ(b.fontName[0], 5);
    EXPECT_EQ(std::memcmp(b.fontName + 1, "Arial", 5), 0);
    EXPECT_EQ(fontName(*r), "Arial");
    EXPECT_EQ(b.fill, -2);
    EXPECT_EQ(b.directionLock, -1.0);
    EXPECT_EQ(b.historyState, 1);
    EXPECT_EQ(b.recordId, 1);
    // Exact equality holds because the default is stored as this same double literal.
    EXPECT_EQ(b.curveTension, 0.27614237);
    EXPECT_EQ(b.clipScaleX, 1.0);
    EXPECT_EQ(b.clipScaleY, 1.0);
    EXPECT_EQ(b.clipParamScale, 1.0);
    EXPECT_EQ(b.clipParamA, 1);
    EXPECT_EQ(b.clipParamB, 1);
    EXPECT_EQ(b.clipParamC, 0);
    // Bytes 8 to 11, and every byte from 418 to the end of the block, must start at zero.
    for (std::size_t i = 8; i < 12; ++i)
        EXPECT_EQ(r->block[i], 0) << i;
    for (std::size_t i = 418; i < kBlockSize; ++i)
        EXPECT_EQ(r->block[i], 0) << i;
    EXPECT_TRUE(r->wideText.empty());
    EXPECT_TRUE(r->points.empty());
    EXPECT_TRUE(r->pictureStream.isEmpty());
}

TEST(RecordLayout, FontNameIsLengthPrefixedAndCappedAt32)
{
    itemRec_t r;
    // A 40-character name is cut to 32: the length byte becomes 32 and only the first 32
    // characters are kept.
    setFontName(r, std::string(40, 'x'));
    EXPECT_EQ(r.item.fontName[0], 32);
    EXPECT_EQ(fontName(r), std::string(32, 'x'));
    r.item.fontName[0] = 200;                    // a hostile length byte reads as 32 characters
    // The length byte is set above 32 directly, and fontName still returns 32 characters, so the
    // read stays inside the 32 character slots.
    EXPECT_EQ(fontName(r).size(), 32u);
}
