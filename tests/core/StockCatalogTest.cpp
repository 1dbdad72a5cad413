// The stock catalogue against the database of the label-template format installed on this
// machine (the tests that need it skip when it is absent), and against small hostile files.
#include "document/StockRecord.h"
#include "settings/Codes.h"
#include "settings/NumberText.h"
#include "stock/PaperTable.h"
#include "stock/StockCatalog.h"
#include "stock/StockPageSetup.h"
#include "stock/StockText.h"
#include "stock/TemplateReader.h"

#include "TemplateFiles.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSizeF>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using namespace quillmark;
using namespace quillmark::stock;
using settings::units::kInches;
using settings::units::kMillimeters;
using quillmark::testing::Attributes;
using quillmark::testing::mmOf;
using quillmark::testing::paperMm;
using quillmark::testing::RawSheet;
using quillmark::testing::rawSheet;

namespace {

// Every problem text that the database tests expect starts with this folder path, followed by the
// file name.
const QString kDatabase = quillmark::testing::kTemplateDatabase;

// The installed database alone: no user folder, nothing imported, whatever XDG says.
CatalogSources databaseOnly()
{
    // Only systemFolders is set. Every other source keeps the value a default CatalogSources gives
    // it.
    CatalogSources s;
    s.systemFolders << kDatabase;
    return s;
}

// The problems that cost a template or a file; notes (a value read as its default) aside.
QStringList lossTexts(StockCatalog& catalog)
{
    // Problems whose skipped flag is false are notes and are dropped. The texts kept start with
    // the file and line, which is what the checks below look for.
    QStringList texts;
    for (const StockProblem& p : catalog.problems())
        if (p.skipped)
            texts << p.text();
    return texts;
}

} // namespace

TEST(StockText, LengthsInEveryUnitOfTheFormat)
{
    // Lengths come out in points. One inch is 72 pt, so 3.5in is 252, and 25.4mm or 2.54cm is 72.
    // A pica is 12 pt and a bare number is already in points. Spaces around the number and unit
    // are allowed. A negative length parses here; refusing negative sizes is a separate check,
    // shown by the negative size case further down. Refused: nothing, a unit alone, an unknown
    // unit, a decimal comma, nan and inf, an exponent too large for a double, digits after the
    // unit, and two units.
    const struct { const char16_t* text; std::optional<double> points; } cases[] = {
        {u"3.5in", 252}, {u"25.4mm", 72}, {u"2.54cm", 72}, {u"2pc", 24}, {u"9pt", 9}, {u"5", 5},
        {u" 0.25 in ", 18}, {u"1e1mm", 10 * 72 / 25.4}, {u"0", 0}, {u"-3mm", -3 * 72 / 25.4},
        {u"", std::nullopt}, {u"in", std::nullopt}, {u"3 furlongs", std::nullopt}, {u"1,5mm", std::nullopt},
        {u"nan", std::nullopt}, {u"inf", std::nullopt}, {u"1e999mm", std::nullopt}, {u"3in4", std::nullopt},
        {u"2 in mm", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString());
        const std::optional<double> v = parseLength(QString::fromUtf16(c.text));
        // ASSERT rather than EXPECT here, so the dereference on the next line never runs on an
        // empty optional when a value was expected.
        ASSERT_EQ(v.has_value(), c.points.has_value());
        if (v) {
            EXPECT_NEAR(*v, *c.points, 1e-9);
        }
    }
}

TEST(StockDatabase, EveryFileLoadsAndEveryEquivResolves)
{
    SKIP_WITHOUT_DATABASE();
    StockCatalog catalog(databaseOnly());
    // Construction reads no file. The lossTexts call below asks for problems(), and that is what
    // loads the catalogue, as the check right after it shows.
    EXPECT_FALSE(catalog.isLoaded());          // owning one reads nothing
    // The only sheets lost are those whose grids put labels off the paper (Rayfilm 7001 steps
    // 210 mm down its 13 rows of 21 mm labels), each named with its file and line.
    const QStringList lost = lossTexts(catalog);
    EXPECT_TRUE(catalog.isLoaded());
    // Every loss must start with the database folder and give lying off the paper as its reason.
    // On top of that, the Rayfilm sheet must be among the losses, named by its file followed by a
    // line.
    for (const QString& text : lost)
        EXPECT_TRUE(text.contains(u"lie more than half off the paper") && text.startsWith(kDatabase)) << qPrintable(text);
    EXPECT_TRUE(std::any_of(lost.begin(), lost.end(), [](const QString& text) {
        return text.contains(u"rayfilm-templates.xml:") && text.contains(u"template Rayfilm 7001 is skipped: 11 of its 13 rows");
    })) << qPrintable(lost.join(u'\n'));

    // Every other Template element of every file is in the catalogue, every equiv found.
    int elements = 0;
    int equivalents = 0;
    // Template elements are counted straight from the XML, apart from the catalogue, so the sum
    // below shows that nothing was dropped or added without a problem. Only files named
    // *-templates.xml are counted.
    for (const QString& name : QDir(kDatabase).entryList({QStringLiteral("*-templates.xml")})) {
        QFile file(kDatabase + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"Template") {
                ++elements;
                // hasAttribute gives a bool, so this adds one for each equiv. At least one is
                // needed so that the equiv branch further down actually runs.
                equivalents += xml.attributes().hasAttribute("equiv");
            }
    }
    EXPECT_GT(equivalents, 0);
    // Each Template element must end up either as one catalogue entry or as one lost text, never
    // both and never twice.
    EXPECT_EQ(int(catalog.templates().size() + lost.size()), elements);

    for (const StockTemplate& t : catalog.templates()) {
        SCOPED_TRACE((t.brand + u' ' + t.part).toStdString());
        ASSERT_FALSE(t.grids.empty());
        EXPECT_GT(t.paper.widthPt, 0);
        EXPECT_FALSE(t.paper.name.isEmpty());
        if (!t.equivalentOf.isEmpty()) {
            // The equiv target is looked up under the same brand. The copy must share its grids
            // and label width.
            const StockTemplate* same = catalog.find(t.brand, t.equivalentOf);
            ASSERT_NE(same, nullptr);
            EXPECT_EQ(same->grids, t.grids);
            EXPECT_EQ(same->widthPt, t.widthPt);
        }
        // Every sheet of the database fits a design's stock record.
        EXPECT_EQ(document::stockRecordProblem(toPageSetup(t).record), QString());
    }
}

// Each sheet's page setup against the numbers of its own file, read here without the catalogue:
// paper, card (the bounding rectangle), margins from the first layout's corner, gaps from step
// minus card, counts, right and bottom margins as what remains.
TEST(StockDatabase, SheetsBecomeThePageSetupTheirFilesDescribe)
{
    SKIP_WITHOUT_DATABASE();
    StockCatalog catalog(databaseOnly());
    const struct {
        const char* brand;
        const char* part;
        const char* what;
        std::int32_t designType;
        std::int32_t units;            // what the page setup shows first
    } cases[] = {
        {"Avery", "5371", "US Letter business cards", settings::designType::kBusinessCards, kInches},
        {"Avery", "L7163", "A4 labels with gaps (an equiv, in bare points)", settings::designType::kLabels, kMillimeters},
        {"Avery", "3274.2", "round labels", settings::designType::kLabels, kInches},
        {"Avery", "L6043", "CD labels", settings::designType::kLabels, kMillimeters},
        {"Desmat", "A4ST-3CD", "two layouts", settings::designType::kLabels, kMillimeters},
        {"SheetLabels", "SL113", "three layouts in centimetres and points", settings::designType::kLabels, kMillimeters},
    };
    // Each case is checked against numbers read from the sheet's own file through rawSheet, not
    // through the catalogue. A wrong reading in the catalogue therefore cannot agree with itself.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StockTemplate* t = catalog.find(QString::fromUtf8(c.brand), QString::fromUtf8(c.part));
        ASSERT_NE(t, nullptr);
        const std::optional<RawSheet> raw = rawSheet(QString::fromUtf8(c.brand), QString::fromUtf8(c.part));
        ASSERT_TRUE(raw);
        ASSERT_FALSE(raw->layouts.empty());

        const QSizeF paper = paperMm(raw->sheet.value("size"));
        const Attributes& l = raw->label;
        double cardW, cardH;
        // Round and CD labels may give a radius instead of width and height. The card is then the
        // bounding square, two radii each way: a 10 mm radius gives a 20 × 20 mm card.
        if (raw->labelKind == u"Label-round" || raw->labelKind == u"Label-cd") {
            cardW = l.contains("width") ? mmOf(l.value("width")) : 2 * mmOf(l.value("radius"));
            cardH = l.contains("height") ? mmOf(l.value("height")) : 2 * mmOf(l.value("radius"));
        } else {
            cardW = mmOf(l.value("width"));
            cardH = mmOf(l.value("height"));
        }
        // Only the first layout feeds the page values. Any further layouts are checked against the
        // stock record below.
        const Attributes& g = raw->layouts.front();
        const int nx = g.value("nx").toInt(), ny = g.value("ny").toInt();
        const double x0 = mmOf(g.value("x0")), y0 = mmOf(g.value("y0"));
        const double dx = mmOf(g.value("dx")), dy = mmOf(g.value("dy"));
        // The twelve numbers follow the order of m.values indexed by the loop below: paper width
        // and height, card width and height, left and top margin, right and bottom margin, rows,
        // columns, row gap, column gap. The right margin is whatever remains after the grid. On A4
        // with x0 10, a 60 mm card and three columns stepped 65 mm, it is 210 − 10 − 60 − 2 × 65 =
        // 10 mm. A gap is step minus card (65 − 60 = 5), and zero with a single row or column.
        const double expected[12] = {
            paper.width(), paper.height(), cardW, cardH, x0, y0,
            paper.width() - x0 - cardW - (nx - 1) * dx, paper.height() - y0 - cardH - (ny - 1) * dy,
            double(ny), double(nx), ny > 1 ? dy - cardH : 0, nx > 1 ? dx - cardW : 0,
        };

        // Called with the template alone, so the units shown first are the ones the conversion
        // picks. The case table records which units those are expected to be.
        const StockPageSetup s = toPageSetup(*t);
        EXPECT_EQ(s.designType, c.designType);
        EXPECT_EQ(s.setup.units, c.units);
        EXPECT_EQ(s.setup.orientation, settings::orientation::kPortrait);
        // Both unit views of the same setup are checked. Inch values are the millimetre values
        // divided by 25.4, and so is the tolerance: 0.0006 mm becomes about 0.0000236 in.
        for (const std::int32_t unit : {kMillimeters, kInches}) {
            const settings::miry_t& m = s.setup.forUnit(unit);
            const double perMm = unit == kInches ? 1 / 25.4 : 1;
            // Stock sheets bring no folds, so both fold counts must be zero.
            EXPECT_EQ(m.rowFold + m.columnFold, 0);
            for (int i = 0; i < 12; ++i) {
                SCOPED_TRACE(::testing::Message() << "unit " << unit << ", value " << i << " \"" << m.values[i].toStdString() << '"');
                // Rows and columns are whole numbers held as text and parsed as integers. Every
                // other value is a length in the view's unit.
                if (i == settings::pageValue::kRows || i == settings::pageValue::kColumns) {
                    EXPECT_EQ(settings::parseInteger(m.values[i]), int(expected[i]));
                    continue;
                }
                const std::optional<double> v = settings::parseDimension(m.values[i], unit);
                ASSERT_TRUE(v);
                EXPECT_NEAR(*v, expected[i] * perMm, 0.0006 * perMm);   // to a micrometre
            }
        }

        // The grids after the first go to the stock record, in millimetres.
        ASSERT_EQ(s.record.extraLayouts.size() + 1, raw->layouts.size());
        // Extra layouts keep raw millimetres and are compared to 1e-9. That is tighter than the
        // page values, which pass through text.
        for (std::size_t i = 1; i < raw->layouts.size(); ++i) {
            const Attributes& e = raw->layouts[i];
            const document::StockLayout& r = s.record.extraLayouts[i - 1];
            EXPECT_EQ(r.across, e.value("nx").toInt());
            EXPECT_EQ(r.down, e.value("ny").toInt());
            EXPECT_NEAR(r.x0Mm, mmOf(e.value("x0")), 1e-9);
            EXPECT_NEAR(r.y0Mm, mmOf(e.value("y0")), 1e-9);
            EXPECT_NEAR(r.stepXMm, mmOf(e.value("dx")), 1e-9);
            EXPECT_NEAR(r.stepYMm, mmOf(e.value("dy")), 1e-9);
        }
        EXPECT_EQ(s.record.brand, QString::fromUtf8(c.brand));
        EXPECT_EQ(s.record.part, QString::fromUtf8(c.part));
        // The record width is the card width worked out above, so for a round label it is the
        // diameter.
        EXPECT_NEAR(s.record.widthMm, cardW, 1e-9);
    }
}

TEST(StockDatabase, SearchFindsSheetsByWhatIsPrintedOnThePack)
{
    SKIP_WITHOUT_DATABASE();
    StockCatalog catalog(databaseOnly());

    // The part typed in full comes first; case does not matter.
    for (const char* part : {"5371", "L7163", "l7163"}) {
        // The first result must be the typed part itself, compared case-folded, so l7163 puts
        // L7163 first.
        const auto found = catalog.search(QString::fromUtf8(part));
        ASSERT_FALSE(found.empty()) << part;
        EXPECT_EQ(found.front()->part.toCaseFolded(), QString::fromUtf8(part).toCaseFolded()) << part;
    }
    // Part of a part number finds it too.
    const auto inside = catalog.search(QStringLiteral("7163"));
    // A piece of a part number still matches, though it need not come first.
    EXPECT_TRUE(std::any_of(inside.begin(), inside.end(), [](const StockTemplate* t) { return t->part == u"L7163"; }));

    // Every word must match, in any field: brand and description.
    const auto business = catalog.search(QStringLiteral("avery business"));
    ASSERT_FALSE(business.empty());
    for (const StockTemplate* t : business) {
        EXPECT_EQ(t->brand, u"Avery");
        EXPECT_TRUE(t->description.contains(u"business", Qt::CaseInsensitive)) << t->part.toStdString();
    }

    // A shape word and a size: round labels of 40 mm, all of them before any sheet that matches
    // by "rounded" corners and a "40" inside its part number or its count (RC-400, RC-900).
    const auto round = catalog.search(QStringLiteral("round 40"));
    // A hit is a round label whose diameter, two radii converted from points to millimetres, lies
    // within 0.05 of 40. A 20 mm radius is about 56.69 pt, and 2 × 56.69 / 2.8346 gives 40.
    const auto isRound40 = [](const StockTemplate* t) {
        return t->shape == document::LabelShape::Round && std::abs(2 * t->radiusPt / kPointsPerMm - 40) < 0.05;
    };
    // The results are ranked, so the first non-hit splits the list. More than five hits must come
    // before it and none after it, while weaker matches such as RC-400 still appear after it.
    const auto firstOther = std::find_if_not(round.begin(), round.end(), isRound40);
    EXPECT_GT(firstOther - round.begin(), 5);
    EXPECT_TRUE(std::none_of(firstOther, round.end(), isRound40));
    EXPECT_TRUE(std::any_of(firstOther, round.end(), [](const StockTemplate* t) { return t->part == u"RC-400"; }));

    // find also accepts one string holding brand and part. The summary gives the label size in the
    // sheet's own unit, the count, the paper name and the description.
    const StockSummary s = summarize(*catalog.find(QStringLiteral("Avery 5371")));
    EXPECT_EQ(s.labelSize, u"3.5 × 2 in");
    EXPECT_EQ(s.labelsPerSheet, 10);
    EXPECT_EQ(s.paper, u"US Letter");
    EXPECT_EQ(s.description, u"Business Cards");

    // A blank query gives nothing. A word that matches no field empties the result even when the
    // other word matches.
    EXPECT_TRUE(catalog.search(QStringLiteral("   ")).empty());
    EXPECT_TRUE(catalog.search(QStringLiteral("avery no-such-sheet-anywhere")).empty());
    // A brand alone names no single sheet, so find returns null.
    EXPECT_EQ(catalog.find(QStringLiteral("Avery")), nullptr);
    // The single string may hold several words and a parenthesis and still name one sheet.
    EXPECT_NE(catalog.find(QStringLiteral("online labels OL320 (round)")), nullptr);
}

namespace {

// This fits A4. Three columns end at 10 + 2 × 65 + 60 = 200 mm of 210, and nine rows end at 10 + 8
// × 30 + 30 = 280 of 297, so GOOD-1 raises no problem, and GOOD-2 takes its label through equiv.
// Every hostile case loads this file too, to show the damage stays inside the hostile file.
const char kGoodFile[] = R"(<?xml version="1.0"?>
<Templates>
  <Template brand="Test" part="GOOD-1" size="A4" _description="Good labels">
    <Label-rectangle id="0" width="60mm" height="30mm">
      <Layout nx="3" ny="9" x0="10mm" y0="10mm" dx="65mm" dy="30mm"/>
    </Label-rectangle>
  </Template>
  <Template brand="Test" part="GOOD-2" equiv="GOOD-1"/>
</Templates>
)";

// A sound template, placed after the hostile one in the same file.
const char kSoundTemplate[] = R"(
  <Template brand="Test" part="SOUND" size="US-Letter">
    <Label-round id="0" radius="0.75in"><Layout nx="2" ny="2" x0="1in" y0="1in" dx="2in" dy="2in"/></Label-round>
  </Template>
</Templates>
)";

// Builds one template line with brand Test and part BAD on A4. The attributes and layout are
// spliced in as raw text, so a case can omit or malform either one. The default layout has no x0
// or y0 and steps of one inch.
QByteArray rectangle(const char* attributes, const char* layout = R"(<Layout nx="2" ny="3" dx="1in" dy="1in"/>)")
{
    return QByteArray(R"(  <Template brand="Test" part="BAD" size="A4">)") + "<Label-rectangle " + attributes + '>'
           + layout + "</Label-rectangle></Template>";
}

} // namespace

// Each hostile template (or file) costs itself only: a problem that names the file and the line,
// and every other sheet of the catalogue, of that file too where the file is still XML, loads.
TEST(StockCatalog, HostileTemplatesAreSkippedWithTheirFileAndLine)
{
    // Seven single-label layouts: one more than the six a template may have.
    const QByteArray sevenLayouts = QByteArray(R"(<Layout nx="1" ny="1"/>)").repeated(7);
    QByteArray laughs = R"(<?xml version="1.0"?>
<!DOCTYPE t [<!ENTITY a "aaaaaaaaaa">)";
    // Entity a is ten characters, and each of b to j names the one before it six times. &j; would
    // therefore expand to 10 × 6^9 = 100,776,960 characters. The expected outcome is the whole
    // file refused as not readable as XML.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + QByteArray("&") + char(c - 1) + ";" + QByteArray("&") + char(c - 1)
                  + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";&" + char(c - 1) + ";\">";
    laughs += R"(]>
<Templates><Template brand="&j;" part="X" size="A4"/></Templates>
)";

    // For rows stepped off the paper, the rows begin at 12, 222, 432 mm and so on, so on A4's 297
    // mm only the first two stay on and 11 of 13 go. For the second layout, the columns start at
    // 150, 200 and 250 mm. The second column is 40 of its 50 mm past the 210 mm paper and the
    // third lies wholly past it: 2 of 3. A million labels is 1000 × 1000, far above the 10000
    // bound.
    const struct {
        const char* what;
        QByteArray hostile;            // the template at line 3, or the whole file
        bool wholeFile;
        const char* message;
        qint64 line;                   // 0: any
        // Most cases cost one problem. The equiv loop costs two, one for each template in the
        // loop.
        std::size_t problems = 1;
    } cases[] = {
        {"no part", R"(  <Template brand="Test" size="A4"><Label-round radius="1in"><Layout nx="1" ny="1"/></Label-round></Template>)",
         false, "no \"part\" attribute", 3},
        {"negative size", rectangle(R"(width="-3mm" height="20mm")"), false, "negative (attribute width)", 3},
        {"absurd size", rectangle(R"(width="3000mm" height="20mm")"), false, "beyond 2000 mm (attribute width)", 3},
        {"huge exponent", rectangle(R"(width="1e400mm" height="20mm")"), false, "is not a length (attribute width)", 3},
        {"not a number", rectangle(R"(width="NaN" height="20mm")"), false, "is not a length (attribute width)", 3},
        {"unknown unit", rectangle(R"(width="3furlong" height="20mm")"), false, "is not a length (attribute width)", 3},
        {"no height", rectangle(R"(width="3in")"), false, "no \"height\" attribute", 3},
        {"a million labels", rectangle(R"(width="1mm" height="1mm")", R"(<Layout nx="1000" ny="1000"/>)"), false,
         "more than 10000 labels", 3},
        {"a billion labels in one grid", rectangle(R"(width="1mm" height="1mm")", R"(<Layout nx="4294967296" ny="1"/>)"),
         false, "not a count", 3},
        {"no labels", rectangle(R"(width="1in" height="1in")", R"(<Layout nx="0" ny="5"/>)"), false, "not a count", 3},
        {"seven layouts", rectangle(R"(width="1in" height="1in")", sevenLayouts.constData()), false, "more than 6 layouts", 3},
        {"no layout", rectangle(R"(width="1in" height="1in")", ""), false, "has no Layout", 3},
        {"rows stepped off the paper", rectangle(R"(width="64mm" height="21mm")", R"(<Layout nx="3" ny="13" x0="9mm" y0="12mm" dx="64mm" dy="210mm"/>)"),
         false, "11 of its 13 rows of layout 1 lie more than half off the paper (210 × 297 mm)", 3},
        {"a second layout off to the right", rectangle(R"(width="50mm" height="20mm")",
                                                       R"(<Layout nx="2" ny="2" dx="50mm" dy="20mm"/><Layout nx="3" ny="1" x0="150mm" dx="50mm"/>)"),
         false, "2 of its 3 columns of layout 2 lie more than half off the paper", 3},
        {"no label shape", R"(  <Template brand="Test" part="BAD" size="A4"><Meta category="label"/></Template>)", false,
         "no label shape", 3},
        {"unknown shape", R"(  <Template brand="Test" part="BAD" size="A4"><Label-star points="5"><Layout nx="1" ny="1"/></Label-star></Template>)",
         false, "Label-star is not one this program knows", 3},
        {"hole as large as the disc", R"(  <Template brand="Test" part="BAD" size="A4"><Label-cd radius="2in" hole="2in"><Layout nx="1" ny="1"/></Label-cd></Template>)",
         false, "hole is not smaller", 3},
        {"unknown paper", R"(  <Template brand="Test" part="BAD" size="Napkin"><Label-round radius="1in"><Layout nx="1" ny="1"/></Label-round></Template>)",
         false, "paper size \"Napkin\" is unknown", 3},
        {"a part name too long for a design",
         QByteArray(R"(  <Template brand="Test" part=")") + QByteArray(64, 'P') + R"(" size="A4"><Label-round radius="1in"><Layout nx="1" ny="1"/></Label-round></Template>)",
         false, "longer than 63 bytes", 3},
        {"equiv loop", R"(  <Template brand="Test" part="LOOP-A" equiv="LOOP-B"/><Template brand="Test" part="LOOP-B" equiv="LOOP-A"/>)",
         false, "go round in a loop (LOOP-A → LOOP-B → LOOP-A)", 3, 2},
        {"equiv to nothing", R"(  <Template brand="Test" part="LOST" equiv="NOWHERE"/>)", false,
         "names part NOWHERE, which no template of Test defines", 3},
        {"defined twice in one file", R"(  <Template brand="Test" part="SOUND" size="A4"><Label-round radius="1in"><Layout nx="1" ny="1"/></Label-round></Template>)",
         false, "defined again", 0},
        {"entities that expand without end", laughs, true, "not readable as XML", 0},
        {"binary", QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), true, "not readable as XML", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own temporary folder, so no file from an earlier case is read.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile good(dir.filePath("good.xml"));
        ASSERT_TRUE(good.open(QIODevice::WriteOnly) && good.write(kGoodFile) > 0);
        good.close();
        const QString hostilePath = dir.filePath("hostile.xml");
        QFile hostile(hostilePath);
        ASSERT_TRUE(hostile.open(QIODevice::WriteOnly));
        if (c.wholeFile)
            hostile.write(c.hostile);
        else
            hostile.write("<?xml version=\"1.0\"?>\n<Templates>\n" + c.hostile + kSoundTemplate);
        hostile.close();

        CatalogSources sources;
        sources.userFolder = dir.path();
        StockCatalog catalog(sources);
        EXPECT_NE(catalog.find("Test", "GOOD-1"), nullptr);
        EXPECT_NE(catalog.find("Test", "GOOD-2"), nullptr);
        EXPECT_EQ(catalog.find("Test", "SOUND") != nullptr, !c.wholeFile);
        EXPECT_EQ(catalog.find("Test", "BAD"), nullptr);
        const std::vector<StockProblem>& problems = catalog.problems();
        // On a count mismatch, the loss texts are printed to show what was reported instead.
        ASSERT_EQ(problems.size(), c.problems) << qPrintable(lossTexts(catalog).join(u'\n'));
        const StockProblem& p = problems.front();
        EXPECT_TRUE(p.skipped);
        EXPECT_EQ(p.place.file, hostilePath);
        if (c.line > 0) {
            EXPECT_EQ(p.place.line, c.line);
        }
        EXPECT_TRUE(p.message.contains(QString::fromUtf8(c.message))) << qPrintable(p.text());
        // The text puts the file path first, then a colon, then the line.
        EXPECT_TRUE(p.text().startsWith(hostilePath + u':')) << qPrintable(p.text());
    }
}

// XML that breaks inside a template costs that template: the templates before and after it in
// the same file load, and the problem names the file and the broken template's line. Broken
// between templates, what came before stays.
TEST(StockCatalog, BrokenXmlCostsItsTemplateAndNotTheRestOfTheFile)
{
    const QByteArray before = R"(  <Template brand="Test" part="BEFORE" size="A4" _description="Küchen × labels">
    <Label-round radius="10mm"><Layout nx="2" ny="2" x0="10mm" y0="10mm" dx="30mm" dy="30mm"/></Label-round>
  </Template>
)";
    const QByteArray after = R"(  <Template brand="Test" part="AFTER" size="A4">
    <Label-round radius="10mm"><Layout nx="1" ny="1"/></Label-round>
  </Template>
)";
    const QByteArray broken = "  <Template brand=\"Test\" part=\"BROKEN\" size=\"A4\">\n";   // at line 6
    const struct {
        const char* what;
        QByteArray middle;              // from line 6
        std::vector<qint64> lines;      // the problems' lines
        bool afterKept = true;
    } cases[] = {
        {"an element not closed", broken + "    <Label-round radius=\"1in\"><Layout nx=\"1\" ny=\"1\">\n    </Label-round>\n  </Template>\n", {6}},
        {"the template not closed", broken + "    <Label-round radius=\"1in\"><Layout nx=\"1\" ny=\"1\"/></Label-round>\n", {6}},
        {"an ampersand in a description", "  <Template brand=\"Test\" part=\"BROKEN\" size=\"A4\" _description=\"Fish & chips\">\n"
                                           "    <Label-round radius=\"1in\"><Layout nx=\"1\" ny=\"1\"/></Label-round>\n  </Template>\n", {6}},
        {"two broken templates", broken + "    <Label-round radius=\"1in\"><Layout nx=\"1\" ny=\"1\">\n  </Template>\n" + broken
                                     + "    <Label-round radius=\"1in\"></Label-cd>\n  </Template>\n", {6, 9}},
        {"a broken equiv", "  <Template brand=\"Test\" part=\"BROKEN\" equiv=\"BEFORE\"><Meta></Template>\n", {6}},
        // Between templates nothing can be told apart: the rest of the file goes.
        {"text between templates", "  </Stray>\n", {6}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.xml");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Templates>\n" + before + c.middle + after + "</Templates>\n");
        file.close();

        CatalogSources sources;
        sources.userFolder = dir.path();
        StockCatalog catalog(sources);
        const StockTemplate* first = catalog.find("Test", "BEFORE");
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->description, u"Küchen × labels");
        // AFTER is kept only where the break lies inside a template.
        EXPECT_EQ(catalog.find("Test", "AFTER") != nullptr, c.afterKept);
        EXPECT_EQ(catalog.find("Test", "BROKEN"), nullptr);
        std::vector<qint64> lines;
        for (const StockProblem& p : catalog.problems()) {
            EXPECT_TRUE(p.skipped);
            EXPECT_TRUE(p.text().startsWith(path + u':')) << qPrintable(p.text());
            EXPECT_TRUE(p.message.contains(u"not readable as XML")) << qPrintable(p.text());
            if (c.afterKept) {
                // Either message form is accepted: one naming Test BROKEN, or one naming no
                // template.
                EXPECT_TRUE(p.message.startsWith(u"template Test BROKEN is skipped") || p.message.startsWith(u"a template is skipped"))
                    << qPrintable(p.text());
            }
            lines.push_back(p.place.line);
        }
        // The problems' lines are compared in the order the catalogue reports them.
        EXPECT_EQ(lines, c.lines);
    }
}

// Bounds that are checked before anything is read: a file too large is not read at all.
TEST(StockCatalog, AFileBeyondTheSizeBoundIsNotRead)
{
    QTemporaryDir dir;
    QFile big(dir.filePath("big.xml"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // resize makes the file one byte past the bound without writing any content. The test expects
    // it to be refused on its size alone, so what the bytes hold does not matter.
    ASSERT_TRUE(big.resize(kMaxTemplateFileBytes + 1));
    big.close();
    QFile good(dir.filePath("good.xml"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly) && good.write(kGoodFile) > 0);
    good.close();
    CatalogSources sources;
    sources.userFolder = dir.path();
    StockCatalog catalog(sources);
    // good.xml in the same folder still brings GOOD-1 and GOOD-2.
    EXPECT_EQ(catalog.templates().size(), 2u);
    ASSERT_EQ(catalog.problems().size(), 1u);
    EXPECT_TRUE(catalog.problems().front().text().contains(u"big.xml: is larger than 16 MiB"));
}

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Comparing the written count with the size makes a short write fail the check.
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// One round label of 20 mm radius per sheet, in category round-label. The sources test gives that
// category its name in categories.xml.
QByteArray sheetFile(const char* part, const char* description, const char* paper = "A4")
{
    return QByteArray(R"(<?xml version="1.0"?><Templates><Template brand="Test" part=")") + part
           + R"(" size=")" + paper + R"(" _description=")" + description
           + R"("><Meta category="round-label"/><Label-round radius="20mm"><Layout nx="1" ny="1"/></Label-round></Template></Templates>)";
}

} // namespace

// The user's folder, then imported files, then the system's folders: the first definition of a
// brand and part is the one the catalogue keeps, silently when a later place repeats it. What
// templates refer to (paper sizes, category names, vendors) may come from any folder.
TEST(StockCatalog, SourcesAreReadInOrderAndTheFirstDefinitionWins)
{
    QTemporaryDir user, imported, system;
    // Here A sits on Postcard-Jumbo, a paper that only the system folder's paper-sizes.xml
    // defines, so this checks that a reference resolves across folders.
    writeFile(user.filePath("mine.xml"), sheetFile("A", "the user's own", "Postcard-Jumbo"));
    writeFile(imported.filePath("bought.xml"), sheetFile("a", "imported"));   // case does not matter
    writeFile(imported.filePath("other.xml"), sheetFile("B", "imported"));
    writeFile(system.filePath("system-templates.xml"), sheetFile("A", "the system's"));
    writeFile(system.filePath("more-templates.xml"), sheetFile("B", "the system's"));
    writeFile(system.filePath("c-templates.xml"), sheetFile("C", "the system's"));
    writeFile(system.filePath("paper-sizes.xml"), R"(<?xml version="1.0"?><Paper-sizes>
<Paper-size id="Postcard-Jumbo" _name="Jumbo postcard" pwg_size="x" width="6in" height="9in"/></Paper-sizes>)");
    writeFile(system.filePath("categories.xml"), R"(<Categories><Category id="round-label" _name="Round labels"/></Categories>)");
    // The vendor is named in lower case yet is expected to match brand Test below.
    writeFile(system.filePath("vendors.xml"), R"(<Vendors><Vendor name="test" url="https://example.org/"/></Vendors>)");

    CatalogSources sources;
    sources.userFolder = user.path();
    sources.importedFiles << imported.filePath("bought.xml") << imported.filePath("other.xml");
    // The system folder is named twice, once with a trailing "/.", alongside a folder that does
    // not exist. Neither may cause a second read or a problem.
    sources.systemFolders << system.path() << system.path() + "/." << QStringLiteral("/no/such/folder");
    StockCatalog catalog(sources);

    // There must be no problems at all. Repeats from later places are dropped silently, and the
    // missing folder is not reported.
    EXPECT_TRUE(catalog.problems().empty()) << qPrintable(lossTexts(catalog).join(u'\n'));
    ASSERT_EQ(catalog.templates().size(), 3u) << "each sheet once";
    // Nine files: one from the user, two imported, and six in the system folder, each read once
    // even though that folder is named twice.
    EXPECT_EQ(catalog.files().size(), 9) << "each file once: " << qPrintable(catalog.files().join(u' '));
    const StockTemplate* a = catalog.find("test", "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->description, u"the user's own");
    // The jumbo postcard is 6 in wide, which is 432 pt.
    EXPECT_EQ(a->paper.name, u"Jumbo postcard");
    EXPECT_NEAR(a->paper.widthPt, 6 * 72, 1e-9);
    EXPECT_EQ(a->categoryNames, QStringList{"Round labels"});
    EXPECT_EQ(a->vendorUrl, u"https://example.org/");
    // The imported B wins over the system's B because imported files are read before system
    // folders.
    EXPECT_EQ(catalog.find("Test", "B")->description, u"imported");
    EXPECT_EQ(catalog.find("Test", "C")->description, u"the system's");
    // A radius of 20 mm is shown as a diameter of 40.
    EXPECT_EQ(summarize(*catalog.find("Test", "C")).labelSize, u"⌀ 40 mm");
    // A, B and C are all 40 mm round labels in category Round labels, so each matches every word.
    EXPECT_EQ(catalog.search("round labels 40").size(), 3u);
}

// Import copies a file into the user's folder and reads the catalogue again; a file that brings
// no sheet is not copied, and a name in use is never overwritten.
TEST(StockCatalog, ImportCopiesUsableFilesIntoTheUsersFolder)
{
    QTemporaryDir user, elsewhere, system;
    // This folder does not exist yet; the first import creates it.
    const QString userFolder = user.filePath("templates");        // made by the first import
    writeFile(system.filePath("paper-sizes.xml"), R"(<?xml version="1.0"?><Paper-sizes>
<Paper-size id="Postcard-Jumbo" _name="Jumbo postcard" pwg_size="x" width="6in" height="9in"/></Paper-sizes>)");
    // One good sheet on a paper only the system's list knows, one broken on line 3.
    writeFile(elsewhere.filePath("shop.xml"), R"(<?xml version="1.0"?><Templates>
<Template brand="Shop" part="P-1" size="Postcard-Jumbo"><Label-round radius="20mm"><Layout nx="1" ny="1"/></Label-round></Template>
<Template brand="Shop" part="P-2" size="A4"><Label-round radius="-3mm"><Layout nx="1" ny="1"/></Label-round></Template>
</Templates>)");
    writeFile(elsewhere.filePath("broken.xml"), "<Templates><Template");
    writeFile(elsewhere.filePath("empty.xml"), "<Templates/>");
    writeFile(elsewhere.filePath("paper-sizes.xml"), sheetFile("PS", "named like a reference file"));

    CatalogSources sources;
    sources.userFolder = userFolder;
    sources.systemFolders << system.path();
    StockCatalog catalog(sources);
    // Before any import there is no template: the user folder is missing and the system folder
    // holds only paper sizes.
    EXPECT_TRUE(catalog.templates().empty());

    ImportResult good = catalog.importFile(elsewhere.filePath("shop.xml"));
    ASSERT_TRUE(good.ok()) << qPrintable(good.error);
    EXPECT_EQ(good.copiedTo, QDir(userFolder).filePath("shop.xml"));
    EXPECT_EQ(good.sheets, 1u);
    ASSERT_EQ(good.problems.size(), 1u);
    EXPECT_TRUE(good.problems[0].text().startsWith(good.copiedTo + ":3: ")) << qPrintable(good.problems[0].text());
    ASSERT_NE(catalog.find("Shop P-1"), nullptr);
    // The copied sheet's paper still resolves through the system's paper list.
    EXPECT_EQ(catalog.find("Shop P-1")->paper.name, u"Jumbo postcard");

    // The same name again is a copy of its own; the sheet defined twice is said so.
    ImportResult again = catalog.importFile(elsewhere.filePath("shop.xml"));
    ASSERT_TRUE(again.ok()) << qPrintable(again.error);
    // A name already in use gets " (2)" before the extension, and the first copy stays in place.
    EXPECT_EQ(again.copiedTo, QDir(userFolder).filePath("shop (2).xml"));
    EXPECT_TRUE(QFile::exists(good.copiedTo));

    // Refused here: a file cut short, a file with no sheet, and a file that does not exist. The
    // folder listing must not change.
    for (const char* refused : {"broken.xml", "empty.xml", "missing.xml"}) {
        SCOPED_TRACE(refused);
        const QStringList before = QDir(userFolder).entryList(QDir::Files);
        const ImportResult r = catalog.importFile(elsewhere.filePath(refused));
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.copiedTo.isEmpty());
        EXPECT_EQ(QDir(userFolder).entryList(QDir::Files), before) << "nothing copied";
    }

    // A reference file's name would not be read as templates in the folder.
    const ImportResult named = catalog.importFile(elsewhere.filePath("paper-sizes.xml"));
    ASSERT_TRUE(named.ok()) << qPrintable(named.error);
    // The prefix keeps the copy from being taken for the folder's paper-size file, and its sheet
    // still loads.
    EXPECT_EQ(QFileInfo(named.copiedTo).fileName(), u"imported-paper-sizes.xml");
    EXPECT_NE(catalog.find("Test PS"), nullptr);
}

// Sheets on a standard paper that no paper-size file names take its exact size: a sheet of A4
// one tenth of a millimetre short would shift the last labels of a tall sheet.
TEST(StockCatalog, StandardPapersHaveTheirExactSize)
{
    // A4 is 210 × 297 mm at 72/25.4 points per mm, about 595.28 × 841.89 pt. US Letter is 8.5 × 11
    // in, which is 612 × 792 pt, and Legal is 8.5 × 14 in, which is 612 × 1008 pt.
    const struct { const char* id; double widthPt; double heightPt; } cases[] = {
        {"A4", 210 * kPointsPerMm, 297 * kPointsPerMm},
        {"a5", 148 * kPointsPerMm, 210 * kPointsPerMm},
        {"US-Letter", 612, 792},
        {"US-Legal", 612, 1008},
    };
    // A PaperTable built from no file still knows these ids, and "a5" shows the lookup ignores
    // case.
    const PaperTable none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<StockPaper> paper = none.find(QString::fromLatin1(c.id));
        ASSERT_TRUE(paper);
        EXPECT_NEAR(paper->widthPt, c.widthPt, 1e-9);
        EXPECT_NEAR(paper->heightPt, c.heightPt, 1e-9);
    }
}

// Continuous rolls: the label is the page, as wide as the roll and as long as its length, between
// the least and the most; a roll that is not a continuous label, or lengths out of order, are
// refused. The program's own rolls are in every standard catalogue and found by "continuous 62".
TEST(StockCatalog, ContinuousRollsAreOneLabelAPageOfTheirLength)
{
    // Builds a one-template file whose paper attributes and label element are spliced in as raw
    // text.
    const auto roll = [](const char* paper, const char* label) {
        return QByteArray(R"(<?xml version="1.0"?>
<Templates>
  <Template brand="Test" part="R" )") + paper + R"( _description="A roll">
    )" + label + R"(
  </Template>
</Templates>
)";
    };
    // With its own width attribute the roll is 62 mm wide even though the label is 58. Without
    // one, the roll is as wide as the label, 29 mm. Lengths that are not given default to 100,
    // with a least of 5 and a most of 1000 mm.
    const struct {
        const char* what;
        QByteArray file;
        double paperWidthMm, lengthMm, minMm, maxMm;     // 0: refused
        const char* problem;
    } cases[] = {
        {"roll of its own width", roll(R"(size="roll" width="62mm")",
                                       R"(<Label-continuous id="0" width="58mm" min_height="20mm" max_height="300mm" default_height="40mm"/>)"),
         62, 40, 20, 300, ""},
        {"the label's width, lengths by default", roll(R"(size="roll")", R"(<Label-continuous id="0" width="29mm"/>)"), 29, 100, 5, 1000, ""},
        {"a roll whose label is no roll", roll(R"(size="roll")", R"(<Label-rectangle width="29mm" height="90mm"><Layout nx="1" ny="1"/></Label-rectangle>)"),
         0, 0, 0, 0, "its label is not Label-continuous"},
        {"lengths out of order", roll(R"(size="roll")", R"(<Label-continuous id="0" width="29mm" min_height="50mm" default_height="20mm"/>)"),
         0, 0, 0, 0, "do not run from min_height"},
        {"a roll narrower than its label", roll(R"(size="roll" width="20mm")", R"(<Label-continuous id="0" width="29mm"/>)"),
         0, 0, 0, 0, "narrower than its label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The bytes are read straight from memory. The name is used only in messages, and an empty
        // paper table is enough for the size "roll".
        const TemplateFile f = readTemplateFile(c.file, QStringLiteral("rolls.xml"), PaperTable());
        // A zero length marks a refused case: no template and exactly one problem.
        if (c.lengthMm == 0) {
            EXPECT_TRUE(f.templates.empty());
            ASSERT_EQ(f.problems.size(), 1u);
            EXPECT_TRUE(f.problems[0].message.contains(QLatin1String(c.problem))) << qPrintable(f.problems[0].text());
            continue;
        }
        ASSERT_EQ(f.templates.size(), 1u) << (f.problems.empty() ? "" : qPrintable(f.problems[0].text()));
        const StockTemplate& t = f.templates[0];
        EXPECT_TRUE(t.continuous);
        EXPECT_NEAR(t.paper.widthPt / kPointsPerMm, c.paperWidthMm, 1e-9);
        // The paper is exactly one label long, so the page height equals the default length.
        EXPECT_NEAR(t.paper.heightPt / kPointsPerMm, c.lengthMm, 1e-9);
        EXPECT_NEAR(t.heightPt / kPointsPerMm, c.lengthMm, 1e-9);
        EXPECT_NEAR(t.minLengthPt / kPointsPerMm, c.minMm, 1e-9);
        EXPECT_NEAR(t.maxLengthPt / kPointsPerMm, c.maxMm, 1e-9);
        EXPECT_EQ(t.labelsPerSheet(), 1);
        const StockPageSetup setup = toPageSetup(t, kMillimeters);
        ASSERT_TRUE(setup.roll.has_value());
        // The least and most lengths travel into the page setup in millimetres.
        EXPECT_EQ(*setup.roll, (document::RollLength{false, c.minMm, c.maxMm}));
    }

    // The program's own rolls, after the files: a file's roll of the same name hides one.
    QTemporaryDir user;
    CatalogSources sources;
    sources.userFolder = user.path();
    sources.ownRolls = true;
    // The user folder is an empty temporary folder, so only the program's own rolls can appear.
    StockCatalog catalog(sources);
    EXPECT_TRUE(catalog.problems().empty()) << qPrintable(lossTexts(catalog).join(u'\n'));
    QStringList parts;
    for (const StockTemplate& t : catalog.templates())
        parts << t.part;
    // templates() must list exactly these six rolls, in this order.
    EXPECT_EQ(parts.join(u' '), u"Roll-12 Roll-29 Roll-38 Roll-50 Roll-54 Roll-62");
    const std::vector<const StockTemplate*> found = catalog.search(QStringLiteral("continuous 62"));
    ASSERT_FALSE(found.empty());
    // "continuous 62" must rank the 62 mm roll first, and its summary names the width and the word
    // continuous.
    EXPECT_EQ(found[0]->part, u"Roll-62");
    EXPECT_EQ(summarize(*found[0]).labelSize, u"62 mm continuous");
    EXPECT_TRUE(found[0]->description.contains(u"continuous", Qt::CaseInsensitive));
    EXPECT_FALSE(StockCatalog(CatalogSources{}).templates().size()) << "no own rolls unless asked for";
}
