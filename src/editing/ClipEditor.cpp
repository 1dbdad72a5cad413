/*
 * Lets the user mark clips on a picture: reads it from a file or from a selected picture clip's
 * stored bytes, decodes it (pixels, or an SVG drawn from its vectors), shows it zoomed, mirrored
 * and turned, and keeps rectangular and round outlines drawn over it. The picture passes through
 * stages rebuilt in order: bytes, then m_decoded or m_svg, then m_source at the zoom (showAtZoom),
 * then the oriented m_shown or m_oriented (show). The outlines are records in their own item list,
 * m_outlines, so making, dragging and erasing go through history steps and can be undone. Pointer
 * and key handlers form a state machine over m_state and m_clickCount and return a
 * ClipEditorOutcome telling the caller what to repaint or refresh.
 */
#include "editing/ClipEditor.h"

#include "document/Geometry.h"
#include "document/History.h"
#include "render/Resample.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <utility>

namespace quillmark::editing {

using document::itemRec_t;
using document::roundToInt;
namespace kind = document::kind;
namespace picture = render::picture;

namespace {

// A picture file is read whole into memory before it is decoded; the decoders' own limits then
// keep the decoded size bounded. This is the same cap the command line's --identify keeps.
constexpr qint64 kMaxPictureFileBytes = qint64(1) << 30;

const QColor kRed(255, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);

// Handles are squares 2 * 4 + 1 = 9 view pixels across, and a press lands on a handle when it lies
// within 4 pixels of its centre on both axes.
constexpr int kHandleHalf = 4;

// The decode scales 0 to 3 give 1, 1/2, 1/4 and 1/8 of the full size.
double decodeFactor(int decodeScale) { return 1.0 / double(1 << decodeScale); }

bool isJpeg(std::int32_t type) { return type == std::int32_t(picture::PictureType::Jpeg); }

bool isRound(const itemRec_t& r) { return r.item.kind == kind::kRoundClipOutline; }
// An erased outline's copy has the kind kDeadCopy, which isClipOutline turns away.
bool isLiveOutline(const itemRec_t& r) { return r.isLive() && isClipOutline(r); }

// A rectangle keeps its corners normalised; a round outline keeps centre and circle point and
// gets the square around its circle as its box.
void deriveOutline(itemRec_t& r)
{
    document::itemBlock_t& b = r.item;
    // Example: centre (100, 50) and circle point (103, 54) give radius 5 and the box 95..105 by
    // 45..55.
    if (isRound(r)) {
        const std::int32_t radius = outlineRadius(r);
        b.minX = b.x1 - radius;
        b.maxX = b.x1 + radius;
        b.minY = b.y1 - radius;
        b.maxY = b.y1 + radius;
    } else {
        // Swapping makes (x1, y1) the top-left and (x2, y2) the bottom-right corner, which
        // updateDrag's handle roles count on; a side dragged past the opposite one is put back in
        // order here.
        if (b.x1 > b.x2)
            std::swap(b.x1, b.x2);
        if (b.y1 > b.y2)
            std::swap(b.y1, b.y2);
        b.minX = b.x1;
        b.maxX = b.x2;
        b.minY = b.y1;
        b.maxY = b.y2;
    }
    b.width = b.maxX - b.minX;
    b.height = b.maxY - b.minY;
}

void takeStarts(itemRec_t& r)
{
    // A snapshot of the points as they stand; updateDrag measures every move of a drag from it
    // rather than from the previous move.
    r.item.startX1 = r.item.x1;
    r.item.startY1 = r.item.y1;
    r.item.startX2 = r.item.x2;
    r.item.startY2 = r.item.y2;
}

struct HandleSpot
{
    QPoint at;                  // picture pixels
    Qt::CursorShape cursor;
};

// Each spot's index is its handle role, shared with handleAt and updateDrag. A round outline has
// its centre (0) and the top, right, bottom and left of its circle; a rectangle has its middle
// (0), its corners clockwise from the top-left (1 to 4) and the middles of its top, right, bottom
// and left sides (5 to 8).
std::vector<HandleSpot> handleSpots(const itemRec_t& r)
{
    const document::itemBlock_t& b = r.item;
    const int midX = (b.minX + b.maxX) / 2;
    const int midY = (b.minY + b.maxY) / 2;
    if (isRound(r))
        return {{{b.x1, b.y1}, Qt::SizeAllCursor},
                {{midX, b.minY}, Qt::SizeVerCursor},
                {{b.maxX, midY}, Qt::SizeHorCursor},
                {{midX, b.maxY}, Qt::SizeVerCursor},
                {{b.minX, midY}, Qt::SizeHorCursor}};
    return {{{midX, midY}, Qt::SizeAllCursor},   {{b.minX, b.minY}, Qt::SizeFDiagCursor},
            {{b.maxX, b.minY}, Qt::SizeBDiagCursor}, {{b.maxX, b.maxY}, Qt::SizeFDiagCursor},
            {{b.minX, b.maxY}, Qt::SizeBDiagCursor}, {{midX, b.minY}, Qt::SizeVerCursor},
            {{b.maxX, midY}, Qt::SizeHorCursor},     {{midX, b.maxY}, Qt::SizeVerCursor},
            {{b.minX, midY}, Qt::SizeHorCursor}};
}

// Red dots with yellow between them: a solid yellow line under a red one that draws every
// other pixel.
void drawDotted(QPainter& painter, const std::function<void(QPainter&)>& shape)
{
    // The brush is cleared so the callback draws only an outline; the same shape is drawn twice,
    // each time with its own pen.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kYellow, 1));
    shape(painter);
    QPen dots(kRed, 1);
    dots.setDashPattern({1.0, 1.0});
    painter.setPen(dots);
    shape(painter);
}

void drawRectangle(QPainter& painter, QPoint a, QPoint b)
{
    const QPolygon corners({QPoint(a.x(), a.y()), QPoint(b.x(), a.y()), QPoint(b.x(), b.y()), QPoint(a.x(), b.y())});
    drawDotted(painter, [&](QPainter& p) { p.drawPolygon(corners); });
}

void drawCircle(QPainter& painter, QPoint centre, int radius)
{
    drawDotted(painter, [&](QPainter& p) { p.drawEllipse(centre, radius, radius); });
}

// A source region from a file is kept within a few picture sizes of the picture, so that the
// outline made from it stays far from overflowing in any sum of its coordinates.
constexpr std::int32_t kSourceReach = 1 << 18;
QPoint sanitizedSource(std::int32_t x, std::int32_t y)
{
    return {std::clamp(x, -kSourceReach, kSourceReach), std::clamp(y, -kSourceReach, kSourceReach)};
}

// Zero counts as not mirrored, like any other non-negative value.
int sanitizedSign(std::int32_t value) { return value < 0 ? -1 : 1; }

std::int32_t sanitizedTurn(std::int32_t value)
{
    // Any other stored turn, negative ones included, reads as no turn; 360 is kept because turning
    // counter-clockwise from 270 gives 360.
    return (value == 90 || value == 180 || value == 270 || value == 360) ? value : 0;
}

} // namespace

bool isClipOutline(const itemRec_t& r)
{
    return r.item.kind == kind::kClipOutline || r.item.kind == kind::kRoundClipOutline;
}

std::int32_t outlineRadius(const itemRec_t& r)
{
    // The distance from the centre (x1, y1) to the circle point (x2, y2), rounded: (0, 0) to (3,
    // 4) gives 5.
    return roundToInt(std::hypot(double(r.item.x2) - r.item.x1, double(r.item.y2) - r.item.y1));
}

ClipEditor::ClipEditor(QString pictureFile) : m_pictureFile(std::move(pictureFile)) {}
ClipEditor::ClipEditor(ClipEditorMode mode) : m_mode(mode) {}
ClipEditor::~ClipEditor() = default;

// --- reading ----------------------------------------------------------------------------------

std::unique_ptr<ClipEditor> ClipEditor::forClip(ClipEditorMode mode, const document::itemList_t& design,
                                                ClipReadResult* failure)
{
    // Writes the failure only when the caller asks for it, and returns null so each check below
    // fits in one line.
    auto fail = [&](ClipReadResult::Error error, QString detail) {
        if (failure)
            *failure = {error, std::move(detail)};
        return nullptr;
    };
    // This path builds editors only from a selected clip, never for a new picture.
    if (mode == ClipEditorMode::NewPicture)
        return fail(ClipReadResult::Error::NoPictureClip, QStringLiteral("a new picture is opened from its file"));
    const itemRec_t* clip = design.firstSelected();
    // A picture key below 1 means the clip names no picture.
    if (!clip || clip->item.kind != kind::kPictureClip || clip->item.pictureKey < 1)
        return fail(ClipReadResult::Error::NoPictureClip, QStringLiteral("no picture clip is selected"));
    const itemRec_t* data = render::clip::pictureRecordOf(*clip, design);
    if (!data)
        return fail(ClipReadResult::Error::NoPictureClip, QStringLiteral("the clip's picture is not in the design"));

    std::unique_ptr<ClipEditor> editor(new ClipEditor(mode));
    const document::itemBlock_t& c = clip->item;
    // The clip's mirror, turn and zoom are cut back to values the editor can show.
    editor->m_mirrorX = sanitizedSign(c.clipParamA);
    editor->m_mirrorY = sanitizedSign(c.clipParamB);
    editor->m_quarterTurn = sanitizedTurn(c.clipParamC);
    // A round clip keeps its scale in clipScaleX, the others in clipParamScale; a zero, infinite
    // or NaN scale gives 100 %.
    const double zoom = std::fabs(c.clipShape == std::int32_t(document::ClipShape::Round) ? c.clipScaleX : c.clipParamScale);
    editor->m_zoom = std::isfinite(zoom) && zoom > 0 ? std::clamp(zoom, kMinZoom, kMaxZoom) : 1.0;
    // Shape 0 makes no outline below and 2 makes a round one; any stored value outside 0..2 is
    // clamped first.
    const std::int32_t shape = std::clamp(c.clipShape, 0, 2);
    editor->m_insertMode = mode == ClipEditorMode::EditClip ? ClipInsertMode(shape) : ClipInsertMode::EntireImage;
    editor->m_pictureType = data->picture.pictureType;
    editor->m_pictureFile = QString::fromStdU16String(std::u16string(document::textView(data)));
    editor->m_pictureBytes = data->pictureStream;
    editor->m_pictureKey = clip->item.pictureKey;
    // The stored bytes are decoded at full size; no file is read for an existing clip.
    const ClipReadResult read = editor->decodeAt(0);
    if (!read.ok())
        return fail(read.error, read.detail);
    editor->showAtZoom();

    // The outline is rebuilt from the clip's clamped source region and selected, with the erase
    // button shown.
    if (mode == ClipEditorMode::EditClip && shape != 0) {
        itemRec_t* outline =
            editor->makeOutline(sanitizedSource(c.srcLeft, c.srcTop), sanitizedSource(c.srcRight, c.srcBottom), shape == 2);
        editor->m_outlines.selectOnly(outline);
        editor->m_eraseButtonVisible = true;
    }
    return editor;
}

ClipReadResult ClipEditor::read(int decodeScale)
{
    // The type comes from the file name's suffix alone; 0 means the suffix names no known type.
    const std::int32_t type = picture::pictureTypeForExtension(QFileInfo(m_pictureFile).suffix());
    if (type == 0)
        return {ClipReadResult::Error::UnknownExtension, QFileInfo(m_pictureFile).suffix()};
    QFile file(m_pictureFile);
    if (!file.open(QIODevice::ReadOnly))
        return {ClipReadResult::Error::CannotOpen, file.errorString()};
    // The size is checked before readAll, so an oversized file is never loaded.
    if (file.size() > kMaxPictureFileBytes)
        return {ClipReadResult::Error::InvalidPicture, QStringLiteral("a picture file of more than 1 GiB is not read")};
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {ClipReadResult::Error::CannotOpen, file.errorString()};

    // Decoding from the new bytes must not lose what the editor shows when it fails.
    std::swap(bytes, m_pictureBytes);
    const std::int32_t oldType = std::exchange(m_pictureType, type);
    // Only JPEG has reduced decodes; every other type is read at full size.
    const ClipReadResult result = decodeAt(isJpeg(type) ? std::clamp(decodeScale, 0, 3) : 0);
    if (!result.ok()) {
        std::swap(bytes, m_pictureBytes);
        m_pictureType = oldType;
        return result;
    }
    // The zoom follows the decode, so a reduced decode first shows one screen pixel per decoded
    // pixel: scale 3 gives a zoom of 0.125.
    m_zoom = decodeFactor(m_decodeScale);
    showAtZoom();
    return result;
}

// On failure the editor's state is left as it was; on success m_decodeScale, m_decodedSize and
// either m_decoded or m_svg describe the new picture.
ClipReadResult ClipEditor::decodeAt(int decodeScale)
{
    if (m_pictureType == std::int32_t(picture::PictureType::Svg)) {
        QString error;
        std::shared_ptr<const picture::SvgPicture> svg = picture::sharedSvgPicture(QByteArrayView(m_pictureBytes), {}, &error);
        if (!svg)
            return {ClipReadResult::Error::InvalidPicture, error};
        if (svg->size().width() < 2 || svg->size().height() < 2)
            return {ClipReadResult::Error::InvalidPicture,
                    QStringLiteral("the picture is %1 x %2 pixels, too small to clip").arg(svg->size().width()).arg(svg->size().height())};
        m_svg = std::move(svg);
        m_decoded = QImage();
        m_decodedSize = m_svg->size();
        // An SVG is drawn from its vectors at any zoom, so it never has a reduced decode.
        m_decodeScale = 0;
        return {};
    }
    picture::DecodeOptions options;
    options.decodeScale = isJpeg(m_pictureType) ? decodeScale : 0;
    options.keepTransparency = true;
    // The retry for a tiny reduced decode asks for scale 0, which cannot retry again, so decodeAt
    // recurses at most once.
    picture::DecodedPicture decoded = picture::decodePicture(m_pictureType, QByteArrayView(m_pictureBytes), options);
    // A reduced decode of a tiny picture (an eighth of 8 pixels) leaves a side of one pixel,
    // which nothing can be cut from: such a picture is read at its full size.
    if (decoded.ok() && options.decodeScale > 0 && (decoded.image.width() < 2 || decoded.image.height() < 2))
        return decodeAt(0);
    if (!decoded.ok())
        return {ClipReadResult::Error::InvalidPicture, decoded.error};
    // A clip of a picture this small would draw nothing.
    if (decoded.image.width() < 2 || decoded.image.height() < 2)
        return {ClipReadResult::Error::InvalidPicture,
                QStringLiteral("the picture is %1 x %2 pixels, too small to clip").arg(decoded.image.width()).arg(decoded.image.height())};
    m_decoded = std::move(decoded.image);
    m_decodedSize = m_decoded.size();
    m_svg.reset();
    m_decodeScale = options.decodeScale;
    return {};
}

// Picks the first JPEG decode scale from how often the eighth-size picture fits into the view,
// less its scroll bars, on the tighter axis. Example: an eighth of 100 by 80 in a view of 900 by
// 700 with bars of 20 fits 8 times both ways, so the picture is decoded whole (scale 0); fitting 2
// or 3 times gives scale 2, and less than twice keeps the eighth.
int ClipEditor::firstDisplayScale(QSize eighthSize, QSize viewSize, int verticalBarWidth, int horizontalBarHeight)
{
    if (eighthSize.width() <= 0 || eighthSize.height() <= 0)
        return 3;
    const int a = std::max(0, viewSize.width() - verticalBarWidth) / eighthSize.width();
    const int b = std::max(0, viewSize.height() - horizontalBarHeight) / eighthSize.height();
    const int fits = std::min(a, b);
    if (fits < 2)
        return 3;
    if (fits < 4)
        return 2;
    if (fits < 8)
        return 1;
    return 0;
}

ClipReadResult ClipEditor::openFirstDisplay(QSize viewSize, int verticalBarWidth, int horizontalBarHeight)
{
    // The eighth decode is cheap and gives the size needed to choose a finer one.
    const ClipReadResult eighth = read(3);
    // Nothing more is tried for other types, or when the eighth decode fell back to full size.
    if (!eighth.ok() || !isJpeg(m_pictureType) || m_decodeScale != 3)
        return eighth;
    const int scale = firstDisplayScale(m_decoded.size(), viewSize, verticalBarWidth, horizontalBarHeight);
    if (scale == 3)
        return eighth;
    // The file was read a moment ago; the finer decode works on the same bytes.
    if (decodeAt(scale).ok()) {
        // Only a finer decode that succeeds changes the zoom; otherwise the eighth stays shown,
        // and the eighth's result is returned either way.
        m_zoom = decodeFactor(m_decodeScale);
        showAtZoom();
    }
    return eighth;
}

// --- zoom -------------------------------------------------------------------------------------

int ClipEditor::sliderValue(double zoom)
{
    // Whole percent rounded down; the small allowance keeps 0.29 * 100 from becoming 28.
    return int(std::floor(zoom * 100.0 + 1e-9));
}

// Positions below 1 are shown and used as 1 %.
QString ClipEditor::zoomLabel(double zoom) { return QString::number(sliderValue(zoom)) + QLatin1Char('%'); }
QString ClipEditor::sliderDragLabel(int position) { return QString::number(std::max(position, 1)) + QLatin1Char('%'); }
double ClipEditor::sliderZoom(int position) { return std::max(position, 1) / 100.0; }

// Steps down a fixed ladder from the zoom rounded to whole percent: 110 % goes to 100 %, 100 % to
// 50 %, and anything above 200 % to 200 %.
double ClipEditor::zoomOutFrom(double zoom)
{
    const long p = std::lround(100.0 * zoom);
    if (p <= 25) return 0.125;
    if (p <= 50) return 0.25;
    if (p <= 100) return 0.5;
    if (p <= 125) return 1.0;
    if (p <= 150) return 1.25;
    if (p <= 175) return 1.5;
    if (p <= 200) return 1.75;
    return 2.0;
}

// The same ladder upwards: 110 % goes to 125 %, and 200 % or more to 300 %.
double ClipEditor::zoomInFrom(double zoom)
{
    const long p = std::lround(100.0 * zoom);
    if (p < 25) return 0.25;
    if (p < 50) return 0.5;
    if (p < 100) return 1.0;
    if (p < 125) return 1.25;
    if (p < 150) return 1.5;
    if (p < 175) return 1.75;
    if (p < 200) return 2.0;
    return 3.0;
}

ClipReadResult ClipEditor::applyZoom(double zoom)
{
    // With no picture, or a zoom that is not a positive finite number, nothing changes and the
    // result is empty.
    if ((m_decoded.isNull() && !m_svg) || !std::isfinite(zoom) || zoom <= 0)
        return {};
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return {};
    const int percent = sliderValue(zoom);
    ClipReadResult reread;
    // Only in NewPicture mode is a JPEG decoded again at another scale.
    const bool decodable = m_mode == ClipEditorMode::NewPicture && isJpeg(m_pictureType);
    if (decodable) {
        // At exactly 25, 50 or 100 % over a coarser decode, the picture is decoded again at that
        // scale and shown one to one: 50 % over an eighth (scale 3) decodes at half size.
        int exact = -1;
        if (percent == 25 && m_decodeScale == 3)
            exact = 2;
        else if (percent == 50 && m_decodeScale >= 2)
            exact = 1;
        else if (percent == 100 && m_decodeScale >= 1)
            exact = 0;
        if (exact >= 0) {
            reread = decodeAt(exact);
            if (reread.ok()) {
                m_zoom = decodeFactor(m_decodeScale);
                showAtZoom();
                return reread;
            }
        } else if (decodeFactor(m_decodeScale) < zoom) {
            // Never coarser: zooming out keeps the finer decode.
            const int finer = percent >= 100 ? 0 : percent >= 50 ? 1 : percent >= 25 ? 2 : 3;
            // Between those steps the finest decode the zoom needs replaces a coarser one: 70 %
            // over a quarter decode (0.25 < 0.7) gives scale 1, a half-size decode.
            if (finer < m_decodeScale)
                reread = decodeAt(finer);
        }
    }
    // A failed exact decode also ends here: the current decode is shown at the new zoom, and the
    // returned result carries the failure.
    m_zoom = zoom;
    showAtZoom();
    return reread;
}

void ClipEditor::showAtZoom()
{
    if (m_decoded.isNull() && !m_svg)
        return;
    // Never below a pixel, so that a picture at 1 % still has something to turn and insert.
    const double factor = m_zoom / decodeFactor(m_decodeScale);
    m_zoomedSize = QSize(std::max(1, roundToInt(m_decodedSize.width() * factor)),
                         std::max(1, roundToInt(m_decodedSize.height() * factor)));
    if (m_svg) {
        m_source = QImage();
        // An SVG is drawn whole only while its pixels stay within kMaxViewSide squared; beyond
        // that m_source stays null and paintPicture draws only the visible part.
        if (std::int64_t(m_zoomedSize.width()) * m_zoomedSize.height() <= std::int64_t(kMaxViewSide) * kMaxViewSide)
            m_source = m_svg->renderWithin(m_zoomedSize, svgZoom(), QRectF(QPointF(), m_svg->exactSize()), nullptr);
        show();
        return;
    }
    // Pixels are held whole when few enough, or when the zoomed size is no larger than the decode
    // on either side, since that takes no more memory than the decode itself.
    const bool holdWhole =
        std::int64_t(m_zoomedSize.width()) * m_zoomedSize.height() <= std::int64_t(kMaxViewSide) * kMaxViewSide
        || (m_zoomedSize.width() <= m_decoded.width() && m_zoomedSize.height() <= m_decoded.height());
    // At the decode's own size the decoded image is shared rather than resampled.
    if (!holdWhole)
        m_source = QImage();
    else if (m_zoomedSize == m_decoded.size())
        m_source = m_decoded;
    else if (m_zoomedSize.width() >= 2 && m_zoomedSize.height() >= 2)
        m_source = render::resampled(m_decoded, m_zoomedSize, render::ResampleFilter::Mitchell);
    else
        m_source = m_decoded.scaled(m_zoomedSize);   // too small to filter
    show();
}

// Rebuilds the oriented image; showAtZoom calls it after a zoom or decode change, and orient calls
// it directly, since turning and mirroring keep m_source.
void ClipEditor::show()
{
    if (!m_source.isNull()) {
        m_shown = render::clip::orientPicture(m_source, m_mirrorX, m_mirrorY, m_quarterTurn);
        m_oriented = QImage();
        m_shownSize = m_shown.size();
        return;
    }
    // A picture zoomed in past the limit would take gigabytes whole; only the part in view is
    // ever drawn, scaled from the decoded picture (or drawn from the vectors of an SVG).
    m_shown = QImage();
    // m_oriented is the whole decode turned, which paintPicture scales to the zoom one area at a
    // time; for an SVG it stays null and the vectors are drawn instead. m_shownSize stays empty
    // when there is nothing to draw.
    m_oriented = m_svg ? QImage() : render::clip::orientPicture(m_decoded, m_mirrorX, m_mirrorY, m_quarterTurn);
    m_shownSize = m_oriented.isNull() && !m_svg ? QSize() : render::clip::orientedSize(m_zoomedSize, m_quarterTurn);
}

QTransform ClipEditor::svgZoom() const
{
    // The scale from the decoded size to the zoomed size, applied before the orientation when an
    // SVG is drawn.
    return QTransform::fromScale(double(m_zoomedSize.width()) / m_decodedSize.width(),
                                 double(m_zoomedSize.height()) / m_decodedSize.height());
}

// --- orientation ------------------------------------------------------------------------------

QSize ClipEditor::orientedSize() const
{
    // The shown size taken back to zoom 1, the coordinates outlines use: 800 by 600 shown at 200 %
    // is 400 by 300.
    if (m_shownSize.isEmpty() || m_zoom <= 0)
        return {};
    return {roundToInt(m_shownSize.width() / m_zoom), roundToInt(m_shownSize.height() / m_zoom)};
}

// map gets a point and the oriented width and height at zoom 1 as they were before this change,
// because the size is read before show(), and returns the point's place after the change.
template <typename Map>
ClipEditorOutcome ClipEditor::orient(Map map)
{
    // Every version of every outline turns with the picture, so that undo brings back outlines
    // that lie on the picture as it is now shown.
    const QSize size = orientedSize();
    for (itemRec_t& r : m_outlines) {
        if (!isClipOutline(r))
            continue;
        const QPoint a = map(QPoint(r.item.x1, r.item.y1), size.width(), size.height());
        const QPoint b = map(QPoint(r.item.x2, r.item.y2), size.width(), size.height());
        r.item.x1 = a.x();
        r.item.y1 = a.y();
        r.item.x2 = b.x();
        r.item.y2 = b.y();
        deriveOutline(r);
        takeStarts(r);
    }
    // The rubber band's end is a view point in the old orientation and no longer fits.
    m_rubberEnd.reset();
    show();
    ClipEditorOutcome outcome;
    outcome.repaint = true;
    outcome.showOptionsPage = true;
    return outcome;
}

ClipEditorOutcome ClipEditor::mirror()
{
    (m_quarterTurn == 90 || m_quarterTurn == 270 ? m_mirrorY : m_mirrorX) *= -1;
    // On a quarter-turned picture the screen's horizontal is the picture's vertical, so the other
    // mirror sign changes. Points go from x to w - x: on a picture 400 wide, x = 100 becomes 300.
    return orient([](QPoint p, int w, int) { return QPoint(w - p.x(), p.y()); });
}

ClipEditorOutcome ClipEditor::flip()
{
    (m_quarterTurn == 90 || m_quarterTurn == 270 ? m_mirrorX : m_mirrorY) *= -1;
    // As with mirror, the sign that changes depends on the turn; points go from y to h - y.
    return orient([](QPoint p, int, int h) { return QPoint(p.x(), h - p.y()); });
}

ClipEditorOutcome ClipEditor::turnClockwise()
{
    // From 90 a clockwise turn gives 0, and from 0 it gives 270.
    m_quarterTurn -= 90;
    if (m_quarterTurn < 0)
        m_quarterTurn += 360;
    // (x, y) goes to (h - y, x), h being the height before the turn: on a picture 300 high, (100,
    // 50) goes to (250, 100).
    return orient([](QPoint p, int, int h) { return QPoint(h - p.y(), p.x()); });
}

ClipEditorOutcome ClipEditor::turnCounterClockwise()
{
    // Counter-clockwise the turn runs 90, 180, 270, 360 and then 90 again.
    m_quarterTurn += 90;
    if (m_quarterTurn > 360)
        m_quarterTurn = 90;
    // (x, y) goes to (y, w - x): on a picture 400 wide, (100, 50) goes to (50, 300).
    return orient([](QPoint p, int w, int) { return QPoint(p.y(), w - p.x()); });
}

// --- the view ---------------------------------------------------------------------------------

void ClipEditor::paintPicture(QPainter& painter, const QRect& area) const
{
    // Only the part of the area that the shown picture covers is painted.
    const QRect visible = area.intersected(QRect(QPoint(), m_shownSize));
    if (visible.isEmpty())
        return;
    // A picture that is partly transparent shows the usual checks through it: on the card it
    // is laid over whatever lies beneath it.
    if (m_svg || m_decoded.hasAlphaChannel()) {
        // Squares of 8 pixels, grey where column plus row is odd, counted from the picture's
        // corner, so areas painted separately fit together.
        constexpr int kCheck = 8;
        painter.fillRect(visible, Qt::white);
        for (int row = visible.top() / kCheck; row * kCheck <= visible.bottom(); ++row) {
            const int first = visible.left() / kCheck;
            for (int column = first + (first + row + 1) % 2; column * kCheck <= visible.right(); column += 2)
                painter.fillRect(QRect(column * kCheck, row * kCheck, kCheck, kCheck) & visible, QColor(0xCC, 0xCC, 0xCC));
        }
    }
    if (!m_shown.isNull()) {
        // With the oriented picture held whole, the visible part is copied pixel for pixel.
        painter.drawImage(visible.topLeft(), m_shown, visible);
        return;
    }
    if (m_svg) {
        // The part in view, drawn from the vectors where the oriented, zoomed picture has it;
        // what the quarter turn drops of an odd side is left out as in the pixel turn.
        const QTransform place = svgZoom() * render::clip::orientation(m_zoomedSize, m_mirrorX, m_mirrorY, m_quarterTurn)
                                 * QTransform::fromTranslate(-visible.x(), -visible.y());
        const bool turned = m_quarterTurn == 90 || m_quarterTurn == 270;
        const QTransform zoom = svgZoom();
        // & ~1 drops the last pixel of an odd side: 301 keeps 300. kept is that area in the SVG's
        // own units, never more than the picture.
        const double keptWidth = turned ? m_zoomedSize.width() & ~1 : m_zoomedSize.width();
        const double keptHeight = turned ? m_zoomedSize.height() & ~1 : m_zoomedSize.height();
        const QRectF kept(0, 0, std::min(keptWidth / zoom.m11(), m_svg->exactSize().width()),
                          std::min(keptHeight / zoom.m22(), m_svg->exactSize().height()));
        const QImage part = m_svg->renderWithin(visible.size(), place, kept, nullptr);
        if (!part.isNull())
            painter.drawImage(visible.topLeft(), part);
        return;
    }
    if (m_oriented.isNull())
        return;
    // Decoded pixels per shown pixel on each axis; the visible area is mapped through them into
    // the oriented decode and drawn smoothed.
    const double sx = double(m_oriented.width()) / m_shownSize.width();
    const double sy = double(m_oriented.height()) / m_shownSize.height();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(visible), m_oriented,
                      QRectF(visible.x() * sx, visible.y() * sy, visible.width() * sx, visible.height() * sy));
    painter.restore();
}

QImage ClipEditor::pictureImage(const QRect& area) const
{
    // The picture over white; a null image comes back when Qt cannot make one of this size, as for
    // an empty area.
    QImage image(area.size(), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    paintPicture(painter, area);
    return image;
}

QImage ClipEditor::viewImage(const QRect& area) const
{
    // The picture with the outlines and handles painted over it in the same coordinates.
    QImage image = pictureImage(area);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.translate(-area.topLeft());
    paintOverlay(painter);
    return image;
}

ClipViewLayout ClipEditor::layoutView(QSize panelSize, QSize viewSize, int verticalBarWidth, int horizontalBarHeight)
{
    ClipViewLayout layout;
    // A panel smaller than the view is centred; a larger one starts at 0 and scrolls. Example: a
    // panel of 1000 by 800 in a view of 600 by 500 with bars of 16 needs both bars, each covering
    // part of the other axis, so the ranges are 400 + 16 = 416 and 300 + 16 = 316.
    const int left = std::max(0, (viewSize.width() - panelSize.width()) / 2);
    const int top = std::max(0, (viewSize.height() - panelSize.height()) / 2);
    layout.panel = QRect(QPoint(left, top), panelSize);
    layout.horizontalBar = panelSize.width() > viewSize.width();
    layout.verticalBar = panelSize.height() > viewSize.height();
    const bool both = layout.horizontalBar && layout.verticalBar;
    if (layout.horizontalBar)
        layout.horizontalRange = panelSize.width() - viewSize.width() + (both ? verticalBarWidth : 0);
    if (layout.verticalBar)
        layout.verticalRange = panelSize.height() - viewSize.height() + (both ? horizontalBarHeight : 0);
    return layout;
}

QPoint ClipEditor::toPicture(QPoint viewPoint) const
{
    // Divides by the zoom: at 50 % the view point (101, 40) is the picture point (202, 80).
    return {roundToInt(viewPoint.x() / m_zoom), roundToInt(viewPoint.y() / m_zoom)};
}

QPoint ClipEditor::toView(QPoint picturePoint) const
{
    return {roundToInt(picturePoint.x() * m_zoom), roundToInt(picturePoint.y() * m_zoom)};
}

void ClipEditor::paintOverlay(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const itemRec_t& r : m_outlines) {
        if (!isLiveOutline(r))
            continue;
        // A round outline is drawn from its centre with its radius scaled; a rectangle from its
        // normalised corners.
        if (isRound(r))
            drawCircle(painter, toView({r.item.x1, r.item.y1}), roundToInt(outlineRadius(r) * m_zoom));
        else
            drawRectangle(painter, toView({r.item.minX, r.item.minY}), toView({r.item.maxX, r.item.maxY}));
    }
    const bool outlining = m_state == ClipEditorState::RectangleTool || m_state == ClipEditorState::RoundTool;
    // The rubber band shows only after the first click and once the pointer has moved; m_anchor
    // and m_rubberEnd are already view points.
    if (outlining && m_clickCount == 1 && m_rubberEnd) {
        if (m_state == ClipEditorState::RoundTool) {
            const QPoint d = *m_rubberEnd - m_anchor;
            drawCircle(painter, m_anchor, roundToInt(std::hypot(d.x(), d.y())));
        } else {
            drawRectangle(painter, m_anchor, *m_rubberEnd);
        }
    }
    // Handles show only in the pointer state, not while a tool or a drag is under way.
    if (const itemRec_t* selected = selectedOutline(); selected && m_state == ClipEditorState::Pointer) {
        painter.setPen(QPen(kGrey, 1));
        for (const HandleSpot& spot : handleSpots(*selected)) {
            const QPoint at = toView(spot.at);
            const QRect area(at.x() - kHandleHalf, at.y() - kHandleHalf, 2 * kHandleHalf + 1, 2 * kHandleHalf + 1);
            painter.fillRect(area, kYellow);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolygon(QPolygon({area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft()}));
        }
    }
    painter.restore();
}

// --- tools and pointer ------------------------------------------------------------------------

ClipTool ClipEditor::tool() const
{
    switch (m_state) {
    case ClipEditorState::RectangleTool: return ClipTool::Rectangle;
    case ClipEditorState::RoundTool: return ClipTool::Round;
    default: return ClipTool::Pointer;
    }
}

void ClipEditor::clearSelection()
{
    for (itemRec_t& r : m_outlines)
        r.item.selected = 0;
}

void ClipEditor::returnToPointer()
{
    // Drops any half-made outline, hold timer, rubber band, selection and erase button.
    m_state = ClipEditorState::Pointer;
    m_clickCount = 0;
    m_holdTimerRunning = false;
    m_rubberEnd.reset();
    clearSelection();
    m_eraseButtonVisible = false;
}

ClipEditorOutcome ClipEditor::chooseTool(ClipTool tool)
{
    // Starting from the pointer keeps a half-made outline from carrying over to another tool;
    // choosing a shape tool also sets what will be inserted, while the pointer keeps the current
    // insert mode.
    returnToPointer();
    if (tool == ClipTool::Rectangle) {
        m_state = ClipEditorState::RectangleTool;
        m_insertMode = ClipInsertMode::Clips;
    } else if (tool == ClipTool::Round) {
        m_state = ClipEditorState::RoundTool;
        m_insertMode = ClipInsertMode::RoundClips;
    }
    ClipEditorOutcome outcome;
    outcome.repaint = true;
    outcome.toolChanged = true;
    return outcome;
}

ClipEditorOutcome ClipEditor::chooseInsertListEntry(ClipInsertMode entry)
{
    switch (entry) {
    case ClipInsertMode::Clips: return chooseTool(ClipTool::Rectangle);
    case ClipInsertMode::RoundClips: return chooseTool(ClipTool::Round);
    case ClipInsertMode::EntireImage: break;
    }
    return chooseTool(ClipTool::Pointer);
}

itemRec_t* ClipEditor::makeOutline(QPoint first, QPoint second, bool round)
{
    // The new record gets a history step of its own, so one undo removes it, and is stacked above
    // every outline so far; saturatingAdd keeps the top position from overflowing.
    const document::ChangeResult step = document::beginNewItems(m_outlines);
    itemRec_t* r = m_outlines.append(round ? kind::kRoundClipOutline : kind::kClipOutline);
    r->item.x1 = first.x();
    r->item.y1 = first.y();
    r->item.x2 = second.x();
    r->item.y2 = second.y();
    deriveOutline(*r);
    takeStarts(*r);
    r->setStackOrder(document::saturatingAdd(m_outlines.topStackPosition(), 1));
    document::recordNewItem(*r, step.step);
    return r;
}

ClipEditorOutcome ClipEditor::press(QPoint viewPoint)
{
    ClipEditorOutcome outcome;
    switch (m_state) {
    case ClipEditorState::RectangleTool:
    case ClipEditorState::RoundTool:
        // On the first press only the point and the hold timer are noted: the anchor is set on
        // release or when the timer fires. A second press stops a timer still running.
        if (m_clickCount == 0) {
            m_pressPoint = viewPoint;
            m_holdTimerRunning = true;
        } else {
            m_holdTimerRunning = false;
        }
        outcome.cursor = Qt::CrossCursor;
        return outcome;
    case ClipEditorState::Pointer: break;
    default: return outcome;
    }
    // In the pointer state a press counts only on a handle of the selected outline.
    const int role = handleAt(viewPoint);
    if (role < 0)
        return outcome;
    // The lifted outline is a new version under a step of its own, so that one undo takes back
    // the whole drag.
    const document::ChangeResult change = document::beginChange(m_outlines);
    if (change.replaced.empty())
        return outcome;
    // The drag works on the new version, starting from its points as they stand now.
    itemRec_t* lifted = change.replaced.front().copy;
    takeStarts(*lifted);
    m_state = isRound(*lifted) ? ClipEditorState::DraggingRound : ClipEditorState::DraggingRectangle;
    m_grabbedHandle = role;
    m_anchor = viewPoint;
    outcome.repaint = true;
    outcome.historyChanged = true;
    outcome.cursor = handleSpots(*lifted)[std::size_t(role)].cursor;
    return outcome;
}

void ClipEditor::updateDrag(QPoint viewPoint)
{
    itemRec_t* r = const_cast<itemRec_t*>(selectedOutline());
    if (!r)
        return;
    document::itemBlock_t& b = r->item;
    // The offset in picture pixels from the press, so it holds at any zoom.
    const QPoint d = toPicture(viewPoint) - toPicture(m_anchor);
    const QPoint s1(b.startX1, b.startY1), s2(b.startX2, b.startY2);
    QPoint p1 = s1, p2 = s2;
    // Role 0 moves the whole circle; any other role puts the circle point under the pointer, so
    // the radius becomes its distance from the centre.
    if (isRound(*r)) {
        if (m_grabbedHandle == 0) {
            p1 += d;
            p2 += d;
        } else {
            p2 = toPicture(viewPoint);
        }
    } else {
        // Roles follow handleSpots, with p1 the top-left and p2 the bottom-right corner: the
        // top-right handle (2) moves p2's x and p1's y, and each side handle moves one coordinate.
        switch (m_grabbedHandle) {
        case 0: p1 += d; p2 += d; break;
        case 1: p1 += d; break;
        case 2: p2.rx() += d.x(); p1.ry() += d.y(); break;
        case 3: p2 += d; break;
        case 4: p1.rx() += d.x(); p2.ry() += d.y(); break;
        case 5: p1.ry() += d.y(); break;
        case 6: p2.rx() += d.x(); break;
        case 7: p2.ry() += d.y(); break;
        case 8: p1.rx() += d.x(); break;
        default: break;
        }
    }
    b.x1 = p1.x();
    b.y1 = p1.y();
    b.x2 = p2.x();
    b.y2 = p2.y();
    // deriveOutline puts the corners back in order when a side is dragged past the opposite one.
    deriveOutline(*r);
}

ClipEditorOutcome ClipEditor::move(QPoint viewPoint)
{
    ClipEditorOutcome outcome;
    switch (m_state) {
    case ClipEditorState::RectangleTool:
    case ClipEditorState::RoundTool:
        outcome.cursor = Qt::CrossCursor;
        if (m_clickCount == 1) {
            m_rubberEnd = viewPoint;
            outcome.repaint = true;
        }
        return outcome;
    case ClipEditorState::DraggingRectangle:
    case ClipEditorState::DraggingRound:
        updateDrag(viewPoint);
        outcome.repaint = true;
        if (const itemRec_t* r = selectedOutline()) {
            const std::vector<HandleSpot> spots = handleSpots(*r);
            // The role is clamped into the handles this outline has: nine for a rectangle, five
            // for a circle.
            outcome.cursor = spots[std::size_t(std::clamp(m_grabbedHandle, 0, int(spots.size()) - 1))].cursor;
        }
        return outcome;
    case ClipEditorState::Pointer: break;
    }
    outcome.cursor = cursorAt(viewPoint);
    return outcome;
}

ClipEditorOutcome ClipEditor::release(QPoint viewPoint)
{
    ClipEditorOutcome outcome;
    switch (m_state) {
    case ClipEditorState::RectangleTool:
    case ClipEditorState::RoundTool:
        m_holdTimerRunning = false;
        m_eraseButtonVisible = false;
        outcome.cursor = Qt::CrossCursor;
        // An outline takes two clicks, or a press held until the timer sets the anchor and then a
        // release elsewhere; a release before the timer only sets the anchor at the press point.
        if (m_clickCount == 0) {
            m_anchor = m_pressPoint;
            m_clickCount = 1;
            return outcome;
        }
        // The anchor and the release point go from view to picture pixels.
        makeOutline(toPicture(m_anchor), toPicture(viewPoint), m_state == ClipEditorState::RoundTool);
        m_clickCount = 0;
        m_rubberEnd.reset();
        outcome.repaint = true;
        outcome.outlineMade = true;
        outcome.historyChanged = true;
        return outcome;
    case ClipEditorState::DraggingRectangle:
    case ClipEditorState::DraggingRound:
        // The last position is applied; the history step for the drag was begun at the press.
        updateDrag(viewPoint);
        m_state = ClipEditorState::Pointer;
        outcome.repaint = true;
        outcome.historyChanged = true;
        outcome.cursor = cursorAt(viewPoint);
        return outcome;
    case ClipEditorState::Pointer: break;
    }
    // A click in the pointer state selects the nearest outline within the pick tolerance, or none,
    // and the erase button follows the selection.
    itemRec_t* picked = pickOutline(viewPoint);
    clearSelection();
    if (picked)
        picked->item.selected = 255;
    m_eraseButtonVisible = picked != nullptr;
    outcome.repaint = true;
    outcome.cursor = cursorAt(viewPoint);
    return outcome;
}

ClipEditorOutcome ClipEditor::holdTimerFired()
{
    ClipEditorOutcome outcome;
    outcome.cursor = Qt::CrossCursor;
    // A timer whose press was already released or cancelled has nothing left to do.
    if (!m_holdTimerRunning)
        return outcome;
    m_holdTimerRunning = false;
    // Setting the anchor at the press point lets the pointer stretch the rubber band, and the
    // release then makes the outline.
    if ((m_state == ClipEditorState::RectangleTool || m_state == ClipEditorState::RoundTool) && m_clickCount == 0) {
        m_anchor = m_pressPoint;
        m_clickCount = 1;
    }
    return outcome;
}

int ClipEditor::handleAt(QPoint viewPoint) const
{
    const itemRec_t* selected = selectedOutline();
    if (!selected)
        return -1;
    const std::vector<HandleSpot> spots = handleSpots(*selected);
    // The first role whose square holds the point wins, so the centre handle is tried before the
    // corners.
    for (std::size_t role = 0; role < spots.size(); ++role) {
        const QPoint at = toView(spots[role].at);
        if (std::abs(viewPoint.x() - at.x()) <= kHandleHalf && std::abs(viewPoint.y() - at.y()) <= kHandleHalf)
            return int(role);
    }
    return -1;
}

Qt::CursorShape ClipEditor::cursorAt(QPoint viewPoint) const
{
    if (m_state == ClipEditorState::RectangleTool || m_state == ClipEditorState::RoundTool)
        return Qt::CrossCursor;
    const int role = handleAt(viewPoint);
    if (role < 0)
        return Qt::ArrowCursor;
    return handleSpots(*selectedOutline())[std::size_t(role)].cursor;
}

itemRec_t* ClipEditor::pickOutline(QPoint viewPoint) const
{
    itemRec_t* best = nullptr;
    // Only outlines strictly nearer than kPickTolerance count; on equal distances the earlier
    // outline in the list stays.
    long bestDistance = kPickTolerance;
    for (itemRec_t& r : m_outlines) {
        if (!isLiveOutline(r))
            continue;
        long distance = std::numeric_limits<long>::max();
        if (isRound(r)) {
            const QPoint centre = toView({r.item.x1, r.item.y1});
            const QPoint point = toView({r.item.x2, r.item.y2});
            const double radius = std::hypot(double(point.x() - centre.x()), double(point.y() - centre.y()));
            const double away = std::hypot(double(viewPoint.x() - centre.x()), double(viewPoint.y() - centre.y()));
            // For a circle, the distance from its outline: how far the pointer's distance from the
            // centre is from the radius.
            distance = std::labs(std::lround(radius) - std::lround(away));
        } else {
            // Only the sides that the perpendicular from the pointer lands on count.
            const QPoint a = toView({r.item.minX, r.item.minY});
            const QPoint b = toView({r.item.maxX, r.item.maxY});
            // Example: a rectangle over 10..110 by 20..80 in view pixels with the pointer at (50,
            // 83): x lies within, so the distance is 3 from the bottom side; y lies outside, so
            // the left and right sides are not measured.
            if (viewPoint.x() >= a.x() && viewPoint.x() <= b.x())
                distance = std::min({distance, long(std::abs(viewPoint.y() - a.y())), long(std::abs(viewPoint.y() - b.y()))});
            if (viewPoint.y() >= a.y() && viewPoint.y() <= b.y())
                distance = std::min({distance, long(std::abs(viewPoint.x() - a.x())), long(std::abs(viewPoint.x() - b.x()))});
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = &r;
        }
    }
    return best;
}

bool ClipEditor::keyPress(int qtKey, ClipEditorOutcome* outcome)
{
    ClipEditorOutcome result;
    bool known = true;
    // Returns whether the editor knows the key; the outcome is written whenever asked for, empty
    // when nothing changed. Escape after the rectangle tool's first click goes back to the
    // pointer.
    if (qtKey == Qt::Key_Escape) {
        if (m_state == ClipEditorState::RectangleTool && m_clickCount == 1) {
            returnToPointer();
            result.repaint = true;
            result.toolChanged = true;
        }
    } else if (qtKey == Qt::Key_Delete) {
        if (m_state == ClipEditorState::Pointer)
            result = erase();
    } else {
        known = false;
    }
    if (outcome)
        *outcome = result;
    return known;
}

// --- outlines and their history ---------------------------------------------------------------

const itemRec_t* ClipEditor::selectedOutline() const
{
    // The first selected live outline in list order.
    for (const itemRec_t& r : m_outlines)
        if (r.item.selected && isLiveOutline(r))
            return &r;
    return nullptr;
}

ClipEditorOutcome ClipEditor::erase()
{
    ClipEditorOutcome outcome;
    outcome.repaint = true;
    outcome.showOptionsPage = true;
    // With an outline selected it is erased; with none, erase only leaves the current tool.
    if (selectedOutline()) {
        m_rubberEnd.reset();
        // The erasure replaces the outline like any change, with a copy that draws nothing.
        const document::ChangeResult change = document::beginChange(m_outlines);
        // Each copy the change made becomes a dead copy, so undo brings back the outline it
        // replaced.
        for (const document::Replacement& replaced : change.replaced) {
            replaced.copy->item.kind = kind::kDeadCopy;
            replaced.copy->item.selected = 0;
        }
        clearSelection();
        outcome.historyChanged = true;
    } else {
        returnToPointer();
        outcome.toolChanged = true;
    }
    m_eraseButtonVisible = false;
    return outcome;
}

ClipEditorOutcome ClipEditor::undo() { return historyStep(document::undo); }
ClipEditorOutcome ClipEditor::redo() { return historyStep(document::redo); }

ClipEditorOutcome ClipEditor::historyStep(document::HistoryResult (*step)(document::itemList_t&))
{
    // Any drag or half-made outline is dropped before the step, and no outline is left selected
    // after it.
    returnToPointer();
    step(m_outlines);
    clearSelection();
    ClipEditorOutcome outcome;
    outcome.repaint = true;
    outcome.historyChanged = true;
    outcome.toolChanged = true;
    // The hint about the outline just made no longer fits what the view shows.
    outcome.showOptionsPage = true;
    return outcome;
}

bool ClipEditor::canUndo() const { return document::canUndo(m_outlines); }
bool ClipEditor::canRedo() const { return document::canRedo(m_outlines); }

ClipEditorOutcome ClipEditor::redraw()
{
    ClipEditorOutcome outcome;
    outcome.repaint = true;
    outcome.showOptionsPage = true;
    return outcome;
}

ClipEditorOutcome ClipEditor::selectLastOutline()
{
    // Goes to the pointer first, then selects the live outline last in list order and shows the
    // erase button.
    ClipEditorOutcome outcome = chooseTool(ClipTool::Pointer);
    itemRec_t* last = nullptr;
    for (itemRec_t& r : m_outlines)
        if (isLiveOutline(r))
            last = &r;
    if (last) {
        m_outlines.selectOnly(last);
        m_eraseButtonVisible = true;
    }
    outcome.showOptionsPage = true;
    return outcome;
}

ClipSummary ClipEditor::summary() const
{
    ClipSummary summary;
    for (const itemRec_t& r : m_outlines) {
        if (!isLiveOutline(r))
            continue;
        // Counts live outlines by shape; erased ones are dead copies and are left out.
        ++(isRound(r) ? summary.round : summary.rectangular);
    }
    return summary;
}

} // namespace quillmark::editing
