// The picture decoders on arbitrary bytes. The first byte picks the decoder (its low bits, as
// picture type 1 to 6) and the JPEG decode scale (its top two bits); the rest is the picture.
#include "GuiApplication.h"
#include "render/picture/PictureDecode.h"

#include <QByteArrayView>

#include <cstdint>
#include <cstdio>

using namespace quillmark::render::picture;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ensureGuiApplication(argc, argv);   // metafiles draw text
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::int32_t type = 1 + ((data[0] & 0x0F) + 5) % 6; // 1 to 6 give themselves
    DecodeOptions options;
    options.decodeScale = data[0] >> 6;
    // Within these limits every input decodes in well under a second; the checks that refuse
    // larger pictures are the same code at any limit.
    options.limits.maxPixels = std::int64_t(1) << 22;
    options.limits.maxSide = 16384;
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    (void)detectPictureFormat(bytes);
    const DecodedPicture picture = decodePicture(type, bytes, options);
    if (qEnvironmentVariableIsSet("QUILLMARK_FUZZ_VERBOSE"))
        std::fprintf(stderr, "type %d: %s %dx%d %s\n", type, qPrintable(formatName(picture.format)), picture.image.width(),
                     picture.image.height(), qPrintable(picture.error));
    return 0;
}
