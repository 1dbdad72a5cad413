// Start-up: the new design after the start-up delay, a tool chosen before any design exists,
// the first-time setup and the file-type registration it does.
#include "ShellFixture.h"

#include "app/HostCaptions.h"
#include "app/HostWindow.h"
#include "shell/PageCodes.h"
#include "app/TInstall.h"
#include "settings/SettingsStore.h"

#include <QElapsedTimer>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>

namespace quillmark::test {

using app::TSandbox;

// SetUp already marks the setup as done, so start-up goes straight to its delayed new design.
// Before that design exists, document actions are off and the Window menu is hidden.
TEST_F(ShellTest, StartUpOpensOneUntouchedNewDesignAfterTheDelay)
{
    QElapsedTimer clock;
    clock.start();
    start(false);
    EXPECT_TRUE(form->sandboxes().isEmpty());
    EXPECT_FALSE(action("fileSave")->isEnabled());
    EXPECT_FALSE(action("editUndo")->isEnabled());
    EXPECT_TRUE(action("gridNone")->isChecked());
    EXPECT_TRUE(action("anchorsBoth")->isChecked());
    EXPECT_FALSE(form->windowMenu()->menuAction()->isVisible());
    EXPECT_FALSE(action("pageSetupCurrent")->isVisible());

    // Waits up to the default 3 s; the next check requires the design to arrive no sooner than 450
    // ms after start.
    ASSERT_TRUE(waitUntil([this] { return !form->sandboxes().isEmpty(); }));
    EXPECT_GE(clock.elapsed(), 450);
    spin(700);   // and no second one
    ASSERT_EQ(form->sandboxes().size(), 1);
    TSandbox* window = form->sandboxes().front();
    EXPECT_TRUE(window->design().untouched());
    EXPECT_EQ(window->title(), QStringLiteral("Untitled 1"));
    EXPECT_EQ(form->activeSandbox(), window);
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::Pointer));
    EXPECT_TRUE(action("fileSave")->isEnabled());
    EXPECT_TRUE(action("fileClose")->isEnabled());
    EXPECT_TRUE(form->windowMenu()->menuAction()->isVisible());
    EXPECT_EQ(action("pageSetupCurrent")->text(), QStringLiteral("Untitled 1"));
    EXPECT_TRUE(action("pageSetupCurrent")->isVisible());
    // No earlier registration result is in the store, so start-up does not register.
    EXPECT_EQ(registrations, 0);
    // The canvas got painted: a bitmap the size of the card, at most 1600 pixels a side.
    const QImage& canvas = window->view().bitmap();
    EXPECT_FALSE(canvas.isNull());
    EXPECT_LE(canvas.width(), 1600);
    EXPECT_LE(canvas.height(), 1600);
}

TEST_F(ShellTest, InsertLineWithoutADesignOpensOneWithTheLineTool)
{
    // With no design open, choosing a tool switches the page at once and is remembered for the
    // design that start-up creates.
    start(false);
    action("insertLine")->trigger();
    EXPECT_EQ(form->currentPage(), code(editing::PageCode::LineTool));
    EXPECT_EQ(form->toolForNextDesign(), code(editing::PageCode::LineTool));
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().size() == 1; }));
    EXPECT_EQ(form->sandboxes().front()->tool(), code(editing::PageCode::LineTool));

    // Once every window is closed, the same holds again.
    form->sandboxes().front()->parentWidget()->close();
    // The close takes effect through the event loop, so the test waits for both the empty list and
    // the page change.
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().isEmpty() && form->currentPage() == 20; }));
    action("insertCircle")->trigger();
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().size() == 1; }, 1000));
    EXPECT_EQ(form->sandboxes().front()->tool(), 103);
    EXPECT_EQ(form->currentPage(), 103);
}

TEST_F(ShellTest, ANewDesignStartsWithTheToolOfTheWindowThatLastWentInactive)
{
    // start() waits for the first design before the tool is switched.
    start();
    TSandbox* first = form->sandboxes().front();
    form->switchPage(code(editing::PageCode::TextTool), false, true);
    EXPECT_EQ(first->tool(), code(editing::PageCode::TextTool));
    // The first window is still the active one while the second is made: the second gets the
    // tool remembered before; the first's text tool is remembered as it goes inactive.
    action("fileNew")->trigger();
    ASSERT_EQ(form->sandboxes().size(), 2);
    EXPECT_EQ(form->sandboxes().back()->tool(), code(editing::PageCode::Pointer));
    EXPECT_EQ(form->sandboxes().back()->title(), QStringLiteral("Untitled 2"));
    // After the second window is made, the first window's text tool is the remembered one, so the
    // third window gets it.
    EXPECT_EQ(form->toolForNextDesign(), code(editing::PageCode::TextTool));
    action("fileNew")->trigger();
    EXPECT_EQ(form->sandboxes().back()->tool(), code(editing::PageCode::TextTool));
}

class FirstTimeSetupTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Removing the flag written by the base SetUp makes start-up run the first-time setup.
        store.remove(settings::storeKey::kSettings, QStringLiteral("setupdone"));
    }

    app::HostWindow& waitForSetup()
    {
        // Waits up to 2 s for host X. No design may exist while the setup is pending.
        start(false);
        EXPECT_TRUE(waitUntil([this] { return form->hostX()->isVisible(); }, 2000));
        app::HostWindow& host = *form->hostX();
        EXPECT_EQ(host.code(), shell::kFirstTimeSetupCode);
        EXPECT_EQ(host.windowTitle(), QStringLiteral("First-time Setup"));
        EXPECT_EQ(host.findChild<QPushButton*>(QStringLiteral("Image1"))->text(), QStringLiteral("Proceed"));
        EXPECT_TRUE(form->sandboxes().isEmpty());
        return host;
    }
};

TEST_F(FirstTimeSetupTest, ProceedNeedsAUnitThenStoresItAndRegisters)
{
    // The fake registration returns 33, which is expected back in the store as "ddeins".
    registrationResult = 33;
    app::HostWindow& host = waitForSetup();
    auto* proceed = host.findChild<QPushButton*>(QStringLiteral("Image1"));
    {
        // Proceed with no unit chosen must show exactly one critical message. The scope's
        // destructor checks that the Ok reply was used.
        MessageAnswers answers{QMessageBox::Ok};
        proceed->click();
        ASSERT_EQ(answers.texts(), QStringList{QStringLiteral("Please select Millimeters or Inches")});
        EXPECT_EQ(answers.shown()[0].icon, QMessageBox::Critical);
    }
    EXPECT_TRUE(host.isVisible());
    EXPECT_EQ(registrations, 0);

    // Nothing else may take the host while the setup waits for its answer.
    {
        // Code 10 is served by the fake only inside this block; a request that got past the setup
        // would show up in patterns.requests.
        FakeHostCode patterns(10);
        form->showHost(shell::HostId::X, 10, 0, QString());
        EXPECT_EQ(host.code(), shell::kFirstTimeSetupCode);
        EXPECT_TRUE(patterns.requests.empty());
    }

    host.findChild<QRadioButton*>(QStringLiteral("CheckBox1"))->setChecked(true);
    // With CheckBox1 chosen, Proceed hides the host, runs the registration once and writes units 2
    // to both the params and the store.
    proceed->click();
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(form->params().defaults.units, 2);
    const auto& saved = store.values(settings::storeKey::kSettings);
    EXPECT_EQ(saved.at(QStringLiteral("units")).toInt(), 2);
    EXPECT_EQ(saved.at(QStringLiteral("setupdone")).toInt(), 1);
    EXPECT_EQ(saved.at(QStringLiteral("ddeins")).toInt(), 33);
    // Then the new design, in millimetres.
    ASSERT_TRUE(waitUntil([this] { return form->sandboxes().size() == 1; }, 1500));
    EXPECT_EQ(form->sandboxes().front()->design().header()->header.unitsMode, 2);
    EXPECT_EQ(quits, 0);

    // The lists that take lengths offer new entries in millimetres now, not after a restart.
    for (const auto& [menuEntry, code] : {std::pair{"customizeWeights", 9}, std::pair{"customizePatterns", 10}}) {
        SCOPED_TRACE(menuEntry);
        action(menuEntry)->trigger();
        // hostCode's table decides whether the code opens in host X or host Y, so the dialog is
        // looked up rather than assumed. Image2 is clicked at the end so the next entry finds the
        // host free.
        app::HostWindow* dialog = app::hostCode(code, QString())->host == shell::HostId::X ? form->hostX() : form->hostY();
        ASSERT_TRUE(dialog->isVisible());
        ASSERT_EQ(dialog->code(), code);
        panelControl<QPushButton>(dialog, QStringLiteral("slotA"))->click();
        EXPECT_EQ(panelControl<QComboBox>(dialog, QStringLiteral("unitsBox"))->currentText(), QStringLiteral("Millimeters"));
        dialog->findChild<QPushButton*>(QStringLiteral("Image2"))->click();
    }
}

TEST_F(FirstTimeSetupTest, AFailedUnitCountsAsStepOne)
{
    // registrationResult stays 0 in this test, so the 1 read back for "ddeins" does not come from
    // the registration hook.
    store.failWritesOf(QStringLiteral("units"));
    app::HostWindow& host = waitForSetup();
    host.findChild<QRadioButton*>(QStringLiteral("CheckBox2"))->setChecked(true);
    host.findChild<QPushButton*>(QStringLiteral("Image1"))->click();
    EXPECT_EQ(store.values(settings::storeKey::kSettings).at(QStringLiteral("ddeins")).toInt(), 1);
}

TEST_F(FirstTimeSetupTest, CancellingTheSetupEndsTheProgram)
{
    app::HostWindow& host = waitForSetup();
    // Image2 on the setup hides it and calls quit once. The 700 ms wait shows that the start-up
    // design never appears.
    host.findChild<QPushButton*>(QStringLiteral("Image2"))->click();
    EXPECT_FALSE(host.isVisible());
    EXPECT_EQ(quits, 1);
    spin(700);
    EXPECT_TRUE(form->sandboxes().isEmpty());
}

TEST_F(ShellTest, AFailedRegistrationIsRepeatedAtStartUp)
{
    // A nonzero "ddeins" already in the store makes start-up register again. The hook returns 0,
    // which replaces the stored value.
    store.setValue(settings::storeKey::kSettings, QStringLiteral("ddeins"), 34);
    start(false);
    EXPECT_EQ(registrations, 1);
    EXPECT_EQ(store.values(settings::storeKey::kSettings).at(QStringLiteral("ddeins")).toInt(), 0);
    stop();

    // Once it succeeded, it is left alone.
    start(false);
    EXPECT_EQ(registrations, 1);
}

TEST_F(ShellTest, SettingsAreWrittenWhenTheMainWindowGoes)
{
    start();
    form->params().lineColor = 0x0000FF;
    // The changed line colour reaches the store only when the form is destroyed.
    stop();
    EXPECT_EQ(store.values(settings::storeKey::kSettings).at(QStringLiteral("lineColor")).toInt(), 0x0000FF);
}

} // namespace quillmark::test
