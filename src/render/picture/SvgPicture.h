#pragma once

#include "render/picture/PictureDecode.h"
#include "render/picture/SvgScan.h"

#include <QByteArrayView>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

struct _RsvgHandle;

namespace quillmark::render::picture {

// An SVG picture, parsed once and drawn from its vectors at whatever size it is shown (librsvg).
//
// Its pixels are CSS pixels at 96 dpi: the natural size comes from width and height in any unit,
// else from the view box (with one side given, the other follows its proportions), else from
// what it draws, measured from its origin. Nothing outside the bytes is ever read: the document
// is handed over from memory without a base file, so the renderer refuses every reference to a
// file or the network; what scanSvg() refuses never reaches the renderer at all.
class SvgPicture
{
public:
    // Scans, parses and measures the picture; null and the reason when it is refused. The
    // natural size is checked against `limits` as every decoder checks what a file declares.
    static std::shared_ptr<const SvgPicture> load(QByteArrayView bytes, const PictureLimits& limits, QString* error);
    ~SvgPicture();
    SvgPicture(const SvgPicture&) = delete;
    SvgPicture& operator=(const SvgPicture&) = delete;

    QSizeF exactSize() const { return m_exactSize; }
    // The picture's pixels: the exact size rounded up (what lies past the exact edge is white).
    QSize size() const { return m_size; }
    const SvgScan& scan() const { return m_scan; }

    // Draws into an RGB32 or premultiplied ARGB32 image: `transform` maps picture pixels to
    // image pixels and only the part inside `clip` (picture pixels) is drawn; the image keeps
    // its pixels wherever the picture is transparent, laid under what the picture draws. The render is bounded by the image, which the caller has already
    // allocated. Empty on success, else why it failed (nothing usable is drawn then).
    QString render(QImage& image, const QTransform& transform, const QRectF& clip) const;

    // The whole picture as a one-page PDF of its own, drawn by the library onto a PDF surface
    // so that it stays vectors (paths, gradients, text in subset fonts): the page is the exact
    // size times `scale` in points, the picture drawn scaled by `scale`, and parts the library
    // can only draw as pixels (filters) come out at that scale. Empty and why on failure.
    QByteArray renderPdf(double scale, QString* error) const;

    // As render(), but into a new transparent image of `size` (premultiplied ARGB32), so that
    // the picture can be laid over what lies beneath it. A picture whose drawing costs more
    // than renderBudget() allows at that size is drawn at the largest size it allows and then
    // scaled up: a hostile picture comes out soft instead of stopping the program.
    QImage renderWithin(QSize size, const QTransform& transform, const QRectF& clip, QString* error) const;

    // The most pixels one render may have: what drawing this picture costs, measured on two
    // small renders the first time it is asked (time), and the bitmaps its groups and filters
    // hold at once (memory).
    std::int64_t maxRenderPixels() const;

private:
    SvgPicture() = default;
    // librsvg recurses once per nesting level; its work runs on a thread with a stack much
    // deeper than the scan lets any picture need.
    template <typename Work> static void onRendererThread(Work&& work);

    _RsvgHandle* m_handle = nullptr;
    SvgScan m_scan;                 // without its XML, which the handle holds parsed
    QSizeF m_exactSize;
    QSize m_size;
    mutable std::mutex m_mutex;     // one render at a time per handle
    mutable std::optional<std::int64_t> m_maxRenderPixels;
};

// The time one render may take, at most, as measured on the picture's first renders.
inline constexpr double kSvgRenderBudgetMs = 3000;
// The memory the renderer's own bitmaps (groups, filter results) may take in one render.
inline constexpr std::int64_t kSvgLayerBudgetBytes = std::int64_t(256) << 20;

// SvgPicture::load() through a small cache of the pictures used last, keyed by their bytes (and
// the limits), so that every zoom and every clip of one picture does not parse it again. A
// picture that was refused is remembered as refused.
std::shared_ptr<const SvgPicture> sharedSvgPicture(QByteArrayView bytes, const PictureLimits& limits, QString* error);
// Forgets every cached picture.
void clearSvgPictureCache();

// The SVG library's name and version as it runs, which its verdicts on pictures depend on.
QString svgLibraryVersion();

// The whole picture at its natural size, transparent where it draws nothing (decodePicture
// flattens it on white unless asked to keep transparency).
DecodedPicture decodeSvg(QByteArrayView bytes, const PictureLimits& limits);

} // namespace quillmark::render::picture
