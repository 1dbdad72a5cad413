#pragma once

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>
#include <QTransform>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmark::render::picture {

// Values of the drawing records that metafiles store, with their record names.
namespace gdi {
enum MapMode { MM_TEXT = 1, MM_LOMETRIC, MM_HIMETRIC, MM_LOENGLISH, MM_HIENGLISH, MM_TWIPS, MM_ISOTROPIC, MM_ANISOTROPIC };
enum PenStyle { PS_SOLID = 0, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_NULL, PS_INSIDEFRAME, PS_USERSTYLE, PS_ALTERNATE };
enum BrushStyle { BS_SOLID = 0, BS_NULL, BS_HATCHED, BS_PATTERN, BS_INDEXED, BS_DIBPATTERN, BS_DIBPATTERNPT };
enum TextAlign : std::uint32_t { TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24 };
enum TextOutOption : std::uint32_t { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_PDY = 0x2000 };
enum RegionMode { RGN_AND = 1, RGN_OR, RGN_XOR, RGN_DIFF, RGN_COPY };
enum Rop3 : std::uint32_t { SRCCOPY = 0x00CC0020, PATCOPY = 0x00F00021, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062 };
enum ArcDirection { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };
enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };
} // namespace gdi

struct GdiPen
{
    int style = gdi::PS_SOLID;      // low byte of the pen style
    double width = 0;               // logical units; 0 is one device pixel
    QRgb colour = qRgb(0, 0, 0);
    bool geometric = false;         // an extended geometric pen keeps its style at any width
    Qt::PenCapStyle cap = Qt::RoundCap;
    Qt::PenJoinStyle join = Qt::RoundJoin;
};

struct GdiBrush
{
    int style = gdi::BS_SOLID;
    QRgb colour = qRgb(255, 255, 255);
    int hatch = 0;
    QImage pattern;                 // BS_DIBPATTERN and BS_PATTERN
    bool monochrome = false;        // a 1-bit pattern takes the text and background colours
};

struct GdiFont
{
    int height = -12;               // logical units: negative = character height, positive = cell height
    int width = 0;
    int escapementTenthsDeg = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    int charSet = 0;
    QString face;
};

// A device context that metafile records are played into: the mapping modes, the world
// transform, the selected objects, the clip, paths and the saved states of a GDI device, drawn
// with QPainter onto an RGB32 picture. Coordinates come in logical units; the canvas maps them
// to the picture itself and draws with an identity painter, so pens, hatches and text keep
// device sizes as GDI gives them. Without a picture it only measures what would be drawn.
class GdiCanvas
{
public:
    // `deviceToImage` maps device pixels of the metafile's device onto the picture;
    // `pixelsPerMm` gives that device's resolution for the metric mapping modes.
    GdiCanvas(QImage* image, const QTransform& deviceToImage, QPointF pixelsPerMm);
    ~GdiCanvas();
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    // The device bounds of everything drawn so far (the measuring canvas's result).
    QRectF drawnBounds() const { return m_drawn; }

    // Mapping
    void setMapMode(int mode);
    void setWindowOrg(QPointF origin);
    void setWindowExt(QSizeF extent);
    void setViewportOrg(QPointF origin);
    void setViewportExt(QSizeF extent);
    void offsetWindowOrg(QPointF by);
    void offsetViewportOrg(QPointF by);
    void scaleWindowExt(double xNum, double xDenom, double yNum, double yDenom);
    void scaleViewportExt(double xNum, double xDenom, double yNum, double yDenom);
    void setWorldTransform(const QTransform& world);
    void modifyWorldTransform(const QTransform& by, int mode); // 1 identity, 2 left, 3 right, 4 set

    // Attributes
    void setBkColour(QRgb colour) { m_dc.bkColour = colour; }
    void setBkMode(int mode) { m_dc.bkMode = mode; }
    void setTextColour(QRgb colour) { m_dc.textColour = colour; }
    void setTextAlign(std::uint32_t align) { m_dc.textAlign = align; }
    void setPolyFillMode(int mode) { m_dc.fillRule = mode == 2 ? Qt::WindingFill : Qt::OddEvenFill; }
    void setRop2(int rop) { m_dc.rop2 = rop; }
    void setStretchMode(int mode) { m_dc.stretchMode = mode; }
    void setArcDirection(int direction) { m_dc.clockwise = direction == gdi::AD_CLOCKWISE; }
    void selectPen(const GdiPen& pen) { m_dc.pen = pen; }
    void selectBrush(const GdiBrush& brush) { m_dc.brush = brush; }
    void selectFont(const GdiFont& font) { m_dc.font = font; }
    const GdiBrush& brush() const { return m_dc.brush; }
    QRgb textColour() const { return m_dc.textColour; }
    QRgb bkColour() const { return m_dc.bkColour; }
    int charSet() const { return m_dc.font.charSet; }

    void saveDc();
    void restoreDc(int which); // negative: that many levels back; positive: the state saved as number `which`

    // Drawing, in logical units
    void moveTo(QPointF point) { m_dc.position = point; if (m_pathOpen) m_path.moveTo(toDevice(point)); }
    void lineTo(QPointF point);
    void polyline(const QPolygonF& points);
    void polylineTo(const QPolygonF& points);
    void polyBezier(const QPolygonF& points);   // start point then (control, control, end) triples
    void polyBezierTo(const QPolygonF& points);
    void polygon(const QPolygonF& points);
    void polyPolygon(const std::vector<QPolygonF>& polygons);
    void polyPolyline(const std::vector<QPolygonF>& polylines);
    void polyDraw(const QPolygonF& points, const std::vector<std::uint8_t>& types);
    void rectangle(const QRectF& box);
    void roundRect(const QRectF& box, QSizeF corner);
    void ellipse(const QRectF& box);
    void arc(const QRectF& box, QPointF start, QPointF end);
    void arcTo(const QRectF& box, QPointF start, QPointF end);
    void chord(const QRectF& box, QPointF start, QPointF end);
    void pie(const QRectF& box, QPointF start, QPointF end);
    void angleArc(QPointF centre, double radius, double startDeg, double sweepDeg);
    void setPixel(QPointF point, QRgb colour);
    void text(QPointF reference, const QString& text, const std::vector<QPointF>& advances, std::uint32_t options,
              const std::optional<QRectF>& box);
    // Copies `source` (a part of `bitmap` in its pixels) onto `target` (logical) with a raster
    // operation; a null bitmap paints the brush with the operation instead.
    void bitmap(const QImage& bitmap, const QRectF& source, const QRectF& target, std::uint32_t rop);
    void alphaBlend(const QImage& bitmap, const QRectF& source, const QRectF& target, int constantAlpha, bool perPixel);
    void gradientRect(const QRectF& box, QRgb from, QRgb to, bool vertical);
    void gradientTriangle(const QPolygonF& triangle, QRgb average);

    // Regions: rectangles in logical units (deviceUnits: already device pixels)
    QRegion regionFromRects(const std::vector<QRectF>& rects, bool deviceUnits) const;
    void fillRegion(const QRegion& region, const GdiBrush& brush);
    void frameRegion(const QRegion& region, const GdiBrush& brush, QSizeF frame);
    void invertRegion(const QRegion& region);

    // Clip
    void intersectClipRect(const QRectF& box);
    void excludeClipRect(const QRectF& box);
    void offsetClip(QPointF by);
    void selectClipRegion(const std::optional<QRegion>& region, int mode); // nullopt: the whole device

    // Paths
    void beginPath();
    void endPath() { m_pathOpen = false; }
    void closeFigure();
    void abortPath();
    void fillPath();
    void strokePath();
    void strokeAndFillPath();
    void selectClipPath(int mode);

private:
    struct Mapping
    {
        int mode = gdi::MM_TEXT;
        QPointF windowOrg{0, 0};
        QPointF viewportOrg{0, 0};
        QSizeF windowExt{1, 1};
        QSizeF viewportExt{1, 1};
    };
    struct DcState
    {
        Mapping mapping;
        QTransform world;
        GdiPen pen;
        GdiBrush brush;
        GdiFont font;
        QRgb textColour = qRgb(0, 0, 0);
        QRgb bkColour = qRgb(255, 255, 255);
        int bkMode = gdi::OPAQUE;
        std::uint32_t textAlign = 0;
        Qt::FillRule fillRule = Qt::OddEvenFill;
        int rop2 = 13; // R2_COPYPEN
        int stretchMode = 1;
        bool clockwise = false;
        QPointF position{0, 0};
        std::optional<QRegion> clip; // picture pixels; none = everything
    };

    void updateTransform();
    QPointF toDevice(QPointF logical) const { return m_full.map(logical); }
    double deviceScale() const;
    QPainterPath arcPath(const QRectF& box, QPointF start, QPointF end, int closeKind, bool fromCurrent) const;
    void shape(const QPainterPath& logical, bool fill, bool stroke);
    void drawDevicePath(const QPainterPath& device, bool fill, bool stroke);
    QPen devicePen() const;
    QBrush deviceBrush(const GdiBrush& brush) const;
    bool beginDraw();
    void applyRop2();
    void note(const QRectF& deviceRect);
    void setClip(const std::optional<QRegion>& clip);
    QRegion deviceRect(const QRectF& logical) const;

    QImage* m_image;
    std::optional<QPainter> m_painter;
    QTransform m_deviceToImage;
    QPointF m_pixelsPerMm;
    DcState m_dc;
    std::vector<DcState> m_saved;
    QTransform m_page;  // logical -> device
    QTransform m_full;  // world -> logical -> device -> picture
    bool m_clipApplied = false;
    bool m_pathOpen = false;
    QPainterPath m_path; // picture pixels
    QRectF m_drawn;
};

} // namespace quillmark::render::picture
