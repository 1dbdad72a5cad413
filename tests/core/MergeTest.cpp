// Tokens in texts and what a merge prints: the expansion of fields, counters and dates, the
// stand-ins a label draws, the plan of labels over sheets, the merge record in the file, and
// a merged design exported as a many-page PDF and as a picture per sheet.
#include "SheetFixtures.h"

#include "document/BarcodeRecord.h"
#include "document/ClipField.h"
#include "document/DesignFile.h"
#include "document/DesignJson.h"
#include "document/MergeRecord.h"
#include "merge/LabelPlan.h"
#include "merge/LabelStandIns.h"
#include "merge/MergeRun.h"
#include "merge/RecordCheck.h"
#include "merge/Tokens.h"
#include "output/Export.h"
#include "output/SheetLayout.h"
#include "output/SheetSeries.h"
#include "render/StandardEffects.h"
#include "render/text/TextLayout.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace quillmark::testing {
namespace {

using namespace quillmark::merge;
namespace dt = settings::designType;
namespace un = settings::units;

std::u16string u(const char* s) { return QString::fromUtf8(s).toStdU16String(); }

itemRec_t* addText(itemList_t& design, const char* text, std::int32_t stack, std::uint8_t justification = 1)
{
    itemRec_t* t = design.append(document::kind::kText);
    document::setFontName(*t, "Liberation Sans");
    document::setText(t, u(text));
    t->item.fontSize = 12;
    t->item.fontWeight = 400;
    t->item.x1 = 20;
    t->item.y1 = 60;
    t->item.x2 = 200;
    t->item.y2 = 60;
    t->item.textOptions[3] = justification;
    t->setStackOrder(stack);
    render::text::computeTextBox(*t, kScreen96);
    return t;
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

QByteArray names(int count)
{
    QByteArray bytes = "Name,City\n";
    for (int i = 1; i <= count; ++i)
        bytes += "Person " + QByteArray::number(i) + ",Town\n";
    return bytes;
}

QString tool(const QString& name, const QStringList& arguments)
{
    QProcess process;
    process.start(name, arguments);
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

} // namespace

TEST(MergeTokens, ExpandFieldsCountersDatesAndDollars)
{
    const FieldTable fields(QStringList{"Name", "City", "Note"});
    const RecordValues record{"Ann", "Oslo", "two\r\nlines"};
    ExpansionContext context{&fields, QDate(2024, 3, 7), QLocale(QLocale::English, QLocale::UnitedKingdom)};
    struct Case
    {
        const char* text;
        std::int64_t number;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"Dear ${Name} of ${ City }", 1, "Dear Ann of Oslo"},
        {"No. ${#}", 7, "No. 7"},
        {"No. ${#:0000}", 7, "No. 0007"},
        {"${#:00}", 12345, "12345"},
        {"${date:yyyy-MM-dd}", 1, "2024-03-07"},
        {"${date:d MMMM}", 1, "7 March"},
        {"${date}", 1, "07/03/2024"},
        {"$$5 and $${Name}", 1, "$5 and ${Name}"},
        {"${Note}", 1, "two\xDF\xAClines"},   // a line break in a value is a line of the text
        // Not tokens: they stand as typed.
        {"${Name", 1, "${Name"},
        {"${#:00a} ${} $x ${a{b}", 1, "${#:00a} ${} $x ${a{b}"},
        {"$", 1, "$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::set<QString> missing;
        EXPECT_EQ(QString::fromStdU16String(expandTokens(u(c.text), context, {&record, c.number}, &missing)),
                  QString::fromUtf8(c.expected));
        EXPECT_TRUE(missing.empty());
    }
}

TEST(MergeTokens, MissingFieldsPrintEmptyAndAreListedOnce)
{
    const FieldTable fields(QStringList{"Name"});
    const RecordValues record{"Ann"};
    const ExpansionContext context{&fields, QDate(2024, 1, 1), QLocale::c()};
    std::set<QString> missing;
    EXPECT_EQ(expandTokens(u"${Nmae}|${Name}|${Nmae}|${Zip}", context, {&record, 1}, &missing), u"|Ann||");
    EXPECT_EQ(missing, (std::set<QString>{"Nmae", "Zip"}));
    EXPECT_EQ(missingFieldsWarning(missing, true), "The data file has no field \"Nmae\", \"Zip\"; they print empty.");

    // Without a data file every field is missing; counters and dates still work.
    missing.clear();
    const ExpansionContext none{nullptr, QDate(2024, 1, 1), QLocale::c()};
    EXPECT_EQ(expandTokens(u"${Name}#${#:000}", none, {nullptr, 4}, &missing), u"#004");
    EXPECT_EQ(missing, (std::set<QString>{"Name"}));
}

TEST(MergeTokens, SplitIntoPiecesAndOnlyTokensCount)
{
    EXPECT_EQ(splitTokens(u"Hi ${Name}, ${#:00}${date:yy}"),
              (std::vector<TextPiece>{{TextPiece::Kind::Text, u"Hi ", 0},
                                      {TextPiece::Kind::Field, u"Name", 0},
                                      {TextPiece::Kind::Text, u", ", 0},
                                      {TextPiece::Kind::Number, u"", 2},
                                      {TextPiece::Kind::Date, u"yy", 0}}));
    EXPECT_FALSE(holdsTokens(u"costs $5 {not}"));
    EXPECT_TRUE(holdsTokens(u"costs $$5"));
    EXPECT_TRUE(holdsTokens(u"${x}"));
    EXPECT_EQ(fieldToken("Last name"), "${Last name}");

    using Kind = TextPiece::Kind;
    const struct {
        std::u16string text;
        std::vector<TextPiece> pieces;
    } cases[] = {
        {u"${a${b}", {{Kind::Text, u"${a", 0}, {Kind::Field, u"b", 0}}},
        {u"${ Name }!", {{Kind::Field, u"Name", 0}, {Kind::Text, u"!", 0}}},
        {u"${a\nb}", {{Kind::Text, u"${a\nb}", 0}}},
        {u"${{x}}", {{Kind::Text, u"${{x}}", 0}}},
        {u"$${x}", {{Kind::Text, u"${x}", 0}}},
        {u"${}${#:0a}", {{Kind::Text, u"${}${#:0a}", 0}}},
        {u"${x", {{Kind::Text, u"${x", 0}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitTokens(c.text), c.pieces) << QString::fromStdU16String(c.text).toStdString();

    // 200,000 tokens left open, each once searched to the end for its brace: 45 s, now one pass.
    std::u16string open;
    for (int i = 0; i < 200000; ++i)
        open += u"${";
    EXPECT_EQ(splitTokens(open), (std::vector<TextPiece>{{Kind::Text, open, 0}}));
}

// The canvas keeps a stand-in per text as long as the text is what it was made from: an edit
// that splits a token, or joins one, shows at once.
TEST(MergeStandIns, TheCanvasFollowsEditsThatMakeOrBreakAToken)
{
    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    itemRec_t* text = addText(design, "To ${Name}", 1);
    const FieldTable fields(QStringList{"Name"});
    CanvasStandIns canvas(kScreen96);
    canvas.setLabel({&fields, QDate(2024, 1, 1), QLocale::c()}, RecordValues{"Ann"}, 1);

    const auto shown = [&]() -> std::u16string {
        const itemRec_t* s = canvas.standInFor(*text);
        return s ? std::u16string(document::textView(s)) : u"<itself>";
    };
    EXPECT_EQ(shown(), u"To Ann");
    document::setText(text, u"To ${Na}me}");      // a character typed into the token
    EXPECT_EQ(shown(), u"To me}");
    EXPECT_EQ(canvas.missing(), (std::set<QString>{"Na"}));
    document::setText(text, u"To ${Name");        // its closing brace deleted
    EXPECT_EQ(shown(), u"<itself>");
    document::setText(text, u"To ${Name}");
    EXPECT_EQ(shown(), u"To Ann");
    canvas.setLabel({&fields, QDate(2024, 1, 1), QLocale::c()}, RecordValues{"Bo"}, 2);
    EXPECT_EQ(shown(), u"To Bo");
}

// A stand-in is laid out as typing lays out the text: a centred name stays centred, whatever
// its length.
TEST(MergeStandIns, ACentredTextStaysCentred)
{
    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    itemRec_t* text = addText(design, "${Name}", 1, 2);
    const double middle = (text->item.minX + text->item.maxX) / 2.0;
    const FieldTable fields(QStringList{"Name"});
    const ExpansionContext context{&fields, QDate(2024, 1, 1), QLocale::c()};
    for (const char* name : {"Al", "Maximilian Featherstonehaugh"}) {
        const RecordValues record{name};
        LabelStandIns label(tokenTexts(design), context, {&record, 1}, kScreen96);
        const itemRec_t* s = label.standInFor(*text);
        ASSERT_TRUE(s);
        EXPECT_EQ(document::textView(s), u(name));
        EXPECT_NEAR((s->item.minX + s->item.maxX) / 2.0, middle, 2.0) << name;
    }
}

TEST(MergePlan, LabelsGoCardAfterCardSheetAfterSheet)
{
    const std::vector<std::int64_t> ten{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case
    {
        const char* name;
        QString selection;
        std::int64_t start;
        std::int64_t labels;
        std::int64_t sheets;
        std::vector<std::pair<std::int64_t, std::int64_t>> firstSheet;
        std::vector<std::pair<std::int64_t, std::int64_t>> lastSheet;
    };
    const std::vector<Case> cases = {
        {"25 labels", {}, 1, 25, 3, {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7}, {9, 8}, {10, 9}},
         {{1, 20}, {2, 21}, {3, 22}, {4, 23}, {5, 24}}},
        {"start at 6", {}, 6, 25, 3, {{6, 0}, {7, 1}, {8, 2}, {9, 3}, {10, 4}},
         {{1, 15}, {2, 16}, {3, 17}, {4, 18}, {5, 19}, {6, 20}, {7, 21}, {8, 22}, {9, 23}, {10, 24}}},
        {"start at 6, one more", {}, 6, 26, 4, {{6, 0}, {7, 1}, {8, 2}, {9, 3}, {10, 4}}, {{1, 25}}},
        {"cards left out", QStringLiteral("-xx------x"), 1, 9, 2, {{1, 0}, {4, 1}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {9, 6}},
         {{1, 7}, {4, 8}}},
        {"start on a left-out card", QStringLiteral("-xx------x"), 2, 3, 1, {{4, 0}, {5, 1}, {6, 2}}, {{4, 0}, {5, 1}, {6, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString problem;
        const std::optional<LabelPlan> plan = LabelPlan::make(ten, c.selection, c.start, c.labels, problem);
        ASSERT_TRUE(plan) << qPrintable(problem);
        EXPECT_EQ(plan->sheetCount(), c.sheets);
        EXPECT_EQ(plan->cardsOf(0), c.firstSheet);
        if (!c.lastSheet.empty()) {
            EXPECT_EQ(plan->cardsOf(c.sheets - 1), c.lastSheet);
        }
        EXPECT_TRUE(plan->cardsOf(c.sheets).empty());
    }
    QString problem;
    EXPECT_FALSE(LabelPlan::make(ten, {}, 11, 5, problem));
    EXPECT_TRUE(problem.contains("start at label 11")) << qPrintable(problem);
    EXPECT_FALSE(LabelPlan::make(ten, QStringLiteral("xxxxxxxxxx"), 1, 5, problem));
    EXPECT_FALSE(LabelPlan::make(ten, {}, 1, 0, problem));
}

TEST(MergeRecordTest, KeptInTheFileAndNotWrittenWithoutAMerge)
{
    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    const auto bytesOf = [](itemList_t& d) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(document::writeDesign(d, buffer));
        return bytes;
    };
    const QByteArray before = bytesOf(design);

    document::MergeSettings s;
    // Longer than the part before the history fields, so that the path is split around them.
    s.dataPath = QStringLiteral("../data/") + QString(120, QChar(u'n')) + QStringLiteral("-ÄÖ.csv");
    s.delimiter = 2;
    s.firstRowNames = false;
    s.firstRecord = 3;
    s.lastRecord = 40;
    s.copies = 2;
    s.startLabel = 6;
    s.firstNumber = 100;
    s.copiesField = QStringLiteral("Stück");
    s.sheet = QStringLiteral("Adressen Ü");
    s.absolutePath = true;
    s.dataBytes = 123456789012;
    s.dataModifiedMs = 1700000000123;
    ASSERT_TRUE(document::setDesignMerge(design, s));
    const QByteArray with = bytesOf(design);
    EXPECT_EQ(with.size(), before.size() + qsizetype(document::kBlockSize));
    EXPECT_TRUE(with.startsWith(before));

    itemList_t read;
    QByteArray copy = with;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    document::ReadOptions options;
    options.metrics = kScreen96;
    ASSERT_TRUE(document::readDesign(buffer, read, options).ok());
    EXPECT_EQ(document::designMerge(read), s);
    itemList_t built;
    ASSERT_EQ(document::buildDesign(document::dumpDesign(read), built), std::nullopt);
    EXPECT_EQ(document::designMerge(built), s);

    document::removeDesignMerge(design);
    EXPECT_EQ(bytesOf(design), before);

    // What the record cannot hold is refused, and nothing changes: the path and the field of
    // copies share 255 bytes.
    s.dataPath = QString(300, QChar(u'x'));
    EXPECT_FALSE(document::mergeSettingsProblem(s).isEmpty());
    s.dataPath = QString(250, QChar(u'x'));
    EXPECT_FALSE(document::mergeSettingsProblem(s).isEmpty());
    s.dataPath = QString(240, QChar(u'x'));   // fits with the field's name, not with the sheet's too
    EXPECT_FALSE(document::mergeSettingsProblem(s).isEmpty());
    EXPECT_FALSE(document::setDesignMerge(design, s));
    EXPECT_FALSE(document::designMerge(design));
}

// Wherever the design is saved, the data file's path it keeps leads to the file: relative to the
// design's folder (a design never saved keeps the whole path), whole when the user asked.
TEST(MergeRecordTest, TheDataFilesPathFollowsTheDesignToEveryFolderItIsSaved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("data") && QDir(dir.path()).mkpath("designs/old"));
    const QString data = writeFile(dir.filePath("data/names.csv"), names(3));
    itemList_t design;
    buildPresetDesign(design, dt::kLabels, un::kMillimeters, 0);
    EXPECT_FALSE(document::settleMergeForSave(design, {}, dir.filePath("designs")));   // no merge

    document::MergeSettings s;
    s.dataPath = document::storedDataPath(data, {}, false);
    EXPECT_EQ(s.dataPath, data);
    ASSERT_TRUE(document::setDesignMerge(design, s));
    design.setModified(0);

    // First saved into designs/old, then saved as into designs.
    ASSERT_TRUE(document::settleMergeForSave(design, {}, dir.filePath("designs/old")));
    EXPECT_EQ(document::designMerge(design)->dataPath, "../../data/names.csv");
    EXPECT_EQ(document::designMerge(design)->dataBytes, QFileInfo(data).size());
    EXPECT_EQ(document::designMerge(design)->dataModifiedMs, QFileInfo(data).lastModified().toMSecsSinceEpoch());
    EXPECT_EQ(design.modified(), 0);
    ASSERT_TRUE(document::settleMergeForSave(design, dir.filePath("designs/old"), dir.filePath("designs")));
    EXPECT_EQ(document::designMerge(design)->dataPath, "../data/names.csv");
    EXPECT_EQ(document::absoluteDataPath("../data/names.csv", dir.filePath("designs")), data);
    // Saved again where it is: nothing to change.
    EXPECT_FALSE(document::settleMergeForSave(design, dir.filePath("designs"), dir.filePath("designs")));

    // Asked to keep the whole path, the design keeps it wherever it goes.
    s = *document::designMerge(design);
    s.absolutePath = true;
    ASSERT_TRUE(document::setDesignMerge(design, s));
    document::settleMergeForSave(design, dir.filePath("designs"), dir.filePath("designs/old"));
    EXPECT_EQ(document::designMerge(design)->dataPath, data);
}

class MergeOutput : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { fontLoaded = loadTestFont(); }
    void SetUp() override
    {
        ASSERT_TRUE(fontLoaded);
        ASSERT_TRUE(dir.isValid());
        buildPresetDesign(design, dt::kBusinessCards, un::kInches, 1);   // 10 per Letter page
        addText(design, "${Name} #${#:000}", 1);
        addBox(design, 10, 150, 40, 170, 2, 0x0000FF);
    }

    std::unique_ptr<MergeRun> plan(const MergeSource* source, document::MergeSettings settings, QString& problem)
    {
        MergeRun::Setup setup;
        setup.design = &design;
        setup.source = source;
        setup.settings = settings;
        setup.metrics = kScreen96;
        const output::SheetLayout layout =
            output::layoutSheet(*design.header(), output::exportDevice(*design.header(), 96, kScreen96), kScreen96);
        return MergeRun::plan(setup, layout.cardsOnSheet(), {}, problem);
    }

    static inline bool fontLoaded = false;
    QTemporaryDir dir;
    itemList_t design;
};

TEST_F(MergeOutput, EveryLabelGetsItsRecordAndNumber)
{
    SourceError error;
    const auto source = MergeSource::open(writeFile(dir.filePath("n.csv"), names(25)), {}, error);
    ASSERT_TRUE(source);
    document::MergeSettings settings;
    settings.startLabel = 6;
    settings.copies = 2;
    settings.firstRecord = 2;
    settings.lastRecord = 4;
    QString problem;
    auto run = plan(source.get(), settings, problem);
    ASSERT_TRUE(run) << qPrintable(problem);
    // Records 2..4 twice each: six labels, five on the first sheet from label 6.
    EXPECT_EQ(run->labelCount(), 6);
    ASSERT_EQ(run->sheetCount(), 2);
    const itemRec_t* text = tokenTexts(design).front();
    std::vector<std::u16string> shown;
    for (std::int64_t sheet = 0; sheet < 2; ++sheet) {
        output::SheetCards cards;
        ASSERT_TRUE(run->sheetCards(sheet, cards, problem));
        for (const auto& [card, standIns] : cards.cards)
            shown.emplace_back(document::textView(standIns->standInFor(*text)));
        if (sheet == 0) {
            EXPECT_EQ(cards.cards.front().first, 6);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Person 2 #001", u"Person 2 #002", u"Person 3 #003",
                                                  u"Person 3 #004", u"Person 4 #005", u"Person 4 #006"}));
    EXPECT_TRUE(run->warning().isEmpty());

    settings.firstRecord = 30;
    EXPECT_FALSE(plan(source.get(), settings, problem));
    EXPECT_TRUE(problem.contains("25 records")) << qPrintable(problem);
}

TEST_F(MergeOutput, ExportsAPdfPageOrAPicturePerSheet)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    SourceError error;
    const auto source = MergeSource::open(writeFile(dir.filePath("n.csv"), names(25)), {}, error);
    ASSERT_TRUE(source);
    QString problem;
    auto run = plan(source.get(), {}, problem);
    ASSERT_TRUE(run) << qPrintable(problem);
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.series = run.get();
    const QString pdf = dir.filePath("labels.pdf");
    ASSERT_EQ(output::exportDesign(design, pdf, options), std::nullopt);
    for (int page = 1; page <= 3; ++page) {
        const QString text = tool(QStringLiteral("pdftotext"),
                                 {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        for (int label = 1; label <= 10; ++label) {
            const int n = (page - 1) * 10 + label;
            const QString expected = QStringLiteral("Person %1 #%2").arg(n).arg(n, 3, 10, QChar(u'0'));
            EXPECT_EQ(text.contains(expected), n <= 25) << page << " " << qPrintable(expected);
        }
    }
    EXPECT_TRUE(tool(QStringLiteral("pdftotext"), {"-f", "4", "-l", "4", pdf, "-"}).isEmpty());

    // Pictures: a file per sheet, numbered; the third has only five labels.
    auto pictures = plan(source.get(), {}, problem);
    options.series = pictures.get();
    options.sheetDpi = 96;
    ASSERT_EQ(output::exportDesign(design, dir.filePath("labels.png"), options), std::nullopt);
    QDir folder(dir.path());
    EXPECT_EQ(folder.entryList({"labels*.png"}), (QStringList{"labels-001.png", "labels-002.png", "labels-003.png"}));
    const QImage full(dir.filePath("labels-002.png"));
    const QImage part(dir.filePath("labels-003.png"));
    ASSERT_FALSE(full.isNull());
    ASSERT_EQ(full.size(), part.size());
    // The blue box shows on every card printed: the last sheet's lower cards stay white.
    const auto blue = [](const QImage& image) {
        std::int64_t n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    EXPECT_GT(blue(full), 0);
    EXPECT_EQ(blue(part) * 2, blue(full));
}

TEST_F(MergeOutput, CancellingLeavesNoHalfWrittenFile)
{
    SourceError error;
    const auto source = MergeSource::open(writeFile(dir.filePath("n.csv"), names(25)), {}, error);
    QString problem;
    auto run = plan(source.get(), {}, problem);
    ASSERT_TRUE(run);
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.series = run.get();
    int calls = 0;
    options.progress = [&](std::int32_t, std::int32_t) { return ++calls < 3; };
    const auto e = output::exportDesign(design, dir.filePath("stop.pdf"), options);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->kind, output::ExportError::Kind::Cancelled);
    EXPECT_FALSE(QFile::exists(dir.filePath("stop.pdf")));

    calls = 0;
    options.progress = [&](std::int32_t, std::int32_t) { return ++calls < 3; };
    options.sheetDpi = 96;
    ASSERT_TRUE(output::exportDesign(design, dir.filePath("stop.png"), options));
    // The sheets before the cancel stay whole; nothing of the next is left.
    EXPECT_EQ(QDir(dir.path()).entryList({"stop*"}), (QStringList{"stop-001.png", "stop-002.png"}));
}

// The labels each record gets when a field gives them or a record is left out: the label of any
// number is found again, from the start or from far into the run.
TEST(MergePlan, RecordLabelsFindTheRecordOfAnyLabel)
{
    RecordLabels labels;
    std::vector<std::int64_t> recordOfLabel;
    for (std::int64_t r = 0; r < 5000; ++r) {
        const std::int32_t n = r % 7 == 3 ? 0 : std::int32_t(r % 4);   // records without labels among them
        labels.add(n);
        for (std::int32_t k = 0; k < n; ++k)
            recordOfLabel.push_back(r);
    }
    ASSERT_EQ(labels.labelCount(), std::int64_t(recordOfLabel.size()));
    for (std::int64_t label : {std::int64_t(0), std::int64_t(1), std::int64_t(2), std::int64_t(1700), std::int64_t(2500),
                               labels.labelCount() - 1}) {
        SCOPED_TRACE(label);
        EXPECT_EQ(labels.recordOf(label), recordOfLabel[std::size_t(label)]);
    }
}

class MergeCheck : public MergeOutput
{
protected:
    // An EAN-13 code filled in from the field "Code".
    itemRec_t* addEan()
    {
        itemRec_t* code = design.append(document::kind::kBarcode);
        document::BarcodeOptions ean;
        ean.symbology = 13;
        ean.variant = 1;
        document::setBarcodeOptions(*code, ean);
        EXPECT_TRUE(document::setBarcodeData(*code, QStringLiteral("${Code}")));
        code->item.x1 = 20;
        code->item.y1 = 80;
        code->item.x2 = 180;
        code->item.y2 = 140;
        code->setStackOrder(3);
        document::deriveFields(*code);
        return code;
    }

    MergeRun::Setup setupOf(const MergeSource* source, document::MergeSettings settings = {})
    {
        MergeRun::Setup setup;
        setup.design = &design;
        setup.source = source;
        setup.settings = settings;
        setup.metrics = kScreen96;
        return setup;
    }

    // The run of a check's labels, and the text each label shows.
    std::unique_ptr<MergeRun> checkedRun(MergeRun::Setup setup, const RecordCheck& check, QString& problem)
    {
        setup.labels = check.labels;
        const output::SheetLayout layout =
            output::layoutSheet(*design.header(), output::exportDevice(*design.header(), 96, kScreen96), kScreen96);
        return MergeRun::plan(setup, layout.cardsOnSheet(), {}, problem);
    }
    std::vector<std::u16string> textsOf(const output::SheetCards& cards)
    {
        const itemRec_t* text = tokenTexts(design).front();
        std::vector<std::u16string> shown;
        for (const auto& [card, standIns] : cards.cards)
            shown.emplace_back(document::textView(standIns->standInFor(*text)));
        return shown;
    }
};

// Four records, the second and the third with a wrong check digit: the check names them with
// their values and the library's reason, and a run planned with its labels leaves them out.
TEST_F(MergeCheck, RefusedCodesAreNamedByRecordAndLeftOut)
{
    addEan();
    ASSERT_TRUE(needsRecordCheck(design, {}));
    SourceError error;
    const auto source = MergeSource::open(
        writeFile(dir.filePath("codes.csv"),
                  "Name,Code\nAnn,4006381333931\nBo,4006381333932\nCy,4006381333939\nDi,4006381333931\n"),
        {}, error);
    ASSERT_TRUE(source) << qPrintable(error.text());
    QString problem;
    const std::optional<RecordCheck> check = checkRecords(setupOf(source.get()), problem);
    ASSERT_TRUE(check) << qPrintable(problem);
    EXPECT_EQ(check->badRecords, 2);
    ASSERT_EQ(check->problems.size(), 2u);
    EXPECT_EQ(check->problems[0].record, 2);
    EXPECT_EQ(check->problems[0].value, "4006381333932");
    EXPECT_EQ(check->problems[1].record, 3);
    EXPECT_TRUE(check->problems[0].text().startsWith("Record 2: the EAN-13 code \"4006381333932\" was refused: "))
        << qPrintable(check->problems[0].text());
    EXPECT_TRUE(check->problems[0].reason.contains("check digit", Qt::CaseInsensitive))
        << qPrintable(check->problems[0].reason);

    auto run = checkedRun(setupOf(source.get()), *check, problem);
    ASSERT_TRUE(run) << qPrintable(problem);
    EXPECT_EQ(run->labelCount(), 2);
    output::SheetCards cards;
    ASSERT_TRUE(run->sheetCards(0, cards, problem));
    EXPECT_EQ(textsOf(cards), (std::vector<std::u16string>{u"Ann #001", u"Di #002"}));
}

// A field gives each record its labels; a value that is no number (or beyond the bound) is a
// problem of its record, and a field the file does not have stops the check.
TEST_F(MergeCheck, CopiesComeFromAFieldAndAValueThatIsNoNumberIsNamed)
{
    SourceError error;
    const auto source = MergeSource::open(
        writeFile(dir.filePath("qty.csv"), "Name,Qty\nAnn,2\nBo,0\nCy,three\nDi,1\nEd,5000\nFi,3\n"), {}, error);
    ASSERT_TRUE(source);
    document::MergeSettings settings;
    settings.copiesField = QStringLiteral("Qty");
    ASSERT_TRUE(needsRecordCheck(design, settings));
    QString problem;
    const std::optional<RecordCheck> check = checkRecords(setupOf(source.get(), settings), problem);
    ASSERT_TRUE(check) << qPrintable(problem);
    ASSERT_EQ(check->badRecords, 2);
    EXPECT_EQ(check->problems[0].text(), "Record 3: the copies \"three\" cannot be used: it is not a number.");
    EXPECT_EQ(check->problems[1].record, 5);
    auto run = checkedRun(setupOf(source.get(), settings), *check, problem);
    ASSERT_TRUE(run) << qPrintable(problem);
    output::SheetCards cards;
    ASSERT_TRUE(run->sheetCards(0, cards, problem));
    EXPECT_EQ(textsOf(cards), (std::vector<std::u16string>{u"Ann #001", u"Ann #002", u"Di #003", u"Fi #004",
                                                           u"Fi #005", u"Fi #006"}));

    settings.copiesField = QStringLiteral("Quantity");
    EXPECT_FALSE(checkRecords(setupOf(source.get(), settings), problem));
    EXPECT_TRUE(problem.contains("no field \"Quantity\"")) << qPrintable(problem);
}

// Without a data file the copies of a print are further sheets, numbered on: three copies of a
// sheet of ten are labels 1 to 30. With a data file a copy repeats the run.
TEST_F(MergeOutput, CopiesOfNumberedLabelsWithoutDataNumberOn)
{
    QString problem;
    auto run = plan(nullptr, {}, problem);
    ASSERT_TRUE(run) << qPrintable(problem);
    ASSERT_EQ(run->sheetCount(), 1);
    ASSERT_TRUE(run->takeCopies(3));
    ASSERT_EQ(run->sheetCount(), 3);
    output::SheetCards cards;
    ASSERT_TRUE(run->sheetCards(2, cards, problem));
    const itemRec_t* text = tokenTexts(design).front();
    EXPECT_EQ(document::textView(cards.cards.back().second->standInFor(*text)), u" #030");

    SourceError error;
    const auto source = MergeSource::open(writeFile(dir.filePath("n.csv"), names(5)), {}, error);
    auto withData = plan(source.get(), {}, problem);
    ASSERT_TRUE(withData);
    EXPECT_FALSE(withData->takeCopies(3));
    EXPECT_EQ(withData->sheetCount(), 1);
}

// A merge's pictures are numbered files however few sheets there are, and the numbered pictures
// an earlier, longer run left beside them go (other files stay).
TEST_F(MergeOutput, SheetPicturesAreAlwaysNumberedAndStaleOnesGo)
{
    SourceError error;
    const auto source = MergeSource::open(writeFile(dir.filePath("n.csv"), names(3)), {}, error);
    QString problem;
    auto run = plan(source.get(), {}, problem);
    ASSERT_TRUE(run);
    ASSERT_EQ(run->sheetCount(), 1);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (const char* stale : {"sheet-002.png", "sheet-003.png", "sheet-0004.png"})
        ASSERT_TRUE(picture.save(dir.filePath(stale)));
    writeFile(dir.filePath("sheet-005.png"), "not a picture");
    writeFile(dir.filePath("sheet-notes.png"), "");
    output::ExportOptions options(&render::standardEffects());
    options.metrics = kScreen96;
    options.sheetDpi = 48;
    options.series = run.get();
    ASSERT_EQ(output::exportDesign(design, dir.filePath("sheet.png"), options), std::nullopt);
    EXPECT_FALSE(QFile::exists(dir.filePath("sheet.png")));
    EXPECT_TRUE(QFile::exists(dir.filePath("sheet-001.png")));
    QStringList removed = output::removeStaleSheetFiles(dir.filePath("sheet.png"), 1);
    removed.sort();
    EXPECT_EQ(removed, (QStringList{"sheet-0004.png", "sheet-002.png", "sheet-003.png"}));
    EXPECT_EQ(QDir(dir.path()).entryList({"sheet*"}),
              (QStringList{"sheet-001.png", "sheet-005.png", "sheet-notes.png"}));
}

// A badge whose clip shows the picture a field names: every badge shows its own, filling the
// clip or fitted inside it; a record naming a missing file is named by the check, and one naming
// none shows nothing there. Badges that name one file show one picture, decoded once.
TEST_F(MergeCheck, EachLabelShowsThePictureItsRecordNames)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath("photos"));
    const QRgb colours[] = {qRgb(200, 30, 30), qRgb(30, 160, 40), qRgb(40, 60, 210)};
    for (int i = 0; i < 3; ++i) {
        QImage photo(60, 90, QImage::Format_RGB32);   // upright, as photos of people are
        photo.fill(colours[i]);
        ASSERT_TRUE(photo.save(dir.filePath(QStringLiteral("photos/%1.png").arg(i))));
    }
    // The clip's own picture is grey, in a square box: a fitted upright photo leaves white beside it.
    QImage own(40, 40, QImage::Format_RGB32);
    own.fill(qRgb(128, 128, 128));
    addPictureData(design, encoded(own, "PNG"), 6, 7);
    itemRec_t* clip = addClip(design, QRect(120, 20, 60, 60), QRect(0, 0, 40, 40), 7);
    clip->setStackOrder(4);
    ASSERT_TRUE(document::setClipPictureField(*clip, document::ClipPictureField{QStringLiteral("Photo"), true}));
    ASSERT_EQ(tokenTexts(design).size(), 2u);

    SourceError error;
    const QString data = writeFile(dir.filePath("badges.csv"),
                                   "Name,Photo\nAnn,photos/0.png\nBo,photos/1.png\nCy,photos/2.png\nDi,photos/0.png\n"
                                   "Ed,photos/9.png\nFi,\n");
    const auto source = MergeSource::open(data, {}, error);
    ASSERT_TRUE(source);
    EXPECT_TRUE(missingFields(design, source->fieldNames()).empty());
    QString problem;
    const std::optional<RecordCheck> check = checkRecords(setupOf(source.get()), problem);
    ASSERT_TRUE(check) << qPrintable(problem);
    ASSERT_EQ(check->badRecords, 1);
    EXPECT_EQ(check->problems[0].text(), "Record 5: the picture \"photos/9.png\" cannot be used: there is no such file.");

    auto run = checkedRun(setupOf(source.get()), *check, problem);
    ASSERT_TRUE(run) << qPrintable(problem);
    output::SheetCards cards;
    ASSERT_TRUE(run->sheetCards(0, cards, problem));
    ASSERT_EQ(cards.cards.size(), 5u);
    const auto keyOf = [&](std::size_t i) { return cards.cards[i].second->standInFor(*clip)->item.pictureKey; };
    EXPECT_LT(keyOf(0), 0);
    EXPECT_EQ(keyOf(0), keyOf(3));
    EXPECT_NE(keyOf(0), keyOf(1));

    // Drawn, each colour covers its badges' clips: the first photo two of them, the others one,
    // the clip's own grey none, and the badge naming no file nothing.
    const auto counts = [&] {
        output::ExportOptions o(&render::standardEffects());
        o.metrics = kScreen96;
        o.sheetDpi = 96;
        const QImage sheet = output::exportPicture(design, o, &problem, &cards);
        EXPECT_FALSE(sheet.isNull()) << qPrintable(problem);
        std::map<QRgb, std::int64_t> n;
        for (int y = 0; y < sheet.height(); ++y)
            for (int x = 0; x < sheet.width(); ++x)
                ++n[sheet.pixel(x, y) & 0xFFFFFF];
        return n;
    };
    std::map<QRgb, std::int64_t> filled = counts();
    const std::int64_t clipArea = 60 * 60;
    for (int i = 1; i < 3; ++i)
        EXPECT_NEAR(double(filled[colours[i] & 0xFFFFFF]), double(clipArea), clipArea * 0.1) << i;
    EXPECT_NEAR(double(filled[colours[0] & 0xFFFFFF]), 2.0 * clipArea, clipArea * 0.2);
    EXPECT_LT(filled[0x808080], clipArea / 20);   // a few edge pixels of the text at most

    // Fitted, the upright photo takes two thirds of the square's width.
    ASSERT_TRUE(document::setClipPictureField(*clip, document::ClipPictureField{QStringLiteral("Photo"), false}));
    ASSERT_TRUE(run->sheetCards(0, cards, problem));
    std::map<QRgb, std::int64_t> fitted = counts();
    EXPECT_NEAR(double(fitted[colours[1] & 0xFFFFFF]), clipArea * 2.0 / 3, clipArea * 0.1);
}

} // namespace quillmark::testing
