#include "document/itemList.h"
#include "document/itemRec.h"
#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/PictureDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace quillmark;
using namespace quillmark::render::picture;

namespace {

// Left half opaque red, right half fully transparent.
QByteArray halfTransparentPng(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            image.setPixel(x, y, qRgba(255, 0, 0, 255));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, "PNG"));
    return bytes;
}

} // namespace

TEST(ClipPng, DecodesWithTransparencyOnWhite)
{
    const QByteArray bytes = halfTransparentPng(8, 4);
    EXPECT_EQ(detectPictureFormat(bytes), PictureFormat::Png);
    EXPECT_EQ(pictureTypeOf(PictureFormat::Png), 6);
    EXPECT_EQ(pictureTypeForExtension(QStringLiteral(".PNG")), 6);
    EXPECT_EQ(formatName(PictureFormat::Png), QStringLiteral("PNG"));

    const DecodedPicture picture = decodePicture(6, bytes);
    ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
    EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
    EXPECT_EQ(picture.image.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(picture.image.pixel(7, 3), qRgb(255, 255, 255));

    // No decoder for a type beyond the known ones: the clip draws nothing.
    EXPECT_FALSE(decodePicture(7, bytes).ok());
}

TEST(ClipPng, HostileHeadersAreRefusedBeforeAllocating)
{
    QByteArray bytes = halfTransparentPng(8, 4);
    QByteArray huge = bytes;
    qToBigEndian<quint32>(70000, huge.data() + 16);   // IHDR width beyond any side allowed
    EXPECT_FALSE(decodePicture(6, huge).ok());
    QByteArray lying = bytes;
    qToBigEndian<quint32>(0x10000000, lying.data() + 33);   // the chunk after IHDR claims 256 MiB
    EXPECT_FALSE(decodePicture(6, lying).ok());
    EXPECT_FALSE(decodePicture(6, bytes.left(30)).ok());
}

TEST(ClipPng, InsertedAsItIsAndDrawnFromTheDesign)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray bytes = halfTransparentPng(40, 20);
    file.write(bytes);
    file.close();

    editing::ClipEditor editor(path);
    ASSERT_TRUE(editor.openFirstDisplay({800, 600}, 17, 17).ok());
    EXPECT_EQ(editor.pictureType(), 6);
    EXPECT_EQ(editor.zoom(), 1.0);
    document::itemList_t design;
    const editing::ClipInsertResult result = editing::insertFromEditor(editor, design, {});
    ASSERT_TRUE(result.ok());
    const document::itemRec_t* data = design.findPictureData(result.pictureKey);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->picture.pictureType, 6);
    EXPECT_EQ(data->pictureStream, bytes);

    const render::clip::ClipPicture picture = render::clip::decodeClipPicture(*result.appended.front(), design);
    ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
    EXPECT_EQ(picture.image.size(), QSize(40, 20));
    EXPECT_EQ(picture.image.pixel(39, 0), qRgb(255, 255, 255));
}
