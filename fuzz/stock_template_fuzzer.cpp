// The reader of label-template files on arbitrary bytes, as a template file and as a file of
// paper sizes, then every template it keeps through the rest of the way into a design: the page
// setup, the stock record written and read back, the sheet layout with the further grids, the
// label's guide paths and the line a stock list shows.
#include "GuiApplication.h"
#include "document/NewDesign.h"
#include "document/StockRecord.h"
#include "output/SheetLayout.h"
#include "render/LabelGuides.h"
#include "stock/StockPageSetup.h"
#include "stock/TemplateReader.h"

#include <cstdint>

using namespace quillmark;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    ensureGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const document::ScreenMetrics screen{96, 96};
    stock::PaperTable papers;
    for (const stock::StockPaper& p : stock::readReferenceFile(bytes, QStringLiteral("fuzz.xml")).papers)
        papers.add(p);
    const stock::TemplateFile file = stock::readTemplateFile(bytes, QStringLiteral("fuzz.xml"), papers);
    for (const stock::StockProblem& p : file.problems)
        (void)p.text();
    for (const stock::StockTemplate& t : file.templates) {
        (void)stock::summarize(t);
        const stock::StockPageSetup setup = stock::toPageSetup(t);
        document::itemList_t design;
        document::buildNewDesign(design, 1, document::NewDesignSettings::factory(screen));
        output::PageSetupContext context{screen, {10, 1, 0.25}, {10, 1, 0.25}};
        if (!stock::applyStock(design, setup, false, context))
            continue;
        if (const std::optional<document::StockRecord> record = document::designStock(design))
            (void)render::labelGuides(*record);
        const output::SheetLayout layout =
            output::layoutSheet(*design.header(), output::SheetDevice::picture(300, 300, 2550, 3300), screen);
        (void)layout.cardCount();
    }
    return 0;
}
