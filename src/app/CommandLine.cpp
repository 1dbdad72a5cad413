#include "app/CommandLine.h"

#include "app/ReadWarnings.h"
#include "app/OutputModes.h"

#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "render/picture/PictureDecode.h"
#include "document/NewDesign.h"
#include "output/NewDesignSetup.h"
#include "settings/TParams.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>
#include <functional>
#include <map>

namespace quillmark::app {

using namespace quillmark::document;

namespace {

QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

int fail(const QString& message, int code = 1)
{
    err() << "quillmark: " << message << Qt::endl;
    return code;
}

QString describe(const FileError& e)
{
    switch (e.kind) {
    case FileError::Kind::NotFound: return QStringLiteral("%1: %2").arg(e.path, e.message);
    case FileError::Kind::Declined:
        return QStringLiteral("%1: %2 (give --accept-invalid to open it anyway)").arg(e.path, e.message);
    default: return QStringLiteral("%1: %2").arg(e.path, e.message);
    }
}

// Options of the form --name VALUE and bare switches, after the mode word.
struct Arguments
{
    QStringList positional;
    std::map<QString, QString> values;
    QStringList switches;
    QString error;

    QString value(const QString& name) const
    {
        const auto it = values.find(name);
        return it == values.end() ? QString() : it->second;
    }
    bool has(const QString& name) const { return switches.contains(name) || values.count(name); }
};

Arguments parse(const QStringList& args, const QStringList& withValue)
{
    Arguments a;
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (withValue.contains(arg)) {
            if (i + 1 >= args.size()) {
                a.error = QStringLiteral("%1 needs a value").arg(arg);
                return a;
            }
            a.values[arg] = args[++i];
        } else if (arg.startsWith(QLatin1String("--")) || arg == QLatin1String("-o")) {
            a.switches << arg;
        } else {
            a.positional << arg;
        }
    }
    return a;
}

int dumpMode(const Arguments& a)
{
    const QString path = a.value("--dump");
    itemList_t design;
    ReadOptions options;
    const bool accept = a.has("--accept-invalid");
    options.acceptInvalidFile = [accept, &path] {
        err() << "quillmark: " << path << ": " << kInvalidFileQuestion << ' '
              << (accept ? "Yes (--accept-invalid)" : "No") << Qt::endl;
        return accept;
    };
    const ReadResult result = readDesign(path, design, options);
    if (!result.ok())
        return fail(describe(*result.error));
    if (result.cutShort)
        err() << "quillmark: warning: " << cutShortWarning(path, result.cutAt) << Qt::endl;
    if (result.newerVersion())
        err() << "quillmark: warning: " << path << ": " << QString::fromLatin1(kNewerVersionWarning)
              << Qt::endl;
    const QByteArray json = dumpDesign(design);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || out.write(json) != json.size() || !out.flush())
        return fail(QStringLiteral("cannot write to standard output"));
    return 0;
}

int write(itemList_t& design, const QString& outPath)
{
    if (const auto error = writeDesign(design, outPath))
        return fail(describe(*error));
    return 0;
}

int buildMode(const Arguments& a)
{
    const QString jsonPath = a.value("--build");
    const QString outPath = a.value("-o");
    if (outPath.isEmpty())
        return fail(QStringLiteral("--build needs -o OUT.qlmk"), 2);
    QFile in;
    const bool opened = jsonPath == QLatin1String("-") ? in.open(stdin, QIODevice::ReadOnly)
                                                        : (in.setFileName(jsonPath), in.open(QIODevice::ReadOnly));
    if (!opened)
        return fail(QStringLiteral("%1: %2").arg(jsonPath, in.errorString()));
    itemList_t design;
    if (const auto error = buildDesign(in.readAll(), design))
        return fail(QStringLiteral("%1: %2").arg(jsonPath, *error));
    if (!design.header())
        return fail(QStringLiteral("%1: the design has no header record (kind 2000000)").arg(jsonPath));
    return write(design, outPath);
}

int newMode(const Arguments& a)
{
    const QString outPath = a.value("-o");
    if (outPath.isEmpty())
        return fail(QStringLiteral("--new needs -o OUT.qlmk"), 2);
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    if (file.size() > (qint64(1) << 30))
        return fail(QStringLiteral("%1: a picture file of more than 1 GiB is not read").arg(path));
    const QByteArray bytes = file.readAll();
    // The content decides; a file it does not name goes by its extension, so that the decoder
    // says what is wrong with it.
    std::int32_t type = pictureTypeOf(detectPictureFormat(bytes));
    if (type == 0)
        type = pictureTypeForExtension(QFileInfo(path).suffix());
    if (type == 0)
        return fail(QStringLiteral("%1: not a picture file (JPEG, GIF, BMP, ICO, EMF, WMF or PNG)").arg(path));
    const DecodedPicture picture = decodePicture(type, bytes);
    if (!picture.ok())
        return fail(QStringLiteral("%1: %2").arg(path, picture.error));
    QTextStream(stdout) << formatName(picture.format) << ' ' << picture.image.width() << 'x' << picture.image.height()
                        << Qt::endl;
    return 0;
}

struct Mode
{
    QString word;
    std::function<int(const Arguments&)> run;
};

const std::vector<Mode>& modes()
{
    static const std::vector<Mode> all = {
        {"--dump", dumpMode},
        {"--build", buildMode},
        {"--new", newMode},
        {"--identify", identifyMode},
        {"--export", [](const Arguments& a) { return exportMode(a.value("--export"), a.positional, a.values); }},
        {"--print", [](const Arguments& a) { return printMode(a.value("--print"), a.positional, a.values); }},
    };
    return all;
}

const QStringList kValueOptions = QStringList{"--dump", "--build", "-o", "--identify"} + outputValueOptions();

} // namespace

bool isCommandLineMode(const QStringList& arguments)
{
    for (const QString& arg : arguments.mid(1))
        for (const Mode& m : modes())
            if (arg == m.word)
                return true;
    return arguments.contains(QStringLiteral("--help"));
}

QString commandLineUsage()
{
    return QStringLiteral(
        "Command-line modes (no window, no display needed):\n"
        "  quillmark --dump FILE.qlmk [--accept-invalid]   print the design as JSON\n"
        "  quillmark --build DESIGN.json -o OUT.qlmk        write a design from JSON (- reads stdin)\n"
        "  quillmark --new -o OUT.qlmk                      write a new, empty design\n"
        "  quillmark --identify PICTURE                     print a picture's type and decoded size\n")
        + outputModesUsage()
        + QStringLiteral("Set QUILLMARK_DPI=96 (or 96x120) to fix the screen resolution.\n");
}

int runCommandLine(const QStringList& arguments)
{
    if (arguments.contains(QStringLiteral("--help"))) {
        QTextStream(stdout) << "Usage: quillmark [FILE.qlmk ...]\n\n" << commandLineUsage();
        return 0;
    }
    // "--new" takes no value; every other mode word is followed by its file.
    const Arguments a = parse(arguments, kValueOptions);
    if (!a.error.isEmpty())
        return fail(a.error, 2);
    for (const Mode& m : modes())
        if (a.has(m.word))
            return m.run(a);
    return fail(QStringLiteral("unknown mode\n") + commandLineUsage(), 2);
}

} // namespace quillmark::app
