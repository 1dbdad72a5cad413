#pragma once

#include "document/itemRec.h"
#include "render/Units.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

namespace quillmark::render {

// The canvas bitmap's pixel layout: bytes blue, green, red, unused. QPainter draws natively into
// it, where a 24-bit layout is converted span by span (see the figures of the render benchmark).
inline constexpr QImage::Format kCanvasFormat = QImage::Format_RGB32;
inline constexpr std::int32_t kMaxCanvasSide = 1600;
inline constexpr std::int32_t kRulerThickness = 12;
inline constexpr std::int32_t kScrollBarThickness = 16;

struct ScrollBarLayout
{
    bool visible = false;
    QRect geometry;               // in the client panel
    std::int32_t maximum = 0;
    std::int32_t largeStep = 0;
};

// Where the parts of a document window go for a client panel size and card extent.
struct WindowLayout
{
    QRect corner;                 // corner1
    QRect rulerX;                 // rulerX, above the viewport
    QRect rulerY;                 // rulerY, left of the viewport
    QRect viewport;               // Panel0
    ScrollBarLayout scrollX;      // ScrollBarX
    ScrollBarLayout scrollY;      // ScrollBarY
    bool fillerVisible = false;   // Panel1, between the two bars
    QRect filler;
};

// `maxX` and `maxY` are the header's card extent at the current zoom.
WindowLayout layoutWindow(QSize client, std::int32_t maxX, std::int32_t maxY);

// The widget-free state of a document window's canvas: the bitmap of at most 1600 × 1600 pixels,
// where it lies over the design (the tile origin) and where its holder panel lies in the viewport
// (the view offset plus the tile origin). The document window feeds it sizes and scroll positions
// and repaints when it says so.
class CanvasView
{
public:
    explicit CanvasView(QImage::Format format = kCanvasFormat);

    // Lays the window out for a client size. Returns true when the canvas must be repainted in
    // full (the bitmap was rebuilt or the tile moved). Does nothing without a header.
    bool layOut(QSize client, const document::itemRec_t* header);
    // The same for the client size of the last layout (after a zoom or page-setup change).
    bool relayOut(const document::itemRec_t* header) { return layOut(m_client, header); }
    // A scroll bar moved. Returns true when the canvas must be repainted in full.
    bool scrollX(std::int32_t position, const document::itemRec_t* header);
    bool scrollY(std::int32_t position, const document::itemRec_t* header);
    // Sizes the bitmap for the card and places the tile; runs after layout and every scroll.
    bool placeTile(const document::itemRec_t* header);

    const WindowLayout& layout() const { return m_layout; }
    QImage& bitmap() { return m_bitmap; }
    const QImage& bitmap() const { return m_bitmap; }
    QPoint tileOrigin() const { return m_tileOrigin; }
    QPoint viewOffset() const { return m_viewOffset; }
    QPoint scrollPosition() const { return m_scroll; }
    // Panel2: holds the bitmap, placed in the viewport.
    QRect canvasPanel() const { return {m_viewOffset + m_tileOrigin, m_bitmap.size()}; }
    CanvasMapping mapping(double zoom) const
    {
        return CanvasMapping::screen(zoom, m_tileOrigin.x(), m_tileOrigin.y());
    }

private:
    QImage::Format m_format;
    QImage m_bitmap;
    QSize m_client;
    WindowLayout m_layout;
    QPoint m_tileOrigin;
    QPoint m_viewOffset;
    QPoint m_scroll;
    QSize m_cachedCardSize{-1, -1};
};

} // namespace quillmark::render
