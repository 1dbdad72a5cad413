/*
 * Gathers label sheet templates from the user's folder, files imported one by one, the system data
 * folders and six built-in rolls, and serves them sorted, searched or looked up by brand and part.
 * Each public accessor calls ensureLoaded, so the first use runs load and every later one reads
 * the cached vectors until importFile calls load again. load reads the paper-size, category and
 * vendor files of every folder before any template, so that each template file can resolve sizes
 * defined anywhere. It then keeps the first definition of each brand and part and resolves equiv
 * chains into full copies. Finally it builds case-folded search texts that stay index-aligned with
 * m_templates.
 */
#include "stock/StockCatalog.h"

#include "settings/Codes.h"
#include "stock/TemplateReader.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace quillmark::stock {

namespace {

// Files of a template folder that hold what templates refer to, not templates.
const QString kPaperSizes = QStringLiteral("paper-sizes.xml");
const QString kCategories = QStringLiteral("categories.xml");
const QString kVendors = QStringLiteral("vendors.xml");

// An `equiv` may name a part that names another; a chain longer than this is broken.
constexpr int kMaxEquivalentChain = 64;

// The newline keeps brand "ab" with part "c" apart from brand "a" with part "bc"; folding makes
// "Avery"/"L7160" and "avery"/"l7160" one key.
QString key(const QString& brand, const QString& part)
{
    return brand.toCaseFolded() + QChar(u'\n') + part.toCaseFolded();
}

// Compared by exact name, so "Vendors.xml" is read as a template file.
bool isReferenceFile(const QString& name)
{
    return name == kPaperSizes || name == kCategories || name == kVendors;
}

// Orders part numbers as people count them: "L7160" before "L7163" before "L71630".
int compareNatural(const QString& a, const QString& b)
{
    // Trace for "l7160" against "l71630": the letters match, then the digit runs "7160" and
    // "71630" differ in length, so the result is -1.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // Leading zeros aside, a longer run of digits is the larger number.
            QStringView da = QStringView(a).sliced(i, ie - i), db = QStringView(b).sliced(j, je - j);
            // At least one digit is kept, so "000" becomes "0" and still compares equal to "0".
            while (da.size() > 1 && da.front() == u'0')
                da = da.sliced(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.sliced(1);
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One side has run out; the shorter rest comes first, so "l7" sorts before "l7a".
    return (a.size() - i) < (b.size() - j) ? -1 : (a.size() - i) > (b.size() - j) ? 1 : 0;
}

// Whether `word` begins a word somewhere in `text`: "40" in "⌀ 40 mm" but not in "1240".
bool startsWord(const QString& text, const QString& word)
{
    // Searching again from at + 1 finds every occurrence; for "40" in "1240 40" the first hit
    // follows '2' and is rejected, the second follows a space and counts.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1))
        if (at == 0 || !text[at - 1].isLetterOrNumber())
            return true;
    return false;
}

// Whether `word` is a whole word somewhere in `text`: "40" in "⌀ 40 mm", not in "400" nor in
// "40.5".
bool wholeWord(const QString& text, const QString& word)
{
    // The word must have no letter or digit on its left and must end at the text's end or before a
    // character that is neither a letter, a digit nor a decimal point followed by a digit.
    for (qsizetype at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
        if (at > 0 && text[at - 1].isLetterOrNumber())
            continue;
        const qsizetype end = at + word.size();
        if (end == text.size())
            return true;
        const QChar next = text[end];
        // "40." at the end of a sentence still counts, because no digit follows the point.
        const bool decimals = (next == u'.' || next == u',') && end + 1 < text.size() && text[end + 1].isDigit();
        if (!next.isLetterOrNumber() && !decimals)
            return true;
    }
    return false;
}

// Words a search for the shape may use that descriptions do not always hold.
QString shapeWords(document::LabelShape shape)
{
    // Rectangle adds nothing, since a search for a rectangle has no extra word to find.
    switch (shape) {
    case document::LabelShape::Round: return QStringLiteral("round circle");
    case document::LabelShape::Ellipse: return QStringLiteral("oval elliptical");
    case document::LabelShape::Disc: return QStringLiteral("cd dvd disc");
    case document::LabelShape::Rectangle: break;
    }
    return {};
}

// The *.xml files of a folder by name; none when it does not exist.
QStringList xmlFiles(const QString& folder)
{
    QDir dir(folder);
    // QDir with an empty path means the current directory, so the empty check keeps the working
    // directory from being read as a template folder.
    if (folder.isEmpty() || !dir.exists())
        return {};
    // Sorted by name, so a folder's files are read in a fixed order and the first definition of a
    // part is the same on every run.
    QStringList names = dir.entryList({QStringLiteral("*.xml")}, QDir::Files | QDir::Readable, QDir::Name);
    QStringList paths;
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

// One file's templates and equivalent parts, in the order the file defines them.
struct Definition
{
    // Exactly one of sheet and equivalent is set; line() and place() read whichever it is.
    const StockTemplate* sheet = nullptr;
    const EquivalentPart* equivalent = nullptr;
    // The index into load's sources list; the built-in rolls get sources.size(), a source of their
    // own.
    int source = 0;                     // which folder or imported file it came from
    qint64 line() const { return sheet ? sheet->place.line : equivalent->place.line; }
    const SourcePlace& place() const { return sheet ? sheet->place : equivalent->place; }
};

} // namespace

// Six continuous rolls under kOwnBrand; for width 62 the part is "Roll-62", 62 mm wide, with a
// default length of 100 mm. QString::arg fills every %2 with the width.
QByteArray ownRollTemplates()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<Templates>\n";
    for (const int width : {12, 29, 38, 50, 54, 62}) {
        xml += QStringLiteral("  <Template brand=\"%1\" part=\"Roll-%2\" size=\"roll\" width=\"%2mm\" "
                              "description=\"Continuous roll, %2 mm wide\">\n"
                              "    <Meta category=\"label\"/>\n"
                              "    <Label-continuous id=\"0\" width=\"%2mm\" min_height=\"12.7mm\" max_height=\"1000mm\" "
                              "default_height=\"100mm\">\n"
                              "      <Markup-margin size=\"1.5mm\"/>\n"
                              "    </Label-continuous>\n"
                              "  </Template>\n")
                   .arg(kOwnBrand)
                   .arg(width)
                   .toUtf8();
    }
    return xml + "</Templates>\n";
}

// When the platform gives no app data location, userFolder stays empty and importFile refuses to
// import.
CatalogSources CatalogSources::standard(const QStringList& importedFiles)
{
    CatalogSources s;
    s.ownRolls = true;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty())
        s.userFolder = QDir(data).filePath(QStringLiteral("templates"));
    s.importedFiles = importedFiles;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        // Two candidate folders for each generic data location, kept in the order the platform
        // lists them; folders that do not exist are dropped later by load.
        s.systemFolders << QDir(dir).filePath(QStringLiteral("libglabels-3.0/templates"));
        s.systemFolders << QDir(dir).filePath(QStringLiteral("glabels-qt/templates"));
    }
    return s;
}

StockCatalog::StockCatalog(CatalogSources sources)
    : m_sources(std::move(sources))
{
}

void StockCatalog::ensureLoaded()
{
    // load sets m_loaded itself, so a load that reports problems is not retried.
    if (!m_loaded)
        load();
}

const std::vector<StockTemplate>& StockCatalog::templates()
{
    ensureLoaded();
    return m_templates;
}

const std::vector<StockProblem>& StockCatalog::problems()
{
    ensureLoaded();
    return m_problems;
}

const QStringList& StockCatalog::files()
{
    ensureLoaded();
    return m_files;
}

void StockCatalog::load()
{
    // Every derived vector is cleared, so pointers handed out by templates(), sorted(), search()
    // or find() do not survive a reload.
    m_loaded = true;
    m_templates.clear();
    m_problems.clear();
    m_files.clear();
    m_searchText.clear();
    m_wordsText.clear();
    m_shapeAndSizeText.clear();
    m_foldedPart.clear();

    // The places in order, each with the template files it holds. A file reached twice (an
    // imported file inside the user's folder, a data directory listed twice) is read once.
    struct Source
    {
        QString folder;                 // empty for an imported file
        QStringList files;
    };
    std::vector<Source> sources;
    QSet<QString> seenFiles;
    QSet<QString> seenFolders;
    auto addFolder = [&](const QString& folder) {
        // A folder that does not exist has an empty canonical path and is skipped without a
        // problem; two spellings of one folder are read once.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seenFolders.contains(canonical))
            return;
        seenFolders.insert(canonical);
        Source s{folder, {}};
        QStringList files = xmlFiles(folder);
        if (files.size() > kMaxFilesPerFolder) {
            m_problems.push_back({{folder, 0}, QStringLiteral("holds more than %1 files; the rest are skipped").arg(kMaxFilesPerFolder)});
            // xmlFiles sorts by name, so the files kept are the first ones alphabetically.
            files = files.mid(0, kMaxFilesPerFolder);
        }
        s.files = files;
        sources.push_back(std::move(s));
    };
    // The user's folder comes before the system folders, so its definitions win everywhere the
    // first one wins.
    addFolder(m_sources.userFolder);
    // An imported file gets an empty folder, which means it is always read as templates even when
    // its name is that of a reference file.
    for (const QString& file : m_sources.importedFiles)
        sources.push_back({QString(), {file}});
    for (const QString& folder : m_sources.systemFolders)
        addFolder(folder);

    // What templates refer to comes first, from every folder: a user's template may use a paper
    // size that only the system's list defines.
    m_papers = PaperTable();
    // m_papers is kept after load, so importFile can read a new file with the paper sizes of every
    // folder.
    PaperTable& papers = m_papers;
    QHash<QString, QString> categoryNames;
    QHash<QString, QString> vendorUrls;
    for (const Source& s : sources) {
        for (const QString& path : s.files) {
            if (s.folder.isEmpty() || !isReferenceFile(QFileInfo(path).fileName()))
                continue;
            m_files << path;
            ReferenceFile ref = readReferenceFile(path);
            for (const StockPaper& p : ref.papers)
                papers.add(p);
            // As with papers, the first source to name a category or a vendor wins; vendors are
            // keyed by folded name to match the lookup by brand below.
            for (const auto& [id, name] : ref.categories)
                if (!categoryNames.contains(id))
                    categoryNames.insert(id, name);
            for (const auto& [name, url] : ref.vendors)
                if (!vendorUrls.contains(name.toCaseFolded()))
                    vendorUrls.insert(name.toCaseFolded(), url);
            m_problems.insert(m_problems.end(), ref.problems.begin(), ref.problems.end());
        }
    }

    std::vector<TemplateFile> read;
    std::vector<int> readSource;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (const QString& path : sources[i].files) {
            if (!sources[i].folder.isEmpty() && isReferenceFile(QFileInfo(path).fileName()))
                continue;
            // The canonical path lets a file met through two routes be read only once.
            const QString canonical = QFileInfo(path).canonicalFilePath();
            if (!canonical.isEmpty() && seenFiles.contains(canonical))
                continue;
            seenFiles.insert(canonical);
            m_files << path;
            read.push_back(readTemplateFile(path, papers));
            // readSource stays index-aligned with read, so each definition can tell which source
            // it came from.
            readSource.push_back(int(i));
            const TemplateFile& f = read.back();
            m_problems.insert(m_problems.end(), f.problems.begin(), f.problems.end());
        }
    }

    if (m_sources.ownRolls) {
        // The rolls are read last and thus lose to any file that defines the same brand and part.
        read.push_back(readTemplateFile(ownRollTemplates(), kOwnRollsFile, papers));
        readSource.push_back(int(sources.size()));
        const TemplateFile& f = read.back();
        m_problems.insert(m_problems.end(), f.problems.begin(), f.problems.end());
    }

    // Every brand and part once: the first definition wins.
    std::vector<Definition> definitions;
    QHash<QString, std::size_t> byKey;
    for (std::size_t f = 0; f < read.size(); ++f) {
        std::vector<Definition> file;
        for (const StockTemplate& t : read[f].templates)
            file.push_back({&t, nullptr, readSource[f]});
        for (const EquivalentPart& e : read[f].equivalents)
            file.push_back({nullptr, &e, readSource[f]});
        // Sheets and equivalents of one file are merged by line, so within a file the earlier
        // definition wins whatever its kind; stable_sort keeps the read order for equal lines.
        std::stable_sort(file.begin(), file.end(), [](const Definition& a, const Definition& b) { return a.line() < b.line(); });
        for (const Definition& d : file) {
            const QString k = d.sheet ? key(d.sheet->brand, d.sheet->part) : key(d.equivalent->brand, d.equivalent->part);
            if (const auto it = byKey.constFind(k); it != byKey.constEnd()) {
                // A later source hiding an earlier one is what sources are for; twice in one
                // place is a slip worth a word.
                const Definition& first = definitions[*it];
                // Only a repeat from the same source is reported; the user's folder quietly hiding
                // a system template is expected.
                if (first.source == d.source)
                    m_problems.push_back({d.place(), QStringLiteral("this sheet is defined again and skipped; the definition at %1:%2 is kept")
                                                         .arg(first.place().file)
                                                         .arg(first.place().line)});
                continue;
            }
            if (definitions.size() >= kMaxCatalogTemplates) {
                m_problems.push_back({d.place(), QStringLiteral("the catalogue holds %1 sheets; the rest are skipped").arg(kMaxCatalogTemplates)});
                // break ends this file only; each later file stops at the same check.
                break;
            }
            // byKey maps a key to its index in definitions, which the equiv resolution below looks
            // up.
            byKey.insert(k, definitions.size());
            definitions.push_back(d);
        }
    }

    // Definitions keep their order, so m_templates lists sheets and resolved equivalents in the
    // order they were first defined.
    for (const Definition& d : definitions) {
        if (d.sheet) {
            m_templates.push_back(*d.sheet);
            continue;
        }
        // Follow the chain of equivalents to a sheet defined in full.
        const EquivalentPart& e = *d.equivalent;
        // Trace: A equiv B, B equiv C, C a full sheet; chain goes [A], then [A, B], then [A, B,
        // C], and at ends on C.
        QStringList chain{e.part};
        const Definition* at = &d;
        QString problem;
        while (!at->sheet) {
            const QString next = at->equivalent->equivalentOf;
            // An equiv is looked up under its own brand only, so it never resolves to another
            // brand's part.
            const auto it = byKey.constFind(key(e.brand, next));
            if (it == byKey.constEnd()) {
                problem = QStringLiteral("%1 %2 is skipped: its equiv names part %3, which no template of %1 defines")
                              .arg(e.brand, e.part, next);
                break;
            }
            // The chain starts with e.part, so a part that names itself is caught at once as "A →
            // A".
            if (chain.contains(next, Qt::CaseInsensitive)) {
                problem = QStringLiteral("%1 %2 is skipped: its equiv references go round in a loop (%3)")
                              .arg(e.brand, e.part, (chain << next).join(QStringLiteral(" → ")));
                break;
            }
            if (chain.size() > kMaxEquivalentChain) {
                problem = QStringLiteral("%1 %2 is skipped: its equiv references go on for more than %3 steps")
                              .arg(e.brand, e.part)
                              .arg(kMaxEquivalentChain);
                break;
            }
            chain << next;
            at = &definitions[*it];
        }
        if (!problem.isEmpty()) {
            m_problems.push_back({e.place, problem});
            continue;
        }
        // A copy of the full sheet under the equivalent's name: equivalentOf is e's direct target
        // (B above, not C), the description is kept unless e gives one, and the place points at e
        // so problems and imports count it in e's file.
        StockTemplate t = *at->sheet;
        t.part = e.part;
        t.equivalentOf = e.equivalentOf;
        if (!e.description.isEmpty())
            t.description = e.description;
        t.place = e.place;
        m_templates.push_back(std::move(t));
    }

    m_searchText.reserve(m_templates.size());
    m_wordsText.reserve(m_templates.size());
    m_shapeAndSizeText.reserve(m_templates.size());
    m_foldedPart.reserve(m_templates.size());
    for (StockTemplate& t : m_templates) {
        for (const QString& id : t.categories)
            t.categoryNames << categoryNames.value(id, id);
        t.vendorUrl = vendorUrls.value(t.brand.toCaseFolded());
        const QStringList shapeAndSize{shapeWords(t.shape), labelSizeText(t, settings::units::kMillimeters),
                                       labelSizeText(t, settings::units::kInches)};
        const QStringList words{t.brand,       t.description, t.paper.name, t.categoryNames.join(u' '),
                                shapeAndSize.join(u' '), QString::number(t.labelsPerSheet())};
        // Only the search text carries the part numbers; m_wordsText leaves them out, so ranks 2
        // and 3 below look at what the pack says and not at digits inside a part.
        m_searchText.push_back((QStringList{t.part, t.equivalentOf} + words).join(u' ').toCaseFolded());
        m_wordsText.push_back(words.join(u' ').toCaseFolded());
        m_shapeAndSizeText.push_back(shapeAndSize.join(u' ').toCaseFolded());
        m_foldedPart.push_back(t.part.toCaseFolded());
    }
}

std::vector<const StockTemplate*> StockCatalog::search(const QString& words, std::size_t limit)
{
    ensureLoaded();
    // simplified folds runs of white space, so the query that rank 0 compares has single spaces.
    const QString query = words.simplified().toCaseFolded();
    const QStringList tokens = query.split(u' ', Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return {};

    struct Match
    {
        std::size_t index;
        int rank;
        qsizetype shapeOrSize;          // words that are whole words of the shape and size
    };
    const auto all = [&](auto&& test) { return std::all_of(tokens.begin(), tokens.end(), test); };
    std::vector<Match> matches;
    for (std::size_t i = 0; i < m_templates.size(); ++i) {
        const QString& text = m_searchText[i];
        // Every token must occur somewhere in the search text, as any substring; the ranks below
        // only order what passes.
        if (!all([&](const QString& w) { return text.contains(w); }))
            continue;
        const QString& part = m_foldedPart[i];
        const QString& words = m_wordsText[i];
        // A word the pack says (the shape, the size, the description) tells more than the same
        // digits inside a part number: "round 40" is a 40 mm round label before an RC-400.
        int rank = 5;
        // Rank 0 is the part alone or brand, space, part, equal to the whole query, e.g. "avery
        // l7160".
        if (part == query || m_templates[i].brand.toCaseFolded() + u' ' + part == query)
            rank = 0;
        else if (std::any_of(tokens.begin(), tokens.end(), [&](const QString& w) { return part.startsWith(w); }))
            rank = 1;
        else if (all([&](const QString& w) { return wholeWord(words, w); }))
            rank = 2;
        else if (all([&](const QString& w) { return startsWord(words, w); }))
            rank = 3;
        else if (all([&](const QString& w) { return startsWord(text, w); }))
            rank = 4;
        // Counts the tokens that are whole words of the shape and size, so "round 40" puts a 40 mm
        // round label ahead of others at the same rank.
        const qsizetype shapeOrSize = std::count_if(tokens.begin(), tokens.end(), [&](const QString& w) {
            return wholeWord(m_shapeAndSizeText[i], w);
        });
        matches.push_back({i, rank, shapeOrSize});
    }
    std::sort(matches.begin(), matches.end(), [this](const Match& a, const Match& b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.shapeOrSize != b.shapeOrSize)
            return a.shapeOrSize > b.shapeOrSize;
        // Equal ranks and counts fall back to catalogue order: brand, then part.
        return before(a.index, b.index);
    });
    std::vector<const StockTemplate*> result;
    // limit caps only the result; every template is still matched and sorted.
    for (std::size_t i = 0; i < matches.size() && i < limit; ++i)
        result.push_back(&m_templates[matches[i].index]);
    return result;
}

bool StockCatalog::before(std::size_t a, std::size_t b) const
{
    const StockTemplate& x = m_templates[a];
    const StockTemplate& y = m_templates[b];
    // Brands compare case-insensitively, parts naturally on their folded form, and the index
    // breaks ties, so no two templates are equal and std::sort gives the same order every time.
    if (const int c = x.brand.compare(y.brand, Qt::CaseInsensitive); c != 0)
        return c < 0;
    if (const int c = compareNatural(m_foldedPart[a], m_foldedPart[b]); c != 0)
        return c < 0;
    return a < b;
}

std::vector<const StockTemplate*> StockCatalog::sorted()
{
    ensureLoaded();
    // An index permutation is sorted rather than the templates, so m_templates and its parallel
    // vectors stay aligned.
    std::vector<std::size_t> order(m_templates.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) { return before(a, b); });
    std::vector<const StockTemplate*> result;
    result.reserve(order.size());
    for (const std::size_t i : order)
        result.push_back(&m_templates[i]);
    return result;
}

const StockTemplate* StockCatalog::find(const QString& brand, const QString& part)
{
    ensureLoaded();
    // Trimmed and folded the same way m_foldedPart is, so " L7160 " finds "l7160".
    const QString b = brand.trimmed().toCaseFolded();
    const QString p = part.trimmed().toCaseFolded();
    // A linear scan that returns the first match in m_templates order.
    for (std::size_t i = 0; i < m_templates.size(); ++i)
        if (m_foldedPart[i] == p && m_templates[i].brand.toCaseFolded() == b)
            return &m_templates[i];
    return nullptr;
}

const StockTemplate* StockCatalog::find(const QString& brandAndPart)
{
    // Tries each split into brand and part, shortest brand first: "Avery Zweckform L7160" tries
    // brand "Avery" with part "Zweckform L7160", then brand "Avery Zweckform" with part "L7160". A
    // single word has no split and gives nullptr.
    const QStringList words = brandAndPart.simplified().split(u' ', Qt::SkipEmptyParts);
    for (qsizetype n = 1; n < words.size(); ++n)
        if (const StockTemplate* t = find(words.mid(0, n).join(u' '), words.mid(n).join(u' ')))
            return t;
    return nullptr;
}

ImportResult StockCatalog::importFile(const QString& path)
{
    // Loading first fills m_papers, which the trial read below needs.
    ensureLoaded();
    ImportResult result;
    if (m_sources.userFolder.isEmpty()) {
        result.error = QStringLiteral("there is no folder for your own templates");
        return result;
    }
    const std::optional<QByteArray> bytes = readTemplateBytes(path, result.problems);
    if (!bytes) {
        result.error = QStringLiteral("%1 cannot be read").arg(QDir::toNativeSeparators(path));
        return result;
    }
    // Read as the catalogue reads it, with the paper sizes of every folder, before anything is
    // copied: a file that brings nothing must not be left in the folder to fail every load.
    const TemplateFile file = readTemplateFile(*bytes, path, m_papers);
    result.problems = file.problems;
    if (file.skipped || (file.templates.empty() && file.equivalents.empty())) {
        result.error = file.skipped ? QStringLiteral("%1 is not a file of label templates").arg(QDir::toNativeSeparators(path))
                                    : QStringLiteral("%1 holds no sheet that can be used").arg(QDir::toNativeSeparators(path));
        return result;
    }

    QDir folder(m_sources.userFolder);
    if (!folder.mkpath(QStringLiteral("."))) {
        result.error = QStringLiteral("the folder %1 cannot be made").arg(QDir::toNativeSeparators(folder.path()));
        return result;
    }
    const QFileInfo source(path);
    // A name such as ".xml" has an empty complete base name and becomes "templates".
    QString base = source.completeBaseName().isEmpty() ? QStringLiteral("templates") : source.completeBaseName();
    // The names the folder keeps for paper sizes, categories and vendors would not be read as
    // templates.
    if (isReferenceFile(base + QStringLiteral(".xml")))
        base.prepend(QStringLiteral("imported-"));
    QString target = folder.filePath(base + QStringLiteral(".xml"));
    // A file picked from the user's folder itself is not copied onto itself; the catalogue is just
    // reloaded.
    if (QFileInfo(target).canonicalFilePath() == source.canonicalFilePath()) {
        load();
    } else {
        // The first free name wins: "labels.xml", then "labels (2).xml", "labels (3).xml" and so
        // on.
        for (int n = 2; QFileInfo::exists(target); ++n)
            target = folder.filePath(QStringLiteral("%1 (%2).xml").arg(base).arg(n));
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no half-written template in the folder.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(*bytes) != bytes->size() || !out.commit()) {
            result.error = QStringLiteral("%1 cannot be written (%2)").arg(QDir::toNativeSeparators(target), out.errorString());
            return result;
        }
        load();
    }
    result.copiedTo = target;
    // What the catalogue now says of the copy: equivalents resolved across every folder.
    result.problems.clear();
    for (const StockProblem& p : m_problems)
        if (p.place.file == target)
            result.problems.push_back(p);
    // Counts only what survived the reload, so a sheet hidden by an earlier source or skipped for
    // a broken equiv is not counted.
    for (const StockTemplate& t : m_templates)
        if (t.place.file == target)
            ++result.sheets;
    return result;
}

} // namespace quillmark::stock
