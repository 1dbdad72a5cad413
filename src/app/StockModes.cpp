#include "app/StockModes.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "output/NewDesignSetup.h"
#include "output/PageSetup.h"
#include "settings/TParams.h"
#include "stock/StockCatalog.h"
#include "stock/StockPageSetup.h"
#include "stock/StockTemplate.h"

#include <QDir>
#include <QTextStream>

namespace quillmark::app {

namespace {

int fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "quillmark: " << message << Qt::endl;
    return code;
}

// What the catalogue skipped goes to stderr as warnings (a value read as its default costs
// nothing and is not said); a user's folder with a thousand broken files must not drown the list.
void warnAbout(stock::StockCatalog& catalog)
{
    constexpr std::size_t kShown = 20;
    std::vector<const stock::StockProblem*> losses;
    for (const stock::StockProblem& p : catalog.problems())
        if (p.skipped)
            losses.push_back(&p);
    QTextStream err(stderr);
    for (std::size_t i = 0; i < losses.size() && i < kShown; ++i)
        err << "quillmark: warning: " << losses[i]->text() << Qt::endl;
    if (losses.size() > kShown)
        err << "quillmark: warning: ... and " << (losses.size() - kShown) << " more problems of the template files"
            << Qt::endl;
}

// Where the catalogue looked, for a message that finds nothing.
QString placesLookedIn(const stock::StockCatalog& catalog)
{
    QStringList places;
    const stock::CatalogSources& s = catalog.sources();
    if (!s.userFolder.isEmpty())
        places << QDir::toNativeSeparators(s.userFolder);
    for (const QString& folder : s.systemFolders)
        places << QDir::toNativeSeparators(folder);
    return places.join(QStringLiteral(", "));
}

// A field of a tab-separated line: tabs and line breaks inside it would split the line.
QString field(const QString& text)
{
    QString f = text;
    f.replace(QLatin1Char('\t'), QLatin1Char(' '));
    f.replace(QLatin1Char('\n'), QLatin1Char(' '));
    f.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return f;
}

} // namespace

QString stockModesUsage()
{
    return QStringLiteral(
        "  quillmark --list-stock [WORDS]                   list the label and card sheets that match every\n"
        "      word (part number, brand, words of the description, size), one a line: brand, part,\n"
        "      description, label size, labels per sheet, paper (separated by tabs)\n"
        "  quillmark --new --stock \"BRAND PART\" -o OUT.qlmk  a new design set up for that sheet\n");
}

int listStockMode(const QStringList& words)
{
    stock::StockCatalog catalog;
    const QString query = words.join(QLatin1Char(' '));
    const std::vector<const stock::StockTemplate*> sheets =
        query.trimmed().isEmpty() ? catalog.sorted() : catalog.search(query, catalog.templates().size());
    warnAbout(catalog);
    if (catalog.templates().empty())
        return fail(QStringLiteral("no label or card sheets were found (looked in %1)").arg(placesLookedIn(catalog)));
    if (sheets.empty())
        return fail(QStringLiteral("no sheet matches \"%1\"").arg(query));
    QTextStream out(stdout);
    for (const stock::StockTemplate* t : sheets) {
        const stock::StockSummary s = stock::summarize(*t);
        out << field(s.brand) << '\t' << field(s.part) << '\t' << field(s.description) << '\t' << field(s.labelSize)
            << '\t' << s.labelsPerSheet << '\t' << field(s.paper) << '\n';
    }
    out.flush();
    return 0;
}

int newStockDesignMode(const QString& brandAndPart, const QString& outPath)
{
    stock::StockCatalog catalog;
    const stock::StockTemplate* sheet = catalog.find(brandAndPart);
    if (!sheet) {
        warnAbout(catalog);
        if (catalog.templates().empty())
            return fail(QStringLiteral("unknown stock \"%1\": no label or card sheets were found (looked in %2)")
                            .arg(brandAndPart, placesLookedIn(catalog)),
                        2);
        // Sheets of that part number by any brand are the likely meaning.
        const QStringList words = brandAndPart.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList likely;
        if (!words.isEmpty())
            for (const stock::StockTemplate* t : catalog.search(words.back(), 5))
                likely << QStringLiteral("\"%1 %2\"").arg(t->brand, t->part);
        return fail(QStringLiteral("unknown stock \"%1\": give the brand and the part as --list-stock lists them%2")
                        .arg(brandAndPart, likely.isEmpty() ? QString()
                                                            : QStringLiteral(" (%1)").arg(likely.join(QStringLiteral(", ")))),
                    2);
    }
    // As --new: the factory settings, not the user's; the sheet brings its own unit.
    const settings::TParams params(document::screenMetrics());
    document::itemList_t design;
    document::buildNewDesign(design, 0, output::newDesignSettings(params));
    if (!stock::applyStock(design, stock::toPageSetup(*sheet), true, output::pageSetupContext(params)))
        return fail(QStringLiteral("%1 %2 cannot be set up as a design").arg(sheet->brand, sheet->part));
    if (const auto error = document::writeDesign(design, outPath))
        return fail(QStringLiteral("%1: %2").arg(error->path, error->message));
    return 0;
}

} // namespace quillmark::app
