#pragma once

#include "stock/PaperTable.h"
#include "stock/StockTemplate.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace quillmark::stock {

// Where the catalogue reads from, in order: a sheet defined in an earlier place hides one of the
// same brand and part in a later place, so the user's own definitions win over the system's.
struct CatalogSources
{
    QString userFolder;                 // every *.xml in it
    QStringList importedFiles;
    QStringList systemFolders;          // every *.xml in each
    // The program's own continuous rolls (ownRollTemplates), after everything else.
    bool ownRolls = false;

    // The user's folder ("templates" under the application's data location), the given imported
    // files, the databases of the label-template format under every XDG data directory, and the
    // program's own rolls.
    static CatalogSources standard(const QStringList& importedFiles = {});
};

// The program's own stock: continuous rolls of the common widths (12, 29, 38, 50, 54 and 62 mm),
// as a template file of brand kOwnBrand, parts "Roll-62" and so on.
QByteArray ownRollTemplates();
inline const QString kOwnBrand = QStringLiteral("Quillmark");
inline const QString kOwnRollsFile = QStringLiteral("(Quillmark's own rolls)");

// A folder may hold this many template files; the rest are skipped with a problem.
inline constexpr int kMaxFilesPerFolder = 2000;
// The catalogue stops taking templates beyond this many, whatever the files hold.
inline constexpr std::size_t kMaxCatalogTemplates = 200000;

// What importing a template file came to: where it was copied, the sheets it brought, and what
// was wrong in it (each problem naming the file and the line). `error` says why nothing was
// imported.
struct ImportResult
{
    QString copiedTo;
    std::size_t sheets = 0;
    std::vector<StockProblem> problems;
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Every sheet of labels and cards the sources define, for searching by what is printed on the
// pack: part number, brand, words of the description. Nothing is read until the catalogue is
// first asked for something, so that owning one costs nothing at start-up.
//
// Problems (files that could not be read, templates skipped, `equiv` references that lead
// nowhere or in a loop) are collected, each naming its file and line; they never stop the rest
// from loading. Pointers into the catalogue stay valid until load() runs again.
class StockCatalog
{
public:
    explicit StockCatalog(CatalogSources sources = CatalogSources::standard());

    bool isLoaded() const { return m_loaded; }
    // Reads every source (again).
    void load();

    const std::vector<StockTemplate>& templates();
    const std::vector<StockProblem>& problems();
    // The files read (those that list paper sizes, categories and vendors first), in order.
    const QStringList& files();

    // The templates matching every word of `words` in their brand, part, description, paper,
    // categories, shape, label size or count (case does not matter; a word may match inside
    // another, "7163" finds "L7163"), best first: the part itself, then parts beginning with a
    // word, then sheets where every word is a whole word of what the pack says (all but the part
    // numbers), then where every word begins one, then where every word begins a word anywhere,
    // then the rest; within each, sheets whose shape and size hold more of the words first, then
    // by brand and part. Empty words match nothing. At most `limit` results.
    std::vector<const StockTemplate*> search(const QString& words, std::size_t limit = 500);

    // Every template, by brand and then part as people count ("L7160" before "L71600").
    std::vector<const StockTemplate*> sorted();

    // The template of `brand` and `part`, case not mattering, or null.
    const StockTemplate* find(const QString& brand, const QString& part);
    // The same from "BRAND PART" as a person types it (brands may have blanks: "Online Labels
    // OL100").
    const StockTemplate* find(const QString& brandAndPart);

    const CatalogSources& sources() const { return m_sources; }

    // Copies a template file into the user's folder, then reads the catalogue again. A file that
    // cannot be read as the format, or holds no sheet the catalogue can take, is not copied. The
    // copy never replaces a file already there: a name in use gets a number. Problems of sheets
    // the file holds beside good ones are reported, and those sheets are skipped as on loading.
    ImportResult importFile(const QString& path);

private:
    void ensureLoaded();
    // Brand, then part as people count, then the order of the sources.
    bool before(std::size_t a, std::size_t b) const;

    CatalogSources m_sources;
    PaperTable m_papers;
    bool m_loaded = false;
    std::vector<StockTemplate> m_templates;
    std::vector<StockProblem> m_problems;
    QStringList m_files;
    std::vector<QString> m_searchText;  // per template: what a search looks through, case-folded
    std::vector<QString> m_wordsText;   // the same but the part numbers
    std::vector<QString> m_shapeAndSizeText;
    std::vector<QString> m_foldedPart;
};

} // namespace quillmark::stock
