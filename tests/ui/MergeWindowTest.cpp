// A merged design in the window: opened again it shows its first record and the record bar, and
// says when its data file is missing or changed; the records whose codes are refused are named
// before anything is printed; a workbook of several sheets asks which; Insert > Field goes in where
// a click of the text tool put the caret.
#include "ShellFixture.h"

#include "app/MergeCommands.h"
#include "app/FileCommands.h"
#include "document/BarcodeRecord.h"
#include "document/DesignFile.h"
#include "document/MergeRecord.h"
#include "editing/DesignEditor.h"
#include "editing/PageCode.h"
#include "render/StandIns.h"
#include "render/text/TextLayout.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace quillmark::test {

using app::TSandbox;

namespace {

class MergeWindowTest : public ShellTest
{
protected:
    // names.csv beside the design, and the design (card.qlmk) with a text "${Name}" that keeps a
    // merge with it, written as the window saves it; then opened as a user opens it.
    void writeMergedDesign(const std::function<void(document::MergeSettings&)>& adjust = {})
    {
        writeFile(path("names.csv"), "Name,City\nAnn,Oslo\nBo,Rome\nCy,Lima\n");
        start();
        TSandbox* window = form->activeSandbox();
        ASSERT_NE(window, nullptr);
        document::itemRec_t* t = window->design().append(document::kind::kText);
        document::setFontName(*t, "Liberation Sans");
        document::setText(t, u"${Name}");
        t->item.fontSize = 12;
        t->item.x1 = 40;
        t->item.y1 = 60;
        t->item.x2 = 200;
        t->item.y2 = 60;
        t->setStackOrder(window->design().topStackPosition() + 1);
        render::text::computeTextBox(*t, document::screenMetrics());
        document::MergeSettings merge;
        merge.dataPath = QStringLiteral("names.csv");
        const QFileInfo data(path("names.csv"));
        merge.dataBytes = data.size();
        merge.dataModifiedMs = data.lastModified().toMSecsSinceEpoch();
        if (adjust)
            adjust(merge);
        ASSERT_TRUE(document::setDesignMerge(window->design(), merge));
        ASSERT_EQ(document::writeDesign(window->design(), path("card.qlmk")), std::nullopt);
    }

    TSandbox* open()
    {
        form->files().openRequest(path("card.qlmk"));
        EXPECT_TRUE(waitUntil([&] {
            TSandbox* w = form->activeSandbox();
            return w && w->fileName().endsWith(QLatin1String("card.qlmk"));
        }));
        QApplication::processEvents();
        return form->activeSandbox();
    }

    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QToolBar* bar() const { return form->findChild<QToolBar*>(QStringLiteral("mergeNavigator")); }
    QString barText(const char* name) const { return form->findChild<QLabel*>(QLatin1String(name))->text(); }

    // What the canvas shows for the design's text.
    static QString shownText(TSandbox& window)
    {
        render::StandIns* standIns = window.editor().pipeline().standIns();
        for (const document::itemRec_t& r : window.design())
            if (r.isLive() && r.item.kind == document::kind::kText) {
                const document::itemRec_t* s = standIns ? standIns->standInFor(r) : nullptr;
                return QString::fromStdU16String(std::u16string(document::textView(s ? s : &r)));
            }
        return {};
    }
};

TEST_F(MergeWindowTest, ADesignOpenedAgainShowsItsFirstRecordAndTheRecordBar)
{
    writeMergedDesign();
    TSandbox* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar()->isVisible(); }));
    EXPECT_EQ(barText("mergeRecord"), "1 / 3");
    EXPECT_TRUE(barText("mergeNotice").isEmpty()) << barText("mergeNotice").toStdString();
    EXPECT_EQ(shownText(*window), "Ann");
}

// Missing, the data file is named and the tokens are shown; changed since the save, it is shown
// as it is now, and said so.
TEST_F(MergeWindowTest, ADesignOpenedAgainSaysWhenItsDataFileIsMissingOrChanged)
{
    writeMergedDesign([](document::MergeSettings& m) { m.dataBytes += 1; });
    TSandbox* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar()->isVisible(); }));
    EXPECT_TRUE(barText("mergeNotice").contains("has changed since the design was saved")) << barText("mergeNotice").toStdString();
    EXPECT_EQ(shownText(*window), "Ann");

    ASSERT_TRUE(QFile::remove(path("names.csv")));
    window->closeWithoutQuestions();
    window->parentWidget()->close();
    ASSERT_TRUE(waitUntil([&] { return form->activeSandbox() != window; }));
    window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bar()->isVisible(); }));
    const QString notice = barText("mergeNotice");
    EXPECT_TRUE(notice.contains(QDir::toNativeSeparators(path("names.csv"))) && notice.contains("is missing")
                && notice.contains("the values last shown are not shown"))
        << notice.toStdString();
    EXPECT_EQ(barText("mergeRecord"), "- / -");
    EXPECT_EQ(shownText(*window), "${Name}");
}

// Saved into another folder, the design still finds its data file.
TEST_F(MergeWindowTest, SaveAsElsewhereKeepsThePathToTheDataFile)
{
    writeMergedDesign();
    TSandbox* window = open();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QDir(dir.path()).mkpath("elsewhere"));
    DialogAnswers dialogs;
    dialogs.add(path("elsewhere/moved.qlmk"));
    ASSERT_TRUE(form->files().saveAs(*window, false));
    EXPECT_EQ(document::designMerge(window->design())->dataPath, "../names.csv");
    document::itemList_t read;
    ASSERT_TRUE(document::readDesign(path("elsewhere/moved.qlmk"), read).ok());
    EXPECT_EQ(document::designMerge(read)->dataPath, "../names.csv");
}

// Two of four records give an EAN-13 a wrong check digit: they are named before anything is
// printed, and answering No prints nothing.
TEST_F(MergeWindowTest, RecordsWhoseCodesAreRefusedAreNamedBeforePrinting)
{
    writeFile(path("codes.csv"), "Code\n4006381333931\n4006381333932\n4006381333939\n4006381333931\n");
    start();
    TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    document::itemRec_t* code = window->design().append(document::kind::kBarcode);
    document::BarcodeOptions ean;
    ean.symbology = 13;
    ean.variant = 1;
    document::setBarcodeOptions(*code, ean);
    ASSERT_TRUE(document::setBarcodeData(*code, QStringLiteral("${Code}")));
    code->item.x1 = 20;
    code->item.y1 = 20;
    code->item.x2 = 200;
    code->item.y2 = 100;
    code->setStackOrder(window->design().topStackPosition() + 1);
    document::deriveFields(*code);
    document::MergeSettings merge;
    merge.dataPath = path("codes.csv");
    ASSERT_TRUE(document::setDesignMerge(window->design(), merge));

    MessageAnswers answers{QMessageBox::No};
    std::unique_ptr<merge::MergeRun> run;
    EXPECT_FALSE(form->merging().planRun(*window, QString(), run));
    EXPECT_EQ(run, nullptr);
    ASSERT_EQ(answers.shown().size(), 1u);
    const QString text = answers.texts().front();
    EXPECT_TRUE(text.contains("2 records cannot be printed")) << text.toStdString();
    EXPECT_TRUE(text.contains("Record 2: the EAN-13 code \"4006381333932\" was refused:")) << text.toStdString();
    EXPECT_TRUE(text.contains("Record 3: the EAN-13 code \"4006381333939\" was refused:")) << text.toStdString();

    // Yes leaves them out: two labels.
    answers.add(QMessageBox::Yes);
    ASSERT_TRUE(form->merging().planRun(*window, QString(), run));
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->labelCount(), 2);
}

// A click of the text tool puts the caret; Insert > Field puts the field there.
// Runs `answer` on the next modal dialog of type T that opens, from inside its event loop.
template <typename T>
void answerNextDialog(std::function<void(T*)> answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(20);
}

// A workbook of two sheets asks which to merge from; the one chosen is kept with the design
// and its records are shown.
TEST_F(MergeWindowTest, AWorkbookOfSeveralSheetsAsksForOne)
{
    writeMergedDesign();
    TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMARK_TEST_DATA "/merge/people.ods"), path("people.ods")));
    QStringList offered;
    QString described;
    answerNextDialog<QFileDialog>([&](QFileDialog* dialog) {
        EXPECT_EQ(dialog->objectName(), "mergeDataDialog");
        dialog->setDirectory(dir.path());
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("people.ods"));
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        answerNextDialog<QInputDialog>([&](QInputDialog* picker) {
            EXPECT_EQ(picker->objectName(), "mergeSheetDialog");
            offered = picker->comboBoxItems();
            if (auto* list = picker->findChild<QComboBox*>())
                described = list->accessibleDescription();
            picker->setTextValue(QStringLiteral("Addresses"));
            picker->accept();
        });
    });
    form->merging().chooseDataFile();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("Cover"), QStringLiteral("Addresses")}));
    EXPECT_EQ(described, "mergeSheet");
    const std::optional<document::MergeSettings> kept = document::designMerge(window->design());
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->sheet, "Addresses");
    EXPECT_EQ(kept->dataPath, path("people.ods"));   // a design never saved keeps the whole path
    ASSERT_TRUE(waitUntil([&] { return barText("mergeRecord") == QLatin1String("1 / 5"); })) << barText("mergeRecord").toStdString();
    EXPECT_EQ(shownText(*window), QStringLiteral("Zoë Ångström"));
}

TEST_F(MergeWindowTest, InsertFieldRightAfterAClickOfTheTextTool)
{
    start();
    TSandbox* window = form->activeSandbox();
    ASSERT_NE(window, nullptr);
    form->switchPage(int(editing::PageCode::TextTool), false, true);
    QApplication::processEvents();
    clickCanvas(*window, QPoint(60, 80));
    ASSERT_TRUE(window->editor().acceptsTypedText());
    // The field menu comes up at the pointer: its "Label Number" entry is chosen.
    QTimer::singleShot(100, [] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            for (QAction* a : menu->actions())
                if (a->text() == QLatin1String("Label Number")) {
                    menu->setActiveAction(a);
                    QTest::keyClick(menu, Qt::Key_Return);
                }
    });
    MessageAnswers none;
    form->merging().insertField();
    EXPECT_TRUE(none.shown().empty());
    ASSERT_NE(window->editor().typingTarget(), nullptr);
    EXPECT_EQ(document::textView(window->editor().typingTarget()), u"${#}");
}

} // namespace
} // namespace quillmark::test
