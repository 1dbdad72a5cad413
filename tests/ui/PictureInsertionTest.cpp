// Insert > Picture: the open dialog and what it remembers, design files pasted through the
// program's clipboard, pictures handed to the clip editor; the editor's options panel.
#include "ShellFixture.h"

#include "app/HostCodes.h"
#include "app/PictureCommand.h"
#include "document/itemList.h"
#include "settings/TParams.h"

#include <QFile>
#include <QFileInfo>

namespace quillmark::test {

using Button = QMessageBox::StandardButton;
namespace kind = document::kind;

namespace {

int liveLines(const document::itemList_t& design)
{
    int n = 0;
    for (const auto& r : design)
        if (r.isClass0() && r.isLive() && r.item.kind == kind::kLine)
            ++n;
    return n;
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(PictureCommand, TheDialogOpensOnTheTypeAndFolderChosenLast)
{
    settings::TParams params;
    params.picidr = QStringLiteral("/pictures");
    const struct { QString chosen; int picndx; bool design; } cases[] = {
        {QStringLiteral("/a/Tree.GIF"), 2, false},
        {QStringLiteral("/b/photo.jpeg"), 2, false},     // the JPEG filter shows both: the type stays
        {QStringLiteral("/c/photo.jpg"), 1, false},
        {QStringLiteral("/d/card.qlmk"), 7, true},
        {QStringLiteral("/e/scan.png"), 8, false},
        {QStringLiteral("/f/notes.txt"), 8, false},      // no type of the list: the last one stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        const bool design = app::rememberPictureChoice(params, c.chosen) == app::PictureChoice::Design;
        EXPECT_EQ(design, c.design);
        EXPECT_EQ(params.picndx, c.picndx);
        EXPECT_EQ(params.picidr, QFileInfo(c.chosen).absolutePath());
    }

    params.picndx = 2;
    app::FileDialogRequest request = app::pictureDialogRequest(params, QStringLiteral("/a/Tree.GIF"));
    EXPECT_EQ(request.title, QStringLiteral("Open"));
    EXPECT_EQ(request.fileName, QStringLiteral("/a/Tree.GIF"));
    ASSERT_EQ(request.filters.size(), 8);
    EXPECT_EQ(request.filters[0], QStringLiteral("JPEG Image Files (*.jpg *.jpeg)"));
    EXPECT_EQ(request.filters[6], QStringLiteral("Quillmark Files (*.qlmk)"));
    EXPECT_EQ(request.filters[7], QStringLiteral("PNG Image Files (*.png)"));
    EXPECT_EQ(request.selectedFilter, 1);
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("gif"));

    // A stored index outside the list: the first filter and no default extension.
    params.picndx = 0;
    request = app::pictureDialogRequest(params, {});
    EXPECT_EQ(request.selectedFilter, 0);
    EXPECT_TRUE(request.defaultSuffix.isEmpty());
}

TEST_F(ShellTest, APictureChosenOpensTheClipEditorAndACancelledDialogNothing)
{
    FakeHostCode insertion(app::kInsertPictureCode);
    writeBytes(path("Tree.gif"), "GIF89a");
    start();
    form->params().picidr = dir.path();
    DialogAnswers dialogs;
    dialogs.add(std::nullopt);
    dialogs.add(path("Tree.gif"));
    action("insertPicture")->trigger();
    EXPECT_TRUE(insertion.requests.empty());
    action("insertPicture")->trigger();

    ASSERT_EQ(dialogs.shown().size(), 2u);
    EXPECT_EQ(dialogs.shown()[0].directory, QFileInfo(dir.path()).absoluteFilePath());
    ASSERT_EQ(insertion.requests.size(), 1u);
    EXPECT_EQ(insertion.requests[0].text, path("Tree.gif"));
    EXPECT_EQ(form->lastPicture(), path("Tree.gif"));
    EXPECT_EQ(form->params().picndx, 2);
}

TEST_F(ShellTest, ADesignFileChosenAsAPictureIsPastedAndAnUnreadableOneEmptiesTheClipboard)
{
    writeDesignFile(path("two lines.qlmk"), 2);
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
    EXPECT_TRUE(action("editPaste")->isEnabled());

    MessageAnswers answers{Button::Ok};
    dialogs.add(path("broken.qlmk"));
    form->insertPicture();
    EXPECT_TRUE(answers.texts().value(0).startsWith(QStringLiteral("Cannot read the file")));
    EXPECT_EQ(liveLines(window->design()), 2);
    EXPECT_FALSE(action("editPaste")->isEnabled());
    EXPECT_EQ(form->lastPicture(), path("two lines.qlmk"));
}

} // namespace quillmark::test
