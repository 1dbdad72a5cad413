#pragma once

#include <QByteArray>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark::document {

class itemList_t;
struct itemListState_t;
struct PageSetupState;

static_assert(std::endian::native == std::endian::little,
              "the persisted block is little-endian and is written as it lies in memory");

// Kind codes. The range kPointKindFirst..kPointKindLast is what "has a point list" means
// everywhere, including codes inside it that no tool produces.
namespace kind {
inline constexpr std::int32_t kText = 1000100;
inline constexpr std::int32_t kLine = 1000200;
inline constexpr std::int32_t kTriangle = 1000300;
inline constexpr std::int32_t kSquare = 1000400;
inline constexpr std::int32_t kRectangle = 1000500;
inline constexpr std::int32_t kCircle = 1000600;
inline constexpr std::int32_t kEllipse = 1000700;
inline constexpr std::int32_t kPolygon = 1000800;
inline constexpr std::int32_t kStar = 1000900;
inline constexpr std::int32_t kPie = 1001000;
inline constexpr std::int32_t kArc = 1001100;
inline constexpr std::int32_t kSpline = 1001200;
inline constexpr std::int32_t kCurve = 1001400;
inline constexpr std::int32_t kPointKindFirst = 1000300;
inline constexpr std::int32_t kPointKindLast = 1002000;
inline constexpr std::int32_t kClipOutline = 1003000;      // also the first clip cache record
inline constexpr std::int32_t kRoundClipOutline = 1003001;
inline constexpr std::int32_t kClipCache = 1003100;
inline constexpr std::int32_t kPictureClip = 1004000;
inline constexpr std::int32_t kGroup = 1005000;
inline constexpr std::int32_t kHeader = 2000000;
inline constexpr std::int32_t kDeadCopy = 3000000;
inline constexpr std::int32_t kGrid = 4000000;
inline constexpr std::int32_t kPictureData = 5000000;
// The stock a design was made for (see StockRecord.h). Readers that do not know it read its
// block, find no payload, and carry it along untouched.
inline constexpr std::int32_t kStock = 6000000;
// How the cards of a sheet are printed for cutting (see PrintMarks.h); carried along the same way.
inline constexpr std::int32_t kPrintMarks = 6100000;
// How long the label of a continuous roll is (see RollLength.h); carried along the same way.
inline constexpr std::int32_t kRollLength = 6200000;
// A barcode or 2-D code placed by its box (see BarcodeRecord.h). Its data follows it in the file
// as records of kind kBarcodeData, which hold it in their blocks: no record of either kind has a
// payload, so readers that know neither step over both and carry them along.
inline constexpr std::int32_t kBarcode = 1006000;
inline constexpr std::int32_t kBarcodeData = 1006100;
// The merge of a design with a data file (see MergeRecord.h), carried along by older readers
// as the stock record is.
inline constexpr std::int32_t kMerge = 7000000;
// The back of the card (see BackSide.h): a record that names the back's records, followed by
// records of kind kBackSideData that hold them, as a file holds records, in their blocks. No
// payload in either, so readers that know neither step over both and carry them along.
inline constexpr std::int32_t kBackSide = 8000000;
inline constexpr std::int32_t kBackSideData = 8000100;
// How a text fits a width (see TextFit.h): a record after the text's block, without payload, so
// that readers that do not know it step over it and print the text at its own size.
inline constexpr std::int32_t kTextFit = 1007000;

constexpr bool isPointDefined(std::int32_t k) { return k >= kPointKindFirst && k <= kPointKindLast; }
// The items proper: selectable, movable, copyable and undoable.
constexpr bool isItem(std::int32_t k)
{
    return (k >= kText && k <= kPointKindLast) || k == kPictureClip || k == kBarcode;
}
} // namespace kind

namespace recordClass {
inline constexpr std::int32_t kItem = 0;
inline constexpr std::int32_t kLinePattern = 3;
inline constexpr std::int32_t kPictureData = 6;
inline constexpr std::int32_t kStock = 7;
inline constexpr std::int32_t kPrintMarks = 8;
inline constexpr std::int32_t kBarcodeData = 9;
inline constexpr std::int32_t kMerge = 10;
inline constexpr std::int32_t kBackSide = 11;
inline constexpr std::int32_t kBackSideData = 12;
inline constexpr std::int32_t kRollLength = 13;
inline constexpr std::int32_t kTextFit = 14;
inline constexpr std::int32_t kHeader = 2000000;
} // namespace recordClass

inline constexpr std::uint32_t kSignature = 147483647;   // 0x08CA6BFF, in every block
inline constexpr std::int32_t kFormatVersion = 164;
inline constexpr std::size_t kBlockSize = 448;
inline constexpr std::size_t kSavedPointSize = 56;
inline constexpr char16_t kTextSeparator = 0x07EC;       // not U+2028
inline constexpr std::size_t kMaxTextUnits = 1024000;    // every text scan stops here
inline constexpr std::int32_t kWhite = 16777215;
inline constexpr double kDefaultCurveTension = 0.27614237;

// A Windows-style rectangle: right and bottom lie one past the last pixel.
struct rect_t
{
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const rect_t&, const rect_t&) = default;
};

#pragma pack(push, 1)

// The 56 saved bytes of a vertex; written to files as they stand.
struct pointRec_t
{
    std::int32_t x = 0, y = 0;
    std::int32_t refX = 0, refY = 0;          // the anchor when the current change began
    std::int32_t inX = 0, inY = 0;            // first control point (curves)
    std::int32_t outX = 0, outY = 0;          // second control point
    std::int32_t startInX = 0, startInY = 0, startOutX = 0, startOutY = 0;
    std::uint8_t flags[2] = {0, 0};
    std::uint8_t reserved[6] = {0, 0, 0, 0, 0, 0};
};
static_assert(sizeof(pointRec_t) == kSavedPointSize);

// What a picture clip shows of its picture, as `clipShape` stores it.
enum class ClipShape : std::int32_t { WholePicture = 0, Rectangle = 1, Round = 2 };

// Fields at 0..115 are the same for every record; each view of the block repeats them so
// that `rec.header.kind` and `rec.item.kind` both read naturally.
#define QUILLMARK_BLOCK_HEAD                                                                        \
    std::int32_t recordClass;                                                                       \
    std::int32_t kind;                                                                              \
    std::int32_t reserved8;                                                                         \
    std::int32_t windowId;                                                                          \
    std::int32_t x1, y1, x2, y2;                                                                    \
    std::int32_t minX, maxX, minY, maxY;                                                            \
    std::int32_t width;                                                                             \
    std::int32_t height;                                                                            \
    std::int32_t length;                                                                            \
    std::uint32_t signature;                                                                        \
    std::uint8_t selected;                                                                          \
    std::uint8_t extending;                                                                         \
    std::uint8_t hidden;                                                                            \
    std::uint8_t marked;                                                                            \
    std::int32_t stackOrder;                                                                        \
    double fx1, fy1, fx2, fy2;                                                                      \
    double angle;                                                                                   \
    std::int32_t payloadSize;

// The block as drawable items (and dead copies, groups, the grid record) see it.
struct itemBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t reserved116;
    std::int32_t lineColor;
    std::int32_t lineWidthPx;
    std::int32_t fontSize;
    std::int32_t textColor;
    std::int32_t textAngle;          // tenths of a degree
    std::int32_t fontWeight;
    std::uint8_t textOptions[4];     // italic, underline, strike-out, justification
    std::uint8_t fontName[33];       // length byte, then up to 32 characters
    std::int32_t charset;
    std::int32_t textDirection;
    std::int32_t reserved189;
    std::int32_t reserved193;
    double lineWeight;               // millimetres
    double outlineWeight;            // millimetres
    std::int32_t linePattern;
    std::int32_t fill;
    double directionLock;            // degrees, -1 any
    std::int32_t historyState;
    std::int32_t stackMove;
    std::int32_t recordId;
    std::int32_t editStep;
    std::int32_t replacesId;
    std::int32_t sides;
    std::int32_t startX1, startY1, startX2, startY2;
    std::int32_t reserved269;
    std::int32_t shapeState;
    double curveTension;
    std::int32_t clipShape;
    std::int32_t pictureKey;
    std::int32_t srcLeft, srcTop, srcRight, srcBottom;
    double clipScaleX;
    double clipScaleY;
    double clipRotation;
    double clipRotationStart;
    std::int32_t saturation, contrast, lightness;
    std::int32_t reserved353[3];
    std::int32_t clipParamA, clipParamB;
    std::int32_t clipParamC;
    double clipParamScale;
    std::int32_t pictureWidth, pictureHeight;
    std::int32_t groupId;
    std::int32_t reserved397[2];
    std::int32_t oldPayloadA, oldPayloadB;
    std::uint8_t frameOn;
    std::uint8_t shadowElevation;
    std::uint8_t shadowFade;
    std::uint8_t shadowLightness;
    std::uint8_t plastic;
    // A picture clip whose picture a merge takes from a field of each record (ClipField.h). A
    // text keeps its fit to a width in the same bytes while it is in memory (TextFit.h).
    std::uint8_t pictureFieldVersion; // 1; 0: the clip shows its own picture
    std::uint8_t pictureFieldFill;    // 0: the record's picture fits inside the clip, 1: fills it
    std::uint8_t pictureFieldLength;  // bytes of the field's name
    std::uint8_t pictureField[27];    // the name, UTF-8
};

// The document header's view.
struct headerBlock_t
{
    QUILLMARK_BLOCK_HEAD
    double zoom;
    std::int32_t unitsMode;          // 1 pixels, 2 millimetres, 3 inches
    double scaleX;                   // canvas pixels per user unit
    double scaleY;
    std::int32_t angleSetting;
    double originX, originY, cardWidth, cardHeight;   // user units
    std::uint8_t modified;
    double gridStepX;
    double gridStepY;
    std::uint8_t gridFlags[6];
    std::int32_t pageSetupType;
    std::int32_t orientation;
    std::int32_t presetIndex;
    double pageSetupValues[12];
    std::int32_t rows;
    std::int32_t columns;
    std::uint8_t rowFold;
    std::uint8_t columnFold;
    std::uint8_t keepHistory;
    std::uint8_t reserved322;
    std::int32_t formatVersion;
    std::uint8_t lightDirection;
    std::uint8_t reserved328[120];
};

// A picture data record's view: where it differs from an item's.
struct pictureDataBlock_t
{
    QUILLMARK_BLOCK_HEAD
    double pictureScale;
    std::uint8_t itemFields124[161];
    std::int32_t pictureType;        // 1 GIF, 2 BMP, 3 icon, 4 JPEG, 5 metafile
    std::int32_t pictureKey;
    std::uint8_t itemFields293[155];
};

// A custom line pattern's view (record class 3).
struct linePatternBlock_t
{
    QUILLMARK_BLOCK_HEAD
    double segmentMm[12];            // drawn, skipped, drawn, ...
    std::int32_t segmentCount;
    std::uint8_t reserved216[232];
};

// One grid of labels of a stock record, lengths in micrometres from the paper's corner.
struct stockLayout_t
{
    std::int16_t across;
    std::int16_t down;
    std::int32_t x0Um, y0Um;
    std::int32_t stepXUm, stepYUm;
};

// A stock record's view (record class 7; see StockRecord.h). Everything lives in the block and
// the payload size stays 0, so that a reader that does not know the kind steps over it. Lengths
// are whole micrometres: finer than any printer, and half the bytes of a double.
struct stockBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t stockVersion;       // 1; later versions only add fields in the reserved bytes
    std::int32_t labelShape;         // 0 rectangle, 1 round, 2 ellipse, 3 disc
    std::int32_t labelWidthUm;
    std::int32_t labelHeightUm;
    std::int32_t cornerRadiusUm;     // rectangle
    std::int32_t radiusUm;           // round and disc
    std::int32_t holeRadiusUm;       // disc
    std::int32_t safeMarginUm;
    std::int32_t wasteXUm;           // how far printing may run past the label's edge
    std::int32_t wasteYUm;
    std::uint8_t brand[64];          // length byte, then up to 63 bytes of UTF-8
    std::uint8_t reserved220[9];
    // Readers renumber the history fields of every record they load (229..252): nothing here.
    std::uint8_t historyFields[24];
    std::uint8_t part[64];
    std::uint8_t extraLayoutCount;   // the grids after the first
    stockLayout_t extraLayouts[5];
    stockLayout_t firstLayout;       // the header's grid when the stock was applied
    std::uint8_t reserved438[10];
};

// A merge record's view (record class 10; see MergeRecord.h). As with the stock record everything
// lives in the block and the payload size stays 0. The data file's path (UTF-8) is split around
// the history fields, which readers renumber.
struct mergeBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t mergeVersion;       // 1; later versions only add fields in the reserved bytes
    std::int32_t firstRecord;        // from 1
    std::int32_t lastRecord;         // 0: to the last
    std::int32_t copies;             // labels per record
    std::int32_t startLabel;         // the first sheet starts at this label, from 1
    std::int32_t firstNumber;        // the number of the first label printed
    std::uint8_t delimiter;          // 0 found from the file, 1 comma, 2 semicolon, 3 tab
    std::uint8_t firstRowNames;      // 1: the first row names the fields
    std::uint8_t pathFlags;          // 1: the path stays absolute, as the user asked
    std::uint8_t copiesFieldLength;  // bytes of the name of the field of copies, after the path's
    std::uint8_t pathLength;         // bytes of the path, at most 255 with the field's name
    std::uint8_t pathHead[84];       // the first 84 bytes of the path and the name
    // Readers renumber the history fields of every record they load (229..252): nothing here.
    std::uint8_t historyFields[24];
    std::uint8_t pathTail[171];      // the rest
    std::int64_t dataBytes;          // the data file's size and time when the design was saved;
    std::int64_t dataModifiedMs;     // 0: not known
    std::uint8_t reserved440[8];
};

// A print-marks record's view (record class 8; see PrintMarks.h): a few bytes in the block, no
// payload, so that older readers step over it.
struct printMarksBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t marksVersion;       // 1; later versions only add fields in the reserved bytes
    std::uint8_t cropMarks;          // 1: marks outside the cards' corners
    std::int32_t bleedUm;            // 0..3000
    std::uint8_t reserved125[104];
    // Readers renumber the history fields of every record they load (229..252): nothing here.
    std::uint8_t historyFields[24];
    std::uint8_t reserved253[195];
};

// A roll-length record's view (record class 13; see RollLength.h): a few bytes in the block, no
// payload, so that older readers step over it.
struct rollLengthBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t rollVersion;        // 1; later versions only add fields in the reserved bytes
    std::uint8_t fitContent;         // 1: each label as long as what is on it
    std::int32_t minLengthUm;
    std::int32_t maxLengthUm;
    std::uint8_t reserved129[100];
    // Readers renumber the history fields of every record they load (229..252): nothing here.
    std::uint8_t historyFields[24];
    std::uint8_t reserved253[195];
};

// A barcode's view (kind 1006000, class 0; see BarcodeRecord.h). Its own fields lie where a
// text keeps its font (128..180), which copying a record carries over; the rest is an item's.
struct barcodeBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t reserved116;
    std::int32_t lineColor;
    std::int32_t lineWidthPx;
    std::int32_t symbology;          // the barcode library's number
    std::int32_t foreground;         // COLORREF
    std::int32_t background;         // COLORREF; -1 none
    std::uint8_t variant;            // a length of a symbology drawn in several (EAN-13, EAN-8)
    std::uint8_t showText;           // the human-readable text under linear codes
    std::uint8_t quietZones;         // the margins scanners need kept inside the box
    std::uint8_t errorCorrection;    // 0: the library's choice
    std::uint8_t quarterTurns;       // counter-clockwise on the screen, 0..3
    std::uint8_t barcodeVersion;     // 1; later versions only add fields in the reserved bytes
    std::uint8_t quarterTurnsStart;  // the turns as the current change began, as startX1.. the box
    std::uint8_t reserved147;
    // In the file: the UTF-8 bytes of the data that its data records hold, their key and CRC-32
    // (the writer sets them). In memory the data is the record's text, and a negative dataBytes
    // says it could not be read.
    std::int32_t dataBytes;
    std::int32_t dataKey;
    std::uint32_t dataCrc;
    std::uint8_t reserved160[21];
    std::uint8_t itemFields181[267];
};

// A record of a barcode's data (kind 1006100, class 9). Bytes 16..111 and 229..252 are left
// alone: readers derive the first from the doubles and renumber the second in every record.
struct barcodeDataBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t dataKey;            // the barcode's
    std::int32_t chunkIndex;         // from 0, in the order of the data
    std::int32_t chunkBytes;
    std::uint8_t bytesA[101];
    std::uint8_t historyFields[24];
    std::uint8_t bytesB[195];
};

// The back side's record (kind 8000000, class 11; see BackSide.h): what the data records after it
// hold, in its block alone.
struct backSideBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t backVersion;        // 1; later versions only add fields in the reserved bytes
    std::int32_t streamBytes;        // the back's records as a file holds them
    std::int32_t chunkCount;         // data records that follow
    std::uint32_t streamCrc;         // CRC-32 of those bytes
    std::uint8_t reserved132[97];
    // Readers renumber the history fields of every record they load (229..252): nothing here.
    std::uint8_t historyFields[24];
    std::uint8_t reserved253[195];
};

// A record of the back's bytes (kind 8000100, class 12). Bytes 16..111 and 229..252 are left
// alone, as in a barcode's data record.
struct backSideDataBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t chunkIndex;         // from 0, in the order of the bytes
    std::int32_t chunkBytes;
    std::int32_t reserved124;
    std::uint8_t bytesA[101];
    std::uint8_t historyFields[24];
    std::uint8_t bytesB[195];
};

// A text's fit record (kind 1007000, class 13; see TextFit.h): the fit of the text whose block
// carries the same key, in its block alone.
struct textFitBlock_t
{
    QUILLMARK_BLOCK_HEAD
    std::int32_t fitVersion;         // 1; later versions only add fields in the reserved bytes
    std::int32_t fitKey;             // the text's
    std::uint8_t mode;               // 1 shrink, 2 wrap
    std::uint8_t mostLines;          // wrap: 0 any number
    std::uint8_t reserved126[2];
    std::int32_t widthUnits;         // canvas units along the baseline
    std::int32_t smallestPt;
    std::uint8_t reserved136[93];
    // Readers renumber the history fields of every record they load (229..252): nothing here.
    std::uint8_t historyFields[24];
    std::uint8_t reserved253[195];
};

#undef QUILLMARK_BLOCK_HEAD
#pragma pack(pop)

static_assert(sizeof(itemBlock_t) == kBlockSize);
static_assert(sizeof(headerBlock_t) == kBlockSize);
static_assert(sizeof(pictureDataBlock_t) == kBlockSize);
static_assert(sizeof(linePatternBlock_t) == kBlockSize);
static_assert(sizeof(stockBlock_t) == kBlockSize);
static_assert(sizeof(mergeBlock_t) == kBlockSize);
static_assert(offsetof(mergeBlock_t, mergeVersion) == 116);
static_assert(offsetof(mergeBlock_t, pathLength) == 144);
static_assert(offsetof(mergeBlock_t, historyFields) == 229);
static_assert(offsetof(mergeBlock_t, pathTail) == 253);
static_assert(offsetof(mergeBlock_t, dataBytes) == 424);
static_assert(sizeof(printMarksBlock_t) == kBlockSize);
static_assert(offsetof(printMarksBlock_t, bleedUm) == 121);
static_assert(offsetof(printMarksBlock_t, historyFields) == 229);
static_assert(sizeof(rollLengthBlock_t) == kBlockSize);
static_assert(offsetof(rollLengthBlock_t, minLengthUm) == 121);
static_assert(offsetof(rollLengthBlock_t, historyFields) == 229);
static_assert(sizeof(backSideBlock_t) == kBlockSize);
static_assert(offsetof(backSideBlock_t, historyFields) == 229);
static_assert(sizeof(backSideDataBlock_t) == kBlockSize);
static_assert(offsetof(backSideDataBlock_t, bytesA) == 128);
static_assert(offsetof(backSideDataBlock_t, historyFields) == 229);
static_assert(offsetof(backSideDataBlock_t, bytesB) == 253);
static_assert(sizeof(textFitBlock_t) == kBlockSize);
static_assert(offsetof(textFitBlock_t, widthUnits) == 128);
static_assert(offsetof(textFitBlock_t, historyFields) == 229);
static_assert(sizeof(barcodeBlock_t) == kBlockSize);
static_assert(sizeof(barcodeDataBlock_t) == kBlockSize);
static_assert(offsetof(barcodeBlock_t, symbology) == 128);
static_assert(offsetof(barcodeBlock_t, dataBytes) == 148);
static_assert(offsetof(barcodeBlock_t, itemFields181) == 181);
static_assert(offsetof(barcodeDataBlock_t, bytesA) == 128);
static_assert(offsetof(barcodeDataBlock_t, historyFields) == 229);
static_assert(offsetof(barcodeDataBlock_t, bytesB) == 253);
static_assert(offsetof(stockBlock_t, brand) == 156);
static_assert(offsetof(stockBlock_t, historyFields) == 229);
static_assert(offsetof(stockBlock_t, part) == 253);
static_assert(offsetof(stockBlock_t, extraLayouts) == 318);
static_assert(offsetof(stockBlock_t, firstLayout) == 418);
static_assert(offsetof(itemBlock_t, payloadSize) == 112);
static_assert(offsetof(itemBlock_t, fontName) == 148);
static_assert(offsetof(itemBlock_t, charset) == 181);
static_assert(offsetof(itemBlock_t, lineWeight) == 197);
static_assert(offsetof(itemBlock_t, linePattern) == 213);
static_assert(offsetof(itemBlock_t, recordId) == 237);
static_assert(offsetof(itemBlock_t, clipShape) == 285);
static_assert(offsetof(itemBlock_t, clipParamScale) == 377);
static_assert(offsetof(itemBlock_t, groupId) == 393);
static_assert(offsetof(itemBlock_t, frameOn) == 413);
static_assert(offsetof(itemBlock_t, pictureFieldVersion) == 418);
static_assert(offsetof(headerBlock_t, modified) == 180);
static_assert(offsetof(headerBlock_t, pageSetupType) == 203);
static_assert(offsetof(headerBlock_t, pageSetupValues) == 215);
static_assert(offsetof(headerBlock_t, rows) == 311);
static_assert(offsetof(headerBlock_t, formatVersion) == 323);
static_assert(offsetof(headerBlock_t, lightDirection) == 327);
static_assert(offsetof(pictureDataBlock_t, pictureType) == 285);
static_assert(offsetof(linePatternBlock_t, segmentCount) == 212);

// A gridline of the grid record. Only the position is kept: a design may hold thousands, and
// the ruler marker follows from the position whenever it is drawn or hit.
struct gridline_t
{
    std::int32_t position = 0;            // canvas units; the centre of its ruler marker
    std::uint8_t deleted = 0;             // a deleted gridline is neither drawn nor saved
    friend bool operator==(const gridline_t&, const gridline_t&) = default;
};

// New designs stop at this many gridlines per axis, and the reader ignores any beyond it.
inline constexpr std::size_t kMaxGridlinesPerAxis = 10001;

// Size of the ruler's anchor marker picture and the gap beside it; a gridline's position is
// the centre of its marker.
inline constexpr std::int32_t kMarkerSize = 7;
inline constexpr std::int32_t kRulerGap = 4;
inline gridline_t verticalGridline(std::int32_t position) { return {position}; }
inline gridline_t horizontalGridline(std::int32_t position) { return {position}; }
inline std::int32_t verticalPosition(const gridline_t& g) { return g.position; }
inline std::int32_t horizontalPosition(const gridline_t& g) { return g.position; }
// The anchor markers on the top and left rulers. A position near either end of int32 (only a
// hostile file holds one) gives a marker squeezed against that end, never an overflow.
rect_t verticalMarker(const gridline_t& gridline);
rect_t horizontalMarker(const gridline_t& gridline);

// One record of a design. What the screen derives from a record (handle save-unders, prepared
// clip bitmaps) is kept by the editor and the paint pipeline by record id, not here. The
// in-memory part is never written; the block is written exactly as
// it lies in memory. The views of the block share its bytes: read a record with the view
// of its kind.
//
// recordClass, recordId, editStep, stackOrder, groupId and historyState feed the list's cached
// maxima and its history index: change them on a record that is in a list through the setters
// below, never by assignment.
struct itemRec_t
{
    itemRec_t() noexcept;
    ~itemRec_t();
    itemRec_t(const itemRec_t&) = delete;
    itemRec_t& operator=(const itemRec_t&) = delete;

    itemRec_t* prev = nullptr;
    itemRec_t* next = nullptr;
    itemListState_t* owner = nullptr;            // the caches of the list holding it

    std::u16string wideText;                                // empty: no text
    std::vector<std::int32_t> historyTags;                  // page-history selection tags
    std::vector<gridline_t> gridlinesX;                     // grid record: vertical gridlines
    std::vector<gridline_t> gridlinesY;                     // grid record: horizontal gridlines
    std::vector<pointRec_t> points;                         // point-defined kinds
    QByteArray pictureStream;                               // picture data: the picture's bytes
    // Grid record of an applied page setup's step: the page setup that is the design's while
    // this version is live, which undo and redo give the header back (PageSetupSteps.h).
    std::shared_ptr<const PageSetupState> pageSetup;

    union {
        itemBlock_t item;
        headerBlock_t header;
        pictureDataBlock_t picture;
        linePatternBlock_t pattern;
        stockBlock_t stock;
        mergeBlock_t merge;
        printMarksBlock_t marks;
        rollLengthBlock_t roll;
        barcodeBlock_t barcode;
        barcodeDataBlock_t barcodeData;
        backSideBlock_t backSide;
        backSideDataBlock_t backSideData;
        textFitBlock_t textFit;
        std::uint8_t block[kBlockSize];
    };

    void setRecordClass(std::int32_t value);
    void setRecordId(std::int32_t value);
    void setEditStep(std::int32_t value);
    void setStackOrder(std::int32_t value);
    void setGroupId(std::int32_t value);
    void setHistoryState(std::int32_t value);
    // Shows (0) or hides (255) the record.
    void setHidden(std::uint8_t value);
    // Copies 448 bytes over the block (file reading, building from a description).
    void assignBlock(const std::uint8_t* bytes);

    bool isClass0() const { return item.recordClass == recordClass::kItem; }
    bool isLive() const { return item.hidden == 0; }
};

// Sets every default of a new record of `kind` on a zero-filled block, except `recordId`,
// which depends on the list.
void setRecordDefaults(itemRec_t& record, std::int32_t kind);

// A clip's shape; any stored value but Round is drawn as a rectangle, as a whole picture is.
inline ClipShape clipShapeOf(const itemRec_t& clip)
{
    return clip.item.clipShape == std::int32_t(ClipShape::Round) ? ClipShape::Round : ClipShape::Rectangle;
}
inline bool isRoundClip(const itemRec_t& clip) { return clipShapeOf(clip) == ClipShape::Round; }

// Font name: a length byte followed by at most 32 Latin-1 characters.
std::string fontName(const itemRec_t& record);
void setFontName(itemRec_t& record, std::string_view name);

// --- record operations ------------------------------------------------------------------------

itemRec_t* createRecord(itemList_t* list, std::int32_t kind);
itemRec_t* copyRecord(itemList_t* list, itemRec_t* source);
// Every point's reference position and saved control points from its live ones: the start of
// the next change (and the place its centre handle is laid out from).
void takeReferencePoints(itemRec_t& record);
// The inverse: every point back at its reference position (the start of the change).
void restoreReferencePoints(itemRec_t& record);
// Derived fields after the defining points changed.
void deriveFields(itemRec_t& record);
void deriveFromPageUnits(itemRec_t* record, double dpiX, double dpiY);
void deriveFromCanvasUnits(itemRec_t* record, double dpiX, double dpiY);
// Moves an item by whole canvas units: its defining points, box and every vertex with its
// control points. A move changes no size, so the box goes along rather than being measured
// again. The start points and reference positions are then taken where it lies, as a change
// begins, so that a drag or another move within the same step starts from there.
void moveRecord(itemRec_t& record, std::int32_t dx, std::int32_t dy, double dpiX, double dpiY);

int textCharacterCount(const itemRec_t* record);
int textLineCount(const itemRec_t* record);
std::u16string textLine(const itemRec_t* record, int i);   // 1-based
void setText(itemRec_t* record, std::u16string_view text);
std::u16string getText(const itemRec_t* record);
// The same text without a copy; valid until the record's text changes.
std::u16string_view textView(const itemRec_t* record);

itemRec_t* findRecord(const itemList_t* list, std::int32_t kind);
itemRec_t* findLiveRecord(const itemList_t* list, std::int32_t kind);
bool isSelected(const itemRec_t* record);

} // namespace quillmark::document
