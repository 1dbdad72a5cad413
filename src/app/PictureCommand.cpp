#include "app/PictureCommand.h"

#include "render/picture/PictureDecode.h"
#include "settings/TParams.h"

#include <QFileInfo>

#include <array>

namespace quillmark::app {

namespace {

struct PictureFilter
{
    const char* caption;
    const char* extension;     // the default extension, and what a chosen file is matched by
};

// In `picndx` order: a stored index keeps meaning the same type, so new types go at the end.
constexpr std::array<PictureFilter, 9> kFilters = {{
    {"JPEG Image Files (*.jpg *.jpeg)", "jpg"},
    {"GIF Image Files (*.gif)", "gif"},
    {"Bitmaps (*.bmp)", "bmp"},
    {"Icons (*.ico)", "ico"},
    {"Enhanced Metafiles (*.emf)", "emf"},
    {"Metafiles (*.wmf)", "wmf"},
    {"Quillmark Files (*.qlmk)", "qlmk"},
    {"PNG Image Files (*.png)", "png"},
    {"SVG Images (*.svg *.svgz)", "svg"},
}};
constexpr int kDesignFilter = 7;

QString extensionOf(const QString& path)
{
    // Every dot goes, so that "a.b.JPG" and "x..gif" still name their type.
    return QFileInfo(path).suffix().toLower().remove(QLatin1Char('.'));
}

} // namespace

FileDialogRequest pictureDialogRequest(const settings::TParams& params, const QString& lastPicture)
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.title = QStringLiteral("Open");
    request.folder = params.picidr.trimmed();
    request.fileName = lastPicture;
    // The dialog opens on every type at once: a remembered type would hide the others' files.
    QStringList patterns;
    for (const PictureFilter& f : kFilters) {
        const QString caption = QString::fromLatin1(f.caption);
        const qsizetype open = caption.lastIndexOf(QLatin1Char('(')), close = caption.lastIndexOf(QLatin1Char(')'));
        patterns << caption.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    request.filters << QStringLiteral("All Pictures and Designs (%1)").arg(patterns.join(QLatin1Char(' ')));
    for (const PictureFilter& f : kFilters)
        request.filters << QString::fromLatin1(f.caption);
    request.selectedFilter = 0;
    const int index = params.picndx;
    if (index >= 1 && index <= int(kFilters.size()))
        request.defaultSuffix = QString::fromLatin1(kFilters[std::size_t(index - 1)].extension);
    return request;
}

PictureChoice rememberPictureChoice(settings::TParams& params, const QString& path)
{
    params.picidr = QFileInfo(path).absolutePath();
    const QString extension = extensionOf(path);
    for (int i = 0; i < int(kFilters.size()); ++i)
        if (extension == QLatin1String(kFilters[std::size_t(i)].extension))
            params.picndx = i + 1;
    return extension == QLatin1String(kFilters[kDesignFilter - 1].extension) ? PictureChoice::Design
                                                                             : PictureChoice::Picture;
}

bool isPictureFile(const QString& path)
{
    // The types the clip editor can read are the ones its reader picks a decoder for.
    return render::picture::pictureTypeForExtension(QFileInfo(path).suffix()) != 0;
}

bool isDesignFile(const QString& path) { return extensionOf(path) == QLatin1String("qlmk"); }

} // namespace quillmark::app
