#include "output/Preview.h"

#include "document/itemList.h"
#include "document/itemRec.h"
#include "output/Export.h"
#include "output/SheetGuides.h"
#include "output/SheetLayout.h"
#include "render/Resample.h"

#include <algorithm>

namespace quillmark::output {

using document::roundToInt;

namespace {

PreviewPicture failed(const QString& problem)
{
    return PreviewPicture{PreviewPicture::Outcome::CannotDraw, QImage(), problem};
}

bool withinLimits(QSize size)
{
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
    const DeviceSize d = previewDeviceSize(&header, metrics);
    const double dpiX = std::max(d.dpiX, 1.0);
    const double dpiY = std::max(d.dpiY, 1.0);
    return QSize(std::max(1, roundToInt(d.width / dpiX * metrics.dpiX)),
                 std::max(1, roundToInt(d.height / dpiY * metrics.dpiY)));
}

PreviewPicture renderPreview(const document::itemList_t& design, const QString& selection,
                             render::ItemEffects* effects, const SheetProgress& progress, std::int32_t bandRows,
                             const document::ScreenMetrics& metrics)
{
    const document::itemRec_t* header = design.header();
    if (!header)
        return failed(QStringLiteral("the design has no header record"));
    const SheetDevice device = previewDevice(*header, metrics);
    const QSize shown = previewShownSize(*header, metrics);
    if (!withinLimits(device.printable))
        return failed(tooLarge(device.printable));
    if (!withinLimits(shown))
        return failed(tooLarge(shown));
    SheetRenderer renderer(design, layoutSheet(*header, device, metrics), selection, effects, metrics);
    if (!renderer.layout().problem.isEmpty())
        return failed(renderer.layout().problem);

    QImage sheet(device.printable, QImage::Format_RGB32);
    if (sheet.isNull())
        return failed(QStringLiteral("not enough memory for the preview"));
    const std::int32_t rows = std::max(bandRows, 1);
    const std::int32_t total = (sheet.height() + rows - 1) / rows;
    for (std::int32_t band = 0; band < total; ++band) {
        if (progress && !progress(band, total))
            return PreviewPicture{PreviewPicture::Outcome::Cancelled, QImage(), QString()};
        const std::int32_t top = band * rows;
        // A band is a view of the sheet's own rows, so nothing is copied to put them together.
        QImage view(sheet.scanLine(top), sheet.width(), std::min(rows, sheet.height() - top), sheet.bytesPerLine(),
                    sheet.format());
        renderer.renderBand(view, top);
    }
    if (progress && !progress(total, total))
        return PreviewPicture{PreviewPicture::Outcome::Cancelled, QImage(), QString()};

    if (sheet.size() == shown)
        return PreviewPicture{PreviewPicture::Outcome::Done, sheet, QString()};
    QImage picture(shown, sheet.format());
    if (picture.isNull())
        return failed(QStringLiteral("not enough memory for the preview"));
    // The filter needs two pixels a side; a sliver of a sheet is simply scaled.
    if (!render::resample(sheet, picture, render::ResampleFilter::Triangle))
        picture = sheet.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    return PreviewPicture{PreviewPicture::Outcome::Done, picture, QString()};
}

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
