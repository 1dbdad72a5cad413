// Insert > Picture: the open dialog and what it remembers, design files pasted through the
// program's clipboard, pictures handed to the clip editor; the editor's options panel.
#include "ShellFixture.h"

#include "shell/PageCodes.h"
#include "shell/HostCodes.h"
#include "app/PictureCommand.h"
#include "document/itemList.h"
#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"
#include "panels/InstructionBox.h"
#include "panels/SampleList.h"
#include "panels/picture/ClipView.h"
#include "panels/picture/TPict.h"
#include "panels/picture/TPictbox.h"
#include "settings/TParams.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>

namespace quillmark::test {

using Button = QMessageBox::StandardButton;
namespace kind = document::kind;

namespace {

// Counts only records that pass isClass0 and isLive and are of the line kind, so records that are
// not live never add to the total; the design-file test reads this count before and after a paste
// to see how many lines arrived.
int liveLines(const document::itemList_t& design)
{
    int n = 0;
    for (const auto& r : design)
        if (r.isClass0() && r.isLive() && r.item.kind == kind::kLine)
            ++n;
    return n;
}

// ASSERT_TRUE in a void helper only returns from this helper when the open fails; the failure is
// still recorded, but the calling test carries on with no file written.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Delivers a lone left-button release at (2, 2) of the box, with no press before it; the options
// tests count a link as clicked from this one event.
void clickLink(panels::InstructionBox* box)
{
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(2, 2), box->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(box, &click);
}

// The 120 by 80 size matters to callers: clicks such as (50, 40) in the undo test must land inside
// the picture.
void writeSolidBitmap(const QString& path, QColor colour)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(colour);
    ASSERT_TRUE(picture.save(path));
}

// findChild searches every descendant, so the first QPushButton found with that object name is
// returned, or null if there is none.
QPushButton* hostButton(app::HostWindow* host, const char* name)
{
    return host->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The last live clip of the picture with that key.
document::itemRec_t* clipOfPicture(document::itemList_t& design, std::int32_t key)
{
    // found is overwritten on each match, so the last matching record in list order wins; with no
    // live clip of that key it stays null, and selectOnly then receives null.
    document::itemRec_t* found = nullptr;
    for (auto& r : design)
        if (r.isLive() && r.item.kind == kind::kPictureClip && r.item.pictureKey == key)
            found = &r;
    return found;
}

// The helper emits activated itself after setting the index, so handlers bound to activated run as
// they would for a user's pick.
void choose(panels::SampleList* list, int index)
{
    list->setCurrentIndex(index);
    emit list->activated(index);
}

} // namespace

// Each case passes one chosen path to rememberPictureChoice, which stores the folder and a filter
// index in params; the indices are those of the filter list checked below, so .qlmk gives 7 and is
// reported as Design, and .png gives 8.
TEST(PictureCommand, TheDialogOpensOnEveryTypeInTheFolderChosenLast)
{
    settings::TParams params;
    params.picidr = QStringLiteral("/pictures");
    // The cases share params and run in order, so a type that keeps the index keeps the one the
    // previous case left: .jpeg keeps GIF's 2, notes.txt keeps PNG's 8, and .SVGZ keeps SVG's 9.
    // Reordering them changes the expected values.
    const struct { QString chosen; int picndx; bool design; } cases[] = {
        {QStringLiteral("/a/Tree.GIF"), 2, false},
        {QStringLiteral("/b/photo.jpeg"), 2, false},     // the JPEG filter shows both: the type stays
        {QStringLiteral("/c/photo.jpg"), 1, false},
        {QStringLiteral("/d/card.qlmk"), 7, true},
        {QStringLiteral("/e/scan.png"), 8, false},
        {QStringLiteral("/f/notes.txt"), 8, false},      // no type of the list: the last one stays
        {QStringLiteral("/g/logo.svg"), 9, false},
        {QStringLiteral("/h/badge.SVGZ"), 9, false},     // the SVG filter shows both: the type stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // Only PictureChoice::Design counts as true; any other result compares as false.
        const bool design = app::rememberPictureChoice(params, c.chosen) == app::PictureChoice::Design;
        EXPECT_EQ(design, c.design);
        EXPECT_EQ(params.picndx, c.picndx);
        // The folder is stored even for a type the list does not know, so after notes.txt picidr
        // is /f.
        EXPECT_EQ(params.picidr, QFileInfo(c.chosen).absolutePath());
    }

    // Set back to GIF's index, so the default suffix checked below comes out as "gif".
    params.picndx = 2;
    // The file name given here is passed through to the request unchanged.
    app::FileDialogRequest request = app::pictureDialogRequest(params, QStringLiteral("/a/Tree.GIF"));
    EXPECT_EQ(request.title, QStringLiteral("Open"));
    EXPECT_EQ(request.fileName, QStringLiteral("/a/Tree.GIF"));
    // It opens on every type the program reads, whatever type was chosen last; that type still
    // gives the default extension.
    ASSERT_EQ(request.filters.size(), 10);
    EXPECT_EQ(request.filters[0], QStringLiteral("All Pictures and Designs (*.jpg *.jpeg *.gif *.bmp *.ico *.emf "
                                                 "*.wmf *.qlmk *.png *.svg *.svgz)"));
    EXPECT_EQ(request.filters[1], QStringLiteral("JPEG Image Files (*.jpg *.jpeg)"));
    EXPECT_EQ(request.filters[7], QStringLiteral("Quillmark Files (*.qlmk)"));
    EXPECT_EQ(request.filters[8], QStringLiteral("PNG Image Files (*.png)"));
    EXPECT_EQ(request.filters[9], QStringLiteral("SVG Images (*.svg *.svgz)"));
    // picndx is 2, yet the dialog selects filter 0, the combined one; picndx only drives
    // defaultSuffix.
    EXPECT_EQ(request.selectedFilter, 0);
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("gif"));
    // Every file the clip editor reads is shown by the first filter.
    for (const char* name : {"a.jpg", "a.JPEG", "a.gif", "a.bmp", "a.ico", "a.emf", "a.wmf", "a.png", "a.svg", "a.svgz"}) {
        bool shown = false;
        // section(u'(', 1) keeps what follows the first parenthesis, chopped(1) drops the closing
        // one, and split gives patterns such as "*.jpg"; matching is case-insensitive, so "a.JPEG"
        // is shown by "*.jpeg".
        for (const QString& pattern : request.filters[0].section(u'(', 1).chopped(1).split(u' '))
            shown = shown || QRegularExpression::fromWildcard(pattern, Qt::CaseInsensitive).match(QString::fromLatin1(name)).hasMatch();
        // A name passes only if the combined filter shows it and isPictureFile also accepts it.
        EXPECT_TRUE(shown && app::isPictureFile(QString::fromLatin1(name))) << name;
    }

    // What drops and the shell's open requests take as pictures for the clip editor.
    for (const char* path : {"/g/logo.svg", "/h/badge.SVGZ", "/e/scan.png", "/a/Tree.GIF"})
        EXPECT_TRUE(app::isPictureFile(QString::fromLatin1(path))) << path;
    // A design file appears in the dialog but is not a picture for the clip editor; "svgx" shows
    // that a suffix which merely starts with "svg" is refused.
    for (const char* path : {"/d/card.qlmk", "/f/notes.txt", "/g/logo.svgx"})
        EXPECT_FALSE(app::isPictureFile(QString::fromLatin1(path))) << path;

    // A stored index outside the list: the first filter and no default extension.
    params.picndx = 0;
    // An empty QString is given as the file name for this request.
    request = app::pictureDialogRequest(params, {});
    EXPECT_EQ(request.selectedFilter, 0);
    EXPECT_TRUE(request.defaultSuffix.isEmpty());
}

// The first trigger gets the cancel answer and must leave the insertion code with no request; the
// second gets the path, and exactly one request carries it as text.
TEST_F(ShellTest, APictureChosenOpensTheClipEditorAndACancelledDialogNothing)
{
    FakeHostCode insertion(shell::kInsertPictureCode);
    // Only a GIF header is written, which is enough because only the request to the host code is
    // checked, never the picture.
    writeBytes(path("Tree.gif"), "GIF89a");
    start();
    // picidr is set after start, so the first dialog must open in the test folder.
    form->params().picidr = dir.path();
    DialogAnswers dialogs;
    dialogs.add(std::nullopt);
    dialogs.add(path("Tree.gif"));
    action("insertPicture")->trigger();
    EXPECT_TRUE(insertion.requests.empty());
    action("insertPicture")->trigger();

    // The cancelled dialog counts too; both were shown, and the first opened in picidr.
    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].directory, QFileInfo(dir.path()).absoluteFilePath());
    ASSERT_EQ(insertion.requests.size(), 1u);
    EXPECT_EQ(insertion.requests[0].text, path("Tree.gif"));
    EXPECT_EQ(form->lastPicture(), path("Tree.gif"));
    // 2 is the GIF index, as in the cases of the first test.
    EXPECT_EQ(form->params().picndx, 2);
}

TEST_F(ShellTest, ADesignFileChosenAsAPictureIsPastedAndAnUnreadableOneEmptiesTheClipboard)
{
    writeDesignFile(path("two lines.qlmk"), 2);
    // A zero-byte design file cannot be read and brings up the "Cannot read the file" message
    // answered below.
    writeBytes(path("broken.qlmk"), QByteArray());
    start();
    app::TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    DialogAnswers dialogs;
    dialogs.add(path("two lines.qlmk"));
    form->insertPicture();
    EXPECT_EQ(liveLines(window->design()), 2);
    EXPECT_EQ(form->lastPicture(), path("two lines.qlmk"));
    EXPECT_EQ(form->params().picndx, 7);
    // Paste being enabled shows the two lines went through the program's clipboard.
    EXPECT_TRUE(action("editPaste")->isEnabled());

    // The message box is answered with Ok, and its text is captured for the check below.
    MessageAnswers answers{Button::Ok};
    dialogs.add(path("broken.qlmk"));
    form->insertPicture();
    EXPECT_TRUE(answers.texts().value(0).startsWith(QStringLiteral("Cannot read the file")));
    EXPECT_EQ(liveLines(window->design()), 2);
    // After the failed read Paste is off, so the clipboard was emptied, while the design keeps the
    // two lines pasted before.
    EXPECT_FALSE(action("editPaste")->isEnabled());
    // lastPicture keeps the earlier file; an unreadable choice does not replace it.
    EXPECT_EQ(form->lastPicture(), path("two lines.qlmk"));
}

TEST_F(ShellTest, AnUnreadablePictureSaysSoAndInsertLeavesTheDesignAlone)
{
    // The file has a .jpg name and some leading bytes, but the rest is text, so it reaches the
    // clip editor and fails only when read there.
    writeBytes(path("holiday.jpg"), "\xFF\xD8\xFF\xE0 not really a picture");
    start();
    app::TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    // The record count before insertion, so the test can show that Insert adds nothing.
    const int records = int(window->design().size());
    MessageAnswers answers{Button::Ok};
    DialogAnswers dialogs;
    dialogs.add(path("holiday.jpg"));
    form->insertPicture();
    // The picture is read once the editor's window shows.
    ASSERT_TRUE(waitUntil([&] { return !answers.shown().empty(); }));
    EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This is not a valid file.")});
    // The message must come as a warning, not only with the right text.
    EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Warning);
    ASSERT_TRUE(form->hostX()->isVisible());
    auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
    ASSERT_NE(editor, nullptr);
    // An empty view size shows that no picture was loaded into the editor.
    EXPECT_TRUE(editor->view()->size().isEmpty());

    // With nothing to insert, Insert is off and its link does nothing: the empty editor waits
    // for Cancel.
    EXPECT_FALSE(hostButton(form->hostX(), "Image1")->isEnabled());
    // runAction with no picture loaded leaves the host up; nothing is inserted.
    form->hostX()->runAction();
    EXPECT_TRUE(form->hostX()->isVisible());
    // Image2 hides the host; the design keeps its record count and is not marked modified.
    hostButton(form->hostX(), "Image2")->click();
    EXPECT_FALSE(form->hostX()->isVisible());
    EXPECT_EQ(int(window->design().size()), records);
    EXPECT_FALSE(window->design().modified());
    // The editor went with its window, and the next panel's action is on again.
    ASSERT_TRUE(waitUntil([this] { return form->hostX()->panel() == nullptr; }));
    // A second picture after the empty editor checks that the host takes a new panel and that
    // Image1 turns on once the picture is read.
    writeSolidBitmap(path("red.bmp"), Qt::red);
    form->openPictureInsertion(path("red.bmp"));
    auto* next = dynamic_cast<panels::TPict*>(form->hostX()->panel());
    ASSERT_NE(next, nullptr);
    // The picture is read after the window shows, hence the wait before checking hasPicture.
    ASSERT_TRUE(waitUntil([&] { return next->clipEditor().hasPicture(); }));
    EXPECT_TRUE(hostButton(form->hostX(), "Image1")->isEnabled());
}

// Every picture of the shared corpus that no decoder accepts goes the same way: the message,
// and Insert leaves the design as it was.
TEST_F(ShellTest, EveryInvalidPictureOfTheCorpusSaysSoAndLeavesTheDesignAlone)
{
    // QUILLMARK_SHARED_TESTDATA is a string literal joined to "/pictures" at compile time.
    const QString folder = QStringLiteral(QUILLMARK_SHARED_TESTDATA "/pictures");
    QFile manifest(folder + QStringLiteral("/manifest.tsv"));
    // Without the manifest the test is skipped rather than failed.
    if (!manifest.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no picture corpus at " << folder.toStdString();
    start();
    app::TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    const int records = int(window->design().size());
    int tried = 0;
    // Each manifest line is split on tabs; only rows whose third field is "invalid" are tried, and
    // short rows, such as the empty one after a final newline, are passed over.
    for (const QByteArray& line : manifest.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3 || fields[2] != "invalid")
            continue;
        // The first field is taken as a file name relative to the corpus folder.
        const QString file = folder + QLatin1Char('/') + QString::fromUtf8(fields[0]);
        SCOPED_TRACE(file.toStdString());
        ++tried;
        // Fresh answer objects for each file, so each file's message list is checked on its own.
        MessageAnswers answers{Button::Ok};
        DialogAnswers dialogs;
        dialogs.add(file);
        form->insertPicture();
        ASSERT_TRUE(waitUntil([&] { return !answers.shown().empty(); }));
        EXPECT_EQ(answers.texts(), QStringList{QStringLiteral("This is not a valid file.")});
        ASSERT_TRUE(form->hostX()->isVisible());
        hostButton(form->hostX(), "Image2")->click();
        EXPECT_FALSE(form->hostX()->isVisible());
        EXPECT_EQ(int(window->design().size()), records);
        EXPECT_FALSE(window->design().modified());
        // Waiting until the panel is gone lets the next file's insertPicture start from an empty
        // host.
        ASSERT_TRUE(waitUntil([this] { return form->hostX()->panel() == nullptr; }));
    }
    // Keeps a manifest without any invalid rows from passing with nothing tried.
    EXPECT_GT(tried, 0);
}

TEST_F(ShellTest, ADroppedDesignOpensAndADroppedPictureGoesIntoTheClipEditor)
{
    FakeHostCode insertion(shell::kInsertPictureCode);
    writeDesignFile(path("dropped.qlmk"), 1);
    writeBytes(path("notes.txt"), "text");
    // The PNG holds no picture at all; the drop goes by its name, and only the request to the host
    // code is checked.
    writeBytes(path("Photo.PNG"), "not looked at before the editor reads it");
    start();
    const auto drop = [this](const QStringList& names) {
        QList<QUrl> urls;
        for (const QString& name : names)
            urls << QUrl::fromLocalFile(path(name));
        return form->openDropped(urls);
    };
    // A text file alone is refused, and openDropped returns false.
    EXPECT_FALSE(drop({QStringLiteral("notes.txt")}));
    // A design and a picture in one drop: the design opens as a window titled with its base name,
    // and the picture goes to the insertion code.
    EXPECT_TRUE(drop({QStringLiteral("dropped.qlmk"), QStringLiteral("Photo.PNG")}));
    // The request arrives later than the drop, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return !insertion.requests.empty(); }));
    EXPECT_EQ(form->windowTitles(), QStringList{QStringLiteral("dropped")});
    EXPECT_EQ(insertion.requests[0].text, path("Photo.PNG"));
    EXPECT_EQ(form->lastPicture(), path("Photo.PNG"));
}

TEST_F(ShellTest, OutlinesMadeInTheEditorBecomeClipsOfTheDesignAndDeleteStaysInTheEditor)
{
    // The picture is built inline in a colour that is not pure red.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(200, 60, 40));
    ASSERT_TRUE(picture.save(path("red.bmp")));
    start();
    app::TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    const int records = int(window->design().size());
    form->openPictureInsertion(path("red.bmp"));
    auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->clipEditor().hasPicture(); }));
    // The view is as large as the picture, 120 by 80, so view points are picture points.
    EXPECT_EQ(editor->view()->size(), QSize(120, 80));

    const auto button = [&](const char* name) { return editor->findChild<QToolButton*>(QString::fromLatin1(name)); };
    // An outline is made by a click at one corner, a move, and a click at the other.
    const auto outline = [&](QPoint from, QPoint to) {
        QTest::mouseClick(editor->view(), Qt::LeftButton, {}, from);
        QTest::mouseMove(editor->view(), to);
        QTest::mouseClick(editor->view(), Qt::LeftButton, {}, to);
    };
    button("RectClipTool")->click();
    EXPECT_TRUE(button("RectClipTool")->isChecked());
    // Choosing the rectangle tool shows insert mode 1, the entry the "clips" link also selects in
    // the options tests.
    EXPECT_EQ(editor->options()->insertModeShown(), 1);
    // Two rectangles, (10, 10) to (50, 40) and (60, 10) to (110, 70), which give the count of 2
    // checked below.
    outline({10, 10}, {50, 40});
    outline({60, 10}, {110, 70});
    EXPECT_TRUE(button("Undo")->isEnabled());
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Summary1"))->text(), QStringLiteral("2   Rectangular clip(s)"));

    // Delete erases the selected outline; the design behind the editor sees no key.
    button("PointerTool")->click();
    // (60, 40) lies on the second outline's left edge and outside the first, so only that outline
    // is selected.
    QTest::mouseClick(editor->view(), Qt::LeftButton, {}, {60, 40});
    EXPECT_TRUE(button("EraseClip")->isVisibleTo(editor));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // routeKey returns true because the editor took the key; the record count check below shows
    // the design was left alone.
    EXPECT_TRUE(form->routeKey(form->windowHandle(), del));
    EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("Summary1"))->text(), QStringLiteral("1   Rectangular clip(s)"));
    EXPECT_EQ(int(window->design().size()), records);

    // Insert commits the one outline left, the first, whose source corner is (10, 10).
    form->hostX()->runAction();
    EXPECT_FALSE(form->hostX()->isVisible());
    int pictures = 0;
    std::vector<const document::itemRec_t*> clips;
    for (const auto& r : window->design()) {
        if (!r.isLive())
            continue;
        // The comparison adds 1 for each live picture-data record and 0 otherwise.
        pictures += r.item.kind == kind::kPictureData;
        if (r.item.kind == kind::kPictureClip)
            clips.push_back(&r);
    }
    EXPECT_EQ(pictures, 1);
    ASSERT_EQ(clips.size(), 1u);
    // clipShape 1 is the rectangular shape drawn above.
    EXPECT_EQ(clips[0]->item.clipShape, 1);
    // The clip's place in the design, (20, 20), and its corner in the picture, (10, 10), are
    // stored apart, and the test pins both.
    EXPECT_EQ(QPoint(clips[0]->item.x1, clips[0]->item.y1), QPoint(20, 20));
    EXPECT_EQ(QPoint(clips[0]->item.srcLeft, clips[0]->item.srcTop), QPoint(10, 10));
    // The hint about where the clips went follows, once the editor is gone.
    ASSERT_TRUE(waitUntil([this] { return form->currentPage() == 1077; }));
}

// "Edit this clip" or "Insert new clip" was opened on one clip, then the user selected a clip of
// another picture in the design: Insert says so and the editor stays open with its outlines;
// with a clip of its picture selected again, Insert goes through.
TEST_F(ShellTest, InsertFromAClipIsRefusedWhileAClipOfAnotherPictureIsSelected)
{
    writeSolidBitmap(path("red.bmp"), Qt::red);
    writeSolidBitmap(path("blue.bmp"), Qt::blue);
    start();
    app::TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    document::itemList_t& design = window->design();
    std::vector<std::int32_t> keys;
    // Each picture is inserted whole; after Insert the last record of the design carries that
    // picture's key.
    for (const char* name : {"red.bmp", "blue.bmp"}) {
        form->openPictureInsertion(path(name));
        auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(waitUntil([&] { return editor->clipEditor().hasPicture(); }));
        form->hostX()->runAction();
        ASSERT_TRUE(waitUntil([this] { return form->hostX()->panel() == nullptr; }));
        keys.push_back(design.last->item.pictureKey);
    }
    // Distinct keys let clipOfPicture tell the two pictures' clips apart.
    ASSERT_NE(keys[0], keys[1]);

    // Both host codes are tried, each opened with a clip of the first picture selected.
    for (const int code : {503, 510}) {
        SCOPED_TRACE(code);
        // The selection is made before showHost, since the editor opens on the selected clip.
        design.selectOnly(clipOfPicture(design, keys[0]));
        form->showHost(shell::HostId::X, code, 0, {});
        auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
        ASSERT_NE(editor, nullptr);
        // The selection moves to the other picture's clip after the editor has opened.
        design.selectOnly(clipOfPicture(design, keys[1]));
        const std::size_t records = design.size();
        MessageAnswers answers{Button::Ok};
        form->hostX()->runAction();
        // Insert refuses with the not-selected message, keeps the host up and adds no record.
        EXPECT_EQ(answers.texts(), QStringList{editing::kClipNotSelectedMessage});
        EXPECT_TRUE(form->hostX()->isVisible());
        EXPECT_EQ(design.size(), records);

        // With a clip of the first picture selected again, the same Insert goes through and adds
        // records.
        design.selectOnly(clipOfPicture(design, keys[0]));
        form->hostX()->runAction();
        EXPECT_FALSE(form->hostX()->isVisible());
        EXPECT_GT(design.size(), records);
        // Waiting for the panel to go lets the next code open a new editor.
        ASSERT_TRUE(waitUntil([this] { return form->hostX()->panel() == nullptr; }));
    }
}

// The clip editor asked for a clip while none is selected opens nothing, and the host does not
// stay up with the panel it showed before.
TEST_F(ShellTest, AClipEditorWithoutAClipHidesTheHostWithWhatItShowed)
{
    writeSolidBitmap(path("red.bmp"), Qt::red);
    start();
    for (const int code : {503, 510}) {
        SCOPED_TRACE(code);
        form->openPictureInsertion(path("red.bmp"));
        ASSERT_TRUE(form->hostX()->isVisible());
        ASSERT_NE(form->hostX()->panel(), nullptr);
        // Nothing in the design is selected, so these codes open nothing, hide the host and drop
        // the insertion panel it had shown.
        form->showHost(shell::HostId::X, code, 0, {});
        EXPECT_FALSE(form->hostX()->isVisible());
        EXPECT_EQ(form->hostX()->panel(), nullptr);
        // Queued events run before the next round opens the picture again.
        QApplication::processEvents();
    }
}

// A new picture whose design was closed while the editor was open goes into a new design rather
// than nowhere.
TEST_F(ShellTest, ANewPictureWhoseDesignClosedGoesIntoANewDesign)
{
    writeSolidBitmap(path("red.bmp"), Qt::red);
    start();
    form->openPictureInsertion(path("red.bmp"));
    auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->clipEditor().hasPicture(); }));
    // Closing the sandbox's parent window removes its design; the sandbox list empties later,
    // hence the wait.
    form->activeSandbox()->parentWidget()->close();
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty(); }));
    // Insert with no design open makes a new one, which then holds the live clip.
    form->hostX()->runAction();
    EXPECT_FALSE(form->hostX()->isVisible());
    ASSERT_EQ(form->sandboxes().size(), 1);
    const document::itemList_t& design = form->sandboxes().front()->design();
    EXPECT_TRUE(std::any_of(design.begin(), design.end(),
                            [](const document::itemRec_t& r) { return r.isLive() && r.item.kind == kind::kPictureClip; }));
}

TEST_F(ShellTest, UndoAndRedoInTheEditorReturnTheLeftColumnToTheOptions)
{
    writeSolidBitmap(path("red.bmp"), Qt::red);
    start();
    // The switch for page 1076 is turned on before the editor opens; hintSwitchOfPage numbers from
    // 1, hence the minus one for the vector index.
    form->params().hints[std::size_t(shell::hintSwitchOfPage(1076) - 1)] = true;
    form->openPictureInsertion(path("red.bmp"));
    auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->clipEditor().hasPicture(); }));
    auto* left = editor->findChild<QStackedWidget*>(QStringLiteral("LeftPanel"));
    const auto button = [&](const char* name) { return editor->findChild<QToolButton*>(QString::fromLatin1(name)); };
    button("RectClipTool")->click();
    QTest::mouseClick(editor->view(), Qt::LeftButton, {}, {10, 10});
    QTest::mouseMove(editor->view(), {50, 40});
    QTest::mouseClick(editor->view(), Qt::LeftButton, {}, {50, 40});
    // The hint widget is kept so it can be put back by hand before Redo.
    auto* hint = left->currentWidget();
    ASSERT_EQ(hint->objectName(), QStringLiteral("TLinehelp"));
    button("Undo")->click();
    EXPECT_EQ(left->currentWidget(), editor->options());
    // The hint is shown again so Redo starts from the same state as Undo did.
    left->setCurrentWidget(hint);
    button("Redo")->click();
    EXPECT_EQ(left->currentWidget(), editor->options());
}

// The "clips" link raises the rectangular-outline button while the pointer is over it; nothing
// else does, and the button does not stay raised once the link is gone or after a while.
TEST_F(ShellTest, TheClipsLinkRaisesTheOutlineButtonOnlyWhileItIsThere)
{
    writeSolidBitmap(path("red.bmp"), Qt::red);
    start();
    form->openPictureInsertion(path("red.bmp"));
    auto* editor = dynamic_cast<panels::TPict*>(form->hostX()->panel());
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->clipEditor().hasPicture(); }));
    auto* button = editor->findChild<QToolButton*>(QStringLiteral("RectClipTool"));
    auto* link = editor->options()->findChild<panels::InstructionBox*>(QStringLiteral("RichEdit4"));
    auto* tabs = editor->options()->findChild<QTabBar*>();
    ASSERT_TRUE(button && link && tabs);
    // autoRaise off is the raised look, so raised() is its negation.
    const auto raised = [&] { return !button->autoRaise(); };
    // Each hover moves the pointer to (3, 3) of a widget and then runs spin(20) before the check.
    const auto hover = [&](QWidget* over) {
        QTest::mouseMove(over, QPoint(3, 3));
        spin(20);
    };

    hover(link);
    EXPECT_TRUE(raised());
    hover(editor->view());
    EXPECT_FALSE(raised());

    // The fourth line of the effects has no link.
    tabs->setCurrentIndex(1);
    hover(link);
    EXPECT_FALSE(raised());
    hover(editor->view());
    tabs->setCurrentIndex(0);

    // Clicked, the link is gone: the button it raised lowers though the pointer stays.
    hover(link);
    // Clicking the link chooses clips: the rectangle tool is checked, and with the link gone the
    // button lowers.
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(raised());
    EXPECT_TRUE(button->isChecked());

    // A pointer resting on the link lowers the button after a while.
    hover(editor->view());
    // The pointer tool and insert mode 0 bring the link back for the timer check.
    editor->findChild<QToolButton*>(QStringLiteral("PointerTool"))->click();
    editor->options()->showInsertMode(0);
    hover(link);
    EXPECT_TRUE(raised());
    auto* timer = editor->findChild<QTimer*>(QStringLiteral("RaiseTimer"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The timer runs 5000 ms from the moment the link raised the button.
    EXPECT_EQ(timer->interval(), 5000);
    timer->setInterval(0);   // restarts it: the 5 seconds are up
    EXPECT_TRUE(waitUntil([&] { return !raised(); }));
}

// Builds a TPictbox on the fixture's form with no parent and records its callbacks: chosen
// collects each index picked, and the counters count clicks on the "clips" and "Insert" links.
class PictureOptionsTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        start();
        // With no parent the box is owned by the unique_ptr; TearDown resets it before
        // ShellTest::TearDown so it goes while the form still exists.
        box = std::make_unique<panels::TPictbox>(*form, nullptr);
        box->onInsertModeChosen([this](int index) { chosen.push_back(index); });
        box->onClipsLink([this] { ++clipsLinks; });
        box->onInsertLink([this] { ++insertLinks; });
    }
    void TearDown() override
    {
        box.reset();
        ShellTest::TearDown();
    }

    template<typename T>
    T* child(const char* name) const
    {
        // A missing name is recorded as a failure with that name, and null is still returned to
        // the caller.
        T* found = box->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // line(n) reads the plain text of the child named RichEdit followed by n.
    QString line(int n) const { return child<panels::InstructionBox>(qPrintable(QStringLiteral("RichEdit%1").arg(n)))->plainText(); }

    std::unique_ptr<panels::TPictbox> box;
    std::vector<int> chosen;
    int clipsLinks = 0;
    int insertLinks = 0;
};

TEST_F(PictureOptionsTest, TheInsertListItsInstructionsAndLinks)
{
    auto* list = child<panels::SampleList>("ComboBox4");
    // Three entries, with "Round clips" at index 2.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(2), QStringLiteral("Round clips"));
    EXPECT_EQ(line(3), QStringLiteral("Then, click on the Insert button to add the image into your design."));

    // The links work only on the entire-image lines: "Insert" inserts, "clips" goes to "Clips".
    clickLink(child<panels::InstructionBox>("RichEdit3"));
    EXPECT_EQ(insertLinks, 1);
    clickLink(child<panels::InstructionBox>("RichEdit4"));
    EXPECT_EQ(clipsLinks, 1);
    EXPECT_EQ(box->insertModeShown(), 1);
    EXPECT_EQ(line(2), QStringLiteral("Click on the picture where you want to start a clip, move the mouse, and click again."));
    clickLink(child<panels::InstructionBox>("RichEdit3"));
    clickLink(child<panels::InstructionBox>("RichEdit4"));
    EXPECT_EQ(insertLinks, 1);
    EXPECT_EQ(clipsLinks, 1);

    choose(list, 2);
    EXPECT_EQ(chosen, std::vector<int>{2});
    EXPECT_EQ(line(2), QStringLiteral("Click at the center of a round clip, move the mouse, and click again."));
}

TEST_F(PictureOptionsTest, OutlinesReplaceTheListWithTheirSummary)
{
    auto* list = child<panels::SampleList>("ComboBox4");
    // Two rectangular and one round outline hide the list and show both summaries, each a count,
    // three spaces, then the label.
    box->showOutlineCounts(2, 1);
    EXPECT_FALSE(list->isVisibleTo(box.get()));
    EXPECT_TRUE(child<QLabel>("Summary1")->isVisibleTo(box.get()));
    EXPECT_EQ(child<QLabel>("Summary1")->text(), QStringLiteral("2   Rectangular clip(s)"));
    EXPECT_EQ(child<QLabel>("Summary2")->text(), QStringLiteral("1   Round clip(s)"));
    // Zero counts bring back the list and hide the summaries.
    box->showOutlineCounts(0, 0);
    EXPECT_TRUE(list->isVisibleTo(box.get()));
    EXPECT_FALSE(child<QLabel>("Summary1")->isVisibleTo(box.get()));
}

TEST_F(PictureOptionsTest, TheEffectsGoIntoTheSettingsAndColourAnd3DNeedAFrame)
{
    settings::TParams& p = form->params();
    auto* frame = child<panels::SampleList>("ComboBox1");
    auto* colour = child<panels::SampleList>("ComboBox2");
    auto* level = child<panels::SampleList>("ComboBox5");
    // With no frame, colour is off and has no current entry.
    EXPECT_EQ(p.clframe, 0);
    EXPECT_FALSE(colour->isEnabled());
    EXPECT_EQ(colour->currentIndex(), -1);

    const int medium = frame->findText(QStringLiteral("Medium"));
    // Greater than 0 checks both that findText found "Medium" (it gives -1 otherwise) and that it
    // is not entry 0.
    ASSERT_GT(medium, 0);
    choose(frame, medium);
    // Medium sets clframe 1 and a width of 0.5, and turns on colour and level.
    EXPECT_EQ(p.clframe, 1);
    EXPECT_DOUBLE_EQ(p.frwidth, 0.5);
    EXPECT_TRUE(colour->isEnabled());
    EXPECT_TRUE(level->isEnabled());
    choose(colour, 1);
    // frcolor takes the chosen entry's value field, cast to 32 bits.
    EXPECT_EQ(p.frcolor, std::int32_t(colour->entry(1)->value));
    choose(level, level->count() - 1);
    EXPECT_EQ(p.frplas, std::int32_t(level->entry(level->count() - 1)->value));

    auto* shadow = child<panels::SampleList>("ComboBox3");
    choose(shadow, 1);
    // A shadow choice copies the entry's elevation and lightness into shpict.
    EXPECT_EQ(p.shpict.elevation, shadow->entry(1)->elevation);
    EXPECT_EQ(p.shpict.lightness, shadow->entry(1)->lightness);

    // None sets the width back to 0, disables colour and clears its selection to -1.
    choose(frame, frame->findText(QStringLiteral("None")));
    EXPECT_EQ(p.clframe, 0);
    EXPECT_DOUBLE_EQ(p.frwidth, 0.0);
    EXPECT_FALSE(colour->isEnabled());
    EXPECT_EQ(colour->currentIndex(), -1);
}

} // namespace quillmark::test
