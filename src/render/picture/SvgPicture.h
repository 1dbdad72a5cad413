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
#include <functional>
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
class SvgPicture : public std::enable_shared_from_this<SvgPicture>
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
    // the picture can be laid over what lies beneath it. It is drawn in bands of rows that keep
    // the bitmaps of its groups and filters within kSvgLayerBudgetBytes. Print and export ask
    // for the full resolution; the screen may have a picture whose drawing would take longer
    // than kSvgRenderBudgetMs at that size drawn at the largest size within it and scaled up, so
    // that a hostile picture comes out soft on the canvas instead of stopping the window.
    QImage renderWithin(QSize size, const QTransform& transform, const QRectF& clip, QString* error,
                        SvgResolution resolution = SvgResolution::WithinTime) const;

    // The most pixels one render on the screen may have: within kSvgRenderBudgetMs, by what
    // drawing this picture costs, measured on two small renders the first time it is asked (the
    // work it costs at any size, and what each pixel adds), and in one band.
    std::int64_t maxRenderPixels() const;
    // The most pixels drawn at once so that its groups' and filters' bitmaps stay within
    // kSvgLayerBudgetBytes.
    std::int64_t layerBudgetPixels() const;

private:
    SvgPicture() = default;
    // librsvg recurses once per nesting level; its work runs on a thread with a stack much
    // deeper than the scan lets any picture need, and the caller waits for it. With `mayLeave`
    // and a stop check set on the caller's thread, the caller asks it every tenth of a second
    // and stops waiting when it says stop: false comes back, and the work (which must own all
    // it touches) finishes on its own.
    static bool onRendererThread(std::function<void()> work, bool mayLeave = false);

    _RsvgHandle* m_handle = nullptr;
    SvgScan m_scan;                 // without its XML, which the handle holds parsed
    QSizeF m_exactSize;
    QSize m_size;
    mutable std::mutex m_mutex;     // one render at a time per handle
    mutable std::optional<std::int64_t> m_maxRenderPixels;
};

// While one lives, a drawing of an SVG picture on this thread that takes long asks `keepGoing`
// every tenth of a second and is given up when it says no ("the drawing of the picture was
// stopped"): print and export let the user cancel a drawing that takes long.
class SvgStopCheck
{
public:
    explicit SvgStopCheck(std::function<bool()> keepGoing);
    ~SvgStopCheck();
    SvgStopCheck(const SvgStopCheck&) = delete;
    SvgStopCheck& operator=(const SvgStopCheck&) = delete;
    static bool isSet();

private:
    std::function<bool()> m_keepGoing;
    const std::function<bool()>* m_previous;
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
