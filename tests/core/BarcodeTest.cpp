// Barcode items: encoding a table of symbologies and data with the library's reasons, drawing
// with exact edges at print resolution, the crossed box of refused data, the caches, the
// record in the file (round trip, damage, hostile values), and editing through the handles.

#include "EditingFixtures.h"

#include "document/BarcodeRecord.h"
#include "document/DesignFile.h"
#include "document/History.h"
#include "editing/DesignEditor.h"
#include "editing/Handles.h"
#include "editing/Transforms.h"
#include "render/OutputRender.h"
#include "render/PaintTarget.h"
#include "render/barcode/BarcodeCatalogue.h"
#include "render/barcode/BarcodeDrawing.h"
#include "render/barcode/BarcodeEncoding.h"
#include "render/barcode/QrData.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <numbers>

namespace quillmark::testing {
namespace {

using namespace quillmark::render::barcode;
using document::BarcodeOptions;
namespace kind = document::kind;

// Symbology numbers as the encoder takes them in BarcodeOptions::symbology; the tests name a
// symbology by number and never by catalogue name.
constexpr std::int32_t kDataMatrix = 71, kCode128 = 20, kPdf417 = 55, kAztec = 92, kMaxiCode = 57, kCode39 = 8;

// Only the symbology and its variant are set; every other option keeps its BarcodeOptions default,
// so two cases differ only in what they name.
BarcodeOptions optionsOf(std::int32_t symbology, std::int32_t variant = 0)
{
    BarcodeOptions o;
    o.symbology = symbology;
    o.variant = variant;
    return o;
}

// Appends a barcode record whose corners come from the box as left/top plus width/height, so x2
// and y2 lie one past the last unit: QRect(10, 10, 100, 100) gives x1 = 10 and x2 = 110, where
// QRect::right() would give 109.
itemRec_t* addBarcode(itemList_t& design, QRect box, const QString& data, BarcodeOptions options = {},
                      std::int32_t stack = 1)
{
    itemRec_t* r = design.append(kind::kBarcode);
    document::setBarcodeOptions(*r, options);
    // EXPECT rather than ASSERT, because the helper returns a pointer; a refused store is recorded
    // as a failure and the record is still returned.
    EXPECT_TRUE(document::setBarcodeData(*r, data));
    r->item.x1 = box.left();
    r->item.y1 = box.top();
    r->item.x2 = box.left() + box.width();
    r->item.y2 = box.top() + box.height();
    r->setStackOrder(stack);
    // Both derivations run last, after the data, options, corners and stack order are in place.
    document::deriveFields(*r);
    document::deriveFromCanvasUnits(r, kScreen96.dpiX, kScreen96.dpiY);
    return r;
}

// Each case states whether the encoding is refused and a fragment its message must contain,
// ignoring case; an empty fragment on an accepted case means no message at all, while a refused
// case with an empty fragment need only give some reason.
TEST(Barcode, EncodesATableOfSymbologiesAndGivesTheLibrarysReasonForRefusedData)
{
    struct Case
    {
        std::int32_t symbology;
        std::int32_t variant;
        QString data;
        bool refused;
        QString message;      // contained in the message; empty: no message at all
    };
    // Eight thousand letters, more than a QR code can hold, so that case must be refused.
    const QString tooMuch(8000, u'Z');
    // EAN-13 shows four outcomes: 12 digits get a check digit and a note but are accepted, 13
    // digits with the right check digit pass silently, a letter is refused, and a wrong last digit
    // is refused naming the check digit; variant 7 is refused like the unknown symbology 9999.
    const Case cases[] = {
        {document::kQrCodeSymbology, 0, QStringLiteral("https://example.org/cards"), false, {}},
        {kEanNumber, kEan13Variant, QStringLiteral("400638133393"), false, QStringLiteral("Check digit added")},
        {kEanNumber, kEan13Variant, QStringLiteral("4006381333931"), false, {}},
        {kEanNumber, kEan13Variant, QStringLiteral("40063813339A"), true, QStringLiteral("EAN-13 takes 12 or 13 digits")},
        {kEanNumber, kEan13Variant, QStringLiteral("4006381333932"), true, QStringLiteral("check digit")},
        {kEanNumber, kEan8Variant, QStringLiteral("9638507"), false, QStringLiteral("Check digit added")},
        {kCode128, 0, QStringLiteral("SHELF-42/b"), false, {}},
        {kCode128, 0, QString(), true, QStringLiteral("")},
        {kDataMatrix, 0, QStringLiteral("ASSET-0042"), false, {}},
        {document::kQrCodeSymbology, 0, tooMuch, true, QStringLiteral("")},
        {kPdf417, 0, QStringLiteral("PDF417 data"), false, {}},
        {kAztec, 0, QStringLiteral("Aztec data"), false, {}},
        {kCode39, 0, QStringLiteral("CODE39"), false, {}},
        {9999, 0, QStringLiteral("1"), true, QStringLiteral("does not know")},
        {kEanNumber, 7, QStringLiteral("400638133393"), true, QStringLiteral("does not know")},
    };
    for (const Case& c : cases) {
        // The trace cuts the data to its first 20 characters, so the 8000-letter case stays
        // readable.
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(c.symbology).arg(c.variant).arg(c.data.left(20)).toStdString());
        const BarcodeEncoding e = encodeBarcode(optionsOf(c.symbology, c.variant), c.data);
        EXPECT_EQ(e.refused(), c.refused) << e.message.toStdString();
        if (c.refused)
            EXPECT_FALSE(e.message.isEmpty());   // a reason, always
        if (!c.message.isEmpty())
            EXPECT_TRUE(e.message.contains(c.message, Qt::CaseInsensitive)) << e.message.toStdString();
        else if (!c.refused)
            EXPECT_TRUE(e.message.isEmpty()) << e.message.toStdString();
        // An accepted encoding must have something to draw, bars or hexagons, since a code may be
        // made of hexagons alone.
        if (!c.refused)
            EXPECT_FALSE(e.symbol->bars.empty() && e.symbol->hexagons.empty());
    }
}

TEST(Barcode, TheCatalogueListsTheCommonOnesFirstAndMaxiCodeDrawsHexagonsAndRings)
{
    const std::vector<Symbology>& all = symbologies();
    // The catalogue holds the common entries first and more than twenty others after them.
    ASSERT_GT(all.size(), std::size_t(kCommonSymbologies) + 20);
    const QStringList common{"QR Code", "Data Matrix", "EAN-13", "EAN-8", "UPC-A", "UPC-E",
                             "Code 128", "Code 39", "ITF-14", "GS1-128", "PDF417", "Aztec"};
    // Checked by position; the list holds twelve names, so this loop relies on kCommonSymbologies
    // being at most twelve.
    for (int i = 0; i < kCommonSymbologies; ++i)
        EXPECT_EQ(all[std::size_t(i)].name, common[i]);
    // MaxiCode is the case that draws hexagons and rings rather than bars.
    const BarcodeEncoding maxi = encodeBarcode(optionsOf(kMaxiCode), QStringLiteral("MaxiCode"));
    ASSERT_FALSE(maxi.refused()) << maxi.message.toStdString();
    EXPECT_FALSE(maxi.symbol->hexagons.empty());
    EXPECT_FALSE(maxi.symbol->rings.empty());
}

// The design drawn for output at `dpi`, onto white.
QImage printed(const itemList_t& design, double dpi, QSize canvasUnits)
{
    // Canvas units are 96 to the inch, so the scale is dpi / 96 and the size is truncated: 120
    // units at 600 dpi gives 750 pixels.
    const double scale = dpi / 96.0;
    QImage image(QSize(int(canvasUnits.width() * scale), int(canvasUnits.height() * scale)), QImage::Format_RGB32);
    image.fill(Qt::white);
    render::renderDesignForOutput(image, design, render::CanvasMapping::output(scale, scale, 0, 0), nullptr, kScreen96);
    return image;
}

TEST(Barcode, ModulesHaveExactEdgesAt600DpiAndFollowTheBox)
{
    itemList_t design;
    buildPixelDesign(design);
    BarcodeOptions qr;
    qr.quietZones = 0;
    const itemRec_t* code = addBarcode(design, QRect(10, 10, 100, 100), QStringLiteral("https://example.org"), qr);
    const QImage image = printed(design, 600, QSize(120, 120));
    // Only black and white: no grey edge anywhere, however the modules fall on the pixels.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The alpha byte is masked off, so only the colour is compared with pure black and
            // pure white.
            const QRgb c = image.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
        }
    // Without quiet zones the finder pattern's corner is the box's: 625 output pixels square.
    const double scale = 600.0 / 96;
    // The box's edge at 10 units falls at 62.5 pixels, which splits pixel 62; pixel 63 (the
    // ceiling) is wholly inside and must be black, and pixel 61 (the floor less one) is wholly
    // outside and must be white.
    EXPECT_EQ(colorAt(image, int(std::ceil(10 * scale)), int(std::ceil(10 * scale))), 0x000000u);
    EXPECT_EQ(colorAt(image, int(std::floor(10 * scale)) - 1, int(std::ceil(10 * scale))), 0xFFFFFFu);
    const BarcodeVector placed = *barcodeVector(*code);
    // The module width is in canvas units: 100 units over 25 modules is 4 units a module.
    EXPECT_NEAR(placed.moduleWidth * 25, 100, 1e-9);   // the 25 modules of a version 2 symbol fill the box
}

TEST(Barcode, QuarterTurnsTurnTheBarsAndAStretchedLinearCodeFillsItsBox)
{
    const BarcodeEncoding e = encodeBarcode(optionsOf(kCode128), QStringLiteral("ABC"));
    ASSERT_FALSE(e.refused());
    const QRectF box(0, 0, 300, 80);
    // The same Code 128 symbol is placed with no turn in a 300 by 80 box and with one quarter turn
    // in the 80 by 300 box, so the bars must swap from tall to wide.
    const BarcodeVector flat = placeSymbol(*e.symbol, box, 0, 0, 0xFFFFFF);
    const BarcodeVector turned = placeSymbol(*e.symbol, QRectF(0, 0, 80, 300), 1, 0, 0xFFFFFF);
    ASSERT_FALSE(flat.bars.empty());
    EXPECT_GT(flat.bars.front().rect.height(), flat.bars.front().rect.width());
    EXPECT_GT(turned.bars.front().rect.width(), turned.bars.front().rect.height());
    QRectF reach;
    for (const BarcodeVector::Bar& bar : flat.bars)
        reach |= bar.rect;
    // The drawn bars may begin at most ten module widths, each 300 / symbol width, inside the
    // box's left edge, and never run past its right edge at 300.
    EXPECT_NEAR(reach.left(), 0, 300.0 / e.symbol->width * 10 + 1e-9);   // within the quiet zone
    EXPECT_LE(reach.right(), 300 + 1e-9);
}

TEST(Barcode, RefusedDataShowsACrossedBoxOnScreenAndPrintsNothing)
{
    itemList_t design;
    buildPixelDesign(design);
    // Letters are refused by EAN-13, so this record has no encoding to draw.
    addBarcode(design, QRect(10, 10, 60, 40), QStringLiteral("not digits"), optionsOf(kEanNumber, kEan13Variant));
    // At output the refused code leaves the page exactly as white as an empty 100 by 100 image.
    EXPECT_EQ(printed(design, 96, QSize(100, 100)).convertToFormat(QImage::Format_RGB32),
              [] { QImage w(100, 100, QImage::Format_RGB32); w.fill(Qt::white); return w; }());

    QImage screen(100, 100, QImage::Format_RGB32);
    screen.fill(Qt::white);
    {
        QPainter painter(&screen);
        render::PainterRasteriser rasteriser(painter);
        render::PaintTarget target{screen, painter, rasteriser,
                                   render::DrawContext{render::CanvasMapping{}, kScreen96, &design, screen.rect()}};
        // The barcode just added holds the last record id given out, one below nextRecordId().
        drawBarcode(target, *design.findByRecordId(design.nextRecordId() - 1));
    }
    // The box runs from (10, 10) to (70, 50), so its diagonals cross at its centre (40, 30); at x
    // = 30 the diagonals pass about y = 23.3 and y = 36.7, so (30, 30) lies off every line and
    // stays white.
    EXPECT_NE(colorAt(screen, 10, 25), 0xFFFFFFu);   // the left side
    EXPECT_NE(colorAt(screen, 40, 30), 0xFFFFFFu);   // the crossing of the diagonals
    EXPECT_EQ(colorAt(screen, 30, 30), 0xFFFFFFu);
}

// The cache is keyed by record id 5 and counts real encodings: repeats and a colour change reuse
// the first, new data and a new error correction level each add one, reaching 3, and discard
// forces a fourth.
TEST(Barcode, TheCacheEncodesOnceUntilDataOrOptionsChange)
{
    BarcodeCaches caches;
    BarcodeOptions o;
    caches.encoding(5, o, QStringLiteral("a"));
    caches.encoding(5, o, QStringLiteral("a"));
    EXPECT_EQ(caches.encodingsMade(), 1u);
    o.foreground = 0x0000FF;   // colours change no encoding
    caches.encoding(5, o, QStringLiteral("a"));
    EXPECT_EQ(caches.encodingsMade(), 1u);
    caches.encoding(5, o, QStringLiteral("b"));
    o.errorCorrection = 3;
    caches.encoding(5, o, QStringLiteral("b"));
    EXPECT_EQ(caches.encodingsMade(), 3u);
    caches.discard(5);
    caches.encoding(5, o, QStringLiteral("b"));
    EXPECT_EQ(caches.encodingsMade(), 4u);
}

// The whole design is written to a buffer in memory, and the write is expected to succeed.
QByteArray saved(itemList_t& design)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(document::writeDesign(design, buffer));
    return buffer.data();
}

// The read result is returned unchecked, so damaged files can be read and then examined.
document::ReadResult reread(const QByteArray& bytes, itemList_t& into)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return document::readDesign(buffer, into);
}

// Only live barcode records count; a second one is reported as a failure, and none gives null,
// which callers assert against.
const itemRec_t* onlyBarcode(const itemList_t& design)
{
    const itemRec_t* found = nullptr;
    for (const itemRec_t& r : design)
        if (r.item.kind == kind::kBarcode && r.isLive()) {
            EXPECT_EQ(found, nullptr);
            found = &r;
        }
    return found;
}

TEST(Barcode, TheRecordKeepsDataOptionsAndTurnsThroughTheFile)
{
    itemList_t design;
    buildPixelDesign(design);
    // Each option is given its own value, so the comparison after reading shows that each one
    // survived.
    BarcodeOptions o = optionsOf(kDataMatrix);
    o.foreground = 0x112233;
    o.background = -1;
    o.showText = 0;
    o.quietZones = 0;
    // Longer than one data record, and not all ASCII.
    const QString data = QStringLiteral(u"Grüße ✓ ").repeated(60);
    itemRec_t* r = addBarcode(design, QRect(20, 30, 90, 90), data, o);
    document::setBarcodeTurns(*r, 3);
    const QByteArray bytes = saved(design);

    itemList_t back;
    ASSERT_TRUE(reread(bytes, back).ok());
    const itemRec_t* b = onlyBarcode(back);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(document::barcodeData(*b), data);
    EXPECT_EQ(document::barcodeOptions(*b), o);
    EXPECT_EQ(document::barcodeTurns(*b), 3);
    // The corners stay one past the box: 20 + 90 = 110 and 30 + 90 = 120.
    EXPECT_EQ(QRect(QPoint(b->item.x1, b->item.y1), QPoint(b->item.x2, b->item.y2)),
              QRect(QPoint(20, 30), QPoint(110, 120)));
    for (const itemRec_t& rec : back)
        EXPECT_NE(rec.item.kind, kind::kBarcodeData);   // the data records went into the barcode
    // Saved again and read again, the file stays the same to the byte.
    const QByteArray again = saved(back);
    itemList_t third;
    ASSERT_TRUE(reread(again, third).ok());
    EXPECT_EQ(saved(third), again);
}

TEST(Barcode, DamagedOrHostileRecordsAreBoundedAndDrawnAsTheCrossedBox)
{
    itemList_t design;
    buildPixelDesign(design);
    addBarcode(design, QRect(0, 0, 50, 50), QStringLiteral("https://example.org"));
    const QByteArray good = saved(design);
    // The first data record follows the barcode's block: the header, the grid record, the barcode.
    const qsizetype barcodeAt = good.indexOf(QByteArray::fromRawData("\xb0\x59\x0f\x00", 4)) - 4;
    ASSERT_GT(barcodeAt, 0);
    const qsizetype dataAt = barcodeAt + document::kBlockSize;

    // Each case copies the good file and overwrites sizeof(value) bytes at one offset with the
    // value's bytes, so exactly one field differs from a valid file.
    const auto poke = [&](qsizetype at, auto value) {
        QByteArray bytes = good;
        std::memcpy(bytes.data() + at, &value, sizeof value);
        return bytes;
    };
    struct Case
    {
        const char* what;
        QByteArray bytes;
        bool dataLost;
    };
    // Damage to the data or its length loses the data; a bad symbology, switch or turn count keeps
    // the data, and in every case the code still prints nothing and shows the crossed box.
    const Case cases[] = {
        {"a byte of the data changed", poke(dataAt + 128, std::uint8_t('X')), true},
        {"a data length beyond any code", poke(barcodeAt + 148, std::int32_t(1) << 30), true},
        {"a negative data length", poke(barcodeAt + 148, std::int32_t(-5)), true},
        {"a chunk that claims more than a record holds", poke(dataAt + 124, std::int32_t(100000)), true},
        {"a symbology the library does not know", poke(barcodeAt + 128, std::int32_t(-77)), false},
        {"a switch that is neither on nor off", poke(barcodeAt + 141, std::uint8_t(200)), false},
        {"turns beyond three", poke(barcodeAt + 144, std::uint8_t(9)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        itemList_t back;
        // The result is ignored: damaged files must still yield the barcode record for the checks
        // below.
        reread(c.bytes, back);
        const itemRec_t* b = onlyBarcode(back);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(document::barcodeDataLost(*b), c.dataLost);
        EXPECT_FALSE(barcodeVector(*b).has_value());   // prints nothing
        // The screen shows the crossed box without failing.
        QImage screen(60, 60, QImage::Format_RGB32);
        screen.fill(Qt::white);
        QPainter painter(&screen);
        render::PainterRasteriser rasteriser(painter);
        render::PaintTarget target{screen, painter, rasteriser,
                                   render::DrawContext{render::CanvasMapping{}, kScreen96, &back, screen.rect()}};
        drawBarcode(target, *b);
        // The painter is ended before the pixels are read.
        painter.end();
        // (25, 25) is the centre of the 50 by 50 box, where the cross's diagonals meet.
        EXPECT_NE(colorAt(screen, 25, 25), 0xFFFFFFu);
    }
}

TEST(Barcode, QrDataIsComposedForAContactCardAWebAddressAndAWifiNetwork)
{
    const QString card = contactCardData({QStringLiteral("Ann Marie Smith"), QStringLiteral("Head, Print"), {},
                                          QStringLiteral("+44 20 7946 0000"), QStringLiteral("ann@example.org"),
                                          QStringLiteral("example.org")});
    EXPECT_EQ(card, QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann Marie;;;\r\nFN:Ann Marie Smith\r\n"
                                   "TITLE:Head\\, Print\r\nTEL;TYPE=WORK,VOICE:+44 20 7946 0000\r\n"
                                   "EMAIL;TYPE=INTERNET:ann@example.org\r\nURL:https://example.org\r\nEND:VCARD"));
    // Surrounding spaces are trimmed, and an address that already has a scheme keeps it.
    EXPECT_EQ(webAddressData(QStringLiteral(" http://a.example/x ")), QStringLiteral("http://a.example/x"));
    // Semicolons, colons and quotes in the name and password are escaped with a backslash, and a
    // hidden network adds H:true.
    EXPECT_EQ(wifiData({QStringLiteral("Caf\u00e9;1"), QStringLiteral("p:w\"d"), QStringLiteral("WPA"), true}),
              QStringLiteral("WIFI:T:WPA;S:Caf\u00e9\\;1;P:p\\:w\\\"d;H:true;;"));
    // With no password the type becomes nopass even though WPA was asked for, and neither P: nor
    // H: is written.
    EXPECT_EQ(wifiData({QStringLiteral("Open"), {}, QStringLiteral("WPA"), false}), QStringLiteral("WIFI:T:nopass;S:Open;;"));
}

using editing::HandleRole;

editing::DragInput dragOf(QPoint anchor, QPoint pointer)
{
    editing::DragInput in;
    // The same point is used for both canvas and image coordinates.
    in.anchor = in.anchorImage = anchor;
    in.pointer = in.pointerImage = pointer;
    in.metrics = kScreen96;
    return in;
}

// Turns the one-past corners back into an inclusive QRect, so a record added with QRect(100, 100,
// 200, 80) reads back as that rectangle.
QRect boxOf(const itemRec_t& r) { return QRect(QPoint(r.item.x1, r.item.y1), QPoint(r.item.x2 - 1, r.item.y2 - 1)); }

TEST(Barcode, HandlesStretchMoveAndTurnItByQuarterTurnsAndUndoRestoresIt)
{
    itemList_t design;
    buildPixelDesign(design);
    itemRec_t* original = addBarcode(design, QRect(100, 100, 200, 80), QStringLiteral("ABC"), optionsOf(kCode128));
    design.selectOnly(original);
    // Each step begins a change on the selected record and edits the copy it returns, so every
    // step starts from the previous step's result and adds one undo step.
    const auto change = [&]() -> itemRec_t& {
        const document::ChangeResult c = document::beginChange(design);
        EXPECT_EQ(c.replaced.size(), 1u);
        return *c.replaced.front().copy;
    };

    itemRec_t& stretched = change();
    // The bottom-right corner dragged by (40, 20) grows the 200 by 80 box to 240 by 100.
    ASSERT_TRUE(editing::applyHandleDrag(stretched, HandleRole::ClipBottomRight, dragOf({300, 180}, {340, 200})));
    editing::finishHandleDrag(stretched, HandleRole::ClipBottomRight, 0, kScreen96);
    EXPECT_EQ(boxOf(stretched), QRect(100, 100, 240, 100));

    itemRec_t& sided = change();   // dragged past the opposite side: the box stays in order
    ASSERT_TRUE(editing::applyHandleDrag(sided, HandleRole::ClipLeft, dragOf({100, 150}, {400, 150})));
    editing::finishHandleDrag(sided, HandleRole::ClipLeft, 0, kScreen96);
    // The left edge dragged from 100 to 400 passes the right edge at 340, so the box becomes 340
    // to 400, 60 wide.
    EXPECT_EQ(boxOf(sided), QRect(340, 100, 60, 100));

    itemRec_t& turned = change();   // the dot turned a quarter counter-clockwise, and a bit more
    // The box's centre is (370, 150); the dot starts 100 to the right of it and ends at (+2,
    // -100), a little past a quarter turn, which snaps to one quarter turn.
    editing::DragInput in = dragOf({470, 150}, {372, 50});
    ASSERT_TRUE(editing::applyHandleDrag(turned, HandleRole::RotationDot, in));
    EXPECT_EQ(document::barcodeTurns(turned), 1);
    // Turned about (370, 150), the 60 by 100 box becomes 100 by 60 with its top-left corner at
    // (320, 120).
    EXPECT_EQ(boxOf(turned), QRect(320, 120, 100, 60));

    itemRec_t& buttons = change();
    const std::vector<itemRec_t*> records{&buttons};
    // Turning clockwise undoes the quarter turn, bringing the count back to 0 and the box back to
    // 340, 100, 60 by 100.
    editing::transformSelection(records, editing::SelectionTransform::TurnClockwise, 1.0, kScreen96, {});
    EXPECT_EQ(document::barcodeTurns(buttons), 0);
    EXPECT_EQ(boxOf(buttons), QRect(340, 100, 60, 100));
    itemRec_t& mirrored = change();
    const std::vector<itemRec_t*> mirror{&mirrored};
    editing::transformSelection(mirror, editing::SelectionTransform::Mirror, 1.0, kScreen96, {});
    EXPECT_EQ(document::barcodeTurns(mirrored), 0);   // a mirrored code would not scan

    // Five undos, one for each change above, bring back the box, turns and data as they were
    // added.
    for (int i = 0; i < 5; ++i)
        document::undo(design);
    const itemRec_t* back = onlyBarcode(design);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(boxOf(*back), QRect(100, 100, 200, 80));
    EXPECT_EQ(document::barcodeTurns(*back), 0);
    EXPECT_EQ(document::barcodeData(*back), QStringLiteral("ABC"));
}

TEST(Barcode, SettingWhatItAlreadyHoldsMakesNoStep)
{
    editing::DesignEditor editor(kScreen96);
    itemList_t& design = editor.design();
    buildPixelDesign(design);
    addBarcode(design, QRect(100, 100, 200, 80), QStringLiteral("ABC"), optionsOf(kCode128));
    // The history is cleared so adding the barcode is not itself undoable; canUndo then reports
    // only what setBarcode does.
    document::clearHistory(design);
    editor.designChanged();
    BarcodeOptions other = optionsOf(kCode128);
    other.showText = 0;
    const struct
    {
        const char* name;
        BarcodeOptions options;
        QString data;
        bool step;
    } cases[] = {
        {"Enter on the same data", optionsOf(kCode128), QStringLiteral("ABC"), false},
        {"new data", optionsOf(kCode128), QStringLiteral("ABD"), true},
        {"same data, text hidden", other, QStringLiteral("ABC"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The barcode is selected again in each case, and the modified flag is cleared, so only
        // this call's effect is measured.
        design.selectOnly(const_cast<itemRec_t*>(onlyBarcode(design)));
        design.setModified(0);
        editor.setBarcode(c.options, c.data);
        EXPECT_EQ(document::canUndo(design), c.step);
        EXPECT_EQ(design.modified() != 0, c.step);
        if (c.step) {
            EXPECT_EQ(document::barcodeData(*design.firstSelected()), c.data);
            // A step is undone right away, so the next case starts from the same "ABC" record with
            // an empty history.
            editor.undo();
        }
        EXPECT_FALSE(document::canUndo(design));
    }
}

} // namespace
} // namespace quillmark::testing
