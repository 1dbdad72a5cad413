#include "render/picture/SvgPicture.h"

#include "render/picture/PictureMemory.h"
#include "render/picture/SvgGuard.h"

#include <condition_variable>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>

#include <pthread.h>

// GLib has struct members named "signals", a word Qt defines away.
#pragma push_macro("signals")
#undef signals
#include <cairo-pdf.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#pragma pop_macro("signals")

namespace quillmark::render::picture {

namespace {

// Deep enough for far more nesting than the scan lets through (about 12 KB per level).
constexpr uint kRendererStackBytes = 64u << 20;

// The probes: a small render to warm the renderer up and measure the fixed part of its work,
// and a larger one for the part that grows with the pixels.
constexpr std::int64_t kSmallProbePixels = 8 * 8;
constexpr std::int64_t kLargeProbePixels = 128 * 128;

// librsvg's default font size, which it takes for em (and half of it for ex) at the root.
constexpr double kFontSizePx = 12.0;

std::optional<double> absolutePixels(gboolean given, const RsvgLength& length)
{
    if (!given)
        return std::nullopt;
    switch (length.unit) {
    case RSVG_UNIT_PX: return length.length;
    case RSVG_UNIT_IN: return length.length * 96.0;
    case RSVG_UNIT_CM: return length.length * 96.0 / 2.54;
    case RSVG_UNIT_MM: return length.length * 96.0 / 25.4;
    case RSVG_UNIT_PT: return length.length * 96.0 / 72.0;
    case RSVG_UNIT_PC: return length.length * 96.0 / 6.0;
    case RSVG_UNIT_EM: return length.length * kFontSizePx;
    case RSVG_UNIT_EX: return length.length * kFontSizePx / 2.0;
    case RSVG_UNIT_PERCENT: break;
    }
    return std::nullopt;
}

// A side in whole pixels, rounded up past what float noise adds; beyond any limit stays beyond.
std::int64_t wholePixels(double side)
{
    if (!(side > 0))
        return 0;
    if (side > 1e12)
        return std::int64_t(1e12);
    return std::int64_t(std::ceil(side - 1e-6));
}

double elapsedMs(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The whole document through the context's matrix and clip; empty, or why it failed.
QString drawDocument(RsvgHandle* handle, cairo_t* cr, QSizeF size)
{
    const RsvgRectangle viewport{0, 0, size.width(), size.height()};
    GError* gerror = nullptr;
    QString error;
    if (!rsvg_handle_render_document(handle, cr, &viewport, &gerror))
        error = QStringLiteral("the picture cannot be drawn: %1")
                    .arg(QString::fromUtf8(gerror ? gerror->message : "unknown error").trimmed());
    if (gerror)
        g_error_free(gerror);
    if (error.isEmpty() && cairo_status(cr) != CAIRO_STATUS_SUCCESS)
        error = QStringLiteral("the picture cannot be drawn: %1").arg(QString::fromUtf8(cairo_status_to_string(cairo_status(cr))));
    return error;
}

// QImage's RGB32 wants 0xFF in the byte cairo leaves undefined in RGB24.
void makeOpaque(QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000u;
    }
}

} // namespace

namespace {

thread_local const std::function<bool()>* t_stopCheck = nullptr;

// A run of work on the renderer's thread, shared by the caller and the thread, so that a caller
// that stops waiting leaves the thread all it needs.
struct RendererRun
{
    std::function<void()> work;
    std::mutex mutex;
    std::condition_variable changed;
    bool finished = false;
};

void* runOnRendererThread(void* argument)
{
    const std::unique_ptr<std::shared_ptr<RendererRun>> run(static_cast<std::shared_ptr<RendererRun>*>(argument));
    (*run)->work();
    const std::lock_guard lock((*run)->mutex);
    (*run)->finished = true;
    (*run)->changed.notify_all();
    return nullptr;
}

} // namespace

SvgStopCheck::SvgStopCheck(std::function<bool()> keepGoing) : m_keepGoing(std::move(keepGoing)), m_previous(t_stopCheck)
{
    t_stopCheck = &m_keepGoing;
}

SvgStopCheck::~SvgStopCheck()
{
    t_stopCheck = m_previous;
}

bool SvgStopCheck::isSet()
{
    return t_stopCheck != nullptr;
}

bool SvgPicture::onRendererThread(std::function<void()> work, bool mayLeave)
{
    auto run = std::make_shared<RendererRun>();
    run->work = std::move(work);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kRendererStackBytes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    auto* shared = new std::shared_ptr<RendererRun>(run);
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, runOnRendererThread, shared) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        // No thread to be had: the work runs here, on whatever stack this thread has.
        delete shared;
        run->work();
        return true;
    }
    const std::function<bool()>* check = mayLeave ? t_stopCheck : nullptr;
    std::unique_lock lock(run->mutex);
    while (!run->changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return run->finished; }))
        if (check && !(*check)())
            return false;
    return true;
}

SvgPicture::~SvgPicture()
{
    if (m_handle)
        g_object_unref(m_handle);
}

std::shared_ptr<const SvgPicture> SvgPicture::load(QByteArrayView bytes, const PictureLimits& limits, QString* error)
{
    const auto fail = [error](QString why) {
        if (error)
            *error = std::move(why);
        return std::shared_ptr<const SvgPicture>();
    };
    SvgScan scan = scanSvg(bytes);
    if (!scan.ok())
        return fail(scan.error);
    // The library can end the process on what no scan foresees: a worker reads and draws the
    // picture first, and only one that came through is parsed here.
    if (QString refused = svgWorkerVerdict(bytes); !refused.isEmpty())
        return fail(refused);

    std::shared_ptr<SvgPicture> picture(new SvgPicture);
    QString parseError;
    onRendererThread([&] {
        // From memory and without a base file: librsvg then loads no file and no URL the
        // document names. No flags: the XML parser keeps its own limits.
        GInputStream* stream = g_memory_input_stream_new_from_data(scan.xml.constData(), scan.xml.size(), nullptr);
        GError* gerror = nullptr;
        picture->m_handle = rsvg_handle_new_from_stream_sync(stream, nullptr, RSVG_HANDLE_FLAGS_NONE, nullptr, &gerror);
        g_object_unref(stream);
        if (!picture->m_handle) {
            parseError = QString::fromUtf8(gerror ? gerror->message : "unknown error").trimmed();
            if (gerror)
                g_error_free(gerror);
            return;
        }
        RsvgHandle* handle = picture->m_handle;
        rsvg_handle_set_dpi(handle, 96.0);
        double w = 0, h = 0;
        if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
            gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
            RsvgLength width{}, height{};
            RsvgRectangle viewBox{};
            rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &width, &hasHeight, &height, &hasViewBox, &viewBox);
            const std::optional<double> absoluteWidth = absolutePixels(hasWidth, width);
            const std::optional<double> absoluteHeight = absolutePixels(hasHeight, height);
            if (hasViewBox && viewBox.width > 0 && viewBox.height > 0) {
                if (absoluteWidth) {
                    w = *absoluteWidth;
                    h = w * viewBox.height / viewBox.width;
                } else if (absoluteHeight) {
                    h = *absoluteHeight;
                    w = h * viewBox.width / viewBox.height;
                } else {
                    w = viewBox.width;
                    h = viewBox.height;
                }
            } else {
                // No view box to scale by: the picture is what it draws, from its origin.
                const RsvgRectangle viewport{0, 0, absoluteWidth.value_or(100), absoluteHeight.value_or(100)};
                RsvgRectangle ink{}, logical{};
                if (rsvg_handle_get_geometry_for_layer(handle, nullptr, &viewport, &ink, &logical, nullptr)) {
                    w = absoluteWidth.value_or(ink.x + ink.width);
                    h = absoluteHeight.value_or(ink.y + ink.height);
                }
            }
        }
        picture->m_exactSize = QSizeF(std::isfinite(w) ? w : 0, std::isfinite(h) ? h : 0);
    });
    if (!picture->m_handle)
        return fail(QStringLiteral("the picture cannot be read: %1").arg(parseError));

    const std::int64_t width = wholePixels(picture->m_exactSize.width());
    const std::int64_t height = wholePixels(picture->m_exactSize.height());
    if (width <= 0 || height <= 0)
        return fail(QStringLiteral("the picture gives no size: no width and height, no view box, and nothing drawn"));
    if (const QString tooLarge = checkPictureSize(width, height, limits); !tooLarge.isEmpty())
        return fail(tooLarge);
    picture->m_size = QSize(int(width), int(height));
    scan.xml.clear();
    picture->m_scan = std::move(scan);
    return picture;
}

QString SvgPicture::render(QImage& image, const QTransform& transform, const QRectF& clip) const
{
    if (image.isNull())
        return QStringLiteral("there is no bitmap to draw the picture into");
    // Into a transparent bitmap the picture keeps its transparency; cairo's ARGB32 is Qt's
    // premultiplied ARGB32, byte for byte.
    const bool transparent = image.format() == QImage::Format_ARGB32_Premultiplied;
    if (!transparent && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    if (!transform.isAffine() || !transform.isInvertible())
        return QStringLiteral("the picture cannot be drawn with that transformation");
    // The drawing owns what it touches: with a stop check set, the caller may stop waiting for
    // it, and it then finishes on its own into its own copy of the bitmap.
    struct Drawing
    {
        std::shared_ptr<const SvgPicture> picture;
        QImage image;
        QString error;
    };
    const bool mayLeave = SvgStopCheck::isSet();
    auto drawing = std::make_shared<Drawing>(Drawing{shared_from_this(), mayLeave ? image.copy() : QImage(), {}});
    QImage& target = mayLeave ? drawing->image : image;
    const bool finished = onRendererThread([drawing, &target, transform, clip, transparent] {
        const SvgPicture& self = *drawing->picture;
        const std::lock_guard lock(self.m_mutex);
        QImage& image = target;
        QString& error = drawing->error;
        cairo_surface_t* surface =
            cairo_image_surface_create_for_data(image.bits(), transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
                                                image.width(), image.height(), int(image.bytesPerLine()));
        cairo_t* cr = cairo_create(surface);
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(),
                          transform.dy());
        cairo_set_matrix(cr, &matrix);
        cairo_rectangle(cr, clip.x(), clip.y(), clip.width(), clip.height());
        cairo_clip(cr);
        error = drawDocument(self.m_handle, cr, self.m_exactSize);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        cairo_surface_destroy(surface);
    }, mayLeave);
    if (!finished)
        return QStringLiteral("the drawing of the picture was stopped");
    if (mayLeave)
        image = std::move(drawing->image);
    if (!transparent)
        makeOpaque(image);
    return drawing->error;
}

QByteArray SvgPicture::renderPdf(double scale, QString* error) const
{
    const auto fail = [error](QString why) {
        if (error)
            *error = std::move(why);
        return QByteArray();
    };
    if (!(scale > 0) || !std::isfinite(scale) || m_exactSize.isEmpty())
        return fail(QStringLiteral("the picture cannot be drawn at that scale"));
    const double width = m_exactSize.width() * scale, height = m_exactSize.height() * scale;
    // A PDF page is at most 14,400 points a side (200 inches).
    if (width > 14400 || height > 14400)
        return fail(QStringLiteral("the picture is too large for a PDF page at that scale"));
    QByteArray pdf;
    QString why;
    const std::lock_guard lock(m_mutex);
    onRendererThread([&] {
        const cairo_write_func_t append = [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data), qsizetype(length));
            return CAIRO_STATUS_SUCCESS;
        };
        cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(append, &pdf, width, height);
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        why = drawDocument(m_handle, cr, m_exactSize);
        cairo_destroy(cr);
        cairo_surface_finish(surface);
        if (why.isEmpty() && cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
            why = QStringLiteral("the picture cannot be written as a PDF: %1")
                      .arg(QString::fromUtf8(cairo_status_to_string(cairo_surface_status(surface))));
        cairo_surface_destroy(surface);
    });
    return why.isEmpty() ? pdf : fail(why);
}

QImage SvgPicture::renderWithin(QSize size, const QTransform& transform, const QRectF& clip, QString* error,
                                SvgResolution resolution) const
{
    const auto fail = [error](QString why) {
        if (error)
            *error = std::move(why);
        return QImage();
    };
    if (size.isEmpty())
        return fail(QStringLiteral("the picture is drawn at no size"));
    // The library draws groups (opacity, masks, filters) as an error through a transformation
    // that turns by a quarter or mirrors: it sizes their bitmaps by the matrix's diagonal. Such a
    // drawing is made upright and its pixels turned and mirrored after, which is exact.
    const bool swapped = transform.m11() == 0 && transform.m22() == 0 && transform.m12() != 0 && transform.m21() != 0;
    const bool mirrored = transform.m12() == 0 && transform.m21() == 0 && (transform.m11() < 0 || transform.m22() < 0);
    if (swapped || mirrored) {
        const double w = size.width(), h = size.height();
        const double a = swapped ? transform.m12() : transform.m11(), d = swapped ? transform.m21() : transform.m22();
        const double ex = swapped ? transform.dy() : transform.dx(), ey = swapped ? transform.dx() : transform.dy();
        const double spanX = swapped ? h : w, spanY = swapped ? w : h;
        const QTransform upright(std::abs(a), 0, 0, std::abs(d), a < 0 ? spanX - ex : ex, d < 0 ? spanY - ey : ey);
        const QImage drawn = renderWithin(swapped ? size.transposed() : size, upright, clip, error, resolution);
        if (drawn.isNull())
            return drawn;
        QImage out(size, QImage::Format_ARGB32_Premultiplied);
        if (out.isNull())
            return fail(QStringLiteral("there is not enough memory to draw the picture (%1 x %2 pixels)").arg(size.width()).arg(size.height()));
        for (int y = 0; y < size.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int along = swapped ? y : x, across = swapped ? x : y;
                const int jx = a < 0 ? int(spanX) - 1 - along : along;
                const int jy = d < 0 ? int(spanY) - 1 - across : across;
                row[x] = reinterpret_cast<const QRgb*>(drawn.constScanLine(jy))[jx];
            }
        }
        return out;
    }
    const std::int64_t pixels = std::int64_t(size.width()) * size.height();
    QSize drawn = size;
    if (resolution == SvgResolution::WithinTime) {
        const std::int64_t allowed = maxRenderPixels();
        if (allowed <= 0)
            return fail(QStringLiteral("the picture takes too long to draw"));
        if (pixels > allowed) {
            const double reduce = std::sqrt(double(allowed) / double(pixels));
            drawn = QSize(std::max(1, int(size.width() * reduce)), std::max(1, int(size.height() * reduce)));
        }
    }
    QImage image = newPicture(drawn.width(), drawn.height(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return fail(QStringLiteral("there is not enough memory to draw the picture (%1 x %2 pixels)").arg(drawn.width()).arg(drawn.height()));
    image.fill(Qt::transparent);
    const QTransform reduced = transform * QTransform::fromScale(double(drawn.width()) / size.width(),
                                                                 double(drawn.height()) / size.height());
    // The bitmaps of the picture's groups and filters are as large as what is drawn at once: the
    // drawing goes in bands of rows that keep them within their memory, each a view of the
    // image's own rows.
    const std::int64_t bandPixels = std::max<std::int64_t>(layerBudgetPixels(), drawn.width());
    const int rows = int(std::clamp<std::int64_t>(bandPixels / drawn.width(), 1, drawn.height()));
    for (int top = 0; top < drawn.height(); top += rows) {
        const int height = std::min(rows, drawn.height() - top);
        QImage band(image.scanLine(top), drawn.width(), height, image.bytesPerLine(), QImage::Format_ARGB32_Premultiplied);
        if (QString why = render(band, reduced * QTransform::fromTranslate(0, -top), clip); !why.isEmpty())
            return fail(why);
        // A drawing left to finish on its own wrote into its own copy, not into this band.
        if (band.constBits() != image.constScanLine(top))
            std::memcpy(image.scanLine(top), band.constBits(), std::size_t(image.bytesPerLine()) * std::size_t(height));
    }
    if (drawn != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return image;
}

std::int64_t SvgPicture::layerBudgetPixels() const
{
    return m_scan.layers > 0 ? std::max<std::int64_t>(1, kSvgLayerBudgetBytes / (4 * m_scan.layers))
                             : std::numeric_limits<std::int64_t>::max() / 4;
}

std::int64_t SvgPicture::maxRenderPixels() const
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_maxRenderPixels)
            return *m_maxRenderPixels;
    }
    // Each probe draws the whole picture into a box of about the given area.
    const auto probe = [this](std::int64_t area) {
        const double scale = std::sqrt(double(area) / (m_exactSize.width() * m_exactSize.height()));
        const QSize box(std::max(1, int(std::lround(m_exactSize.width() * scale))),
                        std::max(1, int(std::lround(m_exactSize.height() * scale))));
        QImage image(box, QImage::Format_RGB32);
        image.fill(Qt::white);
        const auto start = std::chrono::steady_clock::now();
        const bool drawn = render(image, QTransform::fromScale(scale, scale), QRectF(QPointF(), m_exactSize)).isEmpty();
        return std::pair{elapsedMs(start), drawn};
    };
    // The first render pays for fonts and the renderer's caches: a quick picture is measured
    // again, a slow one is slow anyway.
    auto [small, drawn] = probe(kSmallProbePixels);
    if (small < 50) {
        const auto [again, ok] = probe(kSmallProbePixels);
        small = again;
        drawn = ok;
    }
    // The small render is nearly all fixed work (a drawing of many paths costs much at any
    // size), the larger one tells what each pixel adds. The worker has drawn the picture at its
    // natural size within its time limit, so the larger probe is bounded; a picture whose small
    // render alone takes a good part of the budget is taken as all cost per pixel, which
    // overstates it, safely.
    double perPixel = std::max(2e-6, small / double(kSmallProbePixels));
    double fixed = 0;
    std::int64_t measuredAt = kSmallProbePixels;
    if (small <= kSvgRenderBudgetMs / 4) {
        const auto [large, ok] = probe(kLargeProbePixels);
        drawn = drawn && ok;
        // A fast plain fill is the least a pixel is taken to cost, so that timing noise cannot
        // promise more than a drawing can keep.
        perPixel = std::max(2e-6, (large - small) / double(kLargeProbePixels - kSmallProbePixels));
        fixed = std::max(0.0, small - perPixel * kSmallProbePixels);
        measuredAt = kLargeProbePixels;
    }
    std::int64_t pixels = 0;
    if (drawn && fixed < kSvgRenderBudgetMs) {
        // With a cost per pixel that grows with the scale, P pixels cost about
        // perPixel · P · sqrt(P / measuredAt).
        const double spare = kSvgRenderBudgetMs - fixed;
        const double byTime = m_scan.costGrowsWithScale
                                  ? std::pow(spare * std::sqrt(double(measuredAt)) / perPixel, 2.0 / 3.0)
                                  : spare / perPixel;
        // The screen draws in one go: its groups' bitmaps bound it too.
        pixels = std::int64_t(std::min({byTime, double(layerBudgetPixels()), 9e15}));
    }
    const std::lock_guard lock(m_mutex);
    m_maxRenderPixels = pixels;
    return pixels;
}

// --- the cache --------------------------------------------------------------------------------

namespace {

struct CachedSvg
{
    QByteArray bytes;
    PictureLimits limits;
    std::shared_ptr<const SvgPicture> picture;
    QString error;
    std::int64_t weight = 0;      // what it holds, roughly: its bytes and the parsed elements
};

// A few pictures: a design rarely shows more SVG pictures than this at once, and a parsed one can
// hold a hundred megabytes.
constexpr std::size_t kCachedPictures = 16;
constexpr std::int64_t kCachedWeight = std::int64_t(192) << 20;

std::mutex& cacheMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::list<CachedSvg>& cache()
{
    static std::list<CachedSvg> entries;   // most recently used first
    return entries;
}

} // namespace

std::shared_ptr<const SvgPicture> sharedSvgPicture(QByteArrayView bytes, const PictureLimits& limits, QString* error)
{
    {
        const std::lock_guard lock(cacheMutex());
        std::list<CachedSvg>& entries = cache();
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->limits.maxPixels != limits.maxPixels || it->limits.maxSide != limits.maxSide || it->bytes != bytes)
                continue;
            entries.splice(entries.begin(), entries, it);
            if (error)
                *error = it->error;
            return it->picture;
        }
    }
    QString why;
    std::shared_ptr<const SvgPicture> picture = SvgPicture::load(bytes, limits, &why);
    if (error)
        *error = why;

    const std::lock_guard lock(cacheMutex());
    std::list<CachedSvg>& entries = cache();
    const std::int64_t weight = bytes.size() + (picture ? std::int64_t(picture->scan().elements) * 2048 : 0);
    entries.push_front({bytes.toByteArray(), limits, picture, why, weight});
    std::int64_t total = 0;
    std::size_t kept = 0;
    for (auto it = entries.begin(); it != entries.end();) {
        total += it->weight;
        if (kept > 0 && (kept >= kCachedPictures || total > kCachedWeight)) {
            it = entries.erase(it);
            continue;
        }
        ++kept;
        ++it;
    }
    return picture;
}

void clearSvgPictureCache()
{
    const std::lock_guard lock(cacheMutex());
    cache().clear();
}

QString svgLibraryVersion()
{
    return QStringLiteral("librsvg %1.%2.%3").arg(rsvg_major_version).arg(rsvg_minor_version).arg(rsvg_micro_version);
}

DecodedPicture decodeSvg(QByteArrayView bytes, const PictureLimits& limits)
{
    DecodedPicture result;
    result.format = PictureFormat::Svg;
    const std::shared_ptr<const SvgPicture> picture = sharedSvgPicture(bytes, limits, &result.error);
    if (!picture)
        return result;
    const QSize size = picture->size();
    result.image = picture->renderWithin(size, QTransform(), QRectF(QPointF(), picture->exactSize()), &result.error);
    return result;
}

} // namespace quillmark::render::picture
