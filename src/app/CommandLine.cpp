/*
 * Runs the program without windows. parse checks the words against the table of modes and their
 * options, and runCommandLine then hands the result to the chosen mode. The modes here report to
 * standard error with a "quillmark: " prefix and return an exit code: 0 for success, 1 when the
 * work fails, 2 when the command line is misused. Two more entry points decide, before any window
 * exists, whether to run this way at all, and which file paths a windowed start should open.
 */
#include "app/CommandLine.h"

#include "app/OutputModes.h"
#include "app/OutputTargets.h"
#include "app/ReadWarnings.h"
#include "app/PressModes.h"
#include "app/StockModes.h"

#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "render/picture/PictureDecode.h"
#include "render/picture/SvgPicture.h"
#include "document/NewDesign.h"
#include "output/NewDesignSetup.h"
#include "settings/TParams.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillmark::app {

using namespace quillmark::document;

namespace {

QTextStream& err()
{
    // One stream, shared by every message; Qt::endl flushes it after each line.
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString& message, int code = 1)
{
    // For example, fail("x", 2) prints "quillmark: x" and returns 2.
    err() << "quillmark: " << message << Qt::endl;
    return code;
}

QString describe(const FileError& e)
{
    // Only a declined file adds a hint, naming the switch that would open it anyway.
    switch (e.kind) {
    case FileError::Kind::NotFound: return QStringLiteral("%1: %2").arg(e.path, e.message);
    case FileError::Kind::Declined:
        return QStringLiteral("%1: %2 (give --accept-invalid to open it anyway)").arg(e.path, e.message);
    default: return QStringLiteral("%1: %2").arg(e.path, e.message);
    }
}

// What one command line asked for: the mode word with its value, the other options by name, and
// the words that are not options. Every option is known and given once.
struct Arguments
{
    // The mode word as given, such as "--dump"; empty until parse finds one.
    QString mode;
    // Words that are not options and not an option's value, in order.
    QStringList positional;
    // Each option that takes a value, mapped to the word after it.
    std::map<QString, QString> values;
    // Options and mode words given without a value.
    QStringList switches;

    QString value(const QString& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    }
    bool has(const QString& name) const { return switches.contains(name) || values.count(name); }
};

// Opens a file to read, "-" being standard input; false with the reason in `error`.
bool openInput(QFile& file, const QString& path, QString& error)
{
    // "-" reads standard input. A failed open falls through to the shared message built from
    // QFile's error string.
    if (path == QLatin1String("-")) {
        if (file.open(stdin, QIODevice::ReadOnly))
            return true;
    } else if (QFileInfo(path).isDir()) {
        // A folder is refused with its own message before any open is tried.
        error = QStringLiteral("%1: This is a folder, not a file.").arg(path);
        return false;
    } else {
        file.setFileName(path);
        if (file.open(QIODevice::ReadOnly))
            return true;
    }
    error = QStringLiteral("%1: %2").arg(path, file.errorString());
    return false;
}

// Reads a design from a file or from standard input and writes its JSON to standard output.
// Warnings go to standard error, and the dump still goes ahead after them.
int dumpMode(const Arguments& a)
{
    const QString path = a.value("--dump");
    const bool fromInput = path == QLatin1String("-");
    itemList_t design;
    ReadOptions options;
    const bool accept = a.has("--accept-invalid");
    // The reader calls this only when the file looks invalid. The question and the answer are
    // echoed so the decision shows on standard error; the answer is whether --accept-invalid was
    // given.
    options.acceptInvalidFile = [accept, &path] {
        err() << "quillmark: " << path << ": " << kInvalidFileQuestion << ' '
              << (accept ? "Yes (--accept-invalid)" : "No") << Qt::endl;
        return accept;
    };
    ReadResult result;
    if (fromInput) {
        QFile in;
        QString error;
        if (!openInput(in, path, error))
            return fail(error);
        result = readDesign(in, design, options);
        // A read from a device has no path, so the error names standard input instead.
        if (result.error)
            result.error->path = QStringLiteral("standard input");
    } else {
        result = readDesign(path, design, options);
    }
    if (!result.ok())
        return fail(describe(*result.error));
    if (result.cutShort)
        err() << "quillmark: warning: " << cutShortWarning(path, result.cutAt) << Qt::endl;
    if (result.newerVersion())
        err() << "quillmark: warning: " << path << ": " << QString::fromLatin1(kNewerVersionWarning)
              << Qt::endl;
    const QByteArray json = dumpDesign(design);
    QFile out;
    // Failing to open standard output, writing fewer bytes than the JSON holds, or failing to
    // flush all end with exit code 1.
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush())
        return fail(QStringLiteral("cannot write to standard output"));
    return 0;
}

int write(itemList_t& design, const QString& outPath)
{
    // Returns 0 when written, 1 with the write error described.
    if (const auto error = writeDesign(design, outPath))
        return fail(describe(*error));
    return 0;
}

// A design is written over an existing one only with --force, and never over anything else or
// over the run's own input.
std::optional<int> refuseDesignOutput(const Arguments& a, const QString& outPath, const QStringList& inputs)
{
    // refusedTarget returns a message only when it refuses. The run's inputs are passed so that
    // the output can never be one of them, and the refusal exits with 2.
    if (const std::optional<QString> refused = refusedTarget(outPath, TargetKind::Design, inputs, a.has("--force")))
        return fail(*refused, 2);
    return std::nullopt;
}

int buildMode(const Arguments& a)
{
    // The order matters: -o is checked and the output refused before anything is read, so a
    // refused run leaves no trace.
    const QString jsonPath = a.value("--build");
    const QString outPath = a.value("-o");
    if (outPath.isEmpty())
        return fail(QStringLiteral("--build needs -o OUT.qlmk"), 2);
    if (const std::optional<int> code = refuseDesignOutput(a, outPath, {jsonPath}))
        return *code;
    QFile in;
    QString error;
    if (!openInput(in, jsonPath, error))
        return fail(error);
    itemList_t design;
    if (const auto error = buildDesign(in.readAll(), design))
        return fail(QStringLiteral("%1: %2").arg(jsonPath, *error));
    // A design built from JSON without a header record is refused rather than written.
    if (!design.header())
        return fail(QStringLiteral("%1: the design has no header record (kind 2000000)").arg(jsonPath));
    return write(design, outPath);
}

int newMode(const Arguments& a)
{
    const QString outPath = a.value("-o");
    if (outPath.isEmpty())
        return fail(QStringLiteral("--new needs -o OUT.qlmk"), 2);
    if (const std::optional<int> code = refuseDesignOutput(a, outPath, {}))
        return *code;
    // A stock design goes to the stock modes. A --length without --stock is refused with 2 instead
    // of being ignored.
    if (a.has("--stock"))
        return newStockDesignMode(a.value("--stock"), outPath, a.value("--length"));
    if (a.has("--length"))
        return fail(QStringLiteral("--length goes with --stock and a continuous roll"), 2);
    // The design a first run of the program makes: factory settings, whose remembered design
    // type brings its page setup. The user's own settings are for the windows, not for scripts.
    itemList_t design;
    buildNewDesign(design, 0, output::newDesignSettings(settings::TParams(screenMetrics())));
    return write(design, outPath);
}

// The picture's type and the size the program's own decoders give it, or why they cannot.
int identifyMode(const Arguments& a)
{
    using namespace quillmark::render::picture;
    const QString path = a.value("--identify");
    QFile file;
    QString error;
    if (!openInput(file, path, error))
        return fail(error);
    // 1 << 30 is 1073741824 bytes. The size is checked before the whole file is read into memory.
    if (file.size() > (qint64(1) << 30))
        return fail(QStringLiteral("%1: a picture file of more than 1 GiB is not read").arg(path));
    const QByteArray bytes = file.readAll();
    // The content decides; a file it does not name goes by its extension, so that the decoder
    // says what is wrong with it.
    std::int32_t type = pictureTypeOf(detectPictureFormat(bytes));
    // A type of 0 means the content named no format, so the extension is tried next.
    if (type == 0)
        type = pictureTypeForExtension(QFileInfo(path).suffix());
    if (type == 0)
        return fail(QStringLiteral("%1: not a picture file (JPEG, GIF, BMP, ICO, EMF, WMF, PNG or SVG)").arg(path));
    if (type == std::int32_t(PictureType::Svg)) {
        // Its size is what it declares; drawing it whole at that size would tell nothing more.
        QString error;
        // An SVG is not drawn to a bitmap; only its declared size is printed, for example "SVG
        // 200x100".
        const std::shared_ptr<const SvgPicture> svg = SvgPicture::load(bytes, {}, &error);
        if (!svg)
            return fail(QStringLiteral("%1: %2").arg(path, error));
        QTextStream(stdout) << "SVG " << svg->size().width() << 'x' << svg->size().height() << Qt::endl;
        return 0;
    }
    // Every other type is fully decoded, so a broken file fails here with the decoder's reason.
    const DecodedPicture picture = decodePicture(type, bytes);
    if (!picture.ok())
        return fail(QStringLiteral("%1: %2").arg(path, picture.error));
    QTextStream(stdout) << formatName(picture.format) << ' ' << picture.image.width() << 'x' << picture.image.height()
                        << Qt::endl;
    return 0;
}

// A mode of the command line: its word (followed by its file unless it takes none), the options
// it takes besides, and how many words that are not options it needs (or any number of them).
struct Mode
{
    // The mode's own word, which also keys it in the lookups below.
    QString word;
    // Whether the mode word is followed by a value, as with "--dump FILE"; --new and --list-stock
    // are not.
    bool takesValue = true;
    // Options of this mode that take a value; parse refuses any option absent from both lists.
    QStringList valueOptions;
    QStringList switches;
    // The exact number of words that are not options, checked unless anyWords is set.
    int positional = 0;
    // Shown in the error message when the word count is wrong.
    QString synopsis;
    std::function<int(const Arguments&)> run;
    // When set, any number of words is accepted and the count check is skipped.
    bool anyWords = false;
};

const std::vector<Mode>& modes()
{
    // For example, "quillmark --export out.pdf design.qlmk" gives the mode --export, values
    // {--export: out.pdf} and positional [design.qlmk], the one word that --export needs.
    static const std::vector<Mode> all = {
        {"--dump", true, {}, {"--accept-invalid"}, 0, "--dump FILE.qlmk [--accept-invalid]", dumpMode},
        {"--build", true, {"-o"}, {"--force"}, 0, "--build DESIGN.json -o OUT.qlmk [--force]", buildMode},
        {"--new", false, {"-o", "--stock", "--length"}, {"--force"}, 0,
         "--new [--stock \"BRAND PART\" [--length MM|fit[:MIN-MAX]]] -o OUT.qlmk [--force]",
         newMode},
        {"--list-stock", false, {}, {}, 0, "--list-stock [WORDS]",
         [](const Arguments& a) { return listStockMode(a.positional); }, true},
        {"--identify", true, {}, {}, 0, "--identify PICTURE", identifyMode},
        {"--export", true,
         {"--dpi-sheet", "--pdf", "--pdf-picture-limit", "--merge", "--merge-options", "--side", "--bleed", "--pdfx",
          "--profile"},
         {"--skip-bad-pictures", "--for-print-shop"}, 1,
         "--export OUT FILE.qlmk [--dpi-sheet N] [--pdf vector|picture] [--pdf-picture-limit MP] [--merge DATA[:SHEET]] "
         "[--merge-options first=N,last=N,copies=N,start=N,number=N,copies-field=NAME,skip-bad] "
         "[--side front|back|both] [--for-print-shop [--bleed MM]] [--pdfx 4 [--profile FILE.icc]] [--skip-bad-pictures]",
         [](const Arguments& a) { return exportMode(a.value("--export"), a.positional, a.values, a.switches); }},
        {"--print", true,
         {"--printer", "--copies", "--cards", "--dpi-sheet", "--pdf", "--pdf-picture-limit", "--merge", "--merge-options",
          "--side"},
         {"--skip-bad-pictures"}, 0,
         "--print FILE.qlmk [--printer NAME] [--copies N] [--cards SELECTION] [--dpi-sheet N] [--pdf vector|picture] "
         "[--pdf-picture-limit MP] [--merge DATA[:SHEET]] "
         "[--merge-options first=N,last=N,copies=N,start=N,number=N,copies-field=NAME,skip-bad] "
         "[--side front|back|both] [--skip-bad-pictures]",
         [](const Arguments& a) { return printMode(a.value("--print"), a.positional, a.values, a.switches); }},
        {"--preflight", true, {}, {}, 0, "--preflight FILE.pdf",
         [](const Arguments& a) { return preflightMode(a.value("--preflight")); }},
    };
    return all;
}

const Mode* modeNamed(const QString& word)
{
    // A linear search over the table. An empty word, as from an Arguments without a mode, finds
    // nothing.
    for (const Mode& m : modes())
        if (m.word == word)
            return &m;
    return nullptr;
}

bool takesValue(const QString& option)
{
    if (const Mode* m = modeNamed(option))
        return m->takesValue;
    // Any mode's value options count, so an option misplaced under another mode still parses and
    // is then refused as not going with the chosen mode.
    for (const Mode& m : modes())
        if (m.valueOptions.contains(option))
            return true;
    return false;
}

bool isSwitch(const QString& option)
{
    // Mode words without a value, such as --new, are switches here.
    if (const Mode* m = modeNamed(option))
        return !m->takesValue;
    for (const Mode& m : modes())
        if (m.switches.contains(option))
            return true;
    return false;
}

// Reads the arguments after the program's name. A word that looks like an option and is none, an
// option given twice, one that another mode takes, a second mode or words left over are refused:
// a mistyped option must not be dropped silently while the rest goes ahead and writes files.
std::optional<QString> parse(const QStringList& args, Arguments& a)
{
    QStringList given;
    // Index 0 is the program's name and is skipped.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool valued = takesValue(arg);
        if (!valued && !isSwitch(arg)) {
            // A lone "-" stays a word, as it stands for standard input; anything else starting
            // with '-' that is not a known option, such as "-x", is refused.
            if (arg.startsWith(QLatin1Char('-')) && arg != QLatin1String("-"))
                return QStringLiteral("unknown option \"%1\"").arg(arg);
            a.positional << arg;
            continue;
        }
        // The list holds mode words as well as options, so a repeated mode word is refused too.
        if (given.contains(arg))
            return QStringLiteral("%1 is given twice").arg(arg);
        given << arg;
        if (modeNamed(arg)) {
            if (!a.mode.isEmpty())
                return QStringLiteral("%1 and %2 are two modes; give one").arg(a.mode, arg);
            a.mode = arg;
        }
        if (!valued) {
            a.switches << arg;
        } else if (i + 1 >= args.size()) {
            return QStringLiteral("%1 needs a value").arg(arg);
        } else {
            // The next word is taken as the value even if it starts with '-', so "-o -" gives "-".
            a.values[arg] = args[++i];
        }
    }
    const Mode* mode = modeNamed(a.mode);
    if (!mode)
        return QStringLiteral("no mode was given");
    // Only now is the mode known; for example, --force given with --dump is refused here.
    for (const QString& option : given)
        if (option != mode->word && !mode->valueOptions.contains(option) && !mode->switches.contains(option))
            return QStringLiteral("%1 does not go with %2").arg(option, mode->word);
    if (mode->anyWords)
        return std::nullopt;
    // With too many words, the first extra one is named: for --export with two words, the second
    // one.
    if (a.positional.size() > mode->positional)
        return QStringLiteral("unexpected \"%1\": quillmark %2").arg(a.positional.at(mode->positional), mode->synopsis);
    if (a.positional.size() < mode->positional)
        return QStringLiteral("a file is missing: quillmark %1").arg(mode->synopsis);
    return std::nullopt;
}

} // namespace

bool isCommandLineMode(const QStringList& arguments)
{
    // Any mode word after the program's name chooses the command line, and so does --help
    // anywhere.
    for (const QString& arg : arguments.mid(1))
        if (modeNamed(arg))
            return true;
    return arguments.contains(QStringLiteral("--help"));
}

std::optional<QString> windowArguments(const QStringList& arguments, QStringList& paths)
{
    paths.clear();
    bool optionsEnded = false;
    for (const QString& arg : arguments.mid(1)) {
        // Words without a leading dash are paths, and after "--" every word is a path. "-open" is
        // skipped, and any other dash word, a lone "-" included, is refused.
        if (optionsEnded || !arg.startsWith(QLatin1Char('-'))) {
            paths << arg;
        } else if (arg == QLatin1String("--")) {
            optionsEnded = true;
        } else if (arg != QLatin1String("-open")) {
            return QStringLiteral("unknown option \"%1\"").arg(arg);
        }
    }
    return std::nullopt;
}

QString commandLineUsage()
{
    // The other modes' usage texts are added after this module's own lines.
    return QStringLiteral(
        "Command-line modes (no window, no display needed):\n"
        "  quillmark --dump FILE.qlmk [--accept-invalid]   print the design as JSON (- reads stdin)\n"
        "  quillmark --build DESIGN.json -o OUT.qlmk        write a design from JSON (- reads stdin)\n"
        "  quillmark --new -o OUT.qlmk                      write a new, empty design\n"
        "      (--force writes over an existing design; nothing else is ever written over)\n"
        "  quillmark --identify PICTURE                     print a picture's type and decoded size\n")
        + stockModesUsage() + outputModesUsage() + pressModesUsage()
        + QStringLiteral("Set QUILLMARK_DPI=96 (or 96x120) to fix the screen resolution.\n");
}

int runCommandLine(const QStringList& arguments)
{
    // --help is checked before parsing, so it works whatever other words are given.
    if (arguments.contains(QStringLiteral("--help"))) {
        QTextStream(stdout) << "Usage: quillmark [FILE.qlmk ...]\n\n" << commandLineUsage();
        return 0;
    }
    Arguments a;
    if (const std::optional<QString> problem = parse(arguments, a))
        return fail(*problem + QStringLiteral(" (quillmark --help lists the modes and their options)"), 2);
    // A successful parse guarantees that the mode exists, so the lookup cannot return null here.
    return modeNamed(a.mode)->run(a);
}

} // namespace quillmark::app
