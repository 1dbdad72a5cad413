/*
 * Runs the command-line export and print modes. Each mode parses its options into ExportOptions or
 * a PrintRequest, reads the design, checks its sides, pictures and sheet resolution, lays out the
 * sheet and plans any merge. It then refuses output names that clash with the design or the data
 * file, writes, and reports. Every problem goes to standard error prefixed with "quillmark: " and
 * becomes the exit code: 2 for a bad option, a refusal or a merge problem, and 1 for a design that
 * cannot be read, a picture that cannot be drawn or a failed write. A MergePlan owns the temporary
 * input, the source and the run that the output's series points at, so it lives until writing is
 * done.
 */
#include "app/OutputModes.h"

#include "app/OutputTargets.h"
#include "app/PressModes.h"
#include "app/ReadWarnings.h"
#include "document/DesignFile.h"
#include "document/Geometry.h"
#include "document/MergeRecord.h"
#include "merge/MergeRun.h"
#include "merge/MergeSource.h"
#include "merge/RecordCheck.h"
#include "output/Export.h"
#include "output/Preflight.h"
#include "output/PrintShop.h"
#include "document/PrintMarks.h"
#include "output/SheetLayout.h"
#include "output/SheetMarks.h"
#include "output/SheetSeries.h"
#include "printing/SheetPrinter.h"
#include "render/StandardEffects.h"
#include "render/clip/ClipPicture.h"
#include "settings/QSettingsStore.h"
#include "settings/StoredSettings.h"
#include "settings/TParams.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextStream>

#include <memory>
#include <optional>

namespace quillmark::app {

namespace {

// Prints the message and hands back the exit code, so callers can return fail(...) in one step.
// The default is 1, and callers pass 2 for bad options and refusals.
int fail(const QString& message, int code = 1)
{
    QTextStream(stderr) << "quillmark: " << message << Qt::endl;
    return code;
}

// A name that is not in the map gives a null QString. Callers test isNull to mean "not given".
QString value(const std::map<QString, QString>& values, const char* name)
{
    const auto it = values.find(QString::fromLatin1(name));
    return it == values.end() ? QString() : it->second;
}

// --dpi-sheet: unset, or a number of dots per inch from 1 to what any sheet may take. What this
// design's sheet may take is checked once it is read (sheetDpiFits).
bool sheetDpi(const std::map<QString, QString>& values, std::optional<double>& dpi, QString& error)
{
    const QString text = value(values, "--dpi-sheet");
    if (text.isNull())
        return true;
    bool ok = false;
    const double n = text.toDouble(&ok);
    // The negated range test also rejects NaN, because both comparisons with NaN are false.
    if (!ok || !(n >= 1.0 && n <= output::kMaxSheetDpi)) {
        error = QStringLiteral("--dpi-sheet needs a number of dots per inch from 1 to %1 (less for large sheets), "
                               "not \"%2\"")
                    .arg(output::kMaxSheetDpi)
                    .arg(text);
        return false;
    }
    dpi = n;
    return true;
}

// --pdf and --pdf-picture-limit: how a PDF holds the sheet, the factory choice unless given.
bool pdfChoice(const std::map<QString, QString>& values, output::PdfChoice& choice, QString& error)
{
    const QString kind = value(values, "--pdf");
    if (kind == QLatin1String("picture")) {
        choice.kind = output::PdfKind::Picture;
    } else if (kind.isNull() || kind == QLatin1String("vector")) {
        choice.kind = output::PdfKind::Vector;
    } else {
        error = QStringLiteral("--pdf is \"vector\" or \"picture\", not \"%1\"").arg(kind);
        return false;
    }
    const QString limit = value(values, "--pdf-picture-limit");
    if (limit.isNull())
        return true;
    bool ok = false;
    const int megapixels = limit.toInt(&ok);
    if (!ok || megapixels < 1 || megapixels > output::kMaxPdfPictureMegapixels) {
        error = QStringLiteral("--pdf-picture-limit needs a number of megapixels from 1 to %1, not \"%2\"")
                    .arg(output::kMaxPdfPictureMegapixels)
                    .arg(limit);
        return false;
    }
    // The product is computed in 64 bits; for example, 12 megapixels becomes 12,000,000 pixels.
    choice.pictureLimit = std::int64_t(megapixels) * 1'000'000;
    return true;
}

// The sheet is drawn at whole dots per inch; a resolution its pixels cannot reach is refused
// before anything is drawn, with the highest one that works for this sheet.
bool sheetDpiFits(const document::itemList_t& design, double dpi, output::ExportFormat format, QString& error)
{
    const std::int32_t most = output::maxSheetDpi(*design.header(), format);
    // The requested value is rounded before the comparison. With most = 300, a request of 300.4
    // rounds to 300 and passes, while 300.6 rounds to 301 and is refused.
    if (most < 1 || document::roundToInt(dpi) <= most)
        return true;   // a sheet that fits at no resolution is explained by the writer
    // Every format except PDF counts as a picture, which carries both a side limit and a
    // total-pixel limit. Printing passes Pdf here.
    const bool picture = format != output::ExportFormat::Pdf;
    error = QStringLiteral("--dpi-sheet %1 is more than this design's sheet can be drawn at: at most %2 dots per inch "
                           "%3 (%4)")
                .arg(dpi)
                .arg(most)
                .arg(picture ? QStringLiteral("for a picture") : QStringLiteral("for a printed or PDF page"))
                .arg(picture ? QStringLiteral("a picture has at most %1 pixels a side and %2 in all")
                                   .arg(output::kMaxSheetSide)
                                   .arg(output::kMaxPicturePixels)
                             : QStringLiteral("a page has at most %1 pixels a side").arg(output::kMaxSheetSide));
    return false;
}

std::optional<QString> readInto(const QString& path, document::itemList_t& design)
{
    // Returns the error text, or nullopt once the design is usable. A design that was cut short or
    // written by a newer version only draws a warning and is still used.
    const document::ReadResult result = document::readDesign(path, design);
    if (!result.ok())
        return QStringLiteral("%1: %2").arg(result.error->path, result.error->message);
    // A design without a header is refused here, because the layout and resolution checks that
    // follow dereference header().
    if (!design.header())
        return QStringLiteral("%1: the design has no header record").arg(path);
    if (result.cutShort)
        QTextStream(stderr) << "quillmark: warning: " << cutShortWarning(path, result.cutAt) << Qt::endl;
    if (result.newerVersion())
        QTextStream(stderr) << "quillmark: warning: " << path << ": " << QString::fromLatin1(document::kNewerVersionWarning)
                            << Qt::endl;
    return std::nullopt;
}

// --side: which faces of a two-sided design are printed or exported: front (the default), back
// or both. A design without a back has no back to give.
bool sideChoice(const std::map<QString, QString>& values, output::SidesChoice& sides, QString& error)
{
    const QString side = value(values, "--side");
    // Without --side, sides keeps the default SidesChoice was built with.
    if (side.isNull())
        return true;
    if (side == QLatin1String("front"))
        sides.sides = output::PrintedSides::Front;
    else if (side == QLatin1String("back"))
        sides.sides = output::PrintedSides::Back;
    else if (side == QLatin1String("both"))
        sides.sides = output::PrintedSides::Both;
    else {
        error = QStringLiteral("--side takes front, back or both, not \"%1\"").arg(side);
        return false;
    }
    return true;
}

std::optional<int> checkSides(const document::itemList_t& design, const QString& path, const output::SidesChoice& sides)
{
    // Front always passes. Back or Both needs the design's other side, and otherwise the run ends
    // with exit code 2.
    if (sides.sides == output::PrintedSides::Front || design.otherSide())
        return std::nullopt;
    return fail(QStringLiteral("%1: the design has no back, so it has no back to %2")
                    .arg(path, sides.sides == output::PrintedSides::Back ? QStringLiteral("give")
                                                                       : QStringLiteral("give with its front")),
                2);
}

// Pictures that cannot be drawn are found before anything is written: each is named, and the run
// stops unless --skip-bad-pictures leaves their clips out.
std::optional<int> checkPictures(const document::itemList_t& design, const QString& path, const QStringList& switches)
{
    const QStringList refused = render::clip::refusedPictures(design);
    const bool skip = switches.contains(QLatin1String("--skip-bad-pictures"));
    // Each refused picture is named. With the switch it is named as a warning saying the picture
    // is left out; without the switch, the run stops afterwards with exit code 1.
    for (const QString& line : refused)
        QTextStream(stderr) << "quillmark: " << (skip ? "warning: " : "") << path << ": " << line
                            << (skip ? " It is left out." : "") << Qt::endl;
    if (refused.isEmpty() || skip)
        return std::nullopt;
    return fail(QStringLiteral("%1: nothing was written (--skip-bad-pictures leaves such clips out)").arg(path));
}

// Print and export draw with the program's own text, pictures, shadows and 3-D surface.
render::ItemEffects* outputEffects()
{
    // Export and print both receive the address of the one standardEffects() instance.
    return &render::standardEffects();
}


// --merge-options: "first=N,last=N,copies=N,start=N,number=N,copies-field=NAME,skip-bad" over
// what the design keeps.
bool mergeOptions(const QString& text, document::MergeSettings& settings, bool& skipBad, QString& error)
{
    // When the option is not given, settings keep what the design holds and skipBad stays false.
    if (text.isNull())
        return true;
    const auto bad = [&](const QString& why) {
        error = QStringLiteral("--merge-options %1: %2 (it takes first=N,last=N,copies=N,start=N,number=N,"
                               "copies-field=NAME,skip-bad)")
                    .arg(text, why);
        return false;
    };
    // Empty pieces are dropped. For example, "first=2,,last=5,skip-bad" sets firstRecord 2,
    // lastRecord 5 and skipBad.
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        // When there is no '=', left(-1) returns the whole part, so key is the entire trimmed
        // piece.
        const QString key = part.left(eq).trimmed();
        // skip-bad is accepted only bare. "skip-bad=1" falls through to the numeric branch and
        // fails there as an unknown name.
        if (eq < 0 && key == QLatin1String("skip-bad")) {
            skipBad = true;
            continue;
        }
        // copies-field takes text rather than a number. Written without '=', it falls through and
        // fails as "not NAME=NUMBER".
        if (eq >= 0 && key == QLatin1String("copies-field")) {
            settings.copiesField = part.mid(eq + 1).trimmed();
            if (settings.copiesField.isEmpty())
                return bad(QStringLiteral("copies-field needs the name of a field"));
            continue;
        }
        bool ok = false;
        // The 0 used when there is no '=' is never kept, because the next test rejects that part.
        const int n = eq < 0 ? 0 : part.mid(eq + 1).trimmed().toInt(&ok);
        if (eq < 0 || !ok)
            return bad(QStringLiteral("\"%1\" is not NAME=NUMBER").arg(part));
        if (key == QLatin1String("first"))
            settings.firstRecord = n;
        else if (key == QLatin1String("last"))
            settings.lastRecord = n;
        else if (key == QLatin1String("copies"))
            settings.copies = n;
        else if (key == QLatin1String("start"))
            settings.startLabel = n;
        else if (key == QLatin1String("number"))
            settings.firstNumber = n;
        else
            return bad(QStringLiteral("unknown name \"%1\"").arg(key));
    }
    // After every part is parsed, the combined settings are checked as a whole: the values the
    // design keeps together with the ones given here.
    if (const QString problem = document::mergeSettingsProblem(settings); !problem.isEmpty())
        return bad(problem);
    return true;
}

// What a print or export of a merged design walks (one that keeps a merge, or --merge or
// --merge-options given): the data file of --merge (standard input for "-"), or the one the
// design keeps, and the options. Everything that can be wrong is found before anything is
// written: an unreadable data file, a bad option, a field the design names that the file does
// not have, records whose codes or pictures cannot be printed (left out with skip-bad). Null
// `run` when the design has nothing to fill in; the exit code when something is wrong.
struct MergePlan
{
    // Owns the temporary copy of standard input. dataPath names this file, so the plan must
    // outlive every read of the source.
    std::unique_ptr<QTemporaryFile> input;      // --merge -: standard input, kept for the run
    std::unique_ptr<merge::MergeSource> source;
    std::unique_ptr<merge::MergeRun> run;
    QString dataName;                           // the data file's name as messages give it
    // Stays empty when there is no data file. It is passed with the design path to the checks on
    // output names.
    QString dataPath;                           // the file the run reads, an input of it
    // Counted from the record check and reported by reportMerge.
    std::int64_t leftOut = 0;                   // records left out by skip-bad
};

// Standard input into a file of the run's own, so that records can be read from any place again.
constexpr qint64 kMaxStandardInputBytes = qint64(1) << 30;
// Copies standard input in 64 KiB chunks into a temporary file the plan owns. The cap is 1 << 30
// bytes, which the message gives as 1024 MiB.
std::optional<QString> copyStandardInput(MergePlan& plan)
{
    QFile in;
    plan.input = std::make_unique<QTemporaryFile>();
    if (!in.open(stdin, QIODevice::ReadOnly) || !plan.input->open())
        return QStringLiteral("--merge -: standard input cannot be read into a temporary file");
    QByteArray chunk;
    qint64 total = 0;
    // read returns an empty array at the end of input, which ends the loop.
    while (!(chunk = in.read(1 << 16)).isEmpty()) {
        total += chunk.size();
        // The total is checked before each write, so the temporary file never grows past the cap.
        if (total > kMaxStandardInputBytes)
            return QStringLiteral("--merge -: standard input holds more than %1 MiB").arg(kMaxStandardInputBytes >> 20);
        if (plan.input->write(chunk) != chunk.size())
            return QStringLiteral("--merge -: %1").arg(plan.input->errorString());
    }
    // Flushing makes the bytes reach the file before MergeSource opens it by name.
    if (!plan.input->flush())
        return QStringLiteral("--merge -: %1").arg(plan.input->errorString());
    // dataPath is set only once the copy is complete.
    plan.dataPath = plan.input->fileName();
    return std::nullopt;
}

// "names.csv has no field "Nmae", which the design names (its fields are: Name, City)".
QString missingFieldsProblem(const QString& dataName, const std::set<QString>& missing, const QStringList& fields)
{
    // missing is a std::set, so the names appear in sorted order. One name takes "field" and more
    // take "fields".
    QStringList names;
    for (const QString& name : missing)
        names << QStringLiteral("\"%1\"").arg(name);
    return QStringLiteral("%1 has no %2 %3, which the design names (its fields are: %4); nothing was written")
        .arg(dataName, names.size() == 1 ? QStringLiteral("field") : QStringLiteral("fields"),
             names.join(QLatin1String(", ")), fields.join(QLatin1String(", ")));
}

std::optional<int> planMerge(const document::itemList_t& design, const QString& designPath,
                             const std::map<QString, QString>& values, const output::SheetLayout& layout,
                             const QString& selection, MergePlan& plan)
{
    // Either option counts as asking for a merge, even when its value is empty.
    const bool asked = !value(values, "--merge").isNull() || !value(values, "--merge-options").isNull();
    // When the design has nothing to fill in, the plan stays empty with a null run, and the output
    // is drawn unmerged.
    if (!merge::fillsInTokens(design, asked))
        return std::nullopt;
    const std::optional<document::MergeSettings> kept = document::designMerge(design);
    // The settings start from what the design keeps, or from defaults when it keeps no merge.
    // --merge-options overrides them below.
    document::MergeSettings settings = kept.value_or(document::MergeSettings{});
    QString dataPath = value(values, "--merge");
    QString sheet = settings.sheet;
    if (!dataPath.isNull()) {
        // "book.xlsx:Addresses" names a sheet, unless a file of that whole name exists.
        sheet.clear();
        // lastIndexOf picks the final colon, so "C:\data\book.xlsx:Addresses" splits into
        // "C:\data\book.xlsx" and "Addresses". colon > 0 keeps a leading colon from splitting the
        // name.
        const qsizetype colon = dataPath.lastIndexOf(u':');
        if (colon > 0 && !QFileInfo::exists(dataPath)) {
            sheet = dataPath.mid(colon + 1);
            dataPath.truncate(colon);
        }
    } else if (kept && !kept->dataPath.isEmpty()) {
        // A kept path is resolved against the design's folder, not the folder the command runs in.
        dataPath = document::absoluteDataPath(kept->dataPath, QFileInfo(designPath).absolutePath());
    }
    QString error;
    bool skipBad = false;
    if (!mergeOptions(value(values, "--merge-options"), settings, skipBad, error))
        return fail(error, 2);
    const bool tokens = !merge::tokenTexts(design).empty();
    // With no data file and no tokens there is nothing to merge. Tokens without a data file still
    // go on to plan a run.
    if (dataPath.isEmpty() && !tokens)
        return std::nullopt;
    merge::MergeRun::Setup setup;
    setup.design = &design;
    if (!dataPath.isEmpty()) {
        const bool fromInput = dataPath == QLatin1String("-");
        plan.dataName = fromInput ? QStringLiteral("standard input") : QFileInfo(dataPath).fileName();
        plan.dataPath = dataPath;
        if (fromInput) {
            if (const std::optional<QString> problem = copyStandardInput(plan))
                return fail(*problem, 2);
            // Pictures that its records name lie where the command runs.
            setup.pictureFolder = QDir::currentPath();
        }
        merge::SourceOptions options;
        options.firstRowNames = settings.firstRowNames;
        options.sheet = sheet;
        // The delimiter is set only for stored values 1 to 3, the range the cast is given. Any
        // other value leaves the SourceOptions default.
        if (settings.delimiter >= 1 && settings.delimiter <= 3)
            options.delimiter = static_cast<merge::Delimiter>(settings.delimiter);
        merge::SourceError sourceError;
        plan.source = merge::MergeSource::open(plan.dataPath, options, sourceError);
        if (!plan.source) {
            if (fromInput)
                sourceError.path = plan.dataName;
            return fail(QStringLiteral("--merge %1").arg(sourceError.text()), 2);
        }
        for (const QString& warning : plan.source->warnings())
            QTextStream(stderr) << "quillmark: warning: " << plan.dataName << ": " << warning << Qt::endl;
        // Fields the design names that the file lacks stop the run with exit code 2 before any
        // record is checked.
        const std::set<QString> missing = merge::missingFields(design, plan.source->fieldNames());
        if (!missing.empty())
            return fail(missingFieldsProblem(plan.dataName, missing, plan.source->fieldNames()), 2);
    }
    setup.source = plan.source.get();
    setup.settings = settings;
    // Records are checked only when there is a data file and needsRecordCheck asks for it.
    if (plan.source && merge::needsRecordCheck(design, settings)) {
        const std::optional<merge::RecordCheck> check = merge::checkRecords(setup, error);
        if (!check)
            return fail(QStringLiteral("%1: %2").arg(plan.dataName, error), 2);
        // Lines about bad records are warnings under skip-bad and plain errors otherwise. Lines
        // about cut texts are always warnings, because those records still print.
        for (const QString& line : check->lines())
            QTextStream(stderr) << "quillmark: " << (skipBad ? "warning: " : "") << plan.dataName << ": " << line
                                << Qt::endl;
        for (const QString& line : check->cutLines())
            QTextStream(stderr) << "quillmark: warning: " << plan.dataName << ": " << line << Qt::endl;
        if (check->badRecords > 0 && !skipBad)
            return fail(QStringLiteral("%1: %2 %3 cannot be printed; nothing was written (--merge-options skip-bad "
                                       "leaves them out)")
                            .arg(plan.dataName)
                            .arg(check->badRecords)
                            .arg(check->badRecords == 1 ? QStringLiteral("record") : QStringLiteral("records")));
        plan.leftOut = check->badRecords;
        // The run is planned with the labels the check produced.
        setup.labels = check->labels;
    }
    // The run is sized by the cards on one sheet of this layout and limited by the card selection.
    // Any failure is exit code 2.
    plan.run = merge::MergeRun::plan(setup, layout.cardsOnSheet(), selection, error);
    if (!plan.run)
        return fail(error, 2);
    return std::nullopt;
}

// What a merged run says when it is done: the fields it filled in with nothing, the records it
// left out.
void reportMerge(const MergePlan& merged)
{
    // Called only after a successful write, so these warnings follow the output.
    if (merged.run && !merged.run->warning().isEmpty())
        QTextStream(stderr) << "quillmark: warning: " << merged.run->warning() << Qt::endl;
    if (merged.leftOut > 0)
        QTextStream(stderr) << "quillmark: warning: " << merged.leftOut
                            << (merged.leftOut == 1 ? " record was" : " records were") << " left out (skip-bad)"
                            << Qt::endl;
}

} // namespace

QString outputModesUsage()
{
    // Each .arg fills the lowest-numbered placeholder still left, not the first one in the text.
    // So %4 and %5, which appear early, take the fourth and fifth arguments.
    return QStringLiteral(
               "  quillmark --export OUT FILE.qlmk [--dpi-sheet N] [--pdf vector|picture] [--pdf-picture-limit MP]\n"
               "      write the design as a picture: .jpg (also any other name but a design's), .bmp, .ico,\n"
               "      .png or .pdf; drawn at the screen's resolution, or at N dots per inch (PDF: 300 unless\n"
               "      given). OUT is never a design: a name ending in .qlmk or a design file is refused\n"
               "  quillmark --print FILE.qlmk [--printer NAME] [--copies N] [--cards SELECTION] [--dpi-sheet N]\n"
               "      [--pdf vector|picture] [--pdf-picture-limit MP]\n"
               "      print on the default printer or on NAME; NAME ending in .pdf prints to that file\n"
               "      (at 300 dots per inch unless --dpi-sheet says otherwise); SELECTION has one character\n"
               "      per card, row by row, and \"x\" leaves that card out\n"
               "  --pdf vector (the default) writes every item of a PDF as what it is: text in its fonts,\n"
               "      lines and shapes as paths, pictures at their own resolution, shadows and 3-D surfaces\n"
               "      as pictures at the sheet's resolution; --pdf picture writes the sheet as one picture,\n"
               "      for printers that need it. --pdf-picture-limit MP (1 to %4, default %5) is the most\n"
               "      megapixels a picture keeps in a vector PDF; larger ones are scaled down to it\n"
               "  --side front|back|both prints or exports the fronts (the default), the backs or both\n"
               "      faces of a two-sided design: a PDF gets the back of each sheet after its front, a\n"
               "      picture a file per face\n"
               "  --skip-bad-pictures prints or exports a design whose clips show a picture that cannot be\n"
               "      drawn (missing from the design, or an SVG picture that is refused), leaving those\n"
               "      clips out; without it the pictures are named and nothing is written\n"
               "  --dpi-sheet N goes from 1 up to what the sheet's pixels allow, never above %1:\n"
               "      a picture has at most %2 pixels a side and %3 in all, a printed or PDF\n"
               "      page %2 a side, so an A4 or Letter sheet goes to about 1180 dpi as a picture\n"
               "      and 2800 as a page. A value too high for the design is refused before anything\n"
               "      is drawn, with the highest that fits\n"
               "  --merge DATA.csv (with --export or --print) prints a label per record of a comma-,\n"
               "      semicolon- or tab-separated file whose first row names the fields, filling in the\n"
               "      ${Name} tokens of the texts and codes; \"-\" reads it from standard input. A design\n"
               "      that keeps a data file uses its own unless given. A picture gets a file per sheet\n"
               "      (OUT-001.png ..., always numbered), a PDF a page per sheet.\n"
               "      --merge-options first=N,last=N,copies=N,start=N,number=N chooses the records, the\n"
               "      labels per record, the label of the first sheet to start at and the first ${#};\n"
               "      copies-field=NAME takes each record's labels from that field (0 to 1000); skip-bad\n"
               "      leaves out the records whose codes are refused, whose pictures cannot be read or\n"
               "      whose copies are no number, which are otherwise named and nothing is written.\n"
               "      Only a design that keeps a merge, or one printed with either option, fills in its\n"
               "      tokens; any other prints \"$$\" and \"${...}\" as typed. Without a data file,\n"
               "      --copies N prints N sheets numbered on\n")
        .arg(output::kMaxSheetDpi)
        .arg(output::kMaxSheetSide)
        .arg(output::kMaxPicturePixels)
        .arg(output::kMaxPdfPictureMegapixels)
        .arg(output::kDefaultPdfPictureLimit / 1'000'000);
}

namespace {

void warnOfCropMarks(const output::SheetLayout& layout, const QString& selection)
{
    // A crop-mark problem is only a warning; the output is still written.
    if (const QString problem = output::cropMarksProblem(layout, selection); !problem.isEmpty())
        QTextStream(stderr) << "quillmark: warning: " << problem << Qt::endl;
}

// One card a page with its bleed and the page's boxes, for a print shop: a merge one label a page.
int printShopExport(const QString& outPath, const QString& designPath, const document::itemList_t& design,
                    const std::map<QString, QString>& values, const output::ExportOptions& exportOptions)
{
    // The print-shop page is written only as a PDF, so any other file name is exit code 2.
    if (output::exportFormatFor(outPath) != output::ExportFormat::Pdf)
        return fail(QStringLiteral("--for-print-shop writes a PDF: name the file .pdf"), 2);
    // The design's own default bleed applies unless --bleed gives millimetres within 0 to the
    // maximum. The negated test also rejects NaN.
    double bleedMm = output::defaultPrintShopBleedMm(*design.header());
    if (const QString text = value(values, "--bleed"); !text.isNull()) {
        bool ok = false;
        bleedMm = text.toDouble(&ok);
        if (!ok || !(bleedMm >= 0 && bleedMm <= output::kMaxPrintShopBleedMm))
            return fail(QStringLiteral("--bleed needs millimetres from 0 to %1, not \"%2\"")
                            .arg(output::kMaxPrintShopBleedMm)
                            .arg(text),
                        2);
    }
    const std::optional<document::PrintMarks> marks = document::designPrintMarks(design);
    document::itemList_t page;
    output::PdfPageBoxes boxes;
    // Builds a separate page design with the bleed and the PDF page boxes. Crop marks are added
    // only when the design keeps print marks with crop marks on.
    if (const QString problem = output::printShopDesign(design, bleedMm, marks && marks->cropMarks, page, boxes);
        !problem.isEmpty())
        return fail(QStringLiteral("%1: %2").arg(designPath, problem), 2);
    output::PdfSheetOptions options(exportOptions.effects);
    // Without --dpi-sheet, the page is drawn at the default PDF resolution.
    options.dpi = exportOptions.sheetDpi.value_or(output::kDefaultPdfDpi);
    options.pdf = exportOptions.pdf;
    options.sides = exportOptions.sides;
    options.title = QFileInfo(designPath).fileName();
    options.boxes = boxes;
    options.pdfx = exportOptions.pdfx;
    MergePlan merged;
    // Layout and merge are planned on the built page, not the original design, because the page is
    // what gets drawn.
    const output::SheetLayout layout =
        output::layoutSheet(*page.header(), output::exportDevice(*page.header(), options.dpi), options.metrics);
    // An empty selection is passed because this mode takes no --cards option.
    if (const std::optional<int> code = planMerge(page, designPath, values, layout, QString(), merged))
        return *code;
    // Both checks run with the design and the data file paths. dataPath is empty when nothing is
    // merged.
    if (const std::optional<QString> refused = refusedInput(outPath, {designPath, merged.dataPath}))
        return fail(*refused, 2);
    if (const std::optional<QString> refused = refusedTarget(outPath, TargetKind::Export, {designPath, merged.dataPath}))
        return fail(*refused, 2);
    // With no merge the run is null and the page is written once.
    options.series = merged.run.get();
    if (const std::optional<output::ExportError> e = output::printToPdf(page, outPath, options))
        return fail(QStringLiteral("%1: %2").arg(e->path, e->message));
    reportMerge(merged);
    // A file for the press is checked as the press will check it.
    if (options.pdfx.version == output::PdfXVersion::None)
        return 0;
    const output::PreflightReport report = output::preflightPdf(outPath);
    for (const QString& line : report.lines())
        QTextStream(stderr) << "quillmark: preflight: " << line << Qt::endl;
    return report.passed() ? 0 : 1;
}

} // namespace

int exportMode(const QString& outPath, const QStringList& positional, const std::map<QString, QString>& values,
               const QStringList& switches)
{
    // Exactly one design must follow the output name.
    if (positional.size() != 1)
        return fail(QStringLiteral("--export needs the output file and one design: --export OUT FILE.qlmk"), 2);
    // Names swapped by mistake would otherwise write a JPEG over the design.
    if (const std::optional<output::ExportError> refused = output::refuseDesignTarget(outPath))
        return fail(refused->message, 2);
    output::ExportOptions options(outputEffects());
    QString error;
    // The || chain stops at the first parser that fails, so only that option's error is reported.
    if (!sheetDpi(values, options.sheetDpi, error) || !pdfChoice(values, options.pdf, error)
        || !sideChoice(values, options.sides, error) || !pdfXChoice(values, outPath, options.pdfx, error))
        return fail(error, 2);
    document::itemList_t design;
    if (const auto problem = readInto(positional.constFirst(), design))
        return fail(*problem);
    if (const std::optional<int> code = checkSides(design, positional.constFirst(), options.sides))
        return *code;
    if (const std::optional<int> code = checkPictures(design, positional.constFirst(), switches))
        return *code;
    // Resolution is checked against this design only when --dpi-sheet was given.
    if (options.sheetDpi && !sheetDpiFits(design, *options.sheetDpi, output::exportFormatFor(outPath), error))
        return fail(error, 2);
    // The print-shop path is taken before the --bleed test, which makes --bleed valid only
    // together with --for-print-shop.
    if (switches.contains(QStringLiteral("--for-print-shop")))
        return printShopExport(outPath, positional.constFirst(), design, values, options);
    if (values.count(QStringLiteral("--bleed")))
        return fail(QStringLiteral("--bleed is for --for-print-shop; a sheet's bleed is the design's own"), 2);
    MergePlan merged;
    const output::SheetLayout layout = output::layoutSheet(
        *design.header(),
        output::exportDevice(*design.header(),
                             output::exportFormatFor(outPath) == output::ExportFormat::Pdf && !options.sheetDpi
                                 ? std::optional<double>(output::kDefaultPdfDpi)
                                 : options.sheetDpi),
        options.metrics);
    if (const std::optional<int> code = planMerge(design, positional.constFirst(), values, layout, QString(), merged))
        return *code;
    warnOfCropMarks(layout, QString());
    // A picture per sheet of a merge, every one numbered; one file otherwise.
    const bool sheetFiles = merged.run && output::exportFormatFor(outPath) != output::ExportFormat::Pdf;
    // A merged picture export writes one numbered file per sheet; for example, 12 sheets give 12
    // names from sheetFileName. A PDF or an unmerged export writes one file.
    const std::int64_t files = sheetFiles ? merged.run->sheetCount() : 1;
    if (const std::optional<QString> refused = refusedInput(outPath, {positional.constFirst(), merged.dataPath}))
        return fail(*refused, 2);
    // Every name is checked before exportDesign writes anything, so a refused name leaves no
    // partial set of files.
    for (std::int64_t i = 0; i < files; ++i) {
        const QString name = sheetFiles ? output::sheetFileName(outPath, i, files) : outPath;
        if (const std::optional<QString> refused = refusedTarget(name, TargetKind::Export,
                                                                 {positional.constFirst(), merged.dataPath}))
            return fail(*refused, 2);
    }
    options.series = merged.run.get();
    if (const std::optional<output::ExportError> e = output::exportDesign(design, outPath, options))
        return fail(QStringLiteral("%1: %2").arg(e->path, e->message));
    if (sheetFiles) {
        // The report gives the first and last names and the count, for example "wrote A to B (12
        // files)".
        const QString first = output::sheetFileName(outPath, 0, files), last = output::sheetFileName(outPath, files - 1, files);
        QTextStream(stderr) << "quillmark: wrote " << (files == 1 ? first : QStringLiteral("%1 to %2").arg(first, last))
                            << (files == 1 ? QString() : QStringLiteral(" (%1 files)").arg(files)) << Qt::endl;
        // Any files removed are named, which the message describes as left by an earlier run.
        const QStringList stale = output::removeStaleSheetFiles(outPath, files);
        if (!stale.isEmpty())
            QTextStream(stderr) << "quillmark: removed " << stale.join(QLatin1String(", "))
                                << ", left beside them by an earlier run" << Qt::endl;
    }
    reportMerge(merged);
    return 0;
}

int printMode(const QString& designPath, const QStringList& positional, const std::map<QString, QString>& values,
              const QStringList& switches)
{
    // The design comes through designPath, so no positional argument is accepted.
    if (!positional.isEmpty())
        return fail(QStringLiteral("--print takes one design; unexpected \"%1\"").arg(positional.constFirst()), 2);
    printing::PrintRequest request(outputEffects());
    request.printer = value(values, "--printer");
    // After trimming, a printer name ending in .pdf in any case means a file. That name must not
    // point at a design.
    const bool toFile = request.printer.trimmed().endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
    if (toFile)
        if (const std::optional<output::ExportError> refused = output::refuseDesignTarget(request.printer))
            return fail(refused->message, 2);
    request.selection = value(values, "--cards");
    QString error;
    if (!sheetDpi(values, request.sheetDpi, error) || !pdfChoice(values, request.pdf, error)
        || !sideChoice(values, request.sides, error))
        return fail(error, 2);
    if (const QString copies = value(values, "--copies"); !copies.isNull()) {
        bool ok = false;
        request.copies = copies.toInt(&ok);
        // Copies run from 1 to 999, and anything else is exit code 2.
        if (!ok || request.copies < 1 || request.copies > 999)
            return fail(QStringLiteral("--copies needs a number from 1 to 999, not \"%1\"").arg(copies), 2);
    }
    document::itemList_t design;
    if (const auto problem = readInto(designPath, design))
        return fail(*problem);
    if (const std::optional<int> code = checkSides(design, designPath, request.sides))
        return *code;
    if (const std::optional<int> code = checkPictures(design, designPath, switches))
        return *code;
    // A printer draws its pages in bands, as a PDF does.
    if (request.sheetDpi && !sheetDpiFits(design, *request.sheetDpi, output::ExportFormat::Pdf, error))
        return fail(error, 2);
    request.title = QFileInfo(designPath).fileName();
    MergePlan merged;
    const output::SheetLayout layout = output::layoutSheet(
        *design.header(), output::exportDevice(*design.header(), request.sheetDpi.value_or(output::kDefaultPdfDpi)),
        request.metrics);
    if (const std::optional<int> code = planMerge(design, designPath, values, layout, request.selection, merged))
        return *code;
    warnOfCropMarks(layout, request.selection);
    // The file target is checked with the trimmed printer name, the same text used for the .pdf
    // test.
    if (toFile)
        if (const std::optional<QString> refused = refusedTarget(request.printer.trimmed(), TargetKind::Export,
                                                                 {designPath, merged.dataPath}))
            return fail(*refused, 2);
    request.series = merged.run.get();
    // Numbered labels without a data file number on through the copies.
    if (merged.run && merged.run->takeCopies(request.copies))
        request.copies = 1;
    // A printer's calibration moves its prints here as in the window.
    settings::QSettingsStore store;
    // params must outlive printWithoutDialog, because the request keeps a pointer into it.
    settings::TParams params;
    settings::loadSettings(params, store);
    request.calibration = &params.calibration;
    // A printing failure returns exit code 1 and skips the merge report.
    if (const auto e = printing::printWithoutDialog(design, request))
        return fail(e->message);
    reportMerge(merged);
    return 0;
}

} // namespace quillmark::app
