// The print-area selection and the print preview in their host windows: cards toggled by clicks,
// the stored selection, a folded card's grid and its fold guides (on the canvas too), excluded
// cards blank in the preview, a preview cancelled while it is drawn, and the smooth export that
// saves the preview.
#include "ShellFixture.h"

#include "document/MergeRecord.h"
#include "document/PrintMarks.h"
#include "document/itemRec.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "panels/preview/CardPicture.h"
#include "panels/preview/TPreview.h"
#include "panels/preview/TPrsel.h"
#include "render/LayoutGuides.h"
#include "render/text/TextLayout.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <memory>

namespace quillmark::test {

using app::TSandbox;
using panels::TPreview;
using panels::TPrsel;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGrey(192, 192, 192);
const QRgb kFoldInk = qRgb(96, 96, 96);

// A black filled rectangle in canvas pixels.
void addBox(document::itemList_t& design, QRect box)
{
    document::itemRec_t* r = design.append(document::kind::kRectangle);
    for (const QPoint& p : {box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()}) {
        document::pointRec_t point;
        point.x = p.x();
        point.y = p.y();
        r->points.push_back(point);
    }
    r->item.lineColor = 0;
    r->item.fill = -2;
    r->item.lineWeight = 0.1;
    r->item.shapeState = 2;
    r->item.minX = box.left();
    r->item.maxX = box.right();
    r->item.minY = box.top();
    r->item.maxY = box.bottom();
    r->setStackOrder(design.topStackPosition() + 1);
}

// Answers the next modal file dialog with `path`, again on each tick until the dialog has gone:
// on a busy machine an answer can come before the dialog takes it.
void answerFileDialog(const QString& path)
{
    auto* poll = new QTimer(qApp);
    auto answered = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path, answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (*answered) {
                poll->stop();
                poll->deleteLater();
            }
            return;
        }
        *answered = true;
        // Typed into the name box, as a user would: selectFile() leaves the choice to the
        // dialog's folder listing, which may still be loading.
        dialog->setDirectory(QFileInfo(path).absolutePath());
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->setText(QFileInfo(path).fileName());
        static_cast<QDialog*>(dialog)->accept();   // public in QDialog
    });
    poll->start(20);
}

// Page values in millimetres: paper, cell, margins, rows and columns, gaps.
settings::pageset_t foldedSetup(std::initializer_list<const char*> texts, bool rowFold, bool columnFold)
{
    settings::pageset_t setup;
    setup.units = settings::units::kMillimeters;
    int i = 0;
    for (const char* text : texts)
        setup.current().values[i++] = QString::fromLatin1(text);
    setup.current().rowFold = rowFold;
    setup.current().columnFold = columnFold;
    return setup;
}

// Pixels of `image` in column `x`, rows `top` to `bottom`, that are the fold guides' grey.
int foldDots(const QImage& image, int x, int top, int bottom)
{
    int dots = 0;
    for (int y = top; y <= bottom; ++y)
        dots += (image.pixel(x, y) & 0xFFFFFF) == (kFoldInk & 0xFFFFFF);
    return dots;
}

} // namespace

class PreviewTest : public ShellTest
{
protected:
    // The active design with page setup `preset` of `type` in millimetres.
    TSandbox& cardDesign(std::int32_t type, int preset)
    {
        start();
        TSandbox* window = form->activeSandbox();
        settings::pageset_t setup;
        setup.units = settings::units::kMillimeters;
        EXPECT_TRUE(output::applyPreset(setup, type, settings::units::kMillimeters, preset));
        EXPECT_TRUE(output::applyPageSetup(window->design(), setup, type, true, output::pageSetupContext(form->params())));
        return *window;
    }
    // The business-card sheet: 4 rows of 2 cards 74 x 52 mm, 26 mm and 25 mm from the paper's
    // edges, 10 mm apart; each card holds a black box from 2 to 50 mm by 2 to 40 mm.
    TSandbox& businessCards()
    {
        TSandbox& window = cardDesign(settings::designType::kBusinessCards, 0);
        addBox(window.design(), QRect(QPoint(8, 8), QPoint(189, 151)));
        return window;
    }
    app::HostWindow* host(const char* name) const { return form->findChild<app::HostWindow*>(QString::fromLatin1(name)); }
    TPrsel* selectionPanel() const { return dynamic_cast<TPrsel*>(host("TFormY")->panel()); }
    // The selection window is open and has laid its cards out.
    bool selectionShown() const
    {
        return waitUntil([this] { return selectionPanel() && selectionPanel()->selection().viewScale() > 0; });
    }
    TPreview* previewPanel() const { return dynamic_cast<TPreview*>(host("TFormX")->panel()); }
    // Whether the preview is there, drawn and shown; waits while it is being prepared.
    ::testing::AssertionResult previewDrawn() const
    {
        TPreview* preview = previewPanel();
        if (!preview)
            return ::testing::AssertionFailure() << "no preview";
        if (!waitUntil([&] { return preview->state() != TPreview::State::Preparing; }, 20000))
            return ::testing::AssertionFailure() << "the preview is still being prepared";
        if (preview->state() != TPreview::State::Shown)
            return ::testing::AssertionFailure() << "the preview was prepared but is not shown";
        return ::testing::AssertionSuccess();
    }
    // The preview of the active design, through the print-area selection, once drawn.
    TPreview* shownPreview() const
    {
        form->previewActive(false);
        EXPECT_TRUE(selectionShown());
        host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
        EXPECT_TRUE(previewDrawn());
        return previewPanel();
    }
    // "${Name}" below the business card's box, 12 points high, its baseline 47.6 mm into the card.
    static void addNameText(document::itemList_t& design)
    {
        document::itemRec_t* text = design.append(document::kind::kText);
        document::setFontName(*text, "Liberation Sans");
        document::setText(text, u"${Name}");
        text->item.fontSize = 12;
        text->item.fontWeight = 400;
        text->item.x1 = 20;
        text->item.y1 = 180;
        text->item.x2 = 200;
        text->item.y2 = 180;
        text->setStackOrder(design.topStackPosition() + 1);
        render::text::computeTextBox(*text);
    }
    // Clicks the selection's picture at `point` of the drawn sheet.
    void clickCards(QPoint point) const
    {
        auto* picture = selectionPanel()->findChild<panels::CardPicture*>(QStringLiteral("Image3"));
        QTest::mouseClick(picture, Qt::LeftButton, {}, point + QPoint(panels::CardPicture::kBorder, panels::CardPicture::kBorder));
    }
    QColor outline(int index) const
    {
        const QRect card = selectionPanel()->selection().cardRects().at(index - 1);
        return selectionPanel()->findChild<panels::CardPicture*>(QStringLiteral("Image3"))->picture().pixelColor(
            card.left(), card.center().y());
    }
};

TEST_F(PreviewTest, ACardClickedTwiceIsPrintedAgainAndAClickBesideTheCardsChangesNothing)
{
    businessCards();
    action("filePrint")->trigger();
    ASSERT_TRUE(selectionShown());
    const std::vector<QRect> cards = selectionPanel()->selection().cardRects();
    ASSERT_EQ(cards.size(), 8u);
    EXPECT_EQ(outline(3), kRed);

    clickCards(cards[2].center());
    EXPECT_EQ(selectionPanel()->selection().selection(), QStringLiteral("  x"));
    EXPECT_EQ(outline(3), kGrey);
    clickCards(cards[2].center());
    EXPECT_TRUE(selectionPanel()->selection().isSelected(3));
    EXPECT_EQ(outline(3), kRed);

    const QString before = selectionPanel()->selection().selection();
    const QPoint beside[] = {
        {(cards[0].right() + cards[1].left()) / 2, cards[0].center().y()},    // between two columns
        {cards[0].center().x(), (cards[0].bottom() + cards[2].top()) / 2},    // between two rows
        {cards[0].left() - 2, cards[0].top() - 2},                            // in the margin
    };
    for (const QPoint& p : beside) {
        SCOPED_TRACE(p.x());
        clickCards(p);
        EXPECT_EQ(selectionPanel()->selection().selection(), before);
    }
    // The card edges belong to the card.
    clickCards(cards[7].bottomRight());
    EXPECT_FALSE(selectionPanel()->selection().isSelected(8));
}

// Each card of the selection shows the design small, as the preview does: the black box fills
// the left of every card and the white card shows beside it; a card left out shows it faded.
TEST_F(PreviewTest, EachCardOfTheSelectionShowsTheDesignSmall)
{
    businessCards();
    action("filePrint")->trigger();
    ASSERT_TRUE(selectionShown());
    const std::vector<QRect> cards = selectionPanel()->selection().cardRects();
    ASSERT_EQ(cards.size(), 8u);
    clickCards(cards[2].center());
    const QImage picture = selectionPanel()->findChild<panels::CardPicture*>(QStringLiteral("Image3"))->picture();
    for (std::size_t i = 0; i < cards.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QRect& r = cards[i];
        // In the box (2..50 mm of 74 across, 2..40 of 52 down), away from a crossed card's diagonals.
        const QColor inBox = picture.pixelColor(r.left() + r.width() * 3 / 10, r.top() + r.height() / 2);
        const QColor beside = picture.pixelColor(r.left() + r.width() * 9 / 10, r.top() + r.height() / 2);
        if (i == 2) {
            EXPECT_GT(inBox.lightness(), 120);
            EXPECT_LT(inBox.lightness(), 230);
        } else {
            EXPECT_LT(inBox.lightness(), 60);
        }
        EXPECT_EQ(beside, QColor(Qt::white));
    }
}

TEST_F(PreviewTest, AShortStoredSelectionLeavesTheCardsItDoesNotReachPrintedAndOkStoresTheEdit)
{
    TSandbox& window = businessCards();
    window.setPrintSelection(QStringLiteral(" x"));
    action("filePrintPreview")->trigger();
    ASSERT_TRUE(selectionShown());
    EXPECT_EQ(host("TFormY")->code(), 67);
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(selectionPanel()->selection().isSelected(i), i != 2);
        EXPECT_EQ(outline(i), i != 2 ? kRed : kGrey);
    }
    selectionPanel()->selectNone();
    selectionPanel()->selectAll();
    clickCards(selectionPanel()->selection().cardRects().at(4).center());
    host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    EXPECT_EQ(window.printSelection(), QStringLiteral("    x   "));
    // The Preview button opens the preview of that window.
    ASSERT_TRUE(previewPanel());
    EXPECT_TRUE(host("TFormX")->isVisible());
}

// Esc is Cancel in every hosted dialog, with the focus in a box of the dialog or not: the window
// hides and its action does not run.
TEST_F(PreviewTest, EscCancelsTheHostedDialogs)
{
    businessCards();
    const struct
    {
        const char* entry;
        const char* host;
        int code;
    } cases[] = {
        {"pageSetupCurrent", "TFormX", 54},
        {"filePrint", "TFormY", 66},
        {"filePrintPreview", "TFormY", 67},
        {"exportPdfOptions", "TFormY", 68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        app::HostWindow* window = host(c.host);
        QSignalSpy hidden(window, &app::HostWindow::hostHidden);
        action(c.entry)->trigger();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && window->code() == c.code; }));
        if (auto* box = window->panel()->findChild<QLineEdit*>())
            box->setFocus();
        QTest::keyClick(window->windowHandle(), Qt::Key_Escape);
        EXPECT_TRUE(waitUntil([&] { return !window->isVisible(); }));
        ASSERT_EQ(hidden.size(), 1);
        EXPECT_EQ(hidden.front().at(1).toBool(), false);
    }
}

TEST_F(PreviewTest, AFoldedGreetingCardShowsOneColumnOfCardsTwoCellsWide)
{
    start();
    TSandbox* window = form->activeSandbox();
    settings::pageset_t setup;
    setup.units = settings::units::kMillimeters;
    settings::miry_t& values = setup.current();
    const char* texts[] = {"210", "297", "105", "148", "0", "0", "0", "0", "2", "2", "0", "0"};
    for (int i = 0; i < 12; ++i)
        values.values[i] = QString::fromLatin1(texts[i]);
    values.columnFold = 1;
    ASSERT_TRUE(output::applyPageSetup(window->design(), setup, settings::designType::kGreetingCards, true,
                                       output::pageSetupContext(form->params())));
    action("filePrint")->trigger();
    ASSERT_TRUE(selectionShown());
    const output::PrintSelection& s = selectionPanel()->selection();
    EXPECT_EQ(s.sheet().cardsDown, 2);
    EXPECT_EQ(s.sheet().cardsAcross, 1);
    const std::vector<QRect> cards = s.cardRects();
    ASSERT_EQ(cards.size(), 2u);
    // Both cells side by side: the card is the width of the paper.
    EXPECT_EQ(cards[0].width() - 1, std::lround(s.viewScale() * s.sheet().sheetPxW));
    EXPECT_EQ(cards[1].left(), cards[0].left());
    EXPECT_EQ(cards[1].top(), cards[0].bottom() + 1);
}

TEST_F(PreviewTest, TheFoldsOfACardFoldedTwiceShowOverItemsThatCoverTheCanvas)
{
    start();
    form->resize(1000, 800);
    TSandbox* window = form->activeSandbox();
    // Cells of 40 x 30 mm: a card of 302 x 227 pixels, covered by a black box.
    window->applyPageSetup(foldedSetup({"210", "297", "40", "30", "0", "0", "0", "0", "4", "4", "0", "0"}, true, true),
                           settings::designType::kGreetingCards, std::nullopt, output::pageSetupContext(form->params()));
    addBox(window->design(), QRect(QPoint(0, 0), QPoint(320, 240)));
    window->repaintDesign();
    QApplication::processEvents();
    const render::FoldGuides g =
        render::canvasFoldGuides(window->design().header()->header, window->pipeline().mapping());
    ASSERT_EQ(g.panels.size(), 4u);
    const QImage shot = window->canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(shot.rect().contains(g.panels.back().rect)) << "the card does not fit the window";

    const QPoint fold = g.folds[0].p1();
    EXPECT_GT(foldDots(shot, fold.x(), g.panels[0].rect.top(), g.panels[2].rect.bottom()), 80);
    // Each panel's name is at its top as it reads: the bottom of the upside-down inside panels.
    const auto marked = [&](int left, int right, int top, int bottom) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += (shot.pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    };
    for (const render::FoldPanel& p : g.panels) {
        SCOPED_TRACE(render::panelRoleText(p.role).toStdString());
        const QRect r = p.rect;
        const int readTop = marked(r.left(), r.right(), p.upsideDown ? r.bottom() - 16 : r.top(),
                                   p.upsideDown ? r.bottom() : r.top() + 16);
        const int readBottom = marked(r.left(), r.right(), p.upsideDown ? r.top() : r.bottom() - 16,
                                      p.upsideDown ? r.top() + 16 : r.bottom());
        EXPECT_GT(readTop, 20);
        EXPECT_EQ(readBottom, 0);
    }
}

TEST_F(PreviewTest, TheSelectionAndThePreviewShowTheFoldsThatThePreviewPictureLeavesOut)
{
    start();
    TSandbox* window = form->activeSandbox();
    ASSERT_TRUE(output::applyPageSetup(window->design(),
                                       foldedSetup({"210", "297", "105", "148", "0", "0", "0", "0", "2", "2", "0", "0"},
                                                   false, true),
                                       settings::designType::kGreetingCards, true,
                                       output::pageSetupContext(form->params())));
    form->previewActive(false);
    ASSERT_TRUE(selectionShown());
    const render::FoldGuides chosen = selectionPanel()->selection().foldGuides();
    ASSERT_EQ(chosen.folds.size(), 2u);
    const QLine first = chosen.folds[0];
    auto* cards = selectionPanel()->findChild<panels::CardPicture*>(QStringLiteral("Image3"));
    const QImage cardsShown = cards->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int border = panels::CardPicture::kBorder;
    EXPECT_GT(foldDots(cardsShown, first.x1() + border, first.y1() + border, first.y2() + border), first.dy() / 3);

    host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    ASSERT_TRUE(previewDrawn());
    const QImage picture = previewPanel()->picture().convertToFormat(QImage::Format_RGB32);
    auto* sheet = previewPanel()->findChild<panels::CardPicture*>(QStringLiteral("Image3"));
    const QImage sheetShown = sheet->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int middle = int(std::lround(105 / 25.4 * 96));       // both cards fold half-way across
    EXPECT_GT(foldDots(sheetShown, middle + border, border, border + picture.height() - 1), picture.height() / 3);
    // What export saves is the picture without them.
    EXPECT_EQ(foldDots(picture, middle, 0, picture.height() - 1), 0);
}

TEST_F(PreviewTest, ThePreviewShowsExcludedCardsBlankAtThePapersSizeOnScreen)
{
    TSandbox& window = businessCards();
    window.setPrintSelection(QStringLiteral(" x  x"));     // row 1 column 2, row 3 column 1
    form->previewActive(false);
    ASSERT_TRUE(selectionShown());
    host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    ASSERT_TRUE(previewDrawn());
    const QImage picture = previewPanel()->picture();
    EXPECT_EQ(picture.size(), QSize(794, 1123));          // A4 at 96 dots per inch

    const auto at = [](double mm) { return int(std::lround(mm / 25.4 * 96)); };
    for (int row = 1; row <= 4; ++row)
        for (int column = 1; column <= 2; ++column) {
            SCOPED_TRACE(row * 10 + column);
            const bool excluded = (row == 1 && column == 2) || (row == 3 && column == 1);
            // 20 mm into the card is inside its box.
            const QPoint inBox(at(26 + (column - 1) * 84 + 20), at(25 + (row - 1) * 62 + 20));
            EXPECT_EQ(picture.pixelColor(inBox), excluded ? QColor(Qt::white) : QColor(Qt::black));
        }

    // Shown at its size on the screen, the sheet is not said to be scaled to fit; the window
    // prints from its own Print button, the only one.
    const QString notes = previewPanel()->findChild<QLabel*>(QStringLiteral("Label2"))->text();
    EXPECT_FALSE(notes.contains(QStringLiteral("scaled to fit"))) << notes.toStdString();
    int printButtons = 0;
    for (const QPushButton* button : host("TFormX")->findChildren<QPushButton*>())
        printButtons += button->isVisible() && button->text() == QStringLiteral("Print");
    EXPECT_EQ(printButtons, 1);
}

TEST_F(PreviewTest, OnlyADesignThatKeepsAMergeFillsInItsTokens)
{
    TSandbox& window = businessCards();
    addNameText(window.design());
    // The ink under the first card's box, where the text is.
    const auto textInk = [](const QImage& sheet) {
        const auto at = [](double mm) { return int(std::lround(mm / 25.4 * 96)); };
        int ink = 0;
        for (int y = at(25 + 41); y < at(25 + 51); ++y)
            for (int x = at(26 + 3); x < at(26 + 70); ++x)
                ink += qGray(sheet.pixel(x, y)) < 128;
        return ink;
    };
    // A design from before there were merges shows "${Name}" as typed.
    TPreview* preview = shownPreview();
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->state(), TPreview::State::Shown);
    EXPECT_GT(textInk(preview->picture()), 20);
    // Once it keeps a merge, a name without a data file is empty.
    ASSERT_TRUE(document::setDesignMerge(window.design(), document::MergeSettings{}));
    preview = shownPreview();
    ASSERT_TRUE(preview);
    ASSERT_EQ(preview->state(), TPreview::State::Shown);
    EXPECT_EQ(textInk(preview->picture()), 0);
}

TEST_F(PreviewTest, AMergePagesThroughItsSheetsEachWithItsOwnLabels)
{
    // 20 names on sheets of 8 business cards: 3 sheets, the last with 4 labels.
    QFile data(path(QStringLiteral("names.csv")));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("Name\n");
    for (int i = 1; i <= 20; ++i)
        data.write(QStringLiteral("Person %1\n").arg(i).toUtf8());
    data.close();
    TSandbox& window = businessCards();
    addNameText(window.design());
    document::MergeSettings merge;
    merge.dataPath = data.fileName();
    ASSERT_TRUE(document::setDesignMerge(window.design(), merge));

    form->previewActive(false);
    ASSERT_TRUE(selectionShown());
    host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    ASSERT_TRUE(previewPanel());
    TPreview& preview = *previewPanel();
    const auto shown = [&] {
        EXPECT_TRUE(waitUntil([&] { return preview.state() != TPreview::State::Preparing; }, 20000));
        EXPECT_EQ(preview.state(), TPreview::State::Shown);
        return preview.picture().convertToFormat(QImage::Format_RGB32);
    };
    auto* previous = preview.findChild<QPushButton*>(QStringLiteral("previousSheet"));
    auto* next = preview.findChild<QPushButton*>(QStringLiteral("nextSheet"));
    auto* number = preview.findChild<QLabel*>(QStringLiteral("sheetNumber"));
    ASSERT_TRUE(previous && next && number);

    const QImage first = shown();
    EXPECT_EQ(preview.sheetCount(), 3);
    EXPECT_EQ(number->text(), QStringLiteral("Sheet 1 of 3"));
    EXPECT_FALSE(previous->isEnabled());
    next->click();
    const QImage second = shown();
    EXPECT_EQ(number->text(), QStringLiteral("Sheet 2 of 3"));
    // The same boxes, other names.
    EXPECT_NE(first, second);
    next->click();
    const QImage third = shown();
    EXPECT_EQ(number->text(), QStringLiteral("Sheet 3 of 3"));
    EXPECT_FALSE(next->isEnabled());
    const auto at = [](double mm) { return int(std::lround(mm / 25.4 * 96)); };
    for (int card = 1; card <= 8; ++card) {
        SCOPED_TRACE(card);
        const int row = (card - 1) / 2, column = (card - 1) % 2;
        const QPoint inBox(at(26 + column * 84 + 20), at(25 + row * 62 + 20));
        EXPECT_EQ(first.pixelColor(inBox), QColor(Qt::black));
        // Records 17 to 20 fill the first four cards of the last sheet; the rest stay blank.
        EXPECT_EQ(third.pixelColor(inBox), card <= 4 ? QColor(Qt::black) : QColor(Qt::white));
    }
    previous->click();
    EXPECT_EQ(shown(), second);
    EXPECT_EQ(preview.sheet(), 1);
}

TEST_F(PreviewTest, TheScrollBarsOfALandscapeSheetShowTheirHandleWhereTheViewIs)
{
    // A folded greeting card turned to landscape: wider and higher than the preview's area.
    start();
    TSandbox* window = form->activeSandbox();
    settings::pageset_t setup;
    setup.units = settings::units::kMillimeters;
    const char* texts[] = {"210", "297", "105", "148", "0", "0", "0", "0", "2", "2", "0", "0"};
    for (int i = 0; i < 12; ++i)
        setup.current().values[i] = QString::fromLatin1(texts[i]);
    setup.current().columnFold = 1;
    output::setOrientation(setup, false);
    ASSERT_TRUE(output::applyPageSetup(window->design(), setup, settings::designType::kGreetingCards, true,
                                       output::pageSetupContext(form->params())));
    form->previewActive(false);
    ASSERT_TRUE(selectionShown());
    host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    ASSERT_TRUE(previewDrawn());
    EXPECT_GT(previewPanel()->picture().width(), previewPanel()->picture().height());
    auto* area = previewPanel()->findChild<QScrollArea*>(QStringLiteral("ScrollBox1"));
    ASSERT_NE(area, nullptr);

    // The handle as the bar draws it: the middle of the handle against the middle of the groove
    // left beside it. What the eye takes for the handle must be darker than the rest.
    const auto handleReads = [](QScrollBar* bar) {
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        option.subControls = QStyle::SC_All;
        if (bar->orientation() == Qt::Horizontal)
            option.state |= QStyle::State_Horizontal;
        const QRect groove = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, bar);
        const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const bool horizontal = bar->orientation() == Qt::Horizontal;
        // The larger piece of groove the handle leaves free.
        const int before = horizontal ? handle.left() - groove.left() : handle.top() - groove.top();
        const int after = horizontal ? groove.right() - handle.right() : groove.bottom() - handle.bottom();
        QPoint free = groove.center();
        if (horizontal)
            free.setX(before > after ? groove.left() + before / 2 : handle.right() + after / 2);
        else
            free.setY(before > after ? groove.top() + before / 2 : handle.bottom() + after / 2);
        const QImage drawn = bar->grab().toImage();
        return QColor(drawn.pixel(handle.center())).lightness() + 30 < QColor(drawn.pixel(free)).lightness();
    };
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        SCOPED_TRACE(bar->orientation());
        ASSERT_TRUE(bar->isVisible());
        ASSERT_GT(bar->maximum(), 0);
        EXPECT_EQ(bar->value(), 0);
        EXPECT_TRUE(handleReads(bar));
        bar->setValue(bar->maximum());
        EXPECT_TRUE(handleReads(bar));
    }
}

TEST_F(PreviewTest, APreviewCancelledWhileDrawnShowsNothing)
{
    cardDesign(settings::designType::kIllustrations, 0);
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [this] {
        if (TPreview* preview = previewPanel())
            if (auto* progress = preview->findChild<QProgressDialog*>(QStringLiteral("previewProgress")))
                progress->cancel();
    });
    cancel.start(0);
    action("filePrintPreview")->trigger();
    ASSERT_TRUE(previewPanel());
    ASSERT_TRUE(waitUntil([&] { return previewPanel()->state() != TPreview::State::Preparing; }, 20000));
    cancel.stop();
    EXPECT_EQ(previewPanel()->state(), TPreview::State::Cancelled);
    EXPECT_TRUE(previewPanel()->picture().isNull());
    EXPECT_FALSE(previewPanel()->findChild<QProgressDialog*>());
}

TEST_F(PreviewTest, SmoothExportSavesThePreviewWithoutAskingForCards)
{
    businessCards().setPrintSelection(QStringLiteral("x"));
    const QString out = path(QStringLiteral("sheet.BMP"));
    answerFileDialog(out);
    action("exportSmooth")->trigger();
    ASSERT_TRUE(previewPanel());
    EXPECT_FALSE(host("TFormY")->isVisible());
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(out); }, 20000));
    QImageReader reader(out);
    EXPECT_EQ(reader.format(), "bmp");
    const QImage saved = reader.read();
    EXPECT_EQ(saved.size(), QSize(794, 1123));
    // The stored selection leaves the first card out; the second is printed.
    const auto at = [](double mm) { return int(std::lround(mm / 25.4 * 96)); };
    EXPECT_EQ(saved.pixelColor(at(26 + 20), at(25 + 20)), QColor(Qt::white));
    EXPECT_EQ(saved.pixelColor(at(26 + 84 + 20), at(25 + 20)), QColor(Qt::black));
}

// The selection offers crop marks and a bleed, starting from the design's choice; OK stores a
// changed choice in the design (which is then modified) and the preview shows the marks. The
// bleed is shown in the user's unit, and one left as it was shown stays the design's exactly.
TEST_F(PreviewTest, CropMarksAndBleedChosenInTheSelectionAreKeptByTheDesignAndPreviewed)
{
    const struct { std::int32_t units; double typed; double mm; const char* suffix; } cases[] = {
        {settings::units::kMillimeters, 2, 2, " mm"},
        {settings::units::kInches, 0.08, 2.032, " in"},
    };
    TSandbox& window = businessCards();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.suffix);
        form->params().defaults.units = c.units;
        document::setDesignPrintMarks(window.design(), document::PrintMarks{});
        window.design().setModified(0);
        form->previewActive(false);
        ASSERT_TRUE(selectionShown());
        auto* marks = selectionPanel()->findChild<QCheckBox*>(QStringLiteral("cropMarksBox"));
        auto* bleed = selectionPanel()->findChild<QDoubleSpinBox*>(QStringLiteral("bleedBox"));
        ASSERT_TRUE(marks && bleed);
        EXPECT_FALSE(marks->isChecked());
        EXPECT_EQ(bleed->value(), 0);
        EXPECT_EQ(bleed->suffix(), QString::fromLatin1(c.suffix));
        EXPECT_NEAR(bleed->maximum() * (c.units == settings::units::kInches ? 25.4 : 1), document::kMaxBleedMm, 0.02);
        marks->setChecked(true);
        bleed->setValue(c.typed);
        host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
        EXPECT_EQ(document::designPrintMarks(window.design()), (document::PrintMarks{true, c.mm}));
        EXPECT_TRUE(window.design().modified());

        ASSERT_TRUE(previewDrawn());
        // On the line of the first card's top edge: a mark 3 mm (2 mm bleed, 1 mm clear) and more
        // left of its corner, nothing nearer. The preview is resampled: a thin mark comes out grey.
        const auto at = [](double mm) { return int(std::lround(mm / 25.4 * 96)); };
        const auto darkest = [this, &at](double xMm) {
            int lightness = 255;
            for (int y = at(25) - 1; y <= at(25) + 1; ++y)
                lightness = std::min(lightness, previewPanel()->picture().pixelColor(at(xMm), y).lightness());
            return lightness;
        };
        EXPECT_LT(darkest(26 - 5), 230);
        EXPECT_EQ(darkest(26 - 1.5), 255);

        // Opened again, the selection shows the design's choice; left as it is, nothing changes.
        host("TFormX")->hide();
        window.design().setModified(0);
        form->previewActive(false);
        ASSERT_TRUE(selectionShown());
        EXPECT_TRUE(selectionPanel()->findChild<QCheckBox*>(QStringLiteral("cropMarksBox"))->isChecked());
        EXPECT_NEAR(selectionPanel()->findChild<QDoubleSpinBox*>(QStringLiteral("bleedBox"))->value(), c.typed, 1e-9);
        host("TFormY")->findChild<QPushButton*>(QStringLiteral("Image1"))->click();
        EXPECT_EQ(document::designPrintMarks(window.design()), (document::PrintMarks{true, c.mm}));
        EXPECT_FALSE(window.design().modified());
        host("TFormX")->hide();
    }
}

} // namespace quillmark::test
