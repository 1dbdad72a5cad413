/*
 * Draws the on-screen preview of a sheet. renderPreview() checks sizes against the limits, lays
 * the sheet out and splits it into faces for the printed sides. Each face is rendered band by band
 * into a full-resolution sheet image, reporting progress and allowing cancellation, then scaled to
 * the shown size. The faces are placed side by side with a gap between them. Fold guides for card
 * designs are worked out in shown pixels, and previewWithGuides() overlays sheet guides on a
 * finished picture.
 */
#include "output/Preview.h"

#include "document/itemList.h"
#include "document/itemRec.h"
#include "output/Export.h"
#include "output/SheetGuides.h"
#include "output/SheetLayout.h"
#include "render/Resample.h"

#include <QPainter>

#include <algorithm>
#include <optional>

namespace quillmark::output {

using document::roundToInt;

namespace {

PreviewPicture failed(const QString& problem)
{
    return PreviewPicture{PreviewPicture::Outcome::CannotDraw, QImage(), problem};
}

bool withinLimits(QSize size)
{
    // The area is multiplied in 64 bits, so two sides each within kMaxSheetSide cannot overflow
    // before being compared with kMaxPicturePixels.
    return size.width() >= 1 && size.height() >= 1 && size.width() <= kMaxSheetSide &&
           size.height() <= kMaxSheetSide && std::int64_t(size.width()) * size.height() <= kMaxPicturePixels;
}

QString tooLarge(QSize size)
{
    return QStringLiteral("the preview would be %1 x %2 pixels, more than can be shown").arg(size.width()).arg(size.height());
}

} // namespace

QSize previewShownSize(const document::itemRec_t& header, const document::ScreenMetrics& metrics)
{
    // The shown size is the device size divided by its resolution and multiplied by the screen's.
    // For example, 2550 pixels at 300 dpi on a 96 dpi screen becomes 8.5 × 96 = 816. Resolutions
    // are clamped to 1 to avoid dividing by zero, and each side is at least 1.
    const DeviceSize d = previewDeviceSize(&header, metrics);
    const double dpiX = std::max(d.dpiX, 1.0);
    const double dpiY = std::max(d.dpiY, 1.0);
    return QSize(std::max(1, roundToInt(d.width / dpiX * metrics.dpiX)),
                 std::max(1, roundToInt(d.height / dpiY * metrics.dpiY)));
}

render::FoldGuides previewFoldGuides(const document::itemRec_t& header, const QString& selection,
                                     const document::ScreenMetrics& metrics)
{
    render::FoldGuides guides;
    const document::headerBlock_t& h = header.header;
    // Guides are drawn only for card designs that fold along rows or columns, and none are drawn
    // when the layout fails.
    if (headerFamily(h) != DesignFamily::Card || (!h.rowFold && !h.columnFold))
        return guides;
    const SheetLayout l = layoutSheet(header, previewDevice(header, metrics), metrics);
    if (!l.problem.isEmpty())
        return guides;
    const QSize shown = previewShownSize(header, metrics);
    // These factors scale sheet pixels to shown pixels, so the guides line up with the scaled
    // picture.
    const double fx = double(shown.width()) / l.picture.width();
    const double fy = double(shown.height()) / l.picture.height();
    // The layout leaves no cards that do not follow each other, so the walk along a row or a
    // column ends at the sheet's edge, after at most as many cards as fit.
    for (std::int32_t row = 1; row <= l.cardsDown; ++row) {
        const std::int32_t top = l.originY + l.cardShift(row, 1).y();
        if (top >= l.picture.height())
            break;
        for (std::int32_t column = 1; column <= l.cardsAcross; ++column) {
            const std::int32_t left = l.originX + l.cardShift(row, column).x();
            if (left >= l.picture.width())
                break;
            // Cards left out of the selection get no fold guides.
            if (!isCardSelected(row, column, selection, l.cardsAcross))
                continue;
            // The corners are the first and last pixels inside the card, hence the -1. The fold
            // point passed with it is the card's centre.
            const QRect card(QPoint(roundToInt(left * fx), roundToInt(top * fy)),
                             QPoint(roundToInt((left + l.cardPxW) * fx) - 1, roundToInt((top + l.cardPxH) * fy) - 1));
            const QPoint fold(roundToInt((left + l.cardPxW / 2.0) * fx), roundToInt((top + l.cardPxH / 2.0) * fy));
            guides.append(render::cardFolds(card, fold, h.rowFold != 0, h.columnFold != 0));
        }
    }
    return guides;
}

PreviewPicture renderPreview(const document::itemList_t& design, const QString& selection,
                             render::ItemEffects* effects, const SheetProgress& progress, std::int32_t bandRows,
                             const document::ScreenMetrics& metrics, const SheetCards* cards, const SidesChoice& sides,
                             const document::itemList_t* back)
{
    const document::itemRec_t* header = design.header();
    if (!header)
        return failed(QStringLiteral("the design has no header record"));
    // The device and shown sizes are checked before any layout or allocation, so an oversized
    // sheet fails early with a message.
    const SheetDevice device = previewDevice(*header, metrics);
    const QSize shown = previewShownSize(*header, metrics);
    if (!withinLimits(device.printable))
        return failed(tooLarge(device.printable));
    if (!withinLimits(shown))
        return failed(tooLarge(shown));
    const SheetLayout layout = layoutSheet(*header, device, metrics);
    if (!layout.problem.isEmpty())
        return failed(layout.problem);
    const std::vector<SheetFace> faces = sheetFaces(layout, device, selection, sides);
    // Each side from the design where it shows that side, else from a copy that does.
    const auto drawnFrom = [&design](document::Side side, const document::itemList_t* given,
                                     std::optional<document::itemList_t>& copy) -> const document::itemList_t& {
        if (design.shownSide() == side)
            return design;
        if (given)
            return *given;
        copy.emplace(document::liveCopy(design, side));
        return *copy;
    };
    std::optional<document::itemList_t> frontCopy, backCopy;
    const bool backs = sides.sides != PrintedSides::Front;
    const document::itemList_t& frontDesign = drawnFrom(document::Side::Front, nullptr, frontCopy);
    // When only fronts are printed, the back is never drawn and simply refers to the front.
    const document::itemList_t& backDesign =
        backs ? drawnFrom(document::Side::Back, back, backCopy) : frontDesign;
    const int n = int(faces.size());
    // The strip of all faces must fit too. For example, two faces 800 wide need 1600 plus one gap.
    if (!withinLimits(QSize(shown.width() * n + kPreviewFaceGap * (n - 1), shown.height())))
        return failed(tooLarge(shown));

    QImage sheet(device.printable, QImage::Format_RGB32);
    QImage both(QSize(shown.width() * n + kPreviewFaceGap * (n - 1), shown.height()), QImage::Format_RGB32);
    if (sheet.isNull() || both.isNull())
        return failed(QStringLiteral("not enough memory for the preview"));
    both.fill(Qt::lightGray);
    // A band height below 1 is treated as 1.
    const std::int32_t rows = std::max(bandRows, 1);
    // This is the number of bands per face, rounded up. For example, 1000 rows in bands of 64 make
    // 16 bands, and progress then counts 16 × n steps in all.
    const std::int32_t perFace = (sheet.height() + rows - 1) / rows;
    const std::int32_t total = perFace * n;
    for (int f = 0; f < n; ++f) {
        const SheetFace& face = faces[std::size_t(f)];
        SheetRenderer renderer(face.side == document::Side::Front ? frontDesign : backDesign, face.layout, face.selection,
                               effects, metrics);
        if (cards)
            renderer.setCards(face.cards(*cards));
        for (std::int32_t band = 0; band < perFace; ++band) {
            if (progress && !progress(f * perFace + band, total))
                return PreviewPicture{PreviewPicture::Outcome::Cancelled, QImage(), QString()};
            // The last band may be shorter; with 1000 rows and bands of 64 it starts at 960 and
            // holds 40 rows.
            const std::int32_t top = band * rows;
            // A band is a view of the sheet's own rows, so nothing is copied to put them together.
            QImage view(sheet.scanLine(top), sheet.width(), std::min(rows, sheet.height() - top), sheet.bytesPerLine(),
                        sheet.format());
            renderer.renderBand(view, top);
        }
        QImage picture = sheet;
        // When the sheet is already the shown size it is used as it is, with no resampling.
        if (sheet.size() != shown) {
            picture = QImage(shown, sheet.format());
            if (picture.isNull())
                return failed(QStringLiteral("not enough memory for the preview"));
            // The filter needs two pixels a side; a sliver of a sheet is simply scaled.
            if (!render::resample(sheet, picture, render::ResampleFilter::Triangle))
                picture = sheet.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
        // With one face the picture is the whole result, so there is no grey background or gap.
        if (n == 1) {
            both = picture;
            break;
        }
        QPainter painter(&both);
        // Face f starts at f × (shown width + gap), leaving a light grey gap between faces.
        painter.drawImage(QPoint(f * (shown.width() + kPreviewFaceGap), 0), picture);
    }
    // A final call reports completion and gives a last chance to cancel before the result is
    // returned.
    if (progress && !progress(total, total))
        return PreviewPicture{PreviewPicture::Outcome::Cancelled, QImage(), QString()};

    // The guides are in the coordinates of one face starting at x 0, so they are added only when
    // that first face is the front.
    const render::FoldGuides folds =
        faces.front().side == document::Side::Front ? previewFoldGuides(*header, selection, metrics) : render::FoldGuides{};
    return PreviewPicture{PreviewPicture::Outcome::Done, both, QString(), folds};
}

// The picture comes back unchanged when there are no guides or nothing to scale. Otherwise the
// guides are drawn on a copy, scaled from the printable size to the picture's.
QImage previewWithGuides(const QImage& picture, const document::itemRec_t& header,
                         const document::ScreenMetrics& metrics)
{
    const SheetDevice device = previewDevice(header, metrics);
    const SheetGuides guides = sheetGuides(header, layoutSheet(header, device, metrics), metrics);
    if (guides.isEmpty() || picture.isNull() || device.printable.isEmpty())
        return picture;
    QImage shown = picture.copy();
    drawSheetGuides(shown, guides, double(picture.width()) / device.printable.width(),
                    double(picture.height()) / device.printable.height());
    return shown;
}

} // namespace quillmark::output
