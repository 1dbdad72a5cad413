// The SVG picture path on arbitrary bytes: the scan, librsvg's parse and measure, and a clip's
// source region drawn from the vectors with an orientation, as the canvas draws it. The first
// byte picks the orientation (bits 0-1 the quarter turn, 2 and 3 the signs) and the region (bits
// 4-5: the whole picture, its top-left quarter, a region reaching past it, a round clip's
// square); the rest is the SVG or .svgz.
#include "GuiApplication.h"
#include "document/itemList.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgPicture.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdio>

using namespace quillmark;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ensureGuiApplication(argc, argv);   // text in an SVG is laid out
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    (void)render::picture::detectPictureFormat(bytes);
    // Small pictures only: the size checks that refuse larger ones are the same code at any limit.
    render::picture::PictureLimits limits;
    limits.maxPixels = std::int64_t(1) << 20;
    limits.maxSide = 4096;
    QString error;
    const std::shared_ptr<const render::picture::SvgPicture> picture = render::picture::SvgPicture::load(bytes, limits, &error);
    if (qEnvironmentVariableIsSet("QUILLMARK_FUZZ_VERBOSE"))
        std::fprintf(stderr, "%s %s\n", picture ? "loaded" : "refused", qPrintable(error));
    if (!picture)
        return 0;

    document::itemList_t design;
    document::itemRec_t* record = design.append(document::kind::kPictureData);
    record->setRecordClass(document::recordClass::kPictureData);
    record->picture.pictureType = 7;
    record->picture.pictureKey = 1;
    record->pictureStream = bytes;
    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    clip->item.pictureKey = 1;
    clip->item.clipParamC = 90 * (choice & 3);
    clip->item.clipParamA = choice & 4 ? -1 : 1;
    clip->item.clipParamB = choice & 8 ? -1 : 1;
    const QSizeF whole = QSizeF(render::clip::orientedSize(picture->size(), clip->item.clipParamC));
    const QRectF regions[] = {
        {QPointF(), whole},
        {QPointF(), whole / 2},
        {QPointF(-whole.width() / 3, whole.height() / 2), whole},
        {QPointF(-4, -4), QSizeF(whole.height() + 8, whole.height() + 8)},
    };
    const render::clip::ClipPicture drawn = render::clip::renderClipRegion(*clip, design, regions[(choice >> 4) & 3], {64, 48});
    if (drawn.ok() && drawn.image.size() != QSize(64, 48))
        __builtin_trap();
    return 0;
}
