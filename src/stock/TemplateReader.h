#pragma once

#include "stock/PaperTable.h"
#include "stock/StockTemplate.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace quillmark::stock {

// The bounds a file of the label-template format is held to before anything is kept of it.
inline constexpr qint64 kMaxTemplateFileBytes = 16 << 20;
inline constexpr std::size_t kMaxTemplatesPerFile = 20000;
inline constexpr int kMaxDescriptionChars = 1000;
inline constexpr int kMaxCategoriesPerTemplate = 32;

// A template that names another part as the same sheet ("equiv"): resolved by the catalogue
// once every file is read, since the sheet it names may be defined later or elsewhere.
struct EquivalentPart
{
    QString brand;
    QString part;
    QString equivalentOf;
    QString description;                        // its own, when it has one
    SourcePlace place;
};

struct TemplateFile
{
    std::vector<StockTemplate> templates;       // in file order; categoryNames, vendorUrl unset
    std::vector<EquivalentPart> equivalents;
    std::vector<StockProblem> problems;
    // The file could not be read as XML (or at all): nothing of it was kept.
    bool skipped = false;
};

// Reads the templates of one file of the label-template format. A template that breaks a rule
// (a missing attribute, a length that is no length, negative or beyond 2 m, a grid of no labels
// or of more than a sheet can hold, a label more than half off the paper) is skipped with a
// problem naming the file, its line and what is wrong; the others are kept. XML that breaks
// inside a template skips that template alone; XML that breaks elsewhere skips the rest of the
// file (the whole file when nothing came before). `fileName` is what problems name.
TemplateFile readTemplateFile(const QByteArray& bytes, const QString& fileName, const PaperTable& papers);
// The same from a file on disk, refused before reading when it is larger than the bound.
TemplateFile readTemplateFile(const QString& path, const PaperTable& papers);
// The bytes of a template file, or none with a problem naming it when it cannot be read whole or
// is larger than the bound.
std::optional<QByteArray> readTemplateBytes(const QString& path, std::vector<StockProblem>& problems);

// The reference files that sit beside the templates: paper sizes, category names and vendors.
// Entries that break a rule are skipped with a problem, as templates are.
struct ReferenceFile
{
    std::vector<StockPaper> papers;
    std::vector<std::pair<QString, QString>> categories;   // id, name
    std::vector<std::pair<QString, QString>> vendors;      // name, url
    std::vector<StockProblem> problems;
};
ReferenceFile readReferenceFile(const QString& path);
ReferenceFile readReferenceFile(const QByteArray& bytes, const QString& fileName);

} // namespace quillmark::stock
