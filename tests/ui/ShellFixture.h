#pragma once

#include "app/AppEnvironment.h"
#include "app/FileDialogs.h"
#include "app/HostWindow.h"
#include "shell/Messages.h"
#include "app/TForm1.h"
#include "app/TSandbox.h"
#include "panels/HostedPanel.h"
#include "panels/PanelFactories.h"
#include "settings/MemorySettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include <ostream>

// Readable values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral(", ")).toStdString() << ']'; }

namespace quillmark::test {

// Runs the event loop until `done` holds or `timeoutMs` passed; the result is `done()`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000);
// Runs the event loop for a while.
void spin(int ms);

// The control of a hosted panel by its object name; a failure (and null) when it is missing.
template<typename Widget>
Widget* panelControl(app::HostWindow* host, const QString& name)
{
    auto* w = host && host->panel() ? host->panel()->findChild<Widget*>(name) : nullptr;
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Answers the program's message boxes in order and keeps what they said.
class MessageAnswers
{
public:
    explicit MessageAnswers(std::initializer_list<QMessageBox::StandardButton> replies = {});
    ~MessageAnswers();
    void add(QMessageBox::StandardButton reply) { m_replies.push_back(reply); }

    struct Shown
    {
        QString text;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
        QString title;
    };
    const std::vector<Shown>& shown() const { return m_shown; }
    QStringList texts() const;

private:
    std::deque<QMessageBox::StandardButton> m_replies;
    std::vector<Shown> m_shown;
};

// Stands in for the user in the Open and Save As dialogs.
class DialogAnswers
{
public:
    DialogAnswers();
    ~DialogAnswers();
    void add(std::optional<QString> path) { m_replies.push_back(std::move(path)); }

    struct Shown
    {
        QString title;
        QString directory;
        QString fileName;         // what the name box was pre-filled with
        QStringList filters;
        QString selectedFilter;
        QString defaultSuffix;
        bool saving = false;
    };
    const std::vector<Shown>& shown() const { return m_shown; }

private:
    std::deque<std::optional<QString>> m_replies;
    std::vector<Shown> m_shown;
};

// A panel for a host code that no real panel serves yet; counts its actions.
class FakeHostedPanel : public panels::HostedPanel
{
public:
    using HostedPanel::HostedPanel;
    bool performAction() override
    {
        ++actions;
        return true;
    }
    static inline int actions = 0;
};

// Registers FakeHostedPanel for a host code while it lives and remembers the requests; the
// program's own panel of the code, if any, comes back afterwards.
class FakeHostCode
{
public:
    explicit FakeHostCode(int code);
    ~FakeHostCode();
    std::vector<panels::HostedPanelRequest> requests;

private:
    int m_code;
    panels::HostedFactory m_previous;
};

// A design file with `lines` line items, written as the program writes it.
void writeDesignFile(const QString& path, int lines = 0);
// Makes a design modified the way an edit would: an item appended.
void touchDesign(app::TSandbox& window);
QByteArray fileBytes(const QString& path);
// A click of the left button on a document window's canvas, at a pixel of the canvas bitmap:
// press and release as the mouse gives them (the press of a double click with `doubleClick`).
void clickCanvas(app::TSandbox& window, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 bool doubleClick = false);
// A key pressed while the document window has the keyboard; true when the window used it.
bool keyToCanvas(app::TSandbox& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& text = {});
// A closed shape without fill through `points`, on top of the design, its box computed.
document::itemRec_t* addShape(document::itemList_t& design, std::int32_t kind,
                              const std::vector<std::pair<int, int>>& points);

// A main window over a settings store of its own, with the first-time setup done.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates and shows the main window; with `waitForDesign` also waits for the new design
    // that start-up opens.
    app::TForm1& start(bool waitForDesign = true);
    void stop() { form.reset(); }
    QAction* action(const char* name) const;
    QString path(const QString& name) const { return dir.filePath(name); }
    QStringList recentFiles() const;

    QTemporaryDir dir;
    settings::MemorySettingsStore store;
    app::AppEnvironment environment;
    std::unique_ptr<app::TForm1> form;
    int quits = 0;
    int registrations = 0;
    std::int32_t registrationResult = 0;
};

} // namespace quillmark::test
