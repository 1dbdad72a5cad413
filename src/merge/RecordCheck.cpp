/*
 * Before a merge, goes once through the chosen range of records to find what would go wrong with
 * each one: a copies field that is not a number in range, a barcode value the encoder refuses, a
 * picture field whose file cannot be used, and texts that do not fit their width even at their
 * smallest size. needsRecordCheck tells whether a design calls for this pass at all. checkRecords
 * first collects the barcode items, picture tokens and fitted texts of the design, then reads the
 * records through a cursor and expands each item's tokens with the record's values and label
 * number. A record with a problem gets zero copies, and the copies of every record go into the
 * RecordLabels the result carries.
 */
#include "merge/RecordCheck.h"

#include "document/BarcodeRecord.h"
#include "document/ClipField.h"
#include "document/MergeRecord.h"
#include "document/TextFit.h"
#include "document/itemList.h"
#include "merge/LabelStandIns.h"
#include "merge/Tokens.h"
#include "render/barcode/BarcodeCatalogue.h"
#include "render/barcode/BarcodeEncoding.h"
#include "render/text/TextFit.h"

#include <QHash>

#include <algorithm>

namespace quillmark::merge {

namespace {

// Values of one code already encoded, and what came of them; forgotten past this many, so that
// a file of a million different values costs no more than this.
constexpr qsizetype kKeptVerdicts = 4096;
// Progress is reported, and cancelling is checked, at records first, first + 256, and so on.
constexpr std::int64_t kProgressEvery = 256;

QString codeName(const document::itemRec_t& code)
{
    const document::BarcodeOptions o = document::barcodeOptions(code);
    const std::optional<render::barcode::Symbology> s = render::barcode::findSymbology(o.symbology, o.variant);
    // RecordProblem::text relies on the " code" ending to say "was refused".
    return s ? QStringLiteral("the %1 code").arg(s->name) : QStringLiteral("a code");
}

// One per barcode item, with its options and name worked out once for the whole run.
struct CodeCheck
{
    const document::itemRec_t* item;
    document::BarcodeOptions options;
    QString name;
    QHash<QString, QString> verdicts;   // value to the reason it was refused, empty when it was not

    // Why the library refuses `data`, or empty.
    QString refusal(const QString& data)
    {
        // A value seen before returns its cached verdict without encoding again, an empty verdict
        // included.
        if (const auto known = verdicts.constFind(data); known != verdicts.cend())
            return *known;
        // The whole cache is dropped once full rather than its oldest entries, so it never holds
        // more than kKeptVerdicts values.
        if (verdicts.size() >= kKeptVerdicts)
            verdicts.clear();
        const render::barcode::BarcodeEncoding e = render::barcode::encodeBarcode(options, data);
        // A refusal without a message still gives a non-empty reason, so that empty always means
        // accepted.
        const QString reason = e.refused() ? (e.message.isEmpty() ? QStringLiteral("refused") : e.message) : QString();
        verdicts.insert(data, reason);
        return reason;
    }
};

// The copies a field gives, or why it gives none.
std::optional<std::int32_t> copiesOf(const QString& value, QString& reason)
{
    bool ok = false;
    // Surrounding spaces are ignored: " 3 " gives 3, while "2.5" is not a number and "-1" is out
    // of range. 0 is allowed and gives no labels.
    const qlonglong n = value.trimmed().toLongLong(&ok);
    if (!ok) {
        reason = QStringLiteral("it is not a number");
        return std::nullopt;
    }
    if (n < 0 || n > document::kMaxMergeCopies) {
        reason = QStringLiteral("copies go from 0 to %1").arg(document::kMaxMergeCopies);
        return std::nullopt;
    }
    return std::int32_t(n);
}

// The first field a text names.
QString firstField(const document::itemRec_t& text)
{
    // Fields are taken in the order of the text; a text that names none gives empty.
    for (const TextPiece& piece : splitTokens(document::textView(&text)))
        if (piece.kind == TextPiece::Kind::Field)
            return QString::fromStdU16String(piece.text);
    return QString();
}

bool fitsAWidth(const document::itemRec_t& r)
{
    // Only texts with a fit setting can be cut.
    return r.item.kind == document::kind::kText && document::textFit(r).has_value();
}

constexpr qsizetype kShownTextStart = 30;

} // namespace

QString CutText::text() const
{
    return QStringLiteral("Record %1: the text \"%2\" (field %3) does not fit its width at its smallest size; it is cut.")
        .arg(record)
        .arg(start, field);
}

// Example: with 12 cut texts counted and 10 listed, an extra line reports 2 more.
QStringList RecordCheck::cutLines() const
{
    QStringList lines;
    for (const CutText& c : cutTexts)
        lines << c.text();
    if (cutCount > std::int64_t(cutTexts.size()))
        lines << QStringLiteral("... and %1 texts more are cut.").arg(cutCount - std::int64_t(cutTexts.size()));
    return lines;
}

QString RecordProblem::text() const
{
    // Codes carry a name ending in " code" from codeName; the copies and the picture read "cannot
    // be used".
    const bool code = what.endsWith(QLatin1String(" code"));
    return QStringLiteral("Record %1: %2 \"%3\" %4: %5.")
        .arg(record)
        .arg(what, value, code ? QStringLiteral("was refused") : QStringLiteral("cannot be used"), reason);
}

QStringList RecordCheck::lines() const
{
    QStringList lines;
    for (const RecordProblem& p : problems)
        lines << p.text();
    if (badRecords > std::int64_t(problems.size()))
        lines << QStringLiteral("... and %1 records more.").arg(badRecords - std::int64_t(problems.size()));
    return lines;
}

bool needsRecordCheck(const document::itemList_t& design, const document::MergeSettings& settings)
{
    // A copies field alone calls for the pass, since every record's count must be read.
    if (!settings.copiesField.isEmpty())
        return true;
    const std::vector<const document::itemRec_t*> items = tokenTexts(design);
    return std::any_of(items.begin(), items.end(), [](const document::itemRec_t* r) {
        return r->item.kind == document::kind::kBarcode || r->item.kind == document::kind::kPictureClip
               || fitsAWidth(*r);
    });
}

std::optional<RecordCheck> checkRecords(const MergeRun::Setup& setup, QString& problem, const ScanProgress& progress)
{
    RecordCheck check;
    auto labels = std::make_shared<RecordLabels>();
    const document::MergeSettings& s = setup.settings;
    const MergeSource* source = setup.source;
    // Without a source or a design, an empty check is still given its labels object.
    if (!source || !setup.design) {
        check.labels = labels;
        return check;
    }
    const FieldTable fields(source->fieldNames());
    int copiesColumn = -1;
    if (!s.copiesField.isEmpty()) {
        copiesColumn = fields.indexOf(s.copiesField);
        // A missing copies field refuses the whole run, and the message lists the fields the file
        // has.
        if (copiesColumn < 0) {
            problem = QStringLiteral("The data file has no field \"%1\" to give the copies (its fields are: %2).")
                          .arg(s.copiesField, source->fieldNames().join(QLatin1String(", ")));
            return std::nullopt;
        }
    }
    std::vector<CodeCheck> codes;
    std::vector<std::u16string> pictureTokens;    // of the clips that show a field's picture
    std::vector<const document::itemRec_t*> fitted;
    // The design is searched once; each record below only expands what is gathered here.
    for (const document::itemRec_t* item : tokenTexts(*setup.design)) {
        if (fitsAWidth(*item))
            fitted.push_back(item);
        if (item->item.kind == document::kind::kBarcode)
            codes.push_back({item, document::barcodeOptions(*item), codeName(*item), {}});
        if (const std::optional<document::ClipPictureField> field = document::clipPictureField(*item))
            pictureTokens.push_back(fieldToken(field->name).toStdU16String());
    }
    const QString folder = pictureFolderOf(setup);
    const document::ScreenMetrics& metrics = document::screenMetrics();

    const std::int64_t count = source->recordCount();
    // Example: firstRecord 0 and lastRecord 0 with 50 records give records 1 to 50; a lastRecord
    // past the count stops at the count.
    const std::int64_t first = std::max<std::int64_t>(1, s.firstRecord);
    const std::int64_t last = s.lastRecord > 0 ? std::min<std::int64_t>(s.lastRecord, count) : count;
    const ExpansionContext context{&fields, setup.date, setup.locale};
    SourceError error;
    // The cursor counts from zero, so it starts at first - 1. With an empty range the loop does
    // not run.
    std::unique_ptr<RecordCursor> cursor = first <= last ? source->cursor(first - 1, error) : nullptr;
    if (first <= last && !cursor) {
        problem = error.text();
        return std::nullopt;
    }
    RecordValues values;
    std::int64_t label = 0;
    for (std::int64_t record = first; record <= last; ++record) {
        if (progress && (record - first) % kProgressEvery == 0 && !progress(record - first, last - first + 1)) {
            problem = QStringLiteral("Reading the records was cancelled.");
            return std::nullopt;
        }
        if (!cursor->next(values)) {
            // A cursor that gives fewer records than recordCount reports an early end.
            problem = cursor->error() ? cursor->error()->text() : QStringLiteral("The data file ends early.");
            return std::nullopt;
        }
        std::vector<RecordProblem> found;
        // The setting's copies, at least 1, unless a copies field gives its own count, which may
        // be 0.
        std::int32_t copies = std::max(1, s.copies);
        if (copiesColumn >= 0) {
            const QString value = values[std::size_t(copiesColumn)];
            QString reason;
            if (const std::optional<std::int32_t> n = copiesOf(value, reason))
                copies = *n;
            else
                found.push_back({record, QStringLiteral("the copies"), value, reason});
        }
        // The label number is firstNumber plus the labels given so far, so a code sees the number
        // this record's first label will carry.
        const LabelValues labelValues{&values, s.firstNumber + label};
        for (CodeCheck& code : codes) {
            const QString data = QString::fromStdU16String(
                expandTokens(document::textView(code.item), context, labelValues));
            if (const QString reason = code.refusal(data); !reason.isEmpty())
                found.push_back({record, code.name, data, reason});
        }
        // Each file is read once: the pictures stay in their cache for the labels.
        for (const std::u16string& token : pictureTokens) {
            const QString value = QString::fromStdU16String(expandTokens(token, context, labelValues));
            QString reason;
            // A value that gives no picture without giving a reason is not counted as a problem.
            if (!pictureOfValue(value, folder, &reason) && !reason.isEmpty())
                found.push_back({record, QStringLiteral("the picture"), value, reason});
        }
        for (const document::itemRec_t* text : fitted) {
            std::u16string filled = expandTokens(document::textView(text), context, labelValues);
            // A copy of the text filled with this record's values is measured; cut means it does
            // not fit even at its smallest size.
            const std::unique_ptr<document::itemRec_t> standIn = makeStandIn(*text, std::move(filled), metrics);
            if (!render::text::fitText(*standIn, *document::textFit(*standIn), metrics).cut)
                continue;
            // Only the first kListedProblems cut texts are kept for display, but every one is
            // counted.
            if (check.cutTexts.size() < RecordCheck::kListedProblems) {
                QString start = QString::fromStdU16String(standIn->wideText);
                // The separator is shown as a space so that the start of the text fits on one
                // line.
                start.replace(QChar(document::kTextSeparator), QLatin1Char(' '));
                if (start.size() > kShownTextStart)
                    start = start.left(kShownTextStart) + QStringLiteral("...");
                check.cutTexts.push_back({record, firstField(*text), start});
            }
            ++check.cutCount;
        }
        // The record is counted once, however many problems it has. Its problems are listed up to
        // the limit, and it is given no labels. Cut texts alone do not zero a record's copies.
        if (!found.empty()) {
            ++check.badRecords;
            for (RecordProblem& p : found)
                if (check.problems.size() < RecordCheck::kListedProblems)
                    check.problems.push_back(std::move(p));
            copies = 0;
        }
        // One entry per record, zero included, and the label count moves on by the same amount.
        labels->add(copies);
        label += copies;
    }
    // A last report of the full range, so that the progress ends at its total.
    if (progress)
        progress(last - first + 1, last - first + 1);
    check.labels = std::move(labels);
    return check;
}

} // namespace quillmark::merge
