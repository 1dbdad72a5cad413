// Writes a design of rectangles, lines, circles and picture clips for the editing tests, each
// given on the command line in canvas pixels at 100 %, so that the test alone knows where its
// items lie:
//   e2e_design OUT.qlmk rect:X1,Y1,X2,Y2 line:X1,Y1,X2,Y2 circle:CX,CY,RX,RY clip:X1,Y1,X2,Y2 ...
// crowd:X1,Y1,X2,Y2 fills the box with 180 shapes, lines and turned texts, some casting shadows,
// some with a 3-D surface, crowded about its middle row.
// With --text-boxes FILE.qlmk it prints the box of every shown text of a saved design instead,
// "minX minY maxX maxY" a line, as the program lays it out on opening: files keep only a text's
// baseline, the box depends on the fonts.
// A circle is its centre and a point on its rim; a clip shows the whole of a picture of four
// coloured quadrants, one pixel of it to a canvas pixel.
// With --add IN.qlmk OUT.qlmk the items go onto a saved design instead, and besides those above
// take fill:X1,Y1,X2,Y2,RRGGBB (a rectangle of one colour), text:X,Y,WORDS (12 points, black, no shadow),
// svg:X1,Y1,X2,Y2,FILE (a clip showing the whole of an SVG picture), wrap:X,Y,WIDTH,LINES,WORDS
// (a text wrapped within WIDTH in at most LINES lines, 0 any, shrinking down to 6 points; "\n" in
// WORDS breaks a line) and back (the items after it go onto the design's back). mm, given first,
// makes the design an illustration in millimetres.
#include "SampleDesign.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/TextFit.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "settings/Codes.h"
#include "settings/TParams.h"

#include "render/text/TextLayout.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <cstdio>
#include <optional>
#include <random>

using namespace quillmark;

namespace {

constexpr std::int32_t kOutline = 0x6e3c28;   // dark blue, red in the low byte
constexpr std::int32_t kFill = 0xfae8d6;      // pale blue: nothing near the handles' yellow

// Red, green / blue, yellow: which way the picture is turned shows in every corner.
QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, y < height / 2 ? (x < width / 2 ? qRgb(220, 40, 40) : qRgb(40, 180, 40))
                                                : (x < width / 2 ? qRgb(40, 40, 220) : qRgb(230, 210, 30)));
    return image;
}

bool addClip(document::itemList_t& design, int x, int y, int width, int height)
{
    if (width < 4 || height < 4)
        return false;
    const std::int32_t key = 1000 + design.topStackPosition();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!quadrants(width, height).save(&buffer, "BMP"))
        return false;
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->pictureStream = bytes;
    document::setText(data, u"quadrants.bmp");
    data->picture.pictureType = 2;
    data->picture.pictureKey = key;
    data->picture.pictureScale = 1.0;
    data->picture.x2 = data->picture.width = data->picture.maxX = width;
    data->picture.y2 = data->picture.height = data->picture.maxY = height;

    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    document::itemBlock_t& b = clip->item;
    b.clipShape = 1;
    b.pictureKey = key;
    b.x1 = x, b.y1 = y, b.x2 = x + width, b.y2 = y + height;
    b.srcLeft = 0, b.srcTop = 0, b.srcRight = width, b.srcBottom = height;
    b.pictureWidth = width, b.pictureHeight = height;
    clip->setStackOrder(design.topStackPosition() + 1);
    document::deriveFields(*clip);
    document::deriveFromCanvasUnits(clip, 96, 96);
    return true;
}

// The same crowd every time: what a repaint shared between threads must paint as one thread does.
void addCrowd(document::itemList_t& design, int left, int top, int right, int bottom)
{
    std::mt19937 random(7);
    const auto roll = [&](int n) { return int(random() % unsigned(std::max(n, 1))); };
    const int w = right - left, h = bottom - top;
    for (int i = 0; i < 180; ++i) {
        const int x = left + roll(w - 60), y = i % 3 ? top + roll(h - 60) : top + h / 2 - 40 + roll(60);
        const int s = 12 + roll(50);
        const std::int32_t outline = int(random() & 0xFFFFFF), fill = i % 4 ? int(random() & 0xFFFFFF) : -1;
        document::itemRec_t* r = nullptr;
        switch (i % 5) {
        case 0: r = test::shape(design, document::kind::kRectangle, {{x, y}, {x + s, y}, {x + s, y + s / 2}, {x, y + s / 2}}, outline, fill, 0.1 * (i % 8)); break;
        case 1: r = test::shape(design, document::kind::kTriangle, {{x, y + s}, {x + s / 2, y}, {x + s, y + s}}, outline, fill, 0.3); break;
        case 2: r = test::shape(design, document::kind::kCircle, {{x + s / 2, y + s / 2}, {x + s, y + s / 2}, {x + s, y}, {x + s / 2, y}}, outline, fill, 0.8); break;
        case 3: r = test::line(design, x, y, x + s, y + s / 3, outline, 0.2 * (i % 6)); break;
        default:
            r = test::text(design, x, y + 20, 120, i % 2 ? u"Both halves" : u"Crowded", 8 + i % 12, outline);
            r->item.textAngle = i % 3 == 0 ? 900 : 0;
            break;
        }
        r->item.shadowElevation = r->item.kind == document::kind::kText || i % 6 == 0 ? std::uint8_t(20 + i % 50) : 0;
        r->item.plastic = i % 7 == 0 ? std::uint8_t(1 + i % 3) : 0;
    }
}

// An SVG picture's natural size, from its width and height, or its view box.
QSize svgSize(const QByteArray& bytes)
{
    const QRegularExpression number(QStringLiteral("<svg[^>]*\\b(width|height)=\"([0-9.]+)\"[^>]*\\b(width|height)=\"([0-9.]+)\""));
    const QRegularExpressionMatch m = number.match(QString::fromUtf8(bytes));
    if (!m.hasMatch())
        return {};
    const int a = int(m.captured(2).toDouble()), b = int(m.captured(4).toDouble());
    return m.captured(1) == QLatin1String("width") ? QSize(a, b) : QSize(b, a);
}

bool addSvgClip(document::itemList_t& design, int x1, int y1, int x2, int y2, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QSize size = svgSize(bytes);
    if (size.isEmpty())
        return false;
    const std::int32_t key = 1000 + design.topStackPosition();
    document::itemRec_t* data = design.append(document::kind::kPictureData);
    data->setRecordClass(document::recordClass::kPictureData);
    data->pictureStream = bytes;
    document::setText(data, QFileInfo(path).fileName().toStdU16String());
    data->picture.pictureType = 7;   // SVG
    data->picture.pictureKey = key;
    data->picture.pictureScale = 1.0;
    data->picture.x2 = data->picture.width = data->picture.maxX = size.width();
    data->picture.y2 = data->picture.height = data->picture.maxY = size.height();

    document::itemRec_t* clip = design.append(document::kind::kPictureClip);
    document::itemBlock_t& b = clip->item;
    b.clipShape = 1;
    b.pictureKey = key;
    b.x1 = x1, b.y1 = y1, b.x2 = x2, b.y2 = y2;
    b.srcLeft = 0, b.srcTop = 0, b.srcRight = size.width(), b.srcBottom = size.height();
    b.pictureWidth = size.width(), b.pictureHeight = size.height();
    clip->setStackOrder(design.topStackPosition() + 1);
    document::deriveFields(*clip);
    document::deriveFromCanvasUnits(clip, 96, 96);
    return true;
}

// The items that take more than four numbers.
std::optional<bool> addOtherItem(document::itemList_t& design, const QString& kindName, const QStringList& fields)
{
    const auto number = [&](int i) { return fields.value(i).toInt(); };
    if (kindName == QLatin1String("fill") && fields.size() == 5) {
        bool ok = false;
        const int rgb = fields[4].toInt(&ok, 16);
        if (!ok)
            return false;
        const std::int32_t colorRef = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
        const int x1 = number(0), y1 = number(1), x2 = number(2), y2 = number(3);
        test::shape(design, document::kind::kRectangle, {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}, colorRef, colorRef, 0.0);
        return true;
    }
    if (kindName == QLatin1String("text") && fields.size() >= 3) {
        const QString words = fields.mid(2).join(u',');
        test::text(design, number(0), number(1), 400, words.toStdU16String(), 12, 0)->item.shadowElevation = 0;
        return true;
    }
    if (kindName == QLatin1String("wrap") && fields.size() >= 5) {
        QString words = fields.mid(4).join(u',');
        words.replace(QStringLiteral("\\n"), QChar(document::kTextSeparator));
        document::itemRec_t* r = test::text(design, number(0), number(1), 400, words.toStdU16String(), 12, 0);
        r->item.shadowElevation = 0;
        if (!document::setTextFit(*r, document::TextFit{document::FitMode::Wrap, number(2), 6, number(3)}))
            return false;
        render::text::computeTextBox(*r);
        return true;
    }
    if (kindName == QLatin1String("svg") && fields.size() == 5)
        return addSvgClip(design, number(0), number(1), number(2), number(3), fields[4]);
    return std::nullopt;
}

bool addItem(document::itemList_t& design, const QString& spec)
{
    if (spec == QLatin1String("back")) {
        design.showSide(document::Side::Back);
        return true;
    }
    if (spec == QLatin1String("mm")) {
        // The page setup of an illustration in millimetres, as the page-setup window applies it.
        settings::pageset_t setup;
        setup.units = settings::units::kMillimeters;
        const std::int32_t type = settings::designType::kIllustrations;
        return output::applyPreset(setup, type, settings::units::kMillimeters, 0)
               && output::applyPageSetup(design, setup, type, false, output::pageSetupContext(settings::TParams()));
    }
    const QString kindName = spec.section(u':', 0, 0);
    if (const std::optional<bool> added = addOtherItem(design, kindName, spec.section(u':', 1).split(u',')))
        return *added;
    const QStringList numbers = spec.section(u':', 1).split(u',');
    if (numbers.size() != 4)
        return false;
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = numbers[i].toInt(&ok);
        if (!ok)
            return false;
    }
    if (kindName == QLatin1String("rect")) {
        test::shape(design, document::kind::kRectangle, {{v[0], v[1]}, {v[2], v[1]}, {v[2], v[3]}, {v[0], v[3]}},
                    kOutline, kFill, 0.5);
        return true;
    }
    if (kindName == QLatin1String("line")) {
        test::line(design, v[0], v[1], v[2], v[3], kOutline, 0.5);
        return true;
    }
    if (kindName == QLatin1String("circle")) {
        // The stored points: centre, rim point, and the square on them as the circle tool builds it.
        const int dx = v[2] - v[0], dy = v[3] - v[1];
        test::shape(design, document::kind::kCircle,
                    {{v[0], v[1]}, {v[2], v[3]}, {v[2] + dy, v[3] - dx}, {v[0] + dy, v[1] - dx}}, kOutline, kFill, 0.5);
        return true;
    }
    if (kindName == QLatin1String("clip"))
        return addClip(design, v[0], v[1], v[2] - v[0], v[3] - v[1]);
    if (kindName == QLatin1String("crowd") && v[2] - v[0] > 100 && v[3] - v[1] > 100) {
        addCrowd(design, v[0], v[1], v[2], v[3]);
        return true;
    }
    return false;
}

} // namespace

int printTextBoxes(const QString& path)
{
    document::itemList_t design;
    const document::ReadResult read = document::readDesign(path, design);
    if (!read.ok()) {
        std::fprintf(stderr, "e2e_design: %s: %s\n", qPrintable(path), qPrintable(read.error->message));
        return 1;
    }
    for (document::itemRec_t& r : design) {
        if (!r.isClass0() || !r.isLive() || r.item.kind != document::kind::kText)
            continue;
        render::text::computeTextBox(r);
        std::printf("%d %d %d %d\n", r.item.minX, r.item.minY, r.item.maxX, r.item.maxY);
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Fonts are measured for the text boxes: the offscreen platform serves without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--text-boxes"))
        return printTextBoxes(args[2]);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: e2e_design OUT.qlmk rect:X1,Y1,X2,Y2 line:X1,Y1,X2,Y2 ...\n");
        return 2;
    }
    document::itemList_t design;
    QStringList specs = args.mid(2);
    QString out = args[1];
    if (args[1] == QLatin1String("--add") && args.size() >= 4) {
        const document::ReadResult read = document::readDesign(args[2], design);
        if (!read.ok()) {
            std::fprintf(stderr, "e2e_design: %s: %s\n", qPrintable(args[2]), qPrintable(read.error->message));
            return 1;
        }
        out = args[3];
        specs = args.mid(4);
    } else {
        document::buildNewDesign(design, 1, document::NewDesignSettings::factory(document::ScreenMetrics{96, 96}));
    }
    for (const QString& spec : specs) {
        if (!addItem(design, spec)) {
            std::fprintf(stderr, "e2e_design: not an item: %s\n", qPrintable(spec));
            return 2;
        }
    }
    design.showSide(document::Side::Front);
    design.setModified(0);
    if (const auto error = document::writeDesign(design, out)) {
        std::fprintf(stderr, "e2e_design: %s: %s\n", qPrintable(error->path), qPrintable(error->message));
        return 1;
    }
    return 0;
}
