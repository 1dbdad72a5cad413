/*
 * Implements the command-line stock modes, which work without any window. Each mode builds its own
 * StockCatalog, writes the catalogue's skipped files to stderr as warnings and returns an exit
 * code. listStockMode prints the matching sheets as tab-separated lines on stdout.
 * newStockDesignMode looks up one sheet by brand and part, can reshape a continuous roll's length
 * from --length, builds a new design from factory settings with that page setup, and writes it to
 * the output path. Errors go through fail, which prefixes the program name and returns the code, 1
 * unless another is given.
 */
#include "app/StockModes.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/RollLength.h"
#include "document/itemList.h"
#include "output/NewDesignSetup.h"
#include "output/PageSetup.h"
#include "settings/TParams.h"
#include "stock/StockCatalog.h"
#include "stock/StockPageSetup.h"
#include "stock/StockTemplate.h"

#include <QDir>
#include <algorithm>
#include <optional>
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
    // The cap on printed warnings: with 25 skipped problems, 20 lines are printed and then "...
    // and 5 more problems of the template files".
    constexpr std::size_t kShown = 20;
    std::vector<const stock::StockProblem*> losses;
    // Only problems whose file or entry was skipped count. Problems where a value fell back to its
    // default are not reported.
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
    // The user folder is listed first, and only when it is set; the system folders follow in
    // catalogue order.
    if (!s.userFolder.isEmpty())
        places << QDir::toNativeSeparators(s.userFolder);
    for (const QString& folder : s.systemFolders)
        places << QDir::toNativeSeparators(folder);
    return places.join(QStringLiteral(", "));
}

// A field of a tab-separated line: tabs and line breaks inside it would split the line.
QString field(const QString& text)
{
    // Tab, LF and CR become spaces, so each sheet takes one output line of exactly six
    // tab-separated fields.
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
        "  quillmark --new --stock \"BRAND PART\" -o OUT.qlmk  a new design set up for that sheet\n"
        "      [--length MM|fit|fit:MIN-MAX]  on a continuous roll: the label's length, or each label as\n"
        "      long as what is on it (between MIN and MAX mm)\n");
}

int listStockMode(const QStringList& words)
{
    stock::StockCatalog catalog;
    // The words are joined with spaces. A blank query lists every sheet in sorted order. Otherwise
    // the search limit is the whole catalogue, so no match is cut off.
    const QString query = words.join(QLatin1Char(' '));
    const std::vector<const stock::StockTemplate*> sheets =
        query.trimmed().isEmpty() ? catalog.sorted() : catalog.search(query, catalog.templates().size());
    // Warnings are printed before the empty check, so a catalogue that is empty because every file
    // was skipped still shows why.
    warnAbout(catalog);
    if (catalog.templates().empty())
        return fail(QStringLiteral("no label or card sheets were found (looked in %1)").arg(placesLookedIn(catalog)));
    // The program's own rolls are always there; no sheet of any file is worth a word.
    if (std::all_of(catalog.templates().begin(), catalog.templates().end(),
                    [](const stock::StockTemplate& t) { return t.place.file == stock::kOwnRollsFile; }))
        QTextStream(stderr) << "quillmark: warning: no label or card sheets were found (looked in "
                            << placesLookedIn(catalog) << "); only the program's own rolls are listed" << Qt::endl;
    // Exit code 1 when the catalogue has sheets but none matches the words.
    if (sheets.empty())
        return fail(QStringLiteral("no sheet matches \"%1\"").arg(query));
    QTextStream out(stdout);
    for (const stock::StockTemplate* t : sheets) {
        const stock::StockSummary s = stock::summarize(*t);
        // labelsPerSheet is a number and needs no escaping; every text field goes through field().
        out << field(s.brand) << '\t' << field(s.part) << '\t' << field(s.description) << '\t' << field(s.labelSize)
            << '\t' << s.labelsPerSheet << '\t' << field(s.paper) << '\n';
    }
    out.flush();
    return 0;
}

namespace {

// A length of --length in millimetres, within the roll's bounds; none with `problem` set.
std::optional<double> rollLengthMm(const QString& text, const stock::StockTemplate& roll, QString& problem)
{
    bool ok = false;
    // The whole trimmed text must parse as a double, so "50mm" fails. The roll's bounds are
    // converted from points to millimetres for the comparison.
    const double mm = text.trimmed().toDouble(&ok);
    const double least = roll.minLengthPt / stock::kPointsPerMm;
    const double most = roll.maxLengthPt / stock::kPointsPerMm;
    // The 1e-9 slack lets a typed value equal to a bound pass despite rounding in the conversion.
    // The negated range test also rejects NaN. The message quotes at most 40 characters of the
    // input.
    if (!ok || !(mm >= least - 1e-9 && mm <= most + 1e-9)) {
        problem = QStringLiteral("the length \"%1\" is not a length of %2 to %3 mm")
                      .arg(text.left(40))
                      .arg(least)
                      .arg(most);
        return std::nullopt;
    }
    return mm;
}

// What --length asks of a roll: the page setup's length and the record's bounds. An empty
// problem when it can be done.
QString applyRollLength(const QString& length, stock::StockTemplate& roll, document::RollLength& record)
{
    QString problem;
    const QString text = length.trimmed();
    // Any text that does not start with "fit" (in any case) is a fixed length. It sets the label's
    // height, the paper's height and the first grid's row step to the same number of points, and
    // leaves the record unchanged.
    if (!text.startsWith(QLatin1String("fit"), Qt::CaseInsensitive)) {
        if (const std::optional<double> mm = rollLengthMm(text, roll, problem))
            roll.heightPt = roll.paper.heightPt = roll.grids.front().stepYPt = *mm * stock::kPointsPerMm;
        return problem;
    }
    // Any text that starts with "fit" turns on fit-to-content first. A plain "fit" stops there,
    // keeping the roll's own length and bounds in the record.
    record.fitContent = true;
    const QString bounds = text.mid(3);
    if (bounds.isEmpty())
        return {};
    // mid(1) drops the colon and the rest must split into exactly two parts: "fit:20-80" gives
    // "20" and "80". "fit:20", "fit20-80" and "fit:-5-80" are all rejected.
    const QStringList parts = bounds.mid(1).split(QLatin1Char('-'));
    if (!bounds.startsWith(QLatin1Char(':')) || parts.size() != 2)
        return QStringLiteral("--length fit takes its bounds as fit:MIN-MAX, not \"%1\"").arg(text.left(40));
    const std::optional<double> least = rollLengthMm(parts[0], roll, problem);
    // The upper bound is parsed only when the lower one passed, so the problem names the first bad
    // value.
    const std::optional<double> most = least ? rollLengthMm(parts[1], roll, problem) : std::nullopt;
    if (!most)
        return problem;
    // Equal bounds are accepted and give a label of one fixed length.
    if (*least > *most)
        return QStringLiteral("--length fit:%1-%2 has its least length above its most").arg(parts[0], parts[1]);
    record.minMm = *least;
    record.maxMm = *most;
    // The canvas shows the longest label the content may make.
    roll.heightPt = roll.paper.heightPt = roll.grids.front().stepYPt = *most * stock::kPointsPerMm;
    return {};
}

} // namespace

int newStockDesignMode(const QString& brandAndPart, const QString& outPath, const QString& length)
{
    stock::StockCatalog catalog;
    // The lookup takes the brand and the part together, as --list-stock prints them.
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
        // Exit code 2 for an unknown sheet, and nothing is written.
        return fail(QStringLiteral("unknown stock \"%1\": give the brand and the part as --list-stock lists them%2")
                        .arg(brandAndPart, likely.isEmpty() ? QString()
                                                            : QStringLiteral(" (%1)").arg(likely.join(QStringLiteral(", ")))),
                    2);
    }
    // A copy of the catalogue's template, so --length reshapes only this design's sheet.
    stock::StockTemplate chosen = *sheet;
    stock::StockPageSetup setup = stock::toPageSetup(chosen);
    if (!length.isEmpty()) {
        // --length on a sheet that is not a continuous roll is refused with exit code 2.
        if (!chosen.continuous)
            return fail(QStringLiteral("--length is for a continuous roll; %1 %2 is not one").arg(sheet->brand, sheet->part), 2);
        // The record starts from the roll length that the page setup made for the unchanged roll.
        document::RollLength record = *setup.roll;
        if (const QString problem = applyRollLength(length, chosen, record); !problem.isEmpty())
            return fail(problem, 2);
        // The page setup is rebuilt from the reshaped template so it takes the new length. The
        // record with fit-to-content and bounds is then put back over the one that toPageSetup
        // made.
        setup = stock::toPageSetup(chosen);
        setup.roll = record;
    }
    // As --new: the factory settings, not the user's; the sheet brings its own unit.
    const settings::TParams params(document::screenMetrics());
    document::itemList_t design;
    document::buildNewDesign(design, 0, output::newDesignSettings(params));
    // Failing to apply the stock or to write the file gives exit code 1; a write error reports the
    // path and the message it returned.
    if (!stock::applyStock(design, setup, true, output::pageSetupContext(params)))
        return fail(QStringLiteral("%1 %2 cannot be set up as a design").arg(sheet->brand, sheet->part));
    if (const auto error = document::writeDesign(design, outPath))
        return fail(QStringLiteral("%1: %2").arg(error->path, error->message));
    return 0;
}

} // namespace quillmark::app
