/*
 * Computes where a document window's rulers, viewport, scroll bars and filler go, and which part
 * of the design the canvas bitmap covers. The bitmap is at most kMaxCanvasSide pixels each way.
 * When the card is longer than that, it is placed as a tile over the part that is scrolled into
 * view. layOut, scrollX and scrollY each update the scroll position and the view offset (the
 * card's minimum minus the scroll), then call placeTile. placeTile resizes the bitmap when the
 * card size changes and reports whether a full repaint is needed.
 */
#include "render/CanvasView.h"

#include <algorithm>
#include <cmath>

namespace quillmark::render {

namespace {

constexpr std::int32_t R = kRulerThickness;
constexpr std::int32_t B = kScrollBarThickness;
// Room left beyond the card's far edge, so that its last pixels never sit under a bar.
constexpr std::int32_t kMargin = 12;

// One axis of the tile placement: where the bitmap's first pixel lies on the design.
std::int32_t tileOriginOnAxis(std::int32_t bitmapSide, std::int32_t viewOffset, std::int32_t viewportSide,
                        std::int32_t cardSide, std::int32_t scroll)
{
    // Keeps origin 0 unless a bitmap at the design's start would end before the viewport's far
    // edge and the card is longer than the bitmap. Otherwise it moves to the next whole tile past
    // the scroll, pulled back so that it ends at the card's edge and never starts after the view
    // does. Example: card 4000, bitmap 1600, scroll 3000, offset -3000 gives 3200, pulled back to
    // 2400. That tile covers 2400 to 4000.
    const std::int64_t rightEdge = std::int64_t(bitmapSide) + viewOffset;
    if (!(rightEdge < viewportSide && cardSide > bitmapSide))
        return 0;
    std::int64_t origin = std::int64_t(kMaxCanvasSide) * (scroll / kMaxCanvasSide + 1);
    if (cardSide < origin + kMaxCanvasSide)
        origin = std::int64_t(cardSide) - kMaxCanvasSide;
    if (origin + viewOffset > 0)
        origin = -std::int64_t(viewOffset);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(origin, INT32_MIN + 1, INT32_MAX));
}

// Clamps to int32 so that a card minimum minus a scroll near the limits saturates instead of
// wrapping.
std::int32_t sub(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(a - b, INT32_MIN, INT32_MAX));
}

} // namespace

WindowLayout layoutWindow(QSize client, std::int32_t maxX, std::int32_t maxY)
{
    // 64-bit throughout: a card extent near the int32 limit must not wrap into "fits".
    const std::int64_t W = client.width(), H = client.height();
    const std::int64_t mx = maxX, my = maxY;
    const std::int64_t AW = W - R;
    const std::int64_t AH = H - R;
    // Each bar's need is checked with the other bar's thickness counted in. A horizontal bar takes
    // height, and that height can make the vertical bar necessary, which then takes width.
    const bool horizontalExpected = AW < mx + kMargin;
    const std::int64_t vw = AH < my + (horizontalExpected ? B : 0) + kMargin ? AW - B : AW;
    const bool verticalExpected = AH < my + kMargin + (horizontalExpected ? B : 0);
    const std::int64_t vh = AW < (verticalExpected ? B : 0) + mx + kMargin ? AH - B : AH;
    const auto i32 = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };

    WindowLayout l;
    l.viewport = QRect(R, R, std::max(0, i32(vw)), std::max(0, i32(vh)));
    l.corner = QRect(0, 0, R, R);
    l.rulerX = QRect(R, 0, l.viewport.width(), R);
    l.rulerY = QRect(0, R, R, l.viewport.height());

    if (vw < mx + kMargin) {
        l.scrollX.visible = true;
        l.scrollX.geometry = QRect(0, R + l.viewport.height(), i32(W), B);
        l.scrollX.maximum = i32(mx - vw + kMargin);
        l.scrollX.largeStep = i32(vw);
    }
    if (vh < my + kMargin) {
        l.scrollY.visible = true;
        l.scrollY.geometry = QRect(R + l.viewport.width(), 0, B, i32(H));
        l.scrollY.maximum = i32(my - vh + kMargin);
        l.scrollY.largeStep = i32(vh);
    }
    if (l.scrollX.visible && l.scrollY.visible) {
        l.scrollX.geometry.setWidth(l.scrollX.geometry.width() - B);
        l.scrollY.geometry.setHeight(l.scrollY.geometry.height() - B);
        l.fillerVisible = true;
        l.filler = QRect(l.scrollY.geometry.x(), l.scrollX.geometry.y(), B, B);
        // With both bars shown, each range grows by one bar thickness, so the content can scroll
        // past the filler corner.
        l.scrollX.maximum = i32(std::int64_t(l.scrollX.maximum) + B);
        l.scrollY.maximum = i32(std::int64_t(l.scrollY.maximum) + B);
    }
    return l;
}

CanvasView::CanvasView(QImage::Format format) : m_format(format) {}

bool CanvasView::layOut(QSize client, const document::itemRec_t* header)
{
    if (!header)
        return false;
    m_client = client;
    m_layout = layoutWindow(client, header->header.maxX, header->header.maxY);
    // A hidden bar sits at 0; a shown one keeps its position within its new range.
    const auto keep = [](const ScrollBarLayout& bar, std::int32_t position) {
        return bar.visible ? std::clamp(position, 0, std::max(0, bar.maximum)) : 0;
    };
    m_scroll = QPoint(keep(m_layout.scrollX, m_scroll.x()), keep(m_layout.scrollY, m_scroll.y()));
    // The view offset is the card's minimum minus the scroll position. Scrolling by 100 moves the
    // content 100 pixels up or left in the viewport.
    m_viewOffset = QPoint(sub(header->header.minX, m_scroll.x()), sub(header->header.minY, m_scroll.y()));
    return placeTile(header);
}

bool CanvasView::scrollX(std::int32_t position, const document::itemRec_t* header)
{
    if (!header)
        return false;
    m_scroll.setX(position);
    m_viewOffset.setX(sub(header->header.minX, position));
    return placeTile(header);
}

bool CanvasView::scrollY(std::int32_t position, const document::itemRec_t* header)
{
    if (!header)
        return false;
    m_scroll.setY(position);
    m_viewOffset.setY(sub(header->header.minY, position));
    return placeTile(header);
}

bool CanvasView::placeTile(const document::itemRec_t* header)
{
    if (!header)
        return false;
    const std::int32_t width = header->header.width;
    const std::int32_t height = header->header.height;
    bool rebuilt = false;
    // m_cachedCardSize starts at -1 by -1, so the first call always builds the bitmap, and so does
    // any change in card size.
    if (QSize(width, height) != m_cachedCardSize || m_bitmap.isNull()) {
        // A card of no size (a damaged page setup) still gets a pixel, so painting has a target.
        const int w = std::clamp(width, 1, kMaxCanvasSide);
        const int h = std::clamp(height, 1, kMaxCanvasSide);
        m_bitmap = QImage(w, h, m_format);
        m_bitmap.fill(Qt::white);
        rebuilt = true;
    }
    const QPoint before = m_tileOrigin;
    m_tileOrigin = QPoint(
        tileOriginOnAxis(m_bitmap.width(), m_viewOffset.x(), m_layout.viewport.width(), width, m_scroll.x()),
        tileOriginOnAxis(m_bitmap.height(), m_viewOffset.y(), m_layout.viewport.height(), height, m_scroll.y()));
    m_cachedCardSize = QSize(width, height);
    // A rebuilt bitmap is blank white, and a moved tile shows another part of the design, so
    // either case needs a full repaint.
    return rebuilt || before != m_tileOrigin;
}

} // namespace quillmark::render
