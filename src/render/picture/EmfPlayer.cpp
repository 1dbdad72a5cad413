/*
 * Replays an enhanced metafile as calls on a GdiCanvas, and reads its header frame. readEmfFrame
 * checks the header record and derives the picture bounds and pixels-per-millimetre scale. playEmf
 * builds an EmfPlayer that walks the records after the header, checks each record's length, and
 * sends each one to record(). record() reads the record's fields at fixed offsets through a
 * ByteReader limited to that record, and then draws, changes canvas state, or creates, selects or
 * deletes GDI objects. The player keeps those objects in a table keyed by the file's object
 * indices, and totals the pixels of pattern brushes in that table so it can stop decoding new
 * patterns once a budget is reached.
 */
#include "render/picture/MetafilePlayers.h"

#include "render/picture/BitmapDecode.h"
#include "render/picture/ByteReader.h"

#include <QStringDecoder>

#include <unordered_map>

namespace quillmark::render::picture {

namespace {

// Values run on from 1 with jumps only at 70, 114, 116 and 118. Each 16-bit poly type sits at the
// same distance from its 32-bit twin, and record() depends on that when it maps EMR_POLYBEZIER16
// to EMR_POLYLINETO16 back to their 32-bit cases by subtraction.
enum EmfRecord : std::uint32_t {
    EMR_HEADER = 1, EMR_POLYBEZIER, EMR_POLYGON, EMR_POLYLINE, EMR_POLYBEZIERTO, EMR_POLYLINETO, EMR_POLYPOLYLINE,
    EMR_POLYPOLYGON, EMR_SETWINDOWEXTEX, EMR_SETWINDOWORGEX, EMR_SETVIEWPORTEXTEX, EMR_SETVIEWPORTORGEX,
    EMR_SETBRUSHORGEX, EMR_EOF, EMR_SETPIXELV, EMR_SETMAPPERFLAGS, EMR_SETMAPMODE, EMR_SETBKMODE,
    EMR_SETPOLYFILLMODE, EMR_SETROP2, EMR_SETSTRETCHBLTMODE, EMR_SETTEXTALIGN, EMR_SETCOLORADJUSTMENT,
    EMR_SETTEXTCOLOR, EMR_SETBKCOLOR, EMR_OFFSETCLIPRGN, EMR_MOVETOEX, EMR_SETMETARGN, EMR_EXCLUDECLIPRECT,
    EMR_INTERSECTCLIPRECT, EMR_SCALEVIEWPORTEXTEX, EMR_SCALEWINDOWEXTEX, EMR_SAVEDC, EMR_RESTOREDC,
    EMR_SETWORLDTRANSFORM, EMR_MODIFYWORLDTRANSFORM, EMR_SELECTOBJECT, EMR_CREATEPEN, EMR_CREATEBRUSHINDIRECT,
    EMR_DELETEOBJECT, EMR_ANGLEARC, EMR_ELLIPSE, EMR_RECTANGLE, EMR_ROUNDRECT, EMR_ARC, EMR_CHORD, EMR_PIE,
    EMR_SELECTPALETTE, EMR_CREATEPALETTE, EMR_SETPALETTEENTRIES, EMR_RESIZEPALETTE, EMR_REALIZEPALETTE,
    EMR_EXTFLOODFILL, EMR_LINETO, EMR_ARCTO, EMR_POLYDRAW, EMR_SETARCDIRECTION, EMR_SETMITERLIMIT, EMR_BEGINPATH,
    EMR_ENDPATH, EMR_CLOSEFIGURE, EMR_FILLPATH, EMR_STROKEANDFILLPATH, EMR_STROKEPATH, EMR_FLATTENPATH,
    EMR_WIDENPATH, EMR_SELECTCLIPPATH, EMR_ABORTPATH,
    EMR_GDICOMMENT = 70, EMR_FILLRGN, EMR_FRAMERGN, EMR_INVERTRGN, EMR_PAINTRGN, EMR_EXTSELECTCLIPRGN, EMR_BITBLT,
    EMR_STRETCHBLT, EMR_MASKBLT, EMR_PLGBLT, EMR_SETDIBITSTODEVICE, EMR_STRETCHDIBITS, EMR_EXTCREATEFONTINDIRECTW,
    EMR_EXTTEXTOUTA, EMR_EXTTEXTOUTW, EMR_POLYBEZIER16, EMR_POLYGON16, EMR_POLYLINE16, EMR_POLYBEZIERTO16,
    EMR_POLYLINETO16, EMR_POLYPOLYLINE16, EMR_POLYPOLYGON16, EMR_POLYDRAW16, EMR_CREATEMONOBRUSH,
    EMR_CREATEDIBPATTERNBRUSHPT, EMR_EXTCREATEPEN,
    EMR_ALPHABLEND = 114, EMR_TRANSPARENTBLT = 116, EMR_GRADIENTFILL = 118,
};

// Object indices with this high bit set name built-in objects that stockObject() produces. Such
// indices are never stored in the object table.
constexpr std::uint32_t kStockObject = 0x80000000u;

// The value's bytes are red, green and blue from low to high. For example, 0x00FF8000 gives red
// 0x00, green 0x80 and blue 0xFF.
QRgb colourRef(std::uint32_t value)
{
    // COLORREF keeps red in the low byte.
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The four 32-bit values are taken as two corners (left, top) and (right, bottom), so the width is
// right minus left. For example, 0, 0, 10, 5 gives a 10 by 5 rectangle.
QRectF rectAt(const ByteReader& r, std::uint64_t at)
{
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

QPointF pointAt(const ByteReader& r, std::uint64_t at)
{
    return QPointF(r.i32(at), r.i32(at + 4));
}

// Six floats in the order m11, m12, m21, m22, dx, dy, passed straight to QTransform's affine
// constructor.
QTransform xformAt(const ByteReader& r, std::uint64_t at)
{
    return QTransform(r.f32(at), r.f32(at + 4), r.f32(at + 8), r.f32(at + 12), r.f32(at + 16), r.f32(at + 20));
}

// Reads `count` points of 8 bytes, or 4 bytes when `small` is set (16-bit coordinates). If the
// whole array is not inside the record, the result is an empty polygon and no partial list is
// returned.
QPolygonF pointsAt(const ByteReader& r, std::uint64_t at, std::uint64_t count, bool small)
{
    const std::uint64_t size = small ? 4 : 8;
    QPolygonF points;
    // The second test also keeps the reserve below the record's byte count, whatever count the
    // file claims.
    if (!r.has(at, count * size) || count > r.size())
        return points;
    points.reserve(qsizetype(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t p = at + i * size;
        points.append(small ? QPointF(r.i16(p), r.i16(p + 2)) : QPointF(r.i32(p), r.i32(p + 4)));
    }
    return points;
}

// Builds a built-in object from its index once the flag bit is cleared: grey solid brushes, a null
// brush, white, black and null pens, and fonts that differ only in face. Any index not listed
// gives a default GdiObject, which select() does not apply.
GdiObject stockObject(std::uint32_t index)
{
    GdiObject object;
    auto solidBrush = [&](int grey) {
        object.kind = GdiObject::Kind::Brush;
        object.brush.colour = qRgb(grey, grey, grey);
    };
    auto pen = [&](int style, QRgb colour) {
        object.kind = GdiObject::Kind::Pen;
        object.pen.style = style;
        object.pen.colour = colour;
    };
    switch (index & ~kStockObject) {
    case 0: solidBrush(255); break;
    case 1: solidBrush(192); break;
    case 2: solidBrush(128); break;
    case 3: solidBrush(64); break;
    case 4: solidBrush(0); break;
    case 5:
        object.kind = GdiObject::Kind::Brush;
        object.brush.style = gdi::BS_NULL;
        break;
    case 6: pen(gdi::PS_SOLID, qRgb(255, 255, 255)); break;
    case 7: pen(gdi::PS_SOLID, qRgb(0, 0, 0)); break;
    case 8: pen(gdi::PS_NULL, qRgb(0, 0, 0)); break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        object.kind = GdiObject::Kind::Font;
        // Indices 10, 11 and 16 get the fixed-pitch face; the other font indices get Arial. All of
        // them share one height.
        object.font.face = (index & ~kStockObject) == 10 || (index & ~kStockObject) == 11 || (index & ~kStockObject) == 16
                               ? QStringLiteral("Courier New")
                               : QStringLiteral("Arial");
        object.font.height = -13;
        break;
    case 18: solidBrush(255); break; // DC_BRUSH
    case 19: pen(gdi::PS_SOLID, qRgb(0, 0, 0)); break; // DC_PEN
    default: break;
    }
    return object;
}

// Plays one metafile. The constructor only stores its inputs, and play() does all the work. The
// object table lives only as long as the player, so each file starts with no created objects.
class EmfPlayer
{
public:
    EmfPlayer(QByteArrayView bytes, GdiCanvas& canvas, const PictureLimits& limits)
        : m_in(bytes), m_canvas(canvas), m_limits(limits)
    {
    }

    QString play();

private:
    void record(std::uint32_t type, const ByteReader& r);
    void select(std::uint32_t index);
    void create(std::uint32_t index, GdiObject object);
    DecodedPicture recordBitmap(const ByteReader& r, std::uint64_t infoAt, std::uint64_t bitsAt, std::uint32_t usage,
                                const PictureLimits& limits, bool keepAlpha = false) const;
    // Builds a canvas region from an RGNDATA block. Returns nullopt when the block is shorter than
    // its 32-byte header or runs past the record.
    std::optional<QRegion> regionAt(const ByteReader& r, std::uint64_t at, std::uint64_t size, bool deviceUnits) const;
    void text(const ByteReader& r, bool wide);
    void blt(std::uint32_t type, const ByteReader& r);
    void gradient(const ByteReader& r);
    // Pixels held by a pattern brush's image; pens, fonts and other objects count as zero.
    std::int64_t patternPixels(const GdiObject& object) const
    {
        return object.kind == GdiObject::Kind::Brush ? std::int64_t(object.brush.pattern.width()) * object.brush.pattern.height() : 0;
    }

    ByteReader m_in;
    GdiCanvas& m_canvas;
    PictureLimits m_limits;
    // Objects created by the file, keyed by the index the file gives them. Re-creating an index
    // replaces the previous entry.
    std::unordered_map<std::uint32_t, GdiObject> m_objects;
    // Running sum of patternPixels() over every entry in m_objects. create() and EMR_DELETEOBJECT
    // keep it in step, and pattern brushes are decoded only while it is under kPatternPixelBudget.
    std::int64_t m_patternPixels = 0;
};

// Returns an empty string when the records end cleanly, either at EMR_EOF or exactly at the end of
// the bytes. Otherwise it returns a message naming the bad record. Drawing done before an error
// has already reached the canvas.
QString EmfPlayer::play()
{
    // The first record after the header starts at the header's own size. For example, a 108-byte
    // header means reading starts at byte 108. The header's contents are not checked here.
    std::uint64_t offset = m_in.u32(4); // the header record's size
    // Numbering starts at 2 because the header is record 1.
    for (std::uint64_t number = 2;; ++number) {
        if (offset == m_in.size())
            return {}; // ended without an end record; what was drawn stands
        if (number > kMaxMetafileRecords)
            return QStringLiteral("the metafile has more than %1 records").arg(kMaxMetafileRecords);
        // An offset past the end, or fewer than 8 bytes left, fails here. Only an offset that
        // lands exactly on the end is a clean finish.
        if (!m_in.has(offset, 8))
            return QStringLiteral("record %1 at byte %2 is cut short").arg(number).arg(offset);
        const std::uint32_t type = m_in.u32(offset);
        const std::uint64_t size = m_in.u32(offset + 4);
        // The length must cover the 8-byte type and size fields, be a multiple of 4 and fit in the
        // file. Otherwise the offset of the next record cannot be trusted.
        if (size < 8 || size % 4 != 0 || !m_in.has(offset, size))
            return QStringLiteral("record %1 (type %2) at byte %3 has a bad length of %4 bytes").arg(number).arg(type).arg(offset).arg(size);
        if (type == EMR_EOF)
            return {};
        // The record gets a reader over its own bytes only, so every offset used inside it is
        // relative to the record start, and reads past its length return 0.
        record(type, ByteReader(m_in.view(offset, size)));
        offset += size;
    }
}

// Index 0 and stock indices are never stored. The old entry's pattern pixels come off the total
// before the new entry's are added, so replacing a pattern brush does not count it twice.
void EmfPlayer::create(std::uint32_t index, GdiObject object)
{
    if (index == 0 || (index & kStockObject))
        return;
    if (auto old = m_objects.find(index); old != m_objects.end())
        m_patternPixels -= patternPixels(old->second);
    m_patternPixels += patternPixels(object);
    m_objects[index] = std::move(object);
}

// Stock objects are rebuilt for each selection. An unknown index, or an object whose kind is not
// pen, brush or font, leaves the canvas selection unchanged.
void EmfPlayer::select(std::uint32_t index)
{
    GdiObject stock;
    const GdiObject* object = nullptr;
    if (index & kStockObject) {
        stock = stockObject(index);
        object = &stock;
    } else if (auto it = m_objects.find(index); it != m_objects.end()) {
        object = &it->second;
    }
    if (!object)
        return;
    switch (object->kind) {
    case GdiObject::Kind::Pen: m_canvas.selectPen(object->pen); break;
    case GdiObject::Kind::Brush: m_canvas.selectBrush(object->brush); break;
    case GdiObject::Kind::Font: m_canvas.selectFont(object->font); break;
    default: break;
    }
}

// `infoAt` and `bitsAt` point at offset-and-size pairs inside the record. `usage` 1 reads the
// colour table as palette indices; any other value reads RGB quads. Failures come back as a
// DecodedPicture carrying the error text.
DecodedPicture EmfPlayer::recordBitmap(const ByteReader& r, std::uint64_t infoAt, std::uint64_t bitsAt, std::uint32_t usage,
                                       const PictureLimits& limits, bool keepAlpha) const
{
    // Offsets and sizes of the bitmap's two parts are given in the record itself.
    const QByteArrayView info = r.view(r.u32(infoAt), r.u32(infoAt + 4));
    const QByteArrayView bits = r.view(r.u32(bitsAt), r.u32(bitsAt + 4));
    // An offset or size that reaches outside the record gives an empty view, so such a header is
    // reported the same way as a missing bitmap.
    if (info.isEmpty())
        return DecodedPicture{{}, QStringLiteral("no bitmap"), PictureFormat::Bmp};
    DibHeader header;
    if (QString error = readDibHeader(info, header, usage == 1 ? DibColours::PaletteIndices : DibColours::Rgb); !error.isEmpty())
        return DecodedPicture{{}, error, PictureFormat::Bmp};
    return decodeDibPixels(header, bits, limits, keepAlpha);
}

std::optional<QRegion> EmfPlayer::regionAt(const ByteReader& r, std::uint64_t at, std::uint64_t size, bool deviceUnits) const
{
    // RGNDATA: a 32-byte header with the rectangle count at 8, then the rectangles.
    if (size < 32 || !r.has(at, size))
        return std::nullopt;
    // The claimed rectangle count is capped by what fits after the header. For example, a 64-byte
    // block holds at most (64 - 32) / 16 = 2 rectangles, whatever count it states.
    const std::uint64_t count = std::min<std::uint64_t>(r.u32(at + 8), (size - 32) / 16);
    std::vector<QRectF> rects;
    // A second cap of 100000 rectangles bounds the work for very large region blocks.
    rects.reserve(std::size_t(std::min<std::uint64_t>(count, 100000)));
    for (std::uint64_t i = 0; i < count && i < 100000; ++i)
        rects.push_back(rectAt(r, at + 32 + 16 * i));
    return m_canvas.regionFromRects(rects, deviceUnits);
}

// Draws EXTTEXTOUTA or EXTTEXTOUTW text. Records shorter than the 76 bytes up to the end of the
// EMRTEXT fields, or whose string does not fit, are skipped.
void EmfPlayer::text(const ByteReader& r, bool wide)
{
    // EMREXTTEXTOUT: bounds, graphics mode, scales, then EMRTEXT at 36.
    if (!r.has(0, 76))
        return;
    const QPointF reference = pointAt(r, 36);
    // The character count is in characters. It becomes a byte length through `unit`, which is 2
    // for UTF-16 strings.
    const std::uint64_t count = r.u32(44);
    const std::uint64_t stringAt = r.u32(48);
    const std::uint32_t options = r.u32(52);
    const QRectF box = rectAt(r, 56);
    const std::uint64_t dxAt = r.u32(72);
    const std::uint64_t unit = wide ? 2 : 1;
    if (count > r.size() || !r.has(stringAt, count * unit))
        return;
    QString string;
    if (wide) {
        string.resize(qsizetype(count));
        // Each UTF-16 code unit is copied as it stands, so surrogate pairs stay paired and are not
        // checked.
        for (std::uint64_t i = 0; i < count; ++i)
            string[qsizetype(i)] = QChar(r.u16(stringAt + 2 * i));
    } else {
        // Single-byte text is decoded with the character set of the font the canvas currently has
        // selected.
        string = decodeAnsiText(r.view(stringAt, count), m_canvas.charSet());
    }
    std::vector<QPointF> advances;
    // With ETO_PDY each advance is an x,y pair of 8 bytes; otherwise it is x alone, and y is set
    // to 0.
    const std::uint64_t step = (options & gdi::ETO_PDY) ? 8 : 4;
    // The advance list is used only if it is present and complete. Otherwise `advances` stays
    // empty, and the canvas gets no per-character spacing.
    if (dxAt != 0 && r.has(dxAt, count * step)) {
        for (std::uint64_t i = 0; i < count; ++i)
            advances.emplace_back(r.i32(dxAt + i * step), step == 8 ? r.i32(dxAt + i * step + 4) : 0);
    }
    // The clipping/opaque rectangle is passed only when an option asks for it; otherwise the
    // rectangle in the record is ignored.
    const bool hasBox = (options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED)) != 0;
    m_canvas.text(reference, string, advances, options, hasBox ? std::optional<QRectF>(box) : std::nullopt);
}

// Handles every bitmap-copy record. The DIB records carry their own destination and source sizes.
// The other four share a 100-byte layout, and all but BITBLT add a source size at 100 and 104.
void EmfPlayer::blt(std::uint32_t type, const ByteReader& r)
{
    if (type == EMR_STRETCHDIBITS || type == EMR_SETDIBITSTODEVICE) {
        if (!r.has(0, type == EMR_STRETCHDIBITS ? 80 : 76))
            return;
        // SETDIBITSTODEVICE has no raster operation or destination size. It copies with SRCCOPY,
        // and its destination is the same size as its source.
        const double xDest = r.i32(24), yDest = r.i32(28), xSrc = r.i32(32), ySrc = r.i32(36);
        const double cxSrc = r.i32(40), cySrc = r.i32(44);
        const std::uint32_t usage = r.u32(64);
        const std::uint32_t rop = type == EMR_STRETCHDIBITS ? r.u32(68) : gdi::SRCCOPY;
        const double cxDest = type == EMR_STRETCHDIBITS ? r.i32(72) : cxSrc;
        const double cyDest = type == EMR_STRETCHDIBITS ? r.i32(76) : cySrc;
        const DecodedPicture picture = recordBitmap(r, 48, 56, usage, m_limits);
        if (!picture.ok()) {
            // A record whose bitmap header size is zero has no bitmap at all. The raster operation
            // alone is still applied to the destination rectangle.
            if (r.u32(52) == 0) // no bitmap: the raster operation alone
                m_canvas.bitmap(QImage(), {}, QRectF(xDest, yDest, cxDest, cyDest), rop);
            return;
        }
        // The source rectangle of a DIB counts its rows from the bottom.
        const double top = picture.image.height() - ySrc - cySrc;
        m_canvas.bitmap(picture.image, QRectF(xSrc, top, cxSrc, cySrc), QRectF(xDest, yDest, cxDest, cyDest), rop);
        return;
    }
    // BITBLT, STRETCHBLT, ALPHABLEND, TRANSPARENTBLT share their first 100 bytes.
    if (!r.has(0, 100))
        return;
    // Destination left, top, width and height, in that order, so these values are a size rather
    // than a second corner.
    const QRectF target(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    // For ALPHABLEND this field holds the blend function; for TRANSPARENTBLT it holds the
    // transparent colour.
    const std::uint32_t rop = r.u32(40);
    const double xSrc = r.i32(44), ySrc = r.i32(48);
    const std::uint32_t usage = r.u32(80);
    const bool stretched = type != EMR_BITBLT;
    if (stretched && !r.has(0, 108))
        return;
    // Byte 3 of the blend function equal to 1 asks for per-pixel alpha. In that case the bitmap is
    // decoded keeping its fourth byte.
    const bool perPixel = type == EMR_ALPHABLEND && ((rop >> 24) & 0xFF) == 1; // AC_SRC_ALPHA
    const DecodedPicture picture = recordBitmap(r, 84, 92, usage, m_limits, perPixel);
    // BITBLT has no source size, so the source is the same size as the target.
    const double cxSrc = stretched ? r.i32(100) : target.width();
    const double cySrc = stretched ? r.i32(104) : target.height();
    if (!picture.ok()) {
        // As with the DIB records, a zero bitmap header size means a raster-operation-only copy.
        // ALPHABLEND and TRANSPARENTBLT have nothing to draw without a bitmap.
        if (r.u32(88) == 0 && type != EMR_ALPHABLEND && type != EMR_TRANSPARENTBLT)
            m_canvas.bitmap(QImage(), {}, target, rop);
        return;
    }
    const QRectF source(xSrc, ySrc, cxSrc, cySrc);
    if (type == EMR_ALPHABLEND) {
        // Byte 2 of the blend function is the constant alpha passed to the canvas.
        m_canvas.alphaBlend(picture.image, source, target, int((rop >> 16) & 0xFF), perPixel);
    } else if (type == EMR_TRANSPARENTBLT) {
        // Pixels of the transparent colour (in place of the raster operation) are left out.
        const QRgb key = colourRef(rop) | 0xFF000000u;
        // Alpha is ignored on both sides of the comparison, and matching pixels become fully
        // transparent (0). For example, a key of 0x000000FF clears every pure red pixel.
        QImage keyed = picture.image.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < keyed.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
            for (int x = 0; x < keyed.width(); ++x)
                if ((row[x] | 0xFF000000u) == key)
                    row[x] = 0;
        }
        m_canvas.bitmap(keyed, source, target, gdi::SRCCOPY);
    } else {
        m_canvas.bitmap(picture.image, source, target, rop);
    }
}

// Draws GRADIENTFILL. The vertices start at 36, 16 bytes each; the shapes follow the vertices.
// Mode 2 shapes are triangles of three 32-bit vertex indices; other modes are rectangles of two.
void EmfPlayer::gradient(const ByteReader& r)
{
    if (!r.has(0, 36))
        return;
    const std::uint64_t vertices = r.u32(24);
    const std::uint64_t shapes = r.u32(28);
    const std::uint32_t mode = r.u32(32);
    // Each count is checked against the record size so that the vertex array's byte length stays
    // in range before has() tests it.
    if (vertices > r.size() || shapes > r.size() || !r.has(36, vertices * 16))
        return;
    auto vertex = [&](std::uint64_t i) { return QPointF(r.i32(36 + 16 * i), r.i32(40 + 16 * i)); };
    auto colour = [&](std::uint64_t i) {
        // Each channel is 16 bits wide; its high byte becomes the 8-bit channel. For example,
        // 0xFF00 becomes 255.
        return qRgb(r.u16(44 + 16 * i) >> 8, r.u16(46 + 16 * i) >> 8, r.u16(48 + 16 * i) >> 8);
    };
    const std::uint64_t shapesAt = 36 + vertices * 16;
    const std::uint64_t shapeSize = mode == 2 ? 12 : 8;
    // The loop stops at the first shape that does not fit in the record. A shape with an index
    // past the vertex count is skipped, and the loop moves on to the next one.
    for (std::uint64_t s = 0; s < shapes && r.has(shapesAt + s * shapeSize, shapeSize); ++s) {
        const std::uint64_t at = shapesAt + s * shapeSize;
        const std::uint64_t a = r.u32(at), b = r.u32(at + 4);
        if (a >= vertices || b >= vertices)
            continue;
        if (mode == 2) {
            const std::uint64_t c = r.u32(at + 8);
            if (c >= vertices)
                continue;
            const QRgb ca = colour(a), cb = colour(b), cc = colour(c);
            // A triangle is filled with the mean of its three vertex colours. For example, pure
            // red, green and blue give (85, 85, 85).
            m_canvas.gradientTriangle(QPolygonF({vertex(a), vertex(b), vertex(c)}),
                                      qRgb((qRed(ca) + qRed(cb) + qRed(cc)) / 3, (qGreen(ca) + qGreen(cb) + qGreen(cc)) / 3,
                                           (qBlue(ca) + qBlue(cb) + qBlue(cc)) / 3));
        } else {
            // Two opposite corners give the rectangle, with one colour at each end. Mode 1 is
            // passed to the canvas as the flag that picks the gradient direction.
            m_canvas.gradientRect(QRectF(vertex(a), vertex(b)), colour(a), colour(b), mode == 1);
        }
    }
}

// Turns one record into canvas calls or object-table changes, reading fields at the offsets of its
// type. Unknown and undrawn types are skipped.
void EmfPlayer::record(std::uint32_t type, const ByteReader& r)
{
    // Every record is checked for the bytes it reads; a record too short for its type is skipped.
    auto need = [&r](std::uint64_t bytes) { return r.has(0, bytes); };
    switch (type) {
    case EMR_POLYBEZIER: case EMR_POLYGON: case EMR_POLYLINE: case EMR_POLYBEZIERTO: case EMR_POLYLINETO:
    case EMR_POLYBEZIER16: case EMR_POLYGON16: case EMR_POLYLINE16: case EMR_POLYBEZIERTO16: case EMR_POLYLINETO16: {
        // 28 bytes covers the bounds and the point count; pointsAt checks the point array itself.
        // An array that does not fit still reaches the canvas as an empty polygon.
        if (!need(28))
            return;
        const bool small = type >= EMR_POLYBEZIER16;
        const QPolygonF points = pointsAt(r, 28, r.u32(24), small);
        // Maps a 16-bit type onto its 32-bit case, using the matching order of the two groups in
        // the enum.
        switch (small ? type - EMR_POLYBEZIER16 + EMR_POLYBEZIER : type) {
        case EMR_POLYBEZIER: m_canvas.polyBezier(points); break;
        case EMR_POLYGON: m_canvas.polygon(points); break;
        case EMR_POLYLINE: m_canvas.polyline(points); break;
        case EMR_POLYBEZIERTO: m_canvas.polyBezierTo(points); break;
        case EMR_POLYLINETO: m_canvas.polylineTo(points); break;
        }
        return;
    }
    case EMR_POLYPOLYLINE: case EMR_POLYPOLYGON: case EMR_POLYPOLYLINE16: case EMR_POLYPOLYGON16: {
        if (!need(32))
            return;
        const bool small = type >= EMR_POLYPOLYLINE16;
        const std::uint64_t polys = r.u32(24), total = r.u32(28);
        // The per-polygon counts start at 32, and the shared point array follows them.
        if (polys > r.size() || total > r.size() || !r.has(32, polys * 4))
            return;
        const QPolygonF all = pointsAt(r, 32 + polys * 4, total, small);
        // Unless every one of the `total` points is present, nothing is drawn.
        if (std::uint64_t(all.size()) != total)
            return;
        std::vector<QPolygonF> parts;
        std::uint64_t used = 0;
        for (std::uint64_t i = 0; i < polys; ++i) {
            const std::uint64_t n = r.u32(32 + 4 * i);
            // The per-polygon counts may not add up to more than `total`. Points left over after
            // the last polygon are ignored. For example, counts 3 and 4 with total 7 give points
            // [0,3) and [3,7).
            if (n > total - used)
                return;
            parts.push_back(all.mid(qsizetype(used), qsizetype(n)));
            used += n;
        }
        if (type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16)
            m_canvas.polyPolygon(parts);
        else
            m_canvas.polyPolyline(parts);
        return;
    }
    case EMR_POLYDRAW: case EMR_POLYDRAW16: {
        if (!need(28))
            return;
        const bool small = type == EMR_POLYDRAW16;
        const std::uint64_t count = r.u32(24);
        const QPolygonF points = pointsAt(r, 28, count, small);
        // One type byte per point follows the point array. The typesAt sum cannot wrap, because
        // count was already checked against the record size by pointsAt.
        const std::uint64_t typesAt = 28 + count * (small ? 4 : 8);
        if (std::uint64_t(points.size()) != count || !r.has(typesAt, count))
            return;
        std::vector<std::uint8_t> kinds(static_cast<std::size_t>(count));
        for (std::uint64_t i = 0; i < count; ++i)
            kinds[std::size_t(i)] = r.u8(typesAt + i);
        m_canvas.polyDraw(points, kinds);
        return;
    }
    case EMR_SETWINDOWEXTEX: if (need(16)) m_canvas.setWindowExt(QSizeF(r.i32(8), r.i32(12))); return;
    case EMR_SETWINDOWORGEX: if (need(16)) m_canvas.setWindowOrg(pointAt(r, 8)); return;
    case EMR_SETVIEWPORTEXTEX: if (need(16)) m_canvas.setViewportExt(QSizeF(r.i32(8), r.i32(12))); return;
    case EMR_SETVIEWPORTORGEX: if (need(16)) m_canvas.setViewportOrg(pointAt(r, 8)); return;
    case EMR_SCALEVIEWPORTEXTEX:
        if (need(24))
            m_canvas.scaleViewportExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        return;
    case EMR_SCALEWINDOWEXTEX:
        if (need(24))
            m_canvas.scaleWindowExt(r.i32(8), r.i32(12), r.i32(16), r.i32(20));
        return;
    case EMR_SETPIXELV: if (need(20)) m_canvas.setPixel(pointAt(r, 8), colourRef(r.u32(16))); return;
    case EMR_SETMAPMODE: if (need(12)) m_canvas.setMapMode(r.i32(8)); return;
    case EMR_SETBKMODE: if (need(12)) m_canvas.setBkMode(r.i32(8)); return;
    case EMR_SETPOLYFILLMODE: if (need(12)) m_canvas.setPolyFillMode(r.i32(8)); return;
    case EMR_SETROP2: if (need(12)) m_canvas.setRop2(r.i32(8)); return;
    case EMR_SETSTRETCHBLTMODE: if (need(12)) m_canvas.setStretchMode(r.i32(8)); return;
    case EMR_SETTEXTALIGN: if (need(12)) m_canvas.setTextAlign(r.u32(8)); return;
    case EMR_SETTEXTCOLOR: if (need(12)) m_canvas.setTextColour(colourRef(r.u32(8))); return;
    case EMR_SETBKCOLOR: if (need(12)) m_canvas.setBkColour(colourRef(r.u32(8))); return;
    case EMR_SETARCDIRECTION: if (need(12)) m_canvas.setArcDirection(r.i32(8)); return;
    case EMR_OFFSETCLIPRGN: if (need(16)) m_canvas.offsetClip(pointAt(r, 8)); return;
    case EMR_MOVETOEX: if (need(16)) m_canvas.moveTo(pointAt(r, 8)); return;
    case EMR_LINETO: if (need(16)) m_canvas.lineTo(pointAt(r, 8)); return;
    case EMR_EXCLUDECLIPRECT: if (need(24)) m_canvas.excludeClipRect(rectAt(r, 8)); return;
    case EMR_INTERSECTCLIPRECT: if (need(24)) m_canvas.intersectClipRect(rectAt(r, 8)); return;
    // SAVEDC has no parameters, so it needs only the 8-byte record head that play() already
    // checked.
    case EMR_SAVEDC: m_canvas.saveDc(); return;
    case EMR_RESTOREDC: if (need(12)) m_canvas.restoreDc(r.i32(8)); return;
    case EMR_SETWORLDTRANSFORM: if (need(32)) m_canvas.setWorldTransform(xformAt(r, 8)); return;
    // The mode at 32 tells the canvas how to combine the transform with the current one.
    case EMR_MODIFYWORLDTRANSFORM: if (need(36)) m_canvas.modifyWorldTransform(xformAt(r, 8), r.i32(32)); return;
    case EMR_SELECTOBJECT: if (need(12)) select(r.u32(8)); return;
    case EMR_DELETEOBJECT:
        if (need(12)) {
            // Deleting an unknown or stock index does nothing. A deleted pattern brush's pixels
            // come off the total, making room in the budget for later patterns.
            if (auto it = m_objects.find(r.u32(8)); it != m_objects.end()) {
                m_patternPixels -= patternPixels(it->second);
                m_objects.erase(it);
            }
        }
        return;
    case EMR_CREATEPEN: {
        if (!need(28))
            return;
        GdiObject object;
        object.kind = GdiObject::Kind::Pen;
        // Only the low four bits of the style are kept. The width is the x field of the POINT at
        // 16; colour is at 24.
        object.pen.style = int(r.u32(12) & 0x0F);
        object.pen.width = r.i32(16);
        object.pen.colour = colourRef(r.u32(24));
        create(r.u32(8), object);
        return;
    }
    // EXTCREATEPEN fields: style at 28, width at 32, brush style at 36 and colour at 40. Any style
    // bitmap the record carries is not read.
    case EMR_EXTCREATEPEN: {
        if (!need(52))
            return;
        GdiObject object;
        object.kind = GdiObject::Kind::Pen;
        const std::uint32_t style = r.u32(28);
        object.pen.style = int(style & 0x0F);
        object.pen.geometric = (style & 0x00010000) != 0;
        // Width is taken only for geometric pens; cosmetic pens get width 0.
        object.pen.width = object.pen.geometric ? r.u32(32) : 0;
        object.pen.colour = colourRef(r.u32(40));
        if (r.u32(36) == gdi::BS_NULL)
            object.pen.style = gdi::PS_NULL;
        static constexpr Qt::PenCapStyle kCaps[] = {Qt::RoundCap, Qt::SquareCap, Qt::FlatCap};
        static constexpr Qt::PenJoinStyle kJoins[] = {Qt::RoundJoin, Qt::BevelJoin, Qt::MiterJoin};
        // The end-cap bits (8 to 11) and join bits (12 to 15) index these tables, and values above
        // 2 use the last entry. For example, a cap of 1 gives SquareCap and a cap of 5 gives
        // FlatCap.
        object.pen.cap = kCaps[std::min<std::uint32_t>((style >> 8) & 0x0F, 2)];
        object.pen.join = kJoins[std::min<std::uint32_t>((style >> 12) & 0x0F, 2)];
        create(r.u32(8), object);
        return;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        if (!need(24))
            return;
        GdiObject object;
        object.kind = GdiObject::Kind::Brush;
        object.brush.style = int(r.u32(12));
        object.brush.colour = colourRef(r.u32(16));
        object.brush.hatch = int(r.u32(20));
        // Every style other than null and hatched is drawn as a solid brush in the given colour.
        if (object.brush.style != gdi::BS_NULL && object.brush.style != gdi::BS_HATCHED)
            object.brush.style = gdi::BS_SOLID;
        create(r.u32(8), object);
        return;
    }
    case EMR_CREATEMONOBRUSH: case EMR_CREATEDIBPATTERNBRUSHPT: {
        if (!need(32))
            return;
        GdiObject object;
        object.kind = GdiObject::Kind::Brush;
        object.brush.style = gdi::BS_DIBPATTERN;
        // After the budget is spent, the brush is still created, keeping its index, but with an
        // empty pattern image.
        if (m_patternPixels < kPatternPixelBudget) {
            // The usage is at 12, and the two offset-and-size pairs for the header and bits are at
            // 16 and 24. kPatternLimits replaces the player's limits for the size of each pattern.
            const DecodedPicture pattern = recordBitmap(r, 16, 24, r.u32(12), kPatternLimits);
            object.brush.pattern = pattern.image;
            object.brush.monochrome = type == EMR_CREATEMONOBRUSH;
        }
        create(r.u32(8), object);
        return;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
        if (!need(104))
            return;
        GdiObject object;
        object.kind = GdiObject::Kind::Font;
        GdiFont& f = object.font;
        // These fields follow LOGFONTW starting at 12. Orientation, at 24, is not read.
        f.height = r.i32(12);
        f.width = r.i32(16);
        f.escapementTenthsDeg = r.i32(20);
        f.weight = r.i32(28);
        f.italic = r.u8(32);
        f.underline = r.u8(33);
        f.strikeOut = r.u8(34);
        f.charSet = r.u8(35);
        // The face name is at most 32 UTF-16 units and ends at the first zero unit. 40 + 64 bytes
        // is why the record must have at least 104 bytes.
        for (std::uint64_t i = 0; i < 32; ++i) {
            const char16_t c = r.u16(40 + 2 * i);
            if (!c)
                break;
            f.face += QChar(c);
        }
        create(r.u32(8), object);
        return;
    }
    case EMR_CREATEPALETTE:
        // Palette contents are not kept. A default object is stored under the index so that
        // selecting or deleting it finds an entry.
        if (need(12))
            create(r.u32(8), GdiObject{});
        return;
    case EMR_ANGLEARC:
        // Centre point, an unsigned radius, then start and sweep angles as floats.
        if (need(28))
            m_canvas.angleArc(pointAt(r, 8), r.u32(16), r.f32(20), r.f32(24));
        return;
    case EMR_ELLIPSE: if (need(24)) m_canvas.ellipse(rectAt(r, 8)); return;
    case EMR_RECTANGLE: if (need(24)) m_canvas.rectangle(rectAt(r, 8)); return;
    case EMR_ROUNDRECT: if (need(32)) m_canvas.roundRect(rectAt(r, 8), QSizeF(r.i32(24), r.i32(28))); return;
    case EMR_ARC: case EMR_CHORD: case EMR_PIE: case EMR_ARCTO: {
        if (!need(40))
            return;
        // The bounding box is followed by the start and end points at 24 and 32.
        const QRectF box = rectAt(r, 8);
        const QPointF start = pointAt(r, 24), end = pointAt(r, 32);
        if (type == EMR_ARC)
            m_canvas.arc(box, start, end);
        else if (type == EMR_CHORD)
            m_canvas.chord(box, start, end);
        else if (type == EMR_PIE)
            m_canvas.pie(box, start, end);
        else
            m_canvas.arcTo(box, start, end);
        return;
    }
    case EMR_BEGINPATH: m_canvas.beginPath(); return;
    case EMR_ENDPATH: m_canvas.endPath(); return;
    case EMR_CLOSEFIGURE: m_canvas.closeFigure(); return;
    case EMR_FILLPATH: m_canvas.fillPath(); return;
    case EMR_STROKEANDFILLPATH: m_canvas.strokeAndFillPath(); return;
    case EMR_STROKEPATH: m_canvas.strokePath(); return;
    case EMR_ABORTPATH: m_canvas.abortPath(); return;
    case EMR_SELECTCLIPPATH: if (need(12)) m_canvas.selectClipPath(r.i32(8)); return;
    case EMR_EXTSELECTCLIPRGN: {
        if (!need(16))
            return;
        // A region size of zero passes no region, leaving the combining mode at 12 to act alone.
        // Clip rectangles here are in device units, unlike the fill and frame regions.
        const std::uint64_t size = r.u32(8);
        m_canvas.selectClipRegion(size ? regionAt(r, 16, size, true) : std::nullopt, r.i32(12));
        return;
    }
    case EMR_FILLRGN: case EMR_FRAMERGN: {
        // FRAMERGN puts the frame's width and height at 32 and 36, which moves its region data to
        // 40.
        const std::uint64_t at = type == EMR_FILLRGN ? 32 : 40;
        if (!need(at))
            return;
        const auto region = regionAt(r, at, r.u32(24), false);
        const std::uint32_t brushIndex = r.u32(28);
        // Stock brushes are built from the index; other indices are looked up in the table. A
        // missing index or a non-brush object draws nothing.
        GdiObject brush = (brushIndex & kStockObject) ? stockObject(brushIndex) : GdiObject{};
        if (auto it = m_objects.find(brushIndex); it != m_objects.end())
            brush = it->second;
        if (!region || brush.kind != GdiObject::Kind::Brush)
            return;
        if (type == EMR_FILLRGN)
            m_canvas.fillRegion(*region, brush.brush);
        else
            m_canvas.frameRegion(*region, brush.brush, QSizeF(r.i32(32), r.i32(36)));
        return;
    }
    case EMR_INVERTRGN: case EMR_PAINTRGN: {
        if (!need(28))
            return;
        // PAINTRGN fills with whatever brush the canvas currently has selected.
        const auto region = regionAt(r, 28, r.u32(24), false);
        if (!region)
            return;
        if (type == EMR_INVERTRGN)
            m_canvas.invertRegion(*region);
        else
            m_canvas.fillRegion(*region, m_canvas.brush());
        return;
    }
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: case EMR_SETDIBITSTODEVICE: case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
        blt(type, r);
        return;
    case EMR_EXTTEXTOUTA: case EMR_EXTTEXTOUTW: text(r, type == EMR_EXTTEXTOUTW); return;
    case EMR_GRADIENTFILL: gradient(r); return;
    default:
        // Palettes, colour management, comments (including EMF+ records, whose files carry the
        // same drawing as plain records), flood fills, mask and parallelogram copies: not drawn.
        return;
    }
}

} // namespace

// Checks the header record and fills `frame`. It returns an empty string on success, or a message.
// It does not check the records that follow.
QString readEmfFrame(QByteArrayView bytes, EmfFrame& frame)
{
    const ByteReader in(bytes);
    // The header type, its 88-byte fixed part and the " EMF" signature at 40 must all be present.
    if (!in.has(0, 88) || in.u32(0) != EMR_HEADER || in.view(40, 4) != " EMF")
        return QStringLiteral("not an EMF file (no EMF header record)");
    const std::uint64_t size = in.u32(4);
    if (size < 88 || size % 4 != 0 || !in.has(0, size))
        return QStringLiteral("the EMF header record has a bad length of %1 bytes").arg(size);
    // The description, when there is one, must lie inside the header record.
    const std::uint64_t descriptionChars = in.u32(60);
    const std::uint64_t descriptionAt = in.u32(64);
    // The description is counted in UTF-16 characters, so it takes twice that many bytes. It must
    // start after the fixed part and end inside the header record.
    if (descriptionChars > 0 && (descriptionAt < 88 || descriptionAt > size || descriptionChars * 2 > size - descriptionAt))
        return QStringLiteral("the EMF header's description (%1 characters at byte %2) lies outside the header")
            .arg(descriptionChars)
            .arg(descriptionAt);
    const std::int64_t left = in.i32(8), top = in.i32(12), right = in.i32(16), bottom = in.i32(20);
    // The bounds are inclusive on both sides. For example, left 0 and right 99 give a width of
    // 100.
    const std::int64_t width = right - left + 1, height = bottom - top + 1;
    if (width <= 0 || height <= 0)
        return QStringLiteral("the EMF header reports an empty picture (%1, %2)-(%3, %4)").arg(left).arg(top).arg(right).arg(bottom);
    // Each side is capped at 2^30 so that it fits in QRect's int fields.
    frame.bounds = QRect(int(left), int(top), int(std::min<std::int64_t>(width, 1 << 30)), int(std::min<std::int64_t>(height, 1 << 30)));
    const double devW = in.i32(72), devH = in.i32(76), mmW = in.i32(80), mmH = in.i32(84);
    const double fallback = 96 / 25.4;
    // Pixels per millimetre comes from the reference device's size in pixels over its size in
    // millimetres. Without positive values it falls back to 96 dpi, about 3.78 pixels per mm.
    frame.pixelsPerMm = QPointF(devW > 0 && mmW > 0 ? devW / mmW : fallback, devH > 0 && mmH > 0 ? devH / mmH : fallback);
    // In this case `frame.bounds` is replaced by an empty QRect, and the function still returns
    // success.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        frame.bounds = QRect();
    return {};
}

// A new player is built for each call, so no object table or pattern total carries over from one
// file to the next.
QString playEmf(QByteArrayView bytes, GdiCanvas& canvas, const PictureLimits& limits)
{
    return EmfPlayer(bytes, canvas, limits).play();
}

// Turns single-byte text into a QString using the code page for `charSet`. Codes not in the
// switch, and any encoding Qt cannot supply, fall through to the Windows-1252 path below.
QString decodeAnsiText(QByteArrayView bytes, int charSet)
{
    const char* encoding = nullptr;
    switch (charSet) {
    case 238: encoding = "windows-1250"; break;
    case 204: encoding = "windows-1251"; break;
    case 161: encoding = "windows-1253"; break;
    case 162: encoding = "windows-1254"; break;
    case 177: encoding = "windows-1255"; break;
    case 178: encoding = "windows-1256"; break;
    case 186: encoding = "windows-1257"; break;
    case 163: encoding = "windows-1258"; break;
    case 222: encoding = "windows-874"; break;
    case 128: encoding = "Shift_JIS"; break;
    case 129: encoding = "windows-949"; break;
    case 134: encoding = "GBK"; break;
    case 136: encoding = "Big5"; break;
    default: break;
    }
    if (encoding) {
        QStringDecoder decoder(encoding);
        // Checked because an encoding name Qt does not support gives an invalid decoder.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    // Windows-1252, which differs from Latin-1 in 0x80 to 0x9F; symbol fonts keep their codes.
    static constexpr char16_t k1252[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                           0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                           0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
    QString text;
    text.reserve(bytes.size());
    // Bytes outside 0x80 to 0x9F map to the same code point, so 0x41 becomes 'A' and 0xE9 becomes
    // U+00E9.
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        text += (charSet != 2 && b >= 0x80 && b < 0xA0) ? QChar(k1252[b - 0x80]) : QChar(b);
    }
    return text;
}

} // namespace quillmark::render::picture
