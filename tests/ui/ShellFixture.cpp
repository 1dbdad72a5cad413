/*
 * Helpers shared by the UI tests: timed waits that keep the event loop running, scoped responders
 * that answer message boxes and file dialogs from queues and record what was shown, a scoped swap
 * of a hosted-panel factory, builders of design files and shapes, and mouse and key input sent
 * straight to a window. MessageAnswers, DialogAnswers and FakeHostCode install their hook in the
 * constructor and undo it in the destructor. Each must therefore live in a scope around the UI
 * action it answers. ShellTest builds an in-memory settings store and an environment whose
 * file-type registration and quit hooks only count calls. start() creates the main window over
 * that environment, and TearDown answers No to any message box raised while the window is
 * destroyed.
 */
#include "ShellFixture.h"

#include "document/DesignFile.h"
#include "document/NewDesign.h"
#include "document/itemList.h"
#include "editing/ShapeGeometry.h"
#include "settings/SettingsStore.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

namespace quillmark::test {

using namespace quillmark::document;

// Polls `done` every 10 ms while processing events. The condition is checked before the clock, so
// one that already holds returns true at once. With the default 3000 ms, a condition never met
// returns false after a little over 3 s.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

void spin(int ms) { QTest::qWait(ms); }

MessageAnswers::MessageAnswers(std::initializer_list<QMessageBox::StandardButton> replies) : m_replies(replies)
{
    // Every box is recorded before it is answered, so texts() also lists unexpected ones. With no
    // reply queued the test fails and Cancel is returned, so the program is not left waiting.
    shell::setMessageResponder([this](QMessageBox& box) {
        m_shown.push_back({box.text(), box.icon(), box.standardButtons(), box.windowTitle()});
        if (m_replies.empty()) {
            ADD_FAILURE() << "unexpected message: " << box.text().toStdString();
            return QMessageBox::Cancel;
        }
        const auto reply = m_replies.front();
        m_replies.pop_front();
        // A reply the box does not offer fails the test, but it is still returned to the program.
        EXPECT_TRUE(box.standardButtons().testFlag(reply)) << box.text().toStdString();
        return reply;
    });
}

MessageAnswers::~MessageAnswers()
{
    shell::setMessageResponder({});
    // Replies left at destruction mean the program showed fewer boxes than the test queued.
    EXPECT_TRUE(m_replies.empty()) << m_replies.size() << " expected message(s) never shown";
}

QStringList MessageAnswers::texts() const
{
    QStringList texts;
    for (const Shown& s : m_shown)
        texts << s.text;
    return texts;
}

DialogAnswers::DialogAnswers()
{
    // Records the dialog's preset state before answering; the first selected file is what the name
    // box was pre-filled with. With an empty queue the test fails and nullopt is returned, the
    // same answer a queued nullopt gives.
    app::setFileDialogResponder([this](QFileDialog& dialog) -> std::optional<QString> {
        Shown s;
        s.title = dialog.windowTitle();
        s.directory = dialog.directory().absolutePath();
        s.fileName = dialog.selectedFiles().value(0);
        s.filters = dialog.nameFilters();
        s.selectedFilter = dialog.selectedNameFilter();
        s.defaultSuffix = dialog.defaultSuffix();
        s.saving = dialog.acceptMode() == QFileDialog::AcceptSave;
        m_shown.push_back(s);
        if (m_replies.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << s.title.toStdString();
            return std::nullopt;
        }
        auto reply = m_replies.front();
        m_replies.pop_front();
        return reply;
    });
}

DialogAnswers::~DialogAnswers()
{
    app::setFileDialogResponder({});
    EXPECT_TRUE(m_replies.empty()) << m_replies.size() << " expected dialog(s) never shown";
}

FakeHostCode::FakeHostCode(int code) : m_code(code)
{
    // Keeps any factory already registered for the code, so the destructor can put it back;
    // without one, the destructor erases the entry instead.
    if (const auto it = panels::panelFactories().hosted.find(code); it != panels::panelFactories().hosted.end())
        m_previous = it->second;
    // The factory captures `this`, so every request for the code must come while this object
    // lives; each request is recorded and served by a new FakeHostedPanel.
    panels::panelFactories().hosted[code] = [this](panels::ShellServices&, const panels::HostedPanelRequest& r,
                                                   QWidget* parent) {
        requests.push_back(r);
        return new FakeHostedPanel(parent);
    };
}

FakeHostCode::~FakeHostCode()
{
    if (m_previous)
        panels::panelFactories().hosted[m_code] = m_previous;
    else
        panels::panelFactories().hosted.erase(m_code);
}

void writeDesignFile(const QString& path, int lines)
{
    itemList_t design;
    // Starts from a new design built with factory settings for the screen metrics. ASSERT_FALSE
    // fails the test if writeDesign returns an error.
    buildNewDesign(design, 1, NewDesignSettings::factory(screenMetrics()));
    for (int i = 0; i < lines; ++i) {
        itemRec_t* r = design.append(kind::kLine);
        // Line i runs from (40 + 10i, 40) to (200 + 10i, 160) with stack order i + 1; for example,
        // i = 2 gives (60, 40) to (220, 160).
        r->item.x1 = 40 + 10 * i;
        r->item.y1 = 40;
        r->item.x2 = 200 + 10 * i;
        r->item.y2 = 160;
        r->setStackOrder(i + 1);
        // The coordinates are taken as canvas units at 96 by 96 and converted before the remaining
        // fields are derived.
        deriveFromCanvasUnits(r, 96, 96);
        deriveFields(*r);
    }
    ASSERT_FALSE(writeDesign(design, path).has_value()) << path.toStdString();
}

document::itemRec_t* addShape(document::itemList_t& design, std::int32_t kind,
                              const std::vector<std::pair<int, int>>& points)
{
    document::itemRec_t* r = design.append(kind);
    for (const auto& [x, y] : points) {
        document::pointRec_t p;
        // Each point starts with its reference position equal to its position.
        p.x = p.refX = x;
        p.y = p.refY = y;
        r->points.push_back(p);
    }
    r->item.fill = -1;
    r->item.shapeState = 2;
    // Stacks the shape above the current top item; its box is then computed from the points.
    r->setStackOrder(design.topStackPosition() + 1);
    editing::recomputeShapeBox(*r, 4);
    return r;
}

void clickCanvas(app::TSandbox& window, QPoint at, Qt::KeyboardModifiers modifiers, bool doubleClick)
{
    QWidget* canvas = window.canvas();
    ASSERT_NE(canvas, nullptr);
    const QPointF where(at);
    // Both events go directly to the canvas with sendEvent, not through the event queue. The press
    // carries LeftButton as the held button, and the release carries NoButton, as a real release
    // does.
    QMouseEvent press(doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress, where,
                      canvas->mapToGlobal(where), Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(canvas, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, where, canvas->mapToGlobal(where), Qt::LeftButton, Qt::NoButton,
                        modifiers);
    QApplication::sendEvent(canvas, &release);
}

bool keyToCanvas(app::TSandbox& window, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    // The key goes through routeKey rather than to a widget, and routeKey's result is returned.
    return window.routeKey(event);
}

void touchDesign(app::TSandbox& window)
{
    itemRec_t* r = window.design().append(kind::kLine);
    r->item.x1 = 10;
    r->item.y1 = 10;
    r->item.x2 = 90;
    r->item.y2 = 50;
    // The line is put on top of the stack, and the assert checks that appending alone marks the
    // design modified.
    r->setStackOrder(window.design().topStackPosition() + 1);
    deriveFields(*r);
    ASSERT_TRUE(window.design().modified());
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // An unopenable file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void ShellTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    // Marking setup as done lets start() skip the first-time setup; docdir points at the temporary
    // directory.
    store.setValue(settings::storeKey::kSettings, QStringLiteral("setupdone"), 1);
    store.setValue(settings::storeKey::kSettings, QStringLiteral("docdir"), dir.path());
    environment.store = &store;
    // The hook counts calls and returns registrationResult, which a test may set before start().
    environment.registerFileType = [this] {
        ++registrations;
        return registrationResult;
    };
    environment.quit = [this] { ++quits; };
}

void ShellTest::TearDown()
{
    // The responder must be installed before form.reset(), because destroying the window may raise
    // boxes; it is removed afterwards so later tests start without it.
    shell::setMessageResponder([](QMessageBox&) { return QMessageBox::No; });
    form.reset();
    shell::setMessageResponder({});
}

app::TForm1& ShellTest::start(bool waitForDesign)
{
    form = std::make_unique<app::TForm1>(environment);
    form->show();
    if (waitForDesign) {
        // A timeout is recorded as a failure, but the form is still returned.
        EXPECT_TRUE(waitUntil([this] { return form->sandboxes().size() == 1; }));
    }
    return *form;
}

QAction* ShellTest::action(const char* name) const
{
    // A missing action fails the test and returns null.
    auto* a = form->findChild<QAction*>(QString::fromLatin1(name));
    EXPECT_NE(a, nullptr) << name;
    return a;
}

QStringList ShellTest::recentFiles() const
{
    QStringList list;
    // Empty slots of the reopen list are dropped, and the order is kept.
    for (const QString& entry : form->params().reopen)
        if (!entry.isEmpty())
            list << entry;
    return list;
}

} // namespace quillmark::test
