/*
 * Plays Windows Metafile (WMF) records onto a GdiCanvas. readWmfFrame reads the optional placeable
 * header and the standard header, and records where the records begin and what frame the picture
 * has. playWmf walks the records from that offset and hands each one to WmfPlayer::record, which
 * reads its 16-bit parameters and calls the canvas. RecordWalker checks that each record lies
 * inside the file and caps how many there are. WmfPlayer keeps a table of numbered objects that
 * the create, select and delete records share, plus a running pixel count of pattern brushes, so
 * the records must be played in file order from frame.recordsOffset.
 */
#include "render/picture/MetafilePlayers.h"

#include "render/picture/BitmapDecode.h"
#include "render/picture/ByteReader.h"

#include <optional>
#include <set>
#include <vector>

namespace quillmark::render::picture {

namespace {

// Each value is the function word in a record's head. blt relies on its high byte to work out how
// long a record without a bitmap is.
enum WmfRecord : std::uint16_t {
    META_EOF = 0x0000, META_SAVEDC = 0x001E, META_REALIZEPALETTE = 0x0035, META_SETPALENTRIES = 0x0037,
    META_CREATEPALETTE = 0x00F7, META_SETBKMODE = 0x0102, META_SETMAPMODE = 0x0103, META_SETROP2 = 0x0104,
    META_SETPOLYFILLMODE = 0x0106, META_SETSTRETCHBLTMODE = 0x0107, META_RESTOREDC = 0x0127,
    META_INVERTREGION = 0x012A, META_PAINTREGION = 0x012B, META_SELECTCLIPREGION = 0x012C, META_SELECTOBJECT = 0x012D,
    META_SETTEXTALIGN = 0x012E, META_DIBCREATEPATTERNBRUSH = 0x0142, META_DELETEOBJECT = 0x01F0,
    META_CREATEPATTERNBRUSH = 0x01F9, META_SETBKCOLOR = 0x0201, META_SETTEXTCOLOR = 0x0209,
    META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SETVIEWPORTORG = 0x020D, META_SETVIEWPORTEXT = 0x020E,
    META_OFFSETWINDOWORG = 0x020F, META_OFFSETVIEWPORTORG = 0x0211, META_LINETO = 0x0213, META_MOVETO = 0x0214,
    META_OFFSETCLIPRGN = 0x0220, META_FILLREGION = 0x0228, META_CREATEPENINDIRECT = 0x02FA,
    META_CREATEFONTINDIRECT = 0x02FB, META_CREATEBRUSHINDIRECT = 0x02FC, META_POLYGON = 0x0324, META_POLYLINE = 0x0325,
    META_SCALEWINDOWEXT = 0x0410, META_SCALEVIEWPORTEXT = 0x0412, META_EXCLUDECLIPRECT = 0x0415,
    META_INTERSECTCLIPRECT = 0x0416, META_ELLIPSE = 0x0418, META_RECTANGLE = 0x041B, META_SETPIXEL = 0x041F,
    META_FRAMEREGION = 0x0429, META_TEXTOUT = 0x0521, META_POLYPOLYGON = 0x0538, META_ROUNDRECT = 0x061C,
    META_PATBLT = 0x061D, META_CREATEREGION = 0x06FF, META_ARC = 0x0817, META_PIE = 0x081A, META_CHORD = 0x0830,
    META_DIBBITBLT = 0x0940, META_EXTTEXTOUT = 0x0A32, META_DIBSTRETCHBLT = 0x0B41, META_SETDIBTODEV = 0x0D33,
    META_STRETCHDIB = 0x0F43,
};

// A file whose first four bytes read as this value begins with the 22-byte placeable header, and
// the standard header follows it.
constexpr std::uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t kMaxObjects = 65535; // object numbers are 16 bits

// The low byte is red, the next is green and the third is blue; the top byte is dropped. For
// example, 0x00FF8000 gives red 0x00, green 0x80 and blue 0xFF.
QRgb colourRef(std::uint32_t value)
{
    return qRgb(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The records of a WMF, each checked to lie inside the file.
class RecordWalker
{
public:
    // Holds a reference to the reader, so the reader must outlive the walker; `start` is the
    // offset of the first record.
    RecordWalker(const ByteReader& in, std::uint64_t start) : m_in(in), m_offset(start) {}

    // False at the end (an end record, or the file's end at a record boundary); `error` is set
    // when a record's length does not fit.
    bool next(ByteReader& record, std::uint16_t& function, QString& error)
    {
        // Reaching exactly the file's size is a clean end; any other shortfall is caught below as
        // a cut-short record.
        if (m_done || m_offset == m_in.size())
            return false;
        // The count goes up before any check, so error messages number records from 1.
        ++m_number;
        if (m_number > kMaxMetafileRecords) {
            error = QStringLiteral("the metafile has more than %1 records").arg(kMaxMetafileRecords);
            return false;
        }
        // The head is six bytes: a 32-bit size counted in 16-bit words, then the 16-bit function.
        if (!m_in.has(m_offset, 6)) {
            error = QStringLiteral("record %1 at byte %2 is cut short").arg(m_number).arg(m_offset);
            return false;
        }
        // The size is doubled in 64 bits, so even the largest word count cannot overflow; a size
        // of 5 words gives 10 bytes.
        const std::uint64_t bytes = std::uint64_t(m_in.u32(m_offset)) * 2;
        function = m_in.u16(m_offset + 4);
        // The end record is accepted whatever its length, and m_done makes every later call return
        // false.
        if (function == META_EOF) {
            m_done = true;
            return false;
        }
        // A length below the six-byte head would leave the offset inside or on the same record and
        // stop the walk from moving on.
        if (bytes < 6 || !m_in.has(m_offset, bytes)) {
            error = QStringLiteral("record %1 (function 0x%2) at byte %3 has a bad length of %4 bytes")
                        .arg(m_number)
                        .arg(function, 4, 16, QLatin1Char('0'))
                        .arg(m_offset)
                        .arg(bytes);
            return false;
        }
        // The view covers the whole record including its head, which is why parameters are read
        // from byte 6.
        record = ByteReader(m_in.view(m_offset, bytes));
        m_offset += bytes;
        return true;
    }

private:
    const ByteReader& m_in;
    std::uint64_t m_offset;
    std::uint64_t m_number = 0;
    bool m_done = false;
};

// Turns one record at a time into canvas calls; objects persist between records, so the walker's
// order matters.
class WmfPlayer
{
public:
    WmfPlayer(GdiCanvas& canvas, const PictureLimits& limits) : m_canvas(canvas), m_limits(limits) {}

    void record(std::uint16_t function, const ByteReader& r);

private:
    // Parameters are 16-bit words after the 6-byte record head.
    static std::int16_t p(const ByteReader& r, std::uint64_t i) { return r.i16(6 + 2 * i); }
    // A 32-bit parameter occupies words i and i+1.
    static std::uint32_t p32(const ByteReader& r, std::uint64_t i) { return r.u32(6 + 2 * i); }
    // True when the record holds at least `words` parameter words; for example, need(r, 4)
    // requires 14 bytes. Each case checks this before reading with p.
    static bool need(const ByteReader& r, std::uint64_t words) { return r.has(0, 6 + 2 * words); }
    static QPointF point(const ByteReader& r, std::uint64_t i) { return QPointF(p(r, i + 1), p(r, i)); } // y comes first
    static QRectF box(const ByteReader& r, std::uint64_t i) // bottom, right, top, left
    {
        // Parameter words [bottom, right, top, left] = [100, 200, 10, 20] give a rectangle from
        // (20, 10) to (200, 100).
        return QRectF(QPointF(p(r, i + 3), p(r, i + 2)), QPointF(p(r, i + 1), p(r, i)));
    }
    // Each point is an x then a y, 16 bits each, so 4 bytes per point. If the record is too short
    // the polygon comes back empty, and callers compare its size with the count.
    static QPolygonF points(const ByteReader& r, std::uint64_t at, std::uint64_t count)
    {
        QPolygonF out;
        if (!r.has(at, count * 4))
            return out;
        out.reserve(qsizetype(count));
        for (std::uint64_t i = 0; i < count; ++i)
            out.append(QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2)));
        return out;
    }

    void create(GdiObject object);
    // Null for a number past the table or for a deleted slot, so records naming such numbers do
    // nothing.
    const GdiObject* object(std::uint64_t index) const
    {
        return index < m_objects.size() && m_objects[index] ? &*m_objects[index] : nullptr;
    }
    // Only region objects qualify; anything else gives nullopt, and callers then skip the record.
    std::optional<QRegion> region(std::uint64_t index) const
    {
        const GdiObject* o = object(index);
        if (!o || o->kind != GdiObject::Kind::Region)
            return std::nullopt;
        return m_canvas.regionFromRects(o->region, false);
    }
    void text(const ByteReader& r, bool extended);
    void blt(std::uint16_t function, const ByteReader& r);

    GdiCanvas& m_canvas;
    PictureLimits m_limits;
    // One slot per object number. An empty slot is a deleted object, and its number waits in
    // m_free.
    std::vector<std::optional<GdiObject>> m_objects;
    // Ordered, so begin() is always the lowest free number.
    std::set<std::size_t> m_free;
    // The pixel total of the patterns on live brushes. create raises it and deletion lowers it,
    // and DIB pattern brushes are no longer decoded once it reaches kPatternPixelBudget.
    std::int64_t m_patternPixels = 0;
};

// A new object takes the lowest free number, as GDI numbers them while it plays the file.
void WmfPlayer::create(GdiObject object)
{
    // The pattern is counted before the object is placed in the table.
    if (object.kind == GdiObject::Kind::Brush)
        m_patternPixels += std::int64_t(object.brush.pattern.width()) * object.brush.pattern.height();
    // Objects 0, 1 and 2 exist and 1 is deleted: the next object takes 1, and the one after takes
    // 3.
    if (!m_free.empty()) {
        const std::size_t index = *m_free.begin();
        m_free.erase(m_free.begin());
        m_objects[index] = std::move(object);
    } else if (m_objects.size() < kMaxObjects) {
        m_objects.push_back(std::move(object));
    }
}

// TEXTOUT holds the count, the string padded to an even length, then y and x. EXTTEXTOUT holds y,
// x, the count, the options, an optional rectangle, the string and optional advances.
void WmfPlayer::text(const ByteReader& r, bool extended)
{
    QPointF reference;
    std::uint64_t count, stringAt;
    std::uint32_t options = 0;
    std::optional<QRectF> rect;
    if (!extended) {
        if (!need(r, 1))
            return;
        count = std::uint16_t(p(r, 0));
        stringAt = 8;
        // The string is padded to an even length: a count of 5 puts the position at byte 14, with
        // y at 14 and x at 16.
        const std::uint64_t after = stringAt + count + (count & 1);
        if (!r.has(after, 4))
            return;
        reference = QPointF(r.i16(after + 2), r.i16(after));
    } else {
        if (!need(r, 4))
            return;
        reference = point(r, 0);
        count = std::uint16_t(p(r, 2));
        options = std::uint16_t(p(r, 3));
        stringAt = 14;
        // The rectangle is present only with these options, and it moves the string from byte 14
        // to byte 22.
        if (options & (gdi::ETO_OPAQUE | gdi::ETO_CLIPPED)) {
            if (!need(r, 8))
                return;
            // Unlike box(), these words run left, top, right, bottom.
            rect = QRectF(QPointF(p(r, 4), p(r, 5)), QPointF(p(r, 6), p(r, 7)));
            stringAt = 22;
        }
    }
    if (!r.has(stringAt, count))
        return;
    // Each byte is one character, decoded with the canvas's current character set.
    const QString string = decodeAnsiText(r.view(stringAt, count), m_canvas.charSet());
    std::vector<QPointF> advances;
    // The advances follow the padded string, one 16-bit value per character.
    const std::uint64_t dxAt = stringAt + count + (count & 1);
    // Advances are used only when all `count` of them are present; otherwise the list stays empty.
    if (extended && r.has(dxAt, count * 2)) {
        for (std::uint64_t i = 0; i < count; ++i)
            advances.emplace_back(r.i16(dxAt + 2 * i), 0);
    }
    m_canvas.text(reference, string, advances, options, rect);
}

// Reads the raster operation, the source and target rectangles, and where the packed DIB starts
// for the four bitmap-copy records, then hands them to the canvas.
void WmfPlayer::blt(std::uint16_t function, const ByteReader& r)
{
    // A record without a bitmap is (function >> 8) + 3 words long and has one reserved word.
    const bool withBitmap = r.size() != (std::uint64_t(function >> 8) + 3) * 2;
    std::uint32_t rop = gdi::SRCCOPY;
    QRectF source, target;
    std::uint64_t dibAt = 0;
    bool fromBottom = false;
    switch (function) {
    case META_DIBBITBLT:
        if (!need(r, 8) || (!withBitmap && !need(r, 9)))
            return;
        rop = p32(r, 0);
        if (withBitmap) {
            // Both rectangles share the width in word 5 and the height in word 4. The source
            // position is in words 3 and 2 and the target position in words 7 and 6, y first.
            source = QRectF(p(r, 3), p(r, 2), p(r, 5), p(r, 4));
            target = QRectF(p(r, 7), p(r, 6), p(r, 5), p(r, 4));
            dibAt = 6 + 2 * 8;
        } else {
            // With no bitmap the reserved word shifts each field along by one, so the target
            // starts at word 5.
            target = QRectF(p(r, 8), p(r, 7), p(r, 6), p(r, 5));
        }
        break;
    case META_DIBSTRETCHBLT:
        if (!need(r, 10) || (!withBitmap && !need(r, 11)))
            return;
        rop = p32(r, 0);
        if (withBitmap) {
            // A stretch has its own source size, so source and target each carry four words.
            source = QRectF(p(r, 5), p(r, 4), p(r, 3), p(r, 2));
            target = QRectF(p(r, 9), p(r, 8), p(r, 7), p(r, 6));
            dibAt = 6 + 2 * 10;
        } else {
            target = QRectF(p(r, 10), p(r, 9), p(r, 8), p(r, 7));
        }
        break;
    case META_STRETCHDIB:
        if (!need(r, 11))
            return;
        rop = p32(r, 0);
        source = QRectF(p(r, 6), p(r, 5), p(r, 4), p(r, 3));
        target = QRectF(p(r, 10), p(r, 9), p(r, 8), p(r, 7));
        dibAt = 6 + 2 * 11;
        fromBottom = true;
        break;
    case META_SETDIBTODEV:
        if (!need(r, 9))
            return;
        source = QRectF(p(r, 4), p(r, 3), p(r, 6), p(r, 5));
        target = QRectF(p(r, 8), p(r, 7), p(r, 6), p(r, 5));
        dibAt = 6 + 2 * 9;
        fromBottom = true;
        break;
    default: return;
    }
    // With no bitmap, the canvas is given a null image and paints the target with the raster
    // operation alone.
    if (!dibAt) {
        m_canvas.bitmap(QImage(), {}, target, rop);
        return;
    }
    // A usage word of 1 means the colour table holds palette indices rather than RGB values.
    const bool paletteIndices = (function == META_STRETCHDIB && p(r, 2) == 1) || (function == META_SETDIBTODEV && p(r, 0) == 1);
    const DecodedPicture picture = decodePackedDib(r.rest(dibAt), m_limits, paletteIndices ? DibColours::PaletteIndices : DibColours::Rgb);
    if (!picture.ok())
        return;
    if (fromBottom)
        source.moveTop(picture.image.height() - source.top() - source.height());
    m_canvas.bitmap(picture.image, source, target, rop);
}

void WmfPlayer::record(std::uint16_t function, const ByteReader& r)
{
    switch (function) {
    case META_SAVEDC: m_canvas.saveDc(); return;
    case META_RESTOREDC: if (need(r, 1)) m_canvas.restoreDc(p(r, 0)); return;
    case META_SETBKMODE: if (need(r, 1)) m_canvas.setBkMode(p(r, 0)); return;
    case META_SETMAPMODE: if (need(r, 1)) m_canvas.setMapMode(p(r, 0)); return;
    case META_SETROP2: if (need(r, 1)) m_canvas.setRop2(p(r, 0)); return;
    case META_SETPOLYFILLMODE: if (need(r, 1)) m_canvas.setPolyFillMode(p(r, 0)); return;
    case META_SETSTRETCHBLTMODE: if (need(r, 1)) m_canvas.setStretchMode(p(r, 0)); return;
    case META_SETTEXTALIGN: if (need(r, 1)) m_canvas.setTextAlign(std::uint16_t(p(r, 0))); return;
    case META_SETBKCOLOR: if (need(r, 2)) m_canvas.setBkColour(colourRef(p32(r, 0))); return;
    case META_SETTEXTCOLOR: if (need(r, 2)) m_canvas.setTextColour(colourRef(p32(r, 0))); return;
    case META_SETWINDOWORG: if (need(r, 2)) m_canvas.setWindowOrg(point(r, 0)); return;
    // Extents are stored height first, so word 1 is the width.
    case META_SETWINDOWEXT: if (need(r, 2)) m_canvas.setWindowExt(QSizeF(p(r, 1), p(r, 0))); return;
    case META_SETVIEWPORTORG: if (need(r, 2)) m_canvas.setViewportOrg(point(r, 0)); return;
    case META_SETVIEWPORTEXT: if (need(r, 2)) m_canvas.setViewportExt(QSizeF(p(r, 1), p(r, 0))); return;
    case META_OFFSETWINDOWORG: if (need(r, 2)) m_canvas.offsetWindowOrg(point(r, 0)); return;
    case META_OFFSETVIEWPORTORG: if (need(r, 2)) m_canvas.offsetViewportOrg(point(r, 0)); return;
    // The four scale words are stored in reverse and are passed from the last word to the first.
    case META_SCALEWINDOWEXT: if (need(r, 4)) m_canvas.scaleWindowExt(p(r, 3), p(r, 2), p(r, 1), p(r, 0)); return;
    case META_SCALEVIEWPORTEXT: if (need(r, 4)) m_canvas.scaleViewportExt(p(r, 3), p(r, 2), p(r, 1), p(r, 0)); return;
    case META_MOVETO: if (need(r, 2)) m_canvas.moveTo(point(r, 0)); return;
    case META_LINETO: if (need(r, 2)) m_canvas.lineTo(point(r, 0)); return;
    case META_OFFSETCLIPRGN: if (need(r, 2)) m_canvas.offsetClip(point(r, 0)); return;
    case META_EXCLUDECLIPRECT: if (need(r, 4)) m_canvas.excludeClipRect(box(r, 0)); return;
    case META_INTERSECTCLIPRECT: if (need(r, 4)) m_canvas.intersectClipRect(box(r, 0)); return;
    case META_ELLIPSE: if (need(r, 4)) m_canvas.ellipse(box(r, 0)); return;
    case META_RECTANGLE: if (need(r, 4)) m_canvas.rectangle(box(r, 0)); return;
    // The corner size comes from words 1 and 0 and the box from words 2 to 5.
    case META_ROUNDRECT: if (need(r, 6)) m_canvas.roundRect(box(r, 2), QSizeF(p(r, 1), p(r, 0))); return;
    // The colour takes words 0 and 1, so the point starts at word 2.
    case META_SETPIXEL: if (need(r, 4)) m_canvas.setPixel(point(r, 2), colourRef(p32(r, 0))); return;
    case META_ARC: case META_PIE: case META_CHORD: {
        if (!need(r, 8))
            return;
        // The box fills words 4 to 7, the start point words 2 and 3, and the end point words 0 and
        // 1, each y first.
        const QRectF b = box(r, 4);
        const QPointF start = point(r, 2), end = point(r, 0);
        if (function == META_ARC)
            m_canvas.arc(b, start, end);
        else if (function == META_PIE)
            m_canvas.pie(b, start, end);
        else
            m_canvas.chord(b, start, end);
        return;
    }
    case META_POLYGON: case META_POLYLINE: {
        if (!need(r, 1))
            return;
        // The points begin at byte 8, after the count word; a short record gives an empty polygon,
        // and the canvas receives that empty polygon.
        const QPolygonF pts = points(r, 8, std::uint16_t(p(r, 0)));
        if (function == META_POLYGON)
            m_canvas.polygon(pts);
        else
            m_canvas.polyline(pts);
        return;
    }
    case META_POLYPOLYGON: {
        if (!need(r, 1))
            return;
        // A count of polygons, then one point count per polygon, then all the points. With two
        // polygons of 3 and 4 points, the counts sit at bytes 8 and 10, the first points start at
        // 12 and the second polygon at 24.
        const std::uint64_t polys = std::uint16_t(p(r, 0));
        if (!r.has(8, polys * 2))
            return;
        std::vector<QPolygonF> parts;
        std::uint64_t at = 8 + polys * 2;
        for (std::uint64_t i = 0; i < polys; ++i) {
            const std::uint64_t n = r.u16(8 + 2 * i);
            QPolygonF part = points(r, at, n);
            // If any polygon is cut short, the whole record is dropped.
            if (std::uint64_t(part.size()) != n)
                return;
            parts.push_back(std::move(part));
            at += n * 4;
        }
        m_canvas.polyPolygon(parts);
        return;
    }
    case META_TEXTOUT: text(r, false); return;
    case META_EXTTEXTOUT: text(r, true); return;
    case META_PATBLT:
        // The raster operation is in words 0 and 1. The rectangle is x in word 5, y in word 4,
        // width in word 3 and height in word 2.
        if (need(r, 6))
            m_canvas.bitmap(QImage(), {}, QRectF(p(r, 5), p(r, 4), p(r, 3), p(r, 2)), p32(r, 0));
        return;
    case META_DIBBITBLT: case META_DIBSTRETCHBLT: case META_STRETCHDIB: case META_SETDIBTODEV: blt(function, r); return;
    case META_SELECTOBJECT: {
        if (!need(r, 1))
            return;
        // Object numbers are read as unsigned 16-bit values, so a negative word names a high slot.
        const GdiObject* o = object(std::uint16_t(p(r, 0)));
        if (!o)
            return;
        if (o->kind == GdiObject::Kind::Pen)
            m_canvas.selectPen(o->pen);
        else if (o->kind == GdiObject::Kind::Brush)
            m_canvas.selectBrush(o->brush);
        else if (o->kind == GdiObject::Kind::Font)
            m_canvas.selectFont(o->font);
        else if (o->kind == GdiObject::Kind::Region)
            m_canvas.selectClipRegion(m_canvas.regionFromRects(o->region, false), gdi::RGN_COPY);
        return;
    }
    case META_DELETEOBJECT: {
        if (!need(r, 1))
            return;
        const std::size_t index = std::uint16_t(p(r, 0));
        // Numbers that are unknown or already deleted are ignored.
        if (index < m_objects.size() && m_objects[index]) {
            if (m_objects[index]->kind == GdiObject::Kind::Brush)
                m_patternPixels -= std::int64_t(m_objects[index]->brush.pattern.width()) * m_objects[index]->brush.pattern.height();
            m_objects[index].reset();
            m_free.insert(index);
        }
        return;
    }
    case META_SELECTCLIPREGION: {
        if (!need(r, 1))
            return;
        m_canvas.selectClipRegion(region(std::uint16_t(p(r, 0))), gdi::RGN_COPY);
        return;
    }
    case META_FILLREGION: case META_FRAMEREGION: {
        // A frame needs two more words for the width and height of its border.
        if (!need(r, function == META_FILLREGION ? 2 : 4))
            return;
        // Word 0 names the region and word 1 the brush; the record does nothing unless both exist
        // and the brush really is a brush.
        const auto area = region(std::uint16_t(p(r, 0)));
        const GdiObject* brush = object(std::uint16_t(p(r, 1)));
        if (!area || !brush || brush->kind != GdiObject::Kind::Brush)
            return;
        if (function == META_FILLREGION)
            m_canvas.fillRegion(*area, brush->brush);
        else
            m_canvas.frameRegion(*area, brush->brush, QSizeF(p(r, 3), p(r, 2)));
        return;
    }
    case META_INVERTREGION: case META_PAINTREGION: {
        if (!need(r, 1))
            return;
        const auto area = region(std::uint16_t(p(r, 0)));
        if (!area)
            return;
        if (function == META_INVERTREGION)
            m_canvas.invertRegion(*area);
        else
            m_canvas.fillRegion(*area, m_canvas.brush());
        return;
    }

    // Every creating record takes an object number, even for objects that draw nothing here.
    case META_CREATEPENINDIRECT: {
        GdiObject o;
        o.kind = GdiObject::Kind::Pen;
        if (need(r, 5)) {
            // Only the low four bits of the style are kept. The width comes from word 1 and word 2
            // is not read; the colour is in words 3 and 4.
            o.pen.style = p(r, 0) & 0x0F;
            o.pen.width = p(r, 1);
            o.pen.colour = colourRef(p32(r, 3));
        }
        // A record too short for its fields still creates a default pen, so later object numbers
        // stay aligned.
        create(o);
        return;
    }
    case META_CREATEBRUSHINDIRECT: {
        GdiObject o;
        o.kind = GdiObject::Kind::Brush;
        if (need(r, 4)) {
            o.brush.style = p(r, 0);
            o.brush.colour = colourRef(p32(r, 1));
            o.brush.hatch = p(r, 3);
            // Any style other than null or hatched is drawn as a solid brush.
            if (o.brush.style != gdi::BS_NULL && o.brush.style != gdi::BS_HATCHED)
                o.brush.style = gdi::BS_SOLID;
        }
        create(o);
        return;
    }
    case META_CREATEFONTINDIRECT: {
        GdiObject o;
        o.kind = GdiObject::Kind::Font;
        // The nine words cover the 16-bit fields and the style bytes at offsets 16 to 19. The face
        // name starts at byte 24 and reads up to 32 bytes, stopping at a zero byte or the record's
        // end; each byte becomes one Latin-1 character.
        if (need(r, 9)) {
            GdiFont& f = o.font;
            f.height = p(r, 0);
            f.width = p(r, 1);
            f.escapementTenthsDeg = p(r, 2);
            f.weight = p(r, 4);
            f.italic = r.u8(16);
            f.underline = r.u8(17);
            f.strikeOut = r.u8(18);
            f.charSet = r.u8(19);
            for (std::uint64_t i = 24; i < 24 + 32 && r.has(i, 1) && r.u8(i); ++i)
                f.face += QChar(r.u8(i));
        }
        create(o);
        return;
    }
    case META_DIBCREATEPATTERNBRUSH: {
        GdiObject o;
        o.kind = GdiObject::Kind::Brush;
        o.brush.style = gdi::BS_DIBPATTERN;
        // The pattern is skipped when the first word equals BS_PATTERN or the pattern budget is
        // spent, but the brush is still created. The DIB starts after two words, at byte 10, and
        // is checked against kPatternLimits.
        if (need(r, 2) && p(r, 0) != gdi::BS_PATTERN && m_patternPixels < kPatternPixelBudget) {
            o.brush.pattern = decodePackedDib(r.rest(10), kPatternLimits, p(r, 1) == 1 ? DibColours::PaletteIndices : DibColours::Rgb).image;
        }
        create(o);
        return;
    }
    case META_CREATEPATTERNBRUSH: {
        GdiObject o;
        o.kind = GdiObject::Kind::Brush;
        o.brush.style = gdi::BS_DIBPATTERN; // an old device bitmap, not decoded: paints grey
        create(o);
        return;
    }
    case META_CREATEREGION: {
        GdiObject o;
        o.kind = GdiObject::Kind::Region;
        // The region's scans: each a count of x values, top, bottom, the (left, right) pairs and
        // the count again.
        if (need(r, 11)) {
            // The scan count sits in word 5 of the 11-word region head, and the scans begin right
            // after that head.
            const std::uint64_t scans = std::uint16_t(p(r, 5));
            std::uint64_t at = 6 + 2 * 11;
            // Stops at the first scan whose head or x values do not fit, and keeps the rectangles
            // read so far.
            for (std::uint64_t s = 0; s < scans && r.has(at, 6); ++s) {
                const std::uint64_t xs = r.u16(at);
                const double top = r.i16(at + 2), bottom = r.i16(at + 4);
                if (!r.has(at + 6, xs * 2 + 2))
                    break;
                // Each (left, right) pair becomes one rectangle from top to bottom; an odd x value
                // left over is ignored.
                for (std::uint64_t k = 0; k + 1 < xs; k += 2)
                    o.region.emplace_back(QPointF(r.i16(at + 6 + 2 * k), top), QPointF(r.i16(at + 8 + 2 * k), bottom));
                // A scan with 4 x values takes 6 + 8 + 2 = 16 bytes.
                at += 6 + xs * 2 + 2;
            }
        }
        create(o);
        return;
    }
    case META_CREATEPALETTE:
        // A placeholder object, so the palette still takes an object number.
        create(GdiObject{});
        return;
    default:
        // Palettes, escapes, flood fills and old device-bitmap copies draw nothing here.
        return;
    }
}

} // namespace

// Fills `frame` and returns an empty string when the headers are valid, or a message otherwise.
// Errors met while searching the records for a window are not reported here; playWmf reports them.
QString readWmfFrame(QByteArrayView bytes, WmfFrame& frame)
{
    const ByteReader in(bytes);
    frame = WmfFrame{};
    if (in.u32(0) == kPlaceableKey) {
        if (!in.has(0, 22))
            return QStringLiteral("the WMF placeable header is cut short");
        frame.placeable = true;
        // The placeable box sits in words at bytes 6 to 12 and is normalized, so corners given in
        // either order produce a positive size.
        frame.box = QRectF(QPointF(in.i16(6), in.i16(8)), QPointF(in.i16(10), in.i16(12))).normalized();
        frame.unitsPerInch = in.u16(14);
        frame.headerOffset = 22;
    }
    const std::uint64_t h = frame.headerOffset;
    if (!in.has(h, 18))
        return QStringLiteral("the WMF header is cut short");
    const int type = in.u16(h), words = in.u16(h + 2), version = in.u16(h + 4);
    // Accepts header type 1 or 2, a header of at least 9 words, and version 0x0100 or 0x0300.
    if ((type != 1 && type != 2) || words < 9 || (version != 0x0100 && version != 0x0300))
        return QStringLiteral("not a WMF file (type %1, header of %2 words, version 0x%3)").arg(type).arg(words).arg(version, 4, 16, QLatin1Char('0'));
    // The header's size is in words: 9 words put the records 18 bytes after the header's start.
    frame.recordsOffset = h + std::uint64_t(words) * 2;
    if (frame.recordsOffset > in.size())
        return QStringLiteral("the WMF header is cut short");

    // The first window the records set is the picture's frame when no placeable header gives one.
    RecordWalker walker(in, frame.recordsOffset);
    ByteReader r;
    std::uint16_t function = 0;
    QString error;
    std::optional<QPointF> origin;
    while (walker.next(r, function, error)) {
        // Only the first origin counts, and an origin set after the first usable extent is never
        // seen because the loop stops there.
        if (function == META_SETWINDOWORG && !origin && r.has(0, 10))
            origin = QPointF(r.i16(8), r.i16(6));
        // An extent with a zero side is skipped. Without an origin the window starts at (0, 0): an
        // extent record holding 600 then 800 gives an 800 × 600 window.
        if (function == META_SETWINDOWEXT && r.has(0, 10) && r.i16(6) != 0 && r.i16(8) != 0) {
            frame.window = QRectF(origin.value_or(QPointF(0, 0)), QSizeF(r.i16(8), r.i16(6)));
            break;
        }
    }
    return {};
}

// Returns an empty string when the walk ends at an end record or at the file's end; records that
// fail their own length checks are skipped without a message.
QString playWmf(QByteArrayView bytes, const WmfFrame& frame, GdiCanvas& canvas, const PictureLimits& limits)
{
    const ByteReader in(bytes);
    RecordWalker walker(in, frame.recordsOffset);
    WmfPlayer player(canvas, limits);
    ByteReader r;
    std::uint16_t function = 0;
    QString error;
    while (walker.next(r, function, error))
        player.record(function, r);
    return error;
}

} // namespace quillmark::render::picture
