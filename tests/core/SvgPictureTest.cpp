/*
 * Exercises the SVG picture path end to end with GoogleTest: how SvgPicture::load and
 * decodePicture size and recognise a picture, how a design stores the picture's bytes untouched,
 * and how clips are drawn from the vectors on screen, in print and in the clip editor. It also
 * checks that pictures which nest, fan out, reach outside their own bytes or carry numbers beyond
 * what the renderer survives are refused, each with a reason in the error text. Small helpers
 * build SVG text, gzip it, compare images channel by channel and listen on a loopback port. The
 * SvgTest fixture clears the picture and vector caches before each test and owns the design, the
 * clip caches and a grey canvas. Its draw helper pushes one clip through drawClip at a given zoom.
 */
#include "RenderFixtures.h"
#include "document/DesignFile.h"
#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"
#include "render/OutputRender.h"
#include "render/PaintTarget.h"
#include "render/StandardEffects.h"
#include "render/clip/ClipBitmap.h"
#include "render/clip/ClipCaches.h"
#include "render/clip/ClipDrawing.h"
#include "render/clip/ClipPicture.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgPicture.h"
#include "render/picture/SvgScan.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <zlib.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace quillmark;
using namespace quillmark::render::picture;
using document::itemRec_t;
using quillmark::testing::kScreen96;

namespace {

// Opaque ARGB colours compared against whole pixels; kGrey is what the fixture's canvas starts as,
// so a pixel still grey after a draw was left untouched by it.
constexpr QRgb kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF, kGrey = 0xFF808080;

// Wraps attributes and body in an svg root that declares both the SVG and XLink namespaces, so
// bodies may use href or xlink:href alike; with no attributes the root has no size of its own.
QByteArray svg(const QByteArray& attributes, const QByteArray& body = {})
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" )" + attributes + ">"
           + body + "</svg>";
}

// 41 x 31 picture pixels, odd both ways, with blocks on whole pixels so that it is drawn without
// antialiasing at a scale of 1: a red band on the left, a blue block at the bottom right, the
// rest transparent.
QByteArray blocksSvg()
{
    return svg(R"(width="41" height="31")", R"(<rect width="10" height="31" fill="#f00"/>)"
                                            R"(<rect x="24" y="18" width="17" height="13" fill="#00f"/>)"
                                            R"(<rect x="12" y="2" width="3" height="5" fill="#0f0"/>)");
}

// Packs data in gzip form, as a .svgz file holds it: a window of 16 + MAX_WBITS makes zlib write a
// gzip header and trailer instead of a zlib one. deflateBound gives an upper bound for the whole
// input, so one deflate call with Z_FINISH fits everything, and the buffer is then cut to
// total_out.
QByteArray gzip(const QByteArray& data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The clip editor's checks, which show through a picture's transparent parts.
bool isCheck(QRgb pixel)
{
    // Exact match on the two checker colours, white and 0xCC grey, so a blended edge pixel is
    // never taken for the checks.
    return pixel == kWhite || pixel == qRgb(0xCC, 0xCC, 0xCC);
}

// Largest difference over red, green and blue, ignoring alpha: kRed against kGrey gives |255 -
// 128| = 127, and two pixels one rounding step apart give 1.
int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// Largest channel distance over all pixels, 0 only when every colour matches; a size mismatch
// returns 256, one more than any channel can differ, so a test expecting 0 fails instead of
// reading past a smaller image.
int worstDistance(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            worst = std::max(worst, channelDistance(a.pixel(x, y), b.pixel(x, y)));
    return worst;
}

// Pixels of a row that are neither of the two colours around an edge: the blur of the edge.
int pixelsBetween(const QImage& image, int y, QRgb a, QRgb b)
{
    int between = 0;
    // A pixel counts only when it is more than 8 away from both colours, so slight rounding near
    // either colour is not taken for blur; a sharp edge gives 0.
    for (int x = 0; x < image.width(); ++x)
        if (channelDistance(image.pixel(x, y), a) > 8 && channelDistance(image.pixel(x, y), b) > 8)
            ++between;
    return between;
}

// A TCP port on the loopback that counts whoever knocks.
class Listener
{
public:
    Listener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(m_socket, 4) == 0
            && ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_socket); }
    int port() const { return m_port; }
    // Waits up to 200 milliseconds for the listening socket to become readable, which happens when
    // a connection is waiting; true means something reached the port.
    bool knocked() const
    {
        pollfd p{m_socket, POLLIN, 0};
        return ::poll(&p, 1, 200) > 0;
    }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Fixture for drawing clips: each test gets an empty design, its own clip caches and a fresh grey
// canvas.
class SvgTest : public ::testing::Test
{
protected:
    // Clears the SVG picture cache and the cached vector renders so a picture loaded or drawn by
    // an earlier test cannot answer for this one; the fromCache check below depends on the first
    // draw really drawing.
    void SetUp() override
    {
        clearSvgPictureCache();
        render::clip::clearVectorRenders();
    }

    // Stores the bytes as picture data only when findPictureData(7) finds none, so within one test
    // every clip shares the first picture and the bytes of later calls are ignored.
    itemRec_t* addClip(QRect target, QRect source, const QByteArray& bytes)
    {
        if (!design.findPictureData(7))
            quillmark::testing::addPictureData(design, bytes, 7);
        return quillmark::testing::addClip(design, target, source);
    }
    // Draws one clip onto the canvas through a fresh QPainter and rasteriser, with a screen
    // mapping at the given zoom, no offset and 96 dpi; output selects the print and export path.
    // The fixture's caches are passed in so a second draw of the same clip can come from them.
    render::clip::ClipResult draw(const itemRec_t& clip, double zoom = 1.0, bool output = false)
    {
        QPainter painter(&canvas);
        render::PainterRasteriser rasteriser(painter);
        render::PaintTarget target{canvas, painter, rasteriser,
                                   render::DrawContext{render::CanvasMapping::screen(zoom, 0, 0), kScreen96, &design,
                                                       canvas.rect()},
                                   output, true, 0, &caches};
        return render::clip::drawClip(target, clip);
    }

    document::itemList_t design;
    render::clip::ClipCaches caches;
    // A 200 x 160 canvas filled with kGrey, so any part a picture leaves transparent shows grey
    // beneath.
    QImage canvas = [] {
        QImage image(200, 160, QImage::Format_RGB32);
        image.fill(kGrey);
        return image;
    }();
};

} // namespace

TEST(SvgPicture, NaturalSizeFromWidthHeightAndViewBoxInEveryUnit)
{
    // Each case must give this natural size in pixels at 96 per inch, fractions rounded up: 10mm
    // is 37.8 and gives 38, 2pc is 24pt or 32, and 5mm is 18.9, giving 19 wide and 9.45, so 10,
    // high from a box twice as wide as high. With only a box, its size is used, 10.5 giving 11;
    // with neither size nor box, what is drawn counts, the rectangle reaching 25 by 35.
    const struct {
        QByteArray attributes, body;
        QSize size;
    } cases[] = {
        {R"(width="1in" height="2cm")", {}, {96, 76}},             // 75.59 rounds up
        {R"(width="10mm" height="12pt")", {}, {38, 16}},
        {R"(width="2pc" height="3em")", {}, {32, 36}},             // the renderer's em is 12 pixels
        {R"(width="4ex" height="5px")", {}, {24, 5}},
        {R"(width="7" height="8" viewBox="0 0 100 50")", {}, {7, 8}},   // the size wins over the box
        {R"(viewBox="0 0 10.5 20")", {}, {11, 20}},
        {R"(width="50%" height="100%" viewBox="-5 -5 30 40")", {}, {30, 40}},
        {R"(width="30" viewBox="0 0 10 20")", {}, {30, 60}},       // one side: the box's proportions
        {R"(height="1in" viewBox="0 0 10 20")", {}, {48, 96}},
        {R"(width="5mm" viewBox="0 0 2 1")", {}, {19, 10}},
        {{}, R"(<rect x="5" y="5" width="20" height="30"/>)", {25, 35}},   // what it draws
        {R"(width="12")", R"(<circle cx="3" cy="40" r="4"/>)", {12, 44}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes.toStdString() + c.body.toStdString());
        QString error;
        const std::shared_ptr<const SvgPicture> picture = SvgPicture::load(svg(c.attributes, c.body), {}, &error);
        ASSERT_TRUE(picture) << error.toStdString();
        EXPECT_EQ(picture->size(), c.size);
    }

    // A zero side, no size at all, an absurd number, a side past 65535 and too many pixels in all
    // are each refused with the reason named; 20000 x 20000 is 400 megapixels though each side
    // alone is allowed.
    const struct {
        QByteArray bytes;
        const char* says;
    } refused[] = {
        {svg(R"(width="0" height="10")"), "no size"},
        {svg({}), "no size"},
        {svg(R"(width="1e8" height="10")"), "declares"},
        {svg(R"(width="70000" height="10")"), "at most 65535"},
        {svg(R"(width="20000" height="20000")"), "megapixels"},
    };
    for (const auto& c : refused) {
        QString error;
        EXPECT_FALSE(SvgPicture::load(c.bytes, {}, &error)) << c.bytes.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST(SvgPicture, KnownByItsContentAndExtensionAndDecodedOnWhite)
{
    const QByteArray bytes = blocksSvg();
    // Detection reads the content: a byte order mark, an XML declaration and a comment before the
    // root still give SVG, and gzip is looked through. Gzip of other text, an element whose name
    // only starts with svg, and svg as text inside HTML all give Unknown.
    const struct {
        QByteArray bytes;
        PictureFormat format;
    } content[] = {
        {bytes, PictureFormat::Svg},
        {"\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n" + bytes, PictureFormat::Svg},
        {gzip(bytes), PictureFormat::Svg},
        {gzip("hello"), PictureFormat::Unknown},
        {"<svgx/>", PictureFormat::Unknown},
        {"<html><body>svg</body></html>", PictureFormat::Unknown},
    };
    for (const auto& c : content)
        EXPECT_EQ(detectPictureFormat(c.bytes), c.format) << c.bytes.left(40).toStdString();
    // Extensions are matched with or without a dot, in any case and with surrounding spaces, the
    // packed svgz included, and all give picture type 7.
    for (const char* extension : {"svg", ".SVG", "svgz", " Svgz "})
        EXPECT_EQ(pictureTypeForExtension(QString::fromLatin1(extension)), 7) << extension;
    EXPECT_EQ(pictureTypeOf(PictureFormat::Svg), 7);
    EXPECT_EQ(formatName(PictureFormat::Svg), QStringLiteral("SVG"));

    // Plain and gzipped bytes decode alike to 41 x 31 RGB32. With no options, transparency is
    // flattened onto white, so (30, 5), which lies outside all three rectangles, is white.
    for (const QByteArray& stored : {bytes, gzip(bytes)}) {
        const DecodedPicture picture = decodePicture(7, stored);
        ASSERT_TRUE(picture.ok()) << picture.error.toStdString();
        EXPECT_EQ(picture.format, PictureFormat::Svg);
        EXPECT_EQ(picture.image.size(), QSize(41, 31));
        EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(picture.image.pixel(0, 0), kRed);
        EXPECT_EQ(picture.image.pixel(40, 30), kBlue);
        EXPECT_EQ(picture.image.pixel(30, 5), kWhite);   // transparent: white
    }
}

TEST(SvgPicture, AnOlderReaderKeepsTheBytesAndDrawsNothingForThem)
{
    // A design holds the file as it was; writing and reading it back changes no byte, and a
    // program that knew only types 1 to 6 had no decoder for it.
    document::itemList_t design;
    quillmark::testing::buildPixelDesign(design, 200, 200);
    const QByteArray bytes = gzip(blocksSvg());
    quillmark::testing::addPictureData(design, bytes, 7);
    quillmark::testing::addClip(design, QRect(0, 0, 41, 31), QRect(0, 0, 41, 31));   // a picture is kept while used
    // The design is written to and read back from a memory buffer; the stored stream must equal
    // the gzipped bytes exactly, so neither writing nor reading unpacks the picture.
    QByteArray file;
    QBuffer out(&file);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(document::writeDesign(design, out));
    out.close();
    out.open(QIODevice::ReadOnly);
    document::itemList_t read;
    ASSERT_TRUE(document::readDesign(out, read).ok());
    const itemRec_t* data = read.findPictureData(7);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->picture.pictureType, 7);
    EXPECT_EQ(data->pictureStream, bytes);
    // The same bytes stored under type 8 do not decode, so the type number and not the content
    // decides which decoder is used.
    EXPECT_FALSE(decodePicture(8, bytes).ok());
}

TEST(SvgPicture, OrientedVectorsLandWhereTheTurnedPixelsDo)
{
    // Every mirror, flip and quarter turn of the clip editor, drawn from the vectors into the
    // oriented place, against the picture decoded and then turned pixel by pixel (an odd picture
    // loses its last column and row on a quarter turn both ways), transparency and all.
    document::itemList_t design;
    const QByteArray bytes = blocksSvg();
    quillmark::testing::addPictureData(design, bytes, 7);
    itemRec_t* clip = quillmark::testing::addClip(design, QRect(0, 0, 41, 31), QRect(0, 0, 41, 31));
    // keepTransparency keeps the alpha as premultiplied ARGB, so transparent areas can be compared
    // with the vector render instead of coming out white.
    DecodeOptions transparent;
    transparent.keepTransparency = true;
    const QImage natural = decodePicture(7, bytes, transparent).image;
    ASSERT_EQ(natural.format(), QImage::Format_ARGB32_Premultiplied);
    // Sixteen combinations: clipParamA and clipParamB take 1 or -1, and clipParamC takes a quarter
    // turn in degrees. orientPicture turns the decoded pixels, and orientedSize gives the size the
    // turn leaves, which the vector render is then asked to fill exactly.
    for (std::int32_t a : {1, -1})
        for (std::int32_t b : {1, -1})
            for (std::int32_t q : {0, 90, 180, 270}) {
                SCOPED_TRACE(::testing::Message() << a << " " << b << " " << q);
                clip->item.clipParamA = a;
                clip->item.clipParamB = b;
                clip->item.clipParamC = q;
                const QImage turned = render::clip::orientPicture(natural, a, b, q);
                const QSize size = render::clip::orientedSize(natural.size(), q);
                ASSERT_EQ(turned.size(), size);
                const render::clip::ClipPicture drawn =
                    render::clip::renderClipRegion(*clip, design, QRectF(QPointF(), QSizeF(size)), size);
                ASSERT_TRUE(drawn.ok()) << drawn.error.toStdString();
                // Colour must match exactly and alpha is compared separately, since
                // channelDistance ignores alpha.
                EXPECT_EQ(worstDistance(drawn.image, turned), 0);
                EXPECT_EQ(drawn.image.convertToFormat(QImage::Format_Alpha8), turned.convertToFormat(QImage::Format_Alpha8));
            }
}

TEST_F(SvgTest, AClipIsDrawnFromTheVectorsAtEveryZoomWithSharpEdges)
{
    // The same picture as an SVG and as a bitmap: at 300 % the bitmap's edge is smeared over
    // several pixels by the resampler, the SVG's stays one step. Where the picture draws
    // nothing, the canvas beneath shows.
    const QByteArray bytes = blocksSvg();
    // Source and target are both 41 x 31, so at zoom 3 the picture spans 123 x 93 canvas pixels.
    // The red band at x 0..10 becomes 0..30, making 29 red and 30 grey, and the blue block from
    // (24, 18) covers 72..123 by 54..93, which takes in (122, 92).
    itemRec_t* clip = addClip(QRect(0, 0, 41, 31), QRect(0, 0, 41, 31), bytes);
    ASSERT_EQ(draw(*clip, 3.0).status, render::clip::ClipStatus::Drawn);
    EXPECT_EQ(canvas.pixel(29, 45), kRed);
    EXPECT_EQ(canvas.pixel(30, 45), kGrey);
    EXPECT_EQ(canvas.pixel(122, 92), kBlue);
    EXPECT_EQ(pixelsBetween(canvas.copy(0, 0, 60, 93), 45, kRed, kGrey), 0);

    // For comparison, the decoded picture, flattened on white, is stored as a BMP of type 2 in a
    // design of its own, and preparePicture scales its pixels for the same zoom-3 placement; its
    // red-to-white edge on row 45 spreads over at least two in-between pixels.
    document::itemList_t bitmapDesign;
    quillmark::testing::addPictureData(bitmapDesign, quillmark::testing::encoded(decodePicture(7, bytes).image, "BMP"), 2);
    itemRec_t* bitmapClip = quillmark::testing::addClip(bitmapDesign, QRect(0, 0, 41, 31), QRect(0, 0, 41, 31));
    const render::clip::ClipPlacement placement =
        render::clip::clipPlacement(*bitmapClip, render::CanvasMapping::screen(3, 0, 0), kScreen96);
    QImage scaled;
    ASSERT_EQ(render::clip::preparePicture(*bitmapClip, bitmapDesign, placement, scaled).status,
              render::clip::ClipStatus::Drawn);
    EXPECT_GE(pixelsBetween(scaled.copy(0, 0, 60, 93), 45, kRed, kWhite), 2);

    // A source region, mirrored and greyed, through the cache and in print: the red band
    // (x 0..10 of the picture) is the right third of a region 0..30 wide once mirrored.
    canvas.fill(kGrey);
    // A 30 x 20 source region drawn into 60 x 40 is doubled. With clipScaleX at -1, canvas x 145
    // reads picture x 30 - 45 / 2 = 7.5, inside the red band. Canvas x 105 reads x 27.5 at picture
    // y (30 - 10) / 2 = 10, where nothing is drawn, so the grey shows.
    itemRec_t* part = addClip(QRect(100, 10, 60, 40), QRect(0, 0, 30, 20), bytes);
    part->item.clipScaleX = -1;
    part->item.saturation = -128;
    ASSERT_EQ(draw(*part, 1.0).status, render::clip::ClipStatus::Drawn);
    EXPECT_EQ(canvas.pixel(100 + 45, 30), qRgb(127, 127, 127));   // red greyed: (255 + 0) / 2
    EXPECT_EQ(canvas.pixel(100 + 5, 30), kGrey);
    // A repaint draws it again over what lies beneath, as the first time.
    canvas.fill(kGrey);
    EXPECT_TRUE(draw(*part, 1.0).fromCache);
    // printed copies the screen drawing and is filled grey. The first swap lets the print path
    // draw into that fresh grey image while the screen result waits in printed. After the second
    // swap, printed holds the print and canvas the screen drawing, and the clip's rectangle must
    // match in both.
    QImage printed = canvas;
    printed.fill(kGrey);
    std::swap(printed, canvas);
    EXPECT_EQ(draw(*part, 1.0, true).status, render::clip::ClipStatus::Drawn);
    std::swap(printed, canvas);
    EXPECT_EQ(printed.copy(100, 10, 60, 40), canvas.copy(100, 10, 60, 40));
}

TEST_F(SvgTest, ARoundClipShowsWhatLiesBeneathPastThePicture)
{
    // A clip built field by field: its centre is (50, 50), the point (50, 58) sets the radius, and
    // minX and minY at 42 are the centre less the radius.
    itemRec_t* clip = design.append(document::kind::kPictureClip);
    quillmark::testing::addPictureData(design, blocksSvg(), 7);
    clip->item.clipShape = 2;
    clip->item.pictureKey = 7;
    clip->item.x1 = 50;                 // radius 8 on the canvas, 8 in the picture: scale 1
    clip->item.y1 = 50;
    clip->item.x2 = 50;
    clip->item.y2 = 58;
    clip->item.minX = 42;
    clip->item.minY = 42;
    clip->item.srcLeft = 2;             // reaches 6 pixels past the picture's left edge
    clip->item.srcTop = 10;
    clip->item.srcRight = 10;
    clip->item.srcBottom = 10;
    ASSERT_EQ(draw(*clip).status, render::clip::ClipStatus::Drawn);
    EXPECT_EQ(canvas.pixel(42 + 2, 50), kGrey);
    EXPECT_EQ(canvas.pixel(42 + 7, 50), kRed);
    EXPECT_EQ(canvas.pixel(42 + 14, 50), kRed);
    EXPECT_EQ(canvas.pixel(42 + 15, 50), kGrey);   // outside the circle: the canvas
    // (42, 42) is the corner of the circle's square, about 11.3 from the centre, so nothing is
    // drawn there.
    EXPECT_EQ(canvas.pixel(42, 42), kGrey);
}

TEST(SvgPicture, TheClipEditorShowsItAtTheResolutionOfItsViewAndInsertsItAsItIs)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("logo.svgz"));
    // 800 x 600 with an edge at x = 100: held whole at 150 %, beyond what the view holds whole
    // at 300 %.
    const QByteArray bytes = gzip(svg(R"(width="800" height="600")", R"(<rect width="100" height="600" fill="#f00"/>)"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    editing::ClipEditor editor(path);
    // The editor opens the packed file at zoom 1, with the picture's natural 800 x 600, and
    // recognises it as type 7.
    ASSERT_TRUE(editor.openFirstDisplay({800, 600}, 17, 17).ok());
    EXPECT_EQ(editor.pictureType(), 7);
    EXPECT_EQ(editor.zoom(), 1.0);
    EXPECT_EQ(editor.shownSize(), QSize(800, 600));
    EXPECT_TRUE(editor.hasPicture());

    // At each zoom the edge lands at 100 times the zoom, 150 and then 300. In the 20-pixel strip
    // fetched around it, pixel 9 must be red and pixel 10 the editor's checks, so the edge is one
    // step at the view's resolution rather than a scaled-up render.
    for (double zoom : {1.5, 3.0}) {
        SCOPED_TRACE(zoom);
        editor.applyZoom(zoom);
        const int edge = int(100 * zoom);
        const QImage view = editor.pictureImage(QRect(edge - 10, 100, 20, 4));
        EXPECT_EQ(view.pixel(9, 0), kRed);
        EXPECT_TRUE(isCheck(view.pixel(10, 0))) << std::hex << view.pixel(10, 0);
    }
    // Turned a quarter clockwise, the red band lies along the top.
    editor.turnClockwise();
    // At zoom 3 the turned picture is 600 x 800 times 3. The band's 100 columns become the top 300
    // rows, so row 299 is red and row 300 shows the checks.
    EXPECT_EQ(editor.shownSize(), QSize(1800, 2400));
    EXPECT_EQ(editor.pictureImage(QRect(450, 299, 1, 2)).pixel(0, 0), kRed);
    EXPECT_TRUE(isCheck(editor.pictureImage(QRect(450, 299, 1, 2)).pixel(0, 1)));

    document::itemList_t design;
    // Inserting stores the file's bytes as read, still gzipped and unchanged by the turn or the
    // zoom, under picture type 7.
    const editing::ClipInsertResult result = editing::insertFromEditor(editor, design, {});
    ASSERT_TRUE(result.ok());
    const itemRec_t* data = design.findPictureData(result.pictureKey);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->picture.pictureType, 7);
    EXPECT_EQ(data->pictureStream, bytes);
}

TEST(SvgHostile, NothingOutsideTheBytesIsEverRead)
{
    QTemporaryDir folder;
    const QString redPng = folder.filePath(QStringLiteral("red.png"));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(kRed);
    ASSERT_TRUE(red.save(redPng));
    QFile secret(folder.filePath(QStringLiteral("secret.svg")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write(svg(R"(width="8" height="8")", R"(<rect id="r" width="8" height="8" fill="#f00"/>)"));
    secret.close();
    // The listener gives a live port on the loopback, so any request made for the URLs below would
    // show as a knock.
    Listener listener;
    ASSERT_NE(listener.port(), 0);
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(listener.port());
    const QByteArray file = QUrl::fromLocalFile(redPng).toEncoded();

    // Each names the red picture, the red file or the listener; none may show red or knock.
    const QByteArray body =
        R"(<image width="20" height="20" href=")" + file + R"("/>)"
        + R"(<image x="20" width="20" height="20" xlink:href="red.png"/>)"
        + R"(<image y="20" width="20" height="20" href=")" + url + R"(/red.png"/>)"
        + R"(<use href=")" + QUrl::fromLocalFile(secret.fileName()).toEncoded() + R"(#r"/>)"
        + R"(<use href=")" + url + R"(/a.svg#r"/>)"
        + R"(<style>@import url(")" + url + R"(/a.css"); rect { fill: #00f }</style>)"
        + R"~(<rect x="20" y="20" width="20" height="20" fill="url()~" + url + R"~(/p.svg#p)"/>)~"
        + R"(<script>fetch(")" + url + R"(/script")</script>)"
        + R"(<text xmlns:xi="http://www.w3.org/2001/XInclude" y="40"><xi:include href=")" + file + R"(" parse="text"/></text>)"
        + R"(<rect x="30" y="30" width="10" height="10"/>)";
    QString error;
    const std::shared_ptr<const SvgPicture> picture =
        SvgPicture::load(svg(R"~(width="40" height="40" onload="alert(1)")~", body), {}, &error);
    ASSERT_TRUE(picture) << error.toStdString();
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(kWhite);
    picture->render(image, QTransform(), QRectF(0, 0, 40, 40));
    // Every pixel is checked, since any one of the references drawn would leave red somewhere in
    // the 40 x 40 image; the ASSERT stops at the first red pixel.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_NE(image.pixel(x, y), kRed) << x << "," << y;
    EXPECT_EQ(image.pixel(35, 35), kBlue);   // the document's own style sheet still applies
    EXPECT_FALSE(listener.knocked());
}

TEST(SvgHostile, DangerousPicturesAreRefusedWithAReason)
{
    const auto repeat = [](const QByteArray& piece, int times) {
        QByteArray out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    // l0 holds 30 characters and each later entity repeats the one before 10 times, so &l9; would
    // expand to 30 times 10 to the 9th, 30 billion characters, from a few hundred bytes.
    QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE svg [<!ENTITY l0 "lollollollollollollollollollol">)";
    for (int i = 1; i < 10; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" + repeat("&l" + QByteArray::number(i - 1) + ";", 10) + "\">";
    laughs += "]>" + svg(R"(width="10" height="10")", "<text>&l9;</text>");
    // 2000 groups, each using the one before, put the use of u1999 2000 levels deep while each
    // element appears only once.
    QByteArray chain = R"(<rect id="u0" width="1" height="1"/>)";
    for (int i = 1; i < 2000; ++i)
        chain += "<g id=\"u" + QByteArray::number(i) + "\"><use href=\"#u" + QByteArray::number(i - 1) + "\"/></g>";
    // Seven levels, each using the level below 10 times: f7 draws 10 to the 7th, ten million,
    // rectangles without nesting deeply.
    QByteArray fan = R"(<rect id="f0" width="1" height="1"/>)";
    for (int i = 1; i < 8; ++i)
        fan += "<g id=\"f" + QByteArray::number(i) + "\">" + repeat("<use href=\"#f" + QByteArray::number(i - 1) + "\"/>", 10) + "</g>";
    // 1500 patterns whose rectangles take their fill from a class rule naming the pattern below,
    // so the chain shows only when the style sheet is read together with the elements.
    QByteArray cssChain = "<style>";
    QByteArray cssPatterns = R"(<pattern id="p0" width="2" height="2"><rect width="1" height="1"/></pattern>)";
    for (int i = 1; i < 1500; ++i) {
        cssChain += ".c" + QByteArray::number(i) + "{fill:url(#p" + QByteArray::number(i - 1) + ")}";
        cssPatterns += "<pattern id=\"p" + QByteArray::number(i) + "\" width=\"2\" height=\"2\"><rect class=\"c" + QByteArray::number(i)
                       + "\" width=\"2\" height=\"2\"/></pattern>";
    }
    cssChain += "</style>";
    // A 1 x 1 PNG whose header sizes are rewritten, so it declares a far larger picture than its
    // bytes hold.
    QImage huge(1, 1, QImage::Format_RGB32);
    QByteArray png = quillmark::testing::encoded(huge, "PNG");
    png[16] = 0, png[17] = 0, png[18] = 0x4E, png[19] = 0x20;    // IHDR: 20000 wide
    png[20] = 0, png[21] = 0, png[22] = 0x4E, png[23] = 0x20;    // and high
    QImage small(2, 2, QImage::Format_RGB32);
    small.fill(kRed);
    // A small SVG with an element of id a, base64 encoded to sit inside the data: URLs below.
    const QByteArray inner = svg(R"(width="10" height="10")", R"(<rect id="a" width="9" height="9"/>)").toBase64();

    const QByteArray sized = R"(width="10" height="10")";
    // Sizes used below: 17 << 20 bytes is 17 MiB, past the 16 MiB named in the errors, whether
    // packed or plain; the convolution of order 21 has 21 x 21 = 441 weights.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } cases[] = {
        {"entity from a file",
         R"(<!DOCTYPE svg [<!ENTITY x SYSTEM "file:///etc/hostname">]>)" + svg(sized, "<text>&x;</text>"), "another file"},
        {"billion laughs", laughs, "XML"},
        {"not XML", "<svg this is not xml", "XML"},
        {"XML but not SVG", R"(<html xmlns="http://www.w3.org/1999/xhtml"><svg/></html>)", "not an SVG"},
        {"deep nesting", svg(sized, repeat("<g>", 300) + repeat("</g>", 300)), "nests"},
        {"a chain of uses", svg(sized, "<defs>" + chain + "</defs><use href=\"#u1999\"/>"), "nests"},
        {"a chain through a style sheet", svg(sized, cssChain + "<defs>" + cssPatterns + "</defs><rect class=\"c1499\" width=\"9\" height=\"9\"/>"), "nests"},
        {"uses fanning out", svg(sized, "<defs>" + fan + "</defs><use href=\"#f7\"/>"), "draws more than"},
        {"a use of its own group", svg(sized, R"(<g id="a"><use href="#a"/></g>)"), "refers to itself"},
        {"a pattern filled with itself", svg(sized, R"~(<pattern id="p"><rect fill="url(#p)"/></pattern>)~"), "refers to itself"},
        {"many elements", svg(sized, repeat("<rect/>", 50001)), "elements"},
        {"much text", svg(sized, "<text>" + repeat("<tspan>x</tspan>", 10001) + "</text>"), "text"},
        {"a packed bomb", gzip(svg(sized, "<text>" + QByteArray(17 << 20, ' ') + "</text>")), "unpacks to more than 16 MiB"},
        {"too long", svg(sized, "<desc>" + QByteArray(17 << 20, 'x') + "</desc>"), "more than the 16 MiB"},
        {"a convolution the renderer aborts on",
         svg(sized, R"(<filter id="f"><feConvolveMatrix order="21" kernelMatrix=")" + repeat("1 ", 441) + R"~("/></filter><rect filter="url(#f)" width="5" height="5"/>)~"),
         "convolution"},
        {"endless turbulence", svg(sized, R"(<filter id="f"><feTurbulence numOctaves="1000000"/></filter>)"), "octaves"},
        {"an embedded PNG of 400 megapixels", svg(sized, R"(<image width="5" height="5" href="data:image/png;base64,)" + png.toBase64() + R"("/>)"), "embedded PNG"},
        {"an embedded bitmap of another kind",
         svg(sized, R"(<image width="5" height="5" xlink:href="data:image/bmp;base64,)" + quillmark::testing::encoded(small, "BMP").toBase64() + R"("/>)"),
         "not PNG, JPEG, GIF or SVG"},
        // Documents in data: URLs, which the renderer loads (nothing else comes without a base)
        // and which would bring in what the scan never saw.
        {"a use of a document inside a data: URL", svg(sized, R"(<use href="data:image/svg+xml;base64,)" + inner + R"(#a"/>)"),
         "document inside a data: URL"},
        {"a fill from such a document", svg(sized, R"~(<rect width="5" height="5" fill="url(data:image/svg+xml;base64,)~" + inner + R"~(#p)"/>)~"),
         "document inside a data: URL"},
        {"an XInclude of one", svg(sized, R"(<xi:include xmlns:xi="http://www.w3.org/2001/XInclude" parse="xml" href="data:application/xml;base64,)" + inner + R"("/>)"),
         "document inside a data: URL"},
        {"a style sheet imported from one", svg(sized, R"~(<style>@import url("data:text/css;base64,cmVjdHtmaWxsOnJlZH0=");</style>)~"),
         "document inside a data: URL"},
        {"a style sheet instruction naming one", R"(<?xml-stylesheet type="text/css" href="data:text/css,rect{fill:red}"?>)" + svg(sized),
         "document inside a data: URL"},
        {"an embedded SVG that nests", svg(sized, R"(<image width="5" height="5" href="data:image/svg+xml;base64,)"
                                                      + svg(sized, repeat("<g>", 300) + repeat("</g>", 300)).toBase64() + R"("/>)"),
         "embedded picture: the picture nests"},
    };
    // Each case must fail to load with its reason in the error text, and decodePicture must refuse
    // the same bytes too, so a stored picture of this kind does not decode either.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SvgPicture::load(c.bytes, {}, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
        EXPECT_FALSE(decodePicture(7, c.bytes).ok());
    }

    // What may stay: an embedded picture of a sane size, a small embedded SVG, a DOCTYPE naming
    // the DTD (never fetched), entities declared in the document, a filter of a few octaves.
    const QByteArray allowed[] = {
        svg(sized, R"(<image width="5" height="5" href="data:image/png;base64,)" + quillmark::testing::encoded(small, "PNG").toBase64() + R"("/>)"),
        svg(sized, R"(<image width="5" height="5" href="data:image/svg+xml;utf8,)"
                       + QByteArray(svg(sized, "<rect width='3' height='3'/>")).toPercentEncoding() + R"("/>)"),
        R"(<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">)" + svg(sized),
        R"(<!DOCTYPE svg [<!ENTITY ns_svg "http://www.w3.org/2000/svg">]><svg xmlns="&ns_svg;" width="4" height="4"/>)",
        svg(sized, R"~(<filter id="f"><feTurbulence numOctaves="4"/></filter><rect filter="url(#f)" width="5" height="5"/>)~"),
    };
    // Each allowed picture must load, showing its error and its first 200 bytes if not. The public
    // DTD and the entity declared inside the document pass, where the SYSTEM entity naming a file
    // above did not.
    for (const QByteArray& bytes : allowed) {
        QString error;
        EXPECT_TRUE(SvgPicture::load(bytes, {}, &error)) << error.toStdString() << "\n" << bytes.left(200).toStdString();
    }
}

TEST(SvgHostile, GroupsWithinGroupsAreDrawnWithinTheMemoryTheyMayHave)
{
    // Each group with an opacity is drawn into a bitmap of its own, all of them held at once:
    // 150 of them at full size would take 150 times the picture.
    QByteArray body;
    // 150 groups with opacity nested around a red square; the scan counts each one as a layer.
    for (int i = 0; i < 150; ++i)
        body += R"(<g opacity="0.99">)";
    body += R"(<rect width="100" height="100" fill="#f00"/>)";
    for (int i = 0; i < 150; ++i)
        body += "</g>";
    QString error;
    const std::shared_ptr<const SvgPicture> picture = SvgPicture::load(svg(R"(width="100" height="100")", body), {}, &error);
    ASSERT_TRUE(picture) << error.toStdString();
    EXPECT_EQ(picture->scan().layers, 150);
    // The per-layer pixel budget, at 4 bytes a pixel for 150 layers held at once, must fit within
    // kSvgLayerBudgetBytes, and the largest render may not exceed one layer's budget.
    EXPECT_LE(picture->layerBudgetPixels() * 4 * 150, kSvgLayerBudgetBytes);
    EXPECT_LE(picture->maxRenderPixels(), picture->layerBudgetPixels());
    // A 4000 x 4000 render at 40 times must still come back at the full requested size despite the
    // budget.
    const QImage image = picture->renderWithin({4000, 4000}, QTransform::fromScale(40, 40), QRectF(0, 0, 100, 100), &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(4000, 4000));
    // Red at about 0.99 to the 150th (each group's opacity is kept in 8 bits), over white.
    const QRgb middle = render::clip::over(image.pixel(2000, 2000), kWhite);
    EXPECT_EQ(qRed(middle), 255);
    EXPECT_EQ(qGreen(middle), qBlue(middle));
    EXPECT_GT(qGreen(middle), 150);
    EXPECT_LT(qGreen(middle), 240);
}

TEST_F(SvgTest, ADesignHoldingAHostilePictureDrawsEverythingElse)
{
    quillmark::testing::buildPixelDesign(design, 200, 160);
    quillmark::testing::addBox(design, 10, 10, 50, 50, 1, render::colorRef(0, 0, 255));
    quillmark::testing::addPictureData(design, svg(R"(width="10" height="10")", R"(<g id="a"><use href="#a"/></g>)"), 7, 8);
    itemRec_t* hostile = quillmark::testing::addClip(design, QRect(60, 10, 40, 40), QRect(0, 0, 10, 10), 8);
    hostile->setStackOrder(2);
    quillmark::testing::addPictureData(design, blocksSvg(), 7, 9);
    itemRec_t* plain = quillmark::testing::addClip(design, QRect(110, 10, 41, 31), QRect(0, 0, 41, 31), 9);
    plain->setStackOrder(3);

    QImage output(200, 160, QImage::Format_RGB32);
    output.fill(kWhite);
    // The output render draws the box and the plain picture, while the refused clip's area at (80,
    // 30) stays white, so one refused picture does not stop the rest of the design.
    render::renderDesignForOutput(output, design, render::CanvasMapping::output(1, 1, 0, 0), &render::standardEffects(), kScreen96);
    EXPECT_EQ(output.pixel(30, 30), kBlue);
    EXPECT_EQ(output.pixel(80, 30), kWhite);
    EXPECT_EQ(output.pixel(112, 12), kRed);

    // On the screen it is a crossed box where the picture would be; print and export are told.
    canvas.fill(kWhite);
    EXPECT_EQ(draw(*hostile).status, render::clip::ClipStatus::PictureFailed);
    // The crossed box has its corners at (60, 10) and (99, 49), and its diagonals meet at (80,
    // 30), all grey. (70, 30) lies on neither diagonal, which pass x 70 at y 20 and about y 39, so
    // it stays white.
    for (const QPoint corner : {QPoint(60, 10), QPoint(99, 10), QPoint(99, 49), QPoint(60, 49), QPoint(80, 30)})
        EXPECT_EQ(canvas.pixel(corner), kGrey) << corner.x() << "," << corner.y();
    EXPECT_EQ(canvas.pixel(70, 30), kWhite);
    canvas.fill(kWhite);
    // In output mode the failing clip draws nothing, not even the cross, and refusedPictures then
    // reports it once with its reason.
    draw(*hostile, 1.0, true);
    EXPECT_EQ(canvas.pixel(60, 10), kWhite);
    const QStringList refused = render::clip::refusedPictures(design);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0].contains(QLatin1String("A picture clip cannot be drawn: the picture refers to itself")))
        << refused[0].toStdString();
}

TEST(SvgHostile, EverySpellingOfAReferenceIsFollowed)
{
    // Patterns 150 deep, each filling a rectangle with the next: 300 levels, more than the 200
    // allowed, once the scan sees the references the way the renderer reads them.
    const auto chain = [](const char* spelling) {
        QByteArray body = "<defs>";
        for (int i = 0; i < 150; ++i)
            body += "<pattern id=\"p" + QByteArray::number(i) + "\" width=\"1\" height=\"1\"><rect width=\"1\" height=\"1\" "
                    + QByteArray(spelling).replace("N", QByteArray::number(i + 1)) + "/></pattern>";
        return svg(R"(width="10" height="10")", body + R"~(</defs><rect width="10" height="10" fill="url(#p0)"/>)~");
    };
    // Each spelling reaches the same pattern through CSS escapes, quotes, upper case, spaces or a
    // style attribute, and the chain must be refused as nesting whichever spelling is used.
    const struct {
        const char* spelling;
        const char* says;
    } cases[] = {
        {R"~(fill="url(\23 pN)")~", "nests"},
        {R"~(fill="url(\#pN)")~", "nests"},
        {R"~(fill="u\72l(#pN)")~", "nests"},
        {R"~(fill="url('\000023pN')")~", "nests"},
        {R"~(fill="URL( &quot;#pN&quot; )")~", "nests"},
        {R"~(style="f\69ll: url(#\70 N)")~", "nests"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spelling);
        QString error;
        EXPECT_FALSE(SvgPicture::load(chain(c.spelling), {}, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }

    const QByteArray inner = svg(R"(width="10" height="10")", R"(<rect id="a" width="9" height="9"/>)").toBase64();
    // References hidden behind escapes: a pattern filling itself, a loop across two rules chosen
    // by escaped id and class selectors, a data: URL with an escaped scheme, and an @import given
    // as a plain string instead of url().
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } hidden[] = {
        {"a pattern filled with itself through an escape", svg(R"(width="10" height="10")", R"~(<pattern id="p"><rect fill="url(\23 p)"/></pattern>)~"),
         "refers to itself"},
        {"a chain through escaped selectors",
         svg(R"(width="10" height="10")", R"~(<style>#\72 1 { fill: url(#p2) } .\63 2 { fill: u\72l(#p1) }</style>)~"
                                          R"~(<pattern id="p1"><rect id="r1"/></pattern><pattern id="p2"><rect class="c2"/></pattern>)~"),
         "refers to itself"},
        {"a document in an escaped data: URL", svg(R"(width="10" height="10")", R"~(<rect fill="url(d\61ta:image/svg+xml;base64,)~" + inner + R"~(#a)"/>)~"),
         "document inside a data: URL"},
        {"a style sheet imported from a string", svg(R"(width="10" height="10")", R"~(<style>@import "data:text/css,rect{fill:red}";</style>)~"),
         "document inside a data: URL"},
    };
    for (const auto& c : hidden) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SvgPicture::load(c.bytes, {}, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
}

TEST(SvgHostile, NumbersAndTextSizesBeyondAnyPrintAreRefused)
{
    const auto repeat = [](const QByteArray& piece, int times) {
        QByteArray out;
        for (int i = 0; i < times; ++i)
            out += piece;
        return out;
    };
    const QByteArray sized = R"(width="10" height="10")";
    const struct {
        const char* name;
        QByteArray bytes;
        const char* says;
    } refused[] = {
        // The renderer's text layout aborts the program on text this large.
        {"the 42 bytes", R"(<svg><text font-size="2e6">A</text></svg>)", "sets text 2e+06 pixels high"},
        {"in a style", svg(sized, R"(<text style="font-size: 3000000px">A</text>)"), "sets text"},
        {"in inches", svg(sized, R"(<text font-size="20000in">A</text>)"), "sets text"},
        {"in the font shorthand", svg(sized, R"(<text style="font: bold 2e6px/3 serif">A</text>)"), "sets text"},
        {"from a style sheet", svg(sized, R"(<style>text { font-size: 5e6px }</style><text>A</text>)"), "sets text"},
        {"growing through groups", svg(sized, repeat(R"(<g font-size="1000%">)", 6) + "<text>A</text>" + repeat("</g>", 6)),
         "sets text"},
        // 1000em of 12 pixels is 12,000 at the use, which the text multiplies by 100.
        {"growing through a use", svg(sized, R"(<defs><text id="t" font-size="100em">A</text></defs><g font-size="1000em"><use href="#t"/></g>)"),
         "sets text"},
        {"a width", svg(R"(width="1e30" height="10")"), "width the number 1e30"},
        {"a path", svg(sized, R"(<path d="M0 0L1e10 0"/>)"), "the number 1e10"},
        {"a number past a double", svg(sized, R"(<rect x="1e400" width="1" height="1"/>)"), "the number 1e400"},
        {"a transform", svg(sized, R"~(<g transform="scale(1e12)"><rect width="1" height="1"/></g>)~"), "the number 1e12"},
        {"in a style sheet", svg(sized, R"(<style>rect { stroke-width: 1e11 }</style><rect width="1" height="1"/>)"), "the number 1e11"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_FALSE(SvgPicture::load(c.bytes, {}, &error));
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }

    // Text sizes in every unit and relative sizes within reason, colours and names that look like
    // numbers, and coordinates as large as a map's.
    const QByteArray allowed[] = {
        svg(sized, R"(<text font-size="72pt">A</text><text font-size="xx-large">B</text>)"),
        svg(sized, repeat(R"(<g font-size="150%">)", 3) + R"(<text font-size="2em">A</text>)" + repeat("</g>", 3)),
        svg(sized, R"~(<defs><pattern id="a1e999"/></defs><rect fill="#1e9999" stroke="url(#a1e999)" width="1" height="1"/>)~"),
        svg(R"(viewBox="0 0 5e6 5e6" width="10")", R"(<path d="M-4e6 0L4.5e+6 1e-300"/><text font-size="9e5">A</text>)"),
    };
    for (const QByteArray& bytes : allowed) {
        QString error;
        EXPECT_TRUE(SvgPicture::load(bytes, {}, &error)) << error.toStdString() << "\n" << bytes.left(300).toStdString();
    }
}

TEST(SvgHostile, LongStyleSheetsAndFiltersNamedOverAndOverAreReadInOnePass)
{
    // 80,000 rules, each naming a filter of its own: gathering them took minutes while every rule
    // checked again the list it joined. What they name is not in the picture, so it draws.
    QByteArray sheet = "<style>";
    // Each rule has a descendant selector and names a filter, f0 to f79999, that no element
    // defines; loading must finish and succeed.
    for (int i = 0; i < 80000; ++i)
        sheet += "a b{filter:url(#f" + QByteArray::number(i) + ")}";
    sheet += "</style>";
    QString error;
    EXPECT_TRUE(SvgPicture::load(svg(R"(width="10" height="10")", sheet + R"(<rect width="5" height="5"/>)"), {}, &error))
        << error.toStdString();

    // A filter named a thousand times holds its results once: one layer for the group and its
    // three primitives with two more, from the attribute and from a rule alike.
    const QByteArray filter = R"(<filter id="f"><feFlood/><feOffset/><feBlend/></filter>)";
    QByteArray names;
    for (int i = 0; i < 1000; ++i)
        names += "url(#f) ";
    for (const QByteArray& body : {filter + R"(<rect width="5" height="5" filter=")" + names + R"("/>)",
                                   "<style>.c { filter: " + names + "}</style>" + filter + R"(<rect class="c" width="5" height="5"/>)"}) {
        const std::shared_ptr<const SvgPicture> picture = SvgPicture::load(svg(R"(width="10" height="10")", body), {}, &error);
        ASSERT_TRUE(picture) << error.toStdString();
        EXPECT_EQ(picture->scan().layers, 6);
    }

    // 44,000 names of a filter of 49,000 primitives: the weights once overflowed an int on the
    // way to refusing it.
    QByteArray huge = R"(<filter id="f">)";
    for (int i = 0; i < 49000; ++i)
        huge += "<feFlood/>";
    huge += R"(</filter><rect width="1" height="1" filter=")";
    for (int i = 0; i < 44000; ++i)
        huge += "url(#f)";
    huge += R"("/>)";
    EXPECT_FALSE(SvgPicture::load(svg(R"(width="10" height="10")", huge), {}, &error));
    EXPECT_TRUE(error.contains(QLatin1String("draws more than"))) << error.toStdString();
}

// Many small paths, as a detailed drawing has them: most of a small render's time is the work
// per path, and a red band whose edge at x = 100 is sharp only at full resolution.
QByteArray detailedSvg(int paths)
{
    // The red band covers x 0..100 over the full height. Each path starts at x 120 to 389 and y 0
    // to 289, moves at most 8 further and 4 back, and so stays right of x 116, clear of the band's
    // edge.
    QByteArray body = R"(<rect width="100" height="300" fill="#f00"/>)";
    std::uint32_t seed = 1;
    // A linear congruential generator with a fixed seed, so the same paths come out every run; the
    // low 8 bits are dropped before the remainder, and next(range) lies in 0 to range - 1.
    const auto next = [&seed](int range) { return int(((seed = seed * 1664525u + 1013904223u) >> 8) % std::uint32_t(range)); };
    for (int i = 0; i < paths; ++i)
        body += "<path d=\"M" + QByteArray::number(120 + next(270)) + " " + QByteArray::number(next(290)) + " l" +
                QByteArray::number(next(9)) + " " + QByteArray::number(next(9)) + " l-4 3z\" fill=\"#0" +
                QByteArray::number(next(10)) + "8\"/>";
    return svg(R"(width="400" height="300")", body);
}

TEST(SvgPicture, PrintAndExportDrawItAtTheirOwnResolution)
{
    // 20,000 paths: a small render costs as much as a large one, which once read as a cost per
    // pixel and drew a 300 dpi export 200 pixels wide, scaled up.
    const QByteArray bytes = detailedSvg(20000);
    QString error;
    const std::shared_ptr<const SvgPicture> picture = SvgPicture::load(bytes, {}, &error);
    ASSERT_TRUE(picture) << error.toStdString();
    // 400 x 300 at 300 dpi over 96 is 1250 x 937.5, rounded up to 938, so the scale is 3.125
    // across and about 3.1267 down.
    const QSize size(1250, 938);      // 400 x 300 at 300 dpi
    const QTransform scale = QTransform::fromScale(size.width() / 400.0, size.height() / 300.0);
    for (const SvgResolution resolution : {SvgResolution::Full, SvgResolution::WithinTime}) {
        const QImage image = picture->renderWithin(size, scale, QRectF(0, 0, 400, 300), &error, resolution);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        // The band's edge falls at 312.5 pixels: one pixel partly covered, none smeared.
        const QImage row = image.copy(280, 20, 60, 1).convertToFormat(QImage::Format_ARGB32);
        int between = 0;
        for (int x = 0; x < row.width(); ++x)
            between += qAlpha(row.pixel(x, 0)) > 8 && qAlpha(row.pixel(x, 0)) < 247;
        EXPECT_LE(between, 1) << (resolution == SvgResolution::Full ? "full" : "within time");
    }

    // A drawing that takes long gives up when the output is cancelled, and says so.
    const render::picture::SvgStopCheck stop([] { return false; });
    const QImage stopped = picture->renderWithin({6000, 4500}, QTransform::fromScale(15, 15), QRectF(0, 0, 400, 300),
                                                 &error, SvgResolution::Full);
    EXPECT_TRUE(stopped.isNull());
    EXPECT_TRUE(error.contains(QLatin1String("stopped"))) << error.toStdString();
}
