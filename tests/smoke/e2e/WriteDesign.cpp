// Writes a design of rectangles and lines for the editing test, each given on the command line in
// canvas pixels at 100 %, so that the test alone knows where its items lie:
//   e2e_design OUT.qlmk rect:X1,Y1,X2,Y2 line:X1,Y1,X2,Y2 ...
#include "SampleDesign.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace quillmark;

namespace {

constexpr std::int32_t kOutline = 0x6e3c28;   // dark blue, red in the low byte
constexpr std::int32_t kFill = 0xfae8d6;      // pale blue: nothing near the handles' yellow

bool addItem(document::itemList_t& design, const QString& spec)
{
    const QString kindName = spec.section(u':', 0, 0);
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
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: e2e_design OUT.qlmk rect:X1,Y1,X2,Y2 line:X1,Y1,X2,Y2 ...\n");
        return 2;
    }
    document::itemList_t design;
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(document::ScreenMetrics{96, 96}));
    for (const QString& spec : args.mid(2)) {
        if (!addItem(design, spec)) {
            std::fprintf(stderr, "e2e_design: not an item: %s\n", qPrintable(spec));
            return 2;
        }
    }
    design.setModified(0);
    if (const auto error = document::writeDesign(design, args[1])) {
        std::fprintf(stderr, "e2e_design: %s: %s\n", qPrintable(error->path), qPrintable(error->message));
        return 1;
    }
    return 0;
}
