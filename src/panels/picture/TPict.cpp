/*
 * Builds and drives the clip editor's panel: a left column that stacks the TPictbox options and a
 * hint page, and on the right a tool strip above a scrolling ClipView. Pointer input, buttons,
 * keys and zoom controls go to the ClipEditor. Each ClipEditorOutcome it returns passes through
 * apply, which syncs the hold timer, repaints, refreshes undo state, tool buttons and insert mode,
 * and picks the left page. The picture is first read from a single-shot timer started on the first
 * show, so the window appears before the read. m_settingSlider keeps the slider's own signals from
 * feeding back while the code moves it.
 */
#include "panels/picture/TPict.h"

#include "shell/Accessible.h"
#include "shell/PanelHost.h"
#include "shell/Messages.h"
#include "shell/PageCodes.h"
#include "editing/ClipEditor.h"
#include "editing/ClipInsert.h"
#include "panels/ShellServices.h"
#include "panels/TLinehelp.h"
#include "panels/picture/ClipView.h"
#include "panels/picture/TPictbox.h"
#include "settings/TParams.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillmark::panels {

using editing::ClipEditorOutcome;
using editing::ClipTool;

namespace {

// The hint page put in the left column once an outline is made; its hint switch in the params
// decides whether apply shows it.
constexpr int kAfterOutlineHint = 1076;
// A button raised by the program (not by the pointer over it) lowers by itself after this long,
// should the pointer's leaving never be reported.
constexpr int kRaisedButtonMs = 5000;
constexpr int kLeftColumnWidth = 230;

// The timer is parented to the panel and dies with it; callers connect its timeout themselves.
QTimer* oneShot(QObject* parent, int ms)
{
    auto* t = new QTimer(parent);
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}

} // namespace

TPict::TPict(ShellServices& shell, std::unique_ptr<editing::ClipEditor> editor, QWidget* parent)
    : HostedPanel(parent), m_shell(shell), m_editor(std::move(editor))
{
    Q_ASSERT(m_editor);
    shell::nameControl(this, QStringLiteral("TPict"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_left = new QStackedWidget(this);
    shell::nameControl(m_left, QStringLiteral("LeftPanel"));
    // The column is as wide as the larger of the options width and the main window's hint column,
    // so that both stacked pages fit.
    m_left->setFixedWidth(std::max(kLeftColumnWidth, shell::kHintPanelWidth));
    m_options = new TPictbox(shell, m_left);
    m_left->addWidget(m_options);
    // The hint page of the main window's left column, here in the editor's own.
    auto* hint = new TLinehelp(shell, m_left);
    shell::nameControl(hint, QStringLiteral("TLinehelp"));
    hint->showPage(kAfterOutlineHint);
    m_hintPage = hint;
    m_left->addWidget(m_hintPage);
    layout->addWidget(m_left);

    auto* right = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto* strip = new QWidget(right);
    shell::nameControl(strip, QStringLiteral("ToolStrip"));
    buildToolStrip(strip);
    rightLayout->addWidget(strip);
    ScrollBox1 = new QScrollArea(right);
    shell::nameControl(ScrollBox1, QStringLiteral("ScrollBox1"));
    // A picture smaller than the view sits in its middle.
    ScrollBox1->setAlignment(Qt::AlignCenter);
    // The view keeps the size showPicture gives it, and the scroll area scrolls it rather than
    // stretching it to the viewport.
    ScrollBox1->setWidgetResizable(false);
    PaintBox1 = new ClipView(ScrollBox1);
    shell::nameControl(PaintBox1, QStringLiteral("PaintBox1"), QStringLiteral("Picture"));
    ScrollBox1->setWidget(PaintBox1);
    rightLayout->addWidget(ScrollBox1, 1);
    layout->addWidget(right, 1);

    // The first-display and hold timers take their delays from the editor; the raise timer takes
    // the local 5000 ms limit.
    m_firstDisplayTimer = oneShot(this, editing::ClipEditor::kFirstReadDelayMs);
    m_holdTimer = oneShot(this, editing::ClipEditor::kHoldDelayMs);
    m_raiseTimer = oneShot(this, kRaisedButtonMs);
    m_raiseTimer->setObjectName(QStringLiteral("RaiseTimer"));
    connect(m_raiseTimer, &QTimer::timeout, this, [this] { raiseForClipsLink(false); });
    connect(m_firstDisplayTimer, &QTimer::timeout, this, &TPict::firstDisplay);
    connect(m_holdTimer, &QTimer::timeout, this, [this] { apply(m_editor->holdTimerFired()); });

    // The picture is painted over the exposed rectangle, and the clip is then narrowed to that
    // rectangle so the outlines painted next cannot spill past it.
    PaintBox1->setPainter([this](QPainter& painter, const QRect& area) {
        m_editor->paintPicture(painter, area);
        painter.setClipRect(area);
        m_editor->paintOverlay(painter);
    });
    // Only left-button presses and releases reach the editor. Moves always reach it, because mouse
    // tracking is on and ClipView reports moves with Qt::NoButton.
    PaintBox1->setPointerHandler([this](ClipView::PointerEvent kind, QPoint at, Qt::MouseButton button) {
        switch (kind) {
        case ClipView::PointerEvent::Press:
            if (button == Qt::LeftButton)
                apply(m_editor->press(at));
            break;
        case ClipView::PointerEvent::Move: apply(m_editor->move(at)); break;
        case ClipView::PointerEvent::Release:
            if (button == Qt::LeftButton)
                apply(m_editor->release(at));
            break;
        }
    });

    m_options->onInsertModeChosen([this](int index) { insertModeChosen(index); });
    // The "clips" link has the same effect as choosing entry 1, Clips, in the insert list.
    m_options->onClipsLink([this] { insertModeChosen(1); });
    m_options->onClipsLinkHovered([this](bool over) { raiseForClipsLink(over); });
    m_options->onInsertLink([this] {
        // The host's own Insert: it inserts and hides, which frees this panel afterwards.
        if (auto* host = dynamic_cast<shell::PanelHost*>(window()))
            host->runAction();
    });
    m_options->showInsertMode(int(m_editor->insertMode()));

    // Modes 503 and 510 arrive with their picture read.
    if (m_editor->hasPicture())
        m_shownOnce = true;
    showZoom();
    showView();
    showHistory();
    showToolButtons();
}

TPict::~TPict() = default;

void TPict::buildToolStrip(QWidget* strip)
{
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 2, 4, 2);
    Undo = addButton(strip, QStringLiteral("Undo"), QStringLiteral("↶"), QStringLiteral("Undo"));
    Redo = addButton(strip, QStringLiteral("Redo"), QStringLiteral("↷"), QStringLiteral("Redo"));
    Redraw = addButton(strip, QStringLiteral("Redraw"), QStringLiteral("↻"), QStringLiteral("Redraw"));
    row->addSpacing(8);
    PointerTool = addButton(strip, QStringLiteral("PointerTool"), QStringLiteral("⬉"), QStringLiteral("Select a clip"));
    RectClipTool = addButton(strip, QStringLiteral("RectClipTool"), QStringLiteral("▭"), QStringLiteral("Outline a clip"));
    RoundClipTool =
        addButton(strip, QStringLiteral("RoundClipTool"), QStringLiteral("◯"), QStringLiteral("Outline a round clip"));
    EraseClip = addButton(strip, QStringLiteral("EraseClip"), QStringLiteral("✕"), QStringLiteral("Erase the selected clip"));
    row->addSpacing(8);
    MirrorPicture = addButton(strip, QStringLiteral("MirrorPicture"), QStringLiteral("⇔"), QStringLiteral("Mirror the picture"));
    FlipPicture = addButton(strip, QStringLiteral("FlipPicture"), QStringLiteral("⇕"), QStringLiteral("Flip the picture"));
    TurnLeft = addButton(strip, QStringLiteral("TurnLeft"), QStringLiteral("⟲"), QStringLiteral("Rotate the picture"));
    TurnRight = addButton(strip, QStringLiteral("TurnRight"), QStringLiteral("⟳"), QStringLiteral("Rotate the picture"));
    // Only the three tool buttons are checkable; showToolButtons checks the one that matches the
    // editor's tool after each outcome.
    for (QToolButton* tool : {PointerTool, RectClipTool, RoundClipTool})
        tool->setCheckable(true);
    row->addStretch(1);

    auto* zoomCaption = new QWidget(strip);
    auto* captionColumn = new QVBoxLayout(zoomCaption);
    captionColumn->setContentsMargins(0, 0, 0, 0);
    captionColumn->setSpacing(0);
    auto* label = new QLabel(QStringLiteral("Zoom"), zoomCaption);
    shell::nameControl(label, QStringLiteral("ZoomLabel"));
    ZoomPercent = new QLabel(zoomCaption);
    shell::nameControl(ZoomPercent, QStringLiteral("ZoomPercent"));
    captionColumn->addWidget(label);
    captionColumn->addWidget(ZoomPercent);
    row->addWidget(zoomCaption);
    ZoomOut = addButton(strip, QStringLiteral("ZoomOut"), QStringLiteral("−"), QStringLiteral("Zoom out"));
    ZoomSlider = new QSlider(Qt::Horizontal, strip);
    shell::nameControl(ZoomSlider, QStringLiteral("ZoomSlider"));
    // Slider positions 0 to 300 are not zoom values: the editor converts them with sliderZoom, and
    // sliderValue gives the position back.
    ZoomSlider->setRange(0, 300);
    ZoomSlider->setTickInterval(25);
    ZoomSlider->setTickPosition(QSlider::TicksBelow);
    ZoomSlider->setFixedWidth(160);
    // The panel's eventFilter swallows the slider's wheel events and applies the zoom when the
    // slider is released.
    ZoomSlider->installEventFilter(this);
    row->addWidget(ZoomSlider);
    ZoomIn = addButton(strip, QStringLiteral("ZoomIn"), QStringLiteral("+"), QStringLiteral("Zoom in"));

    connect(Undo, &QToolButton::clicked, this, [this] { apply(m_editor->undo()); });
    connect(Redo, &QToolButton::clicked, this, [this] { apply(m_editor->redo()); });
    connect(Redraw, &QToolButton::clicked, this, [this] {
        ClipEditorOutcome out = m_editor->redraw();
        // Redraw also brings back the options page, even if the hint page is showing.
        out.showOptionsPage = true;
        apply(out);
    });
    connect(PointerTool, &QToolButton::clicked, this, [this] { apply(m_editor->chooseTool(ClipTool::Pointer)); });
    connect(RectClipTool, &QToolButton::clicked, this, [this] { apply(m_editor->chooseTool(ClipTool::Rectangle)); });
    connect(RoundClipTool, &QToolButton::clicked, this, [this] { apply(m_editor->chooseTool(ClipTool::Round)); });
    connect(EraseClip, &QToolButton::clicked, this, [this] { apply(m_editor->erase()); });
    connect(MirrorPicture, &QToolButton::clicked, this, [this] { apply(m_editor->mirror()); });
    connect(FlipPicture, &QToolButton::clicked, this, [this] { apply(m_editor->flip()); });
    connect(TurnLeft, &QToolButton::clicked, this, [this] { apply(m_editor->turnCounterClockwise()); });
    connect(TurnRight, &QToolButton::clicked, this, [this] { apply(m_editor->turnClockwise()); });
    // The buttons move one zoom step from the current zoom, as zoomOutFrom and zoomInFrom compute
    // it, and take effect at once.
    connect(ZoomOut, &QToolButton::clicked, this, [this] { applyZoom(editing::ClipEditor::zoomOutFrom(m_editor->zoom())); });
    connect(ZoomIn, &QToolButton::clicked, this, [this] { applyZoom(editing::ClipEditor::zoomInFrom(m_editor->zoom())); });
    // While the slider moves only the label follows; letting go applies the zoom.
    connect(ZoomSlider, &QSlider::valueChanged, this, [this](int position) {
        // When showZoom moves the slider, the label keeps the editor's zoomLabel instead of the
        // drag label.
        if (!m_settingSlider)
            ZoomPercent->setText(editing::ClipEditor::sliderDragLabel(position));
    });
}

QToolButton* TPict::addButton(QWidget* strip, const QString& name, const QString& caption, const QString& hint)
{
    auto* button = new QToolButton(strip);
    shell::nameControl(button, name);
    button->setText(caption);
    button->setToolTip(hint);
    button->setAccessibleName(hint);
    // Flat until the pointer is over it.
    button->setAutoRaise(true);
    button->setMinimumSize(26, 26);
    strip->layout()->addWidget(button);
    return button;
}

bool TPict::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ZoomSlider) {
        // The wheel would change the zoom by accident while scrolling past.
        if (event->type() == QEvent::Wheel)
            return true;
        // Only a release made by the user counts; while showZoom is setting the slider, a release
        // applies nothing.
        if (event->type() == QEvent::MouseButtonRelease && !m_settingSlider) {
            // After the slider has taken the release, so that a click in its groove has moved it.
            QTimer::singleShot(0, this, [this] { applyZoom(editing::ClipEditor::sliderZoom(ZoomSlider->value())); });
        }
    }
    // All other events, and all events of other watched objects, go to the base filter untouched.
    return HostedPanel::eventFilter(watched, event);
}

void TPict::showEvent(QShowEvent* event)
{
    HostedPanel::showEvent(event);
    // Shown by the host after it set up its buttons, and after the panel it held before is gone.
    showInsertAvailable();
    // Only the first show starts the delayed read. Later shows do not read again, and a panel
    // built with its picture already read never starts it.
    if (!m_shownOnce) {
        m_shownOnce = true;
        m_firstDisplayTimer->start();
    }
}

void TPict::firstDisplay()
{
    // maximumViewportSize is the viewport's size without scroll bars, and the style's bar
    // thickness is passed for both bars.
    const int barWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ScrollBox1);
    const QSize viewSize = ScrollBox1->maximumViewportSize();
    reportRead(m_editor->openFirstDisplay(viewSize, barWidth, barWidth));
    showZoom();
    showView();
    // After the read, the host's Insert button follows whether a picture now exists.
    showInsertAvailable();
}

void TPict::showInsertAvailable()
{
    // Outside a PanelHost window, the action is neither enabled nor disabled.
    if (auto* host = dynamic_cast<shell::PanelHost*>(window()))
        host->setActionEnabled(m_editor->hasPicture());
}

void TPict::raiseForClipsLink(bool raised)
{
    // Flat buttons show raised while the pointer is over them; this one also while the pointer
    // is over the link that chooses it.
    RectClipTool->setAutoRaise(!raised);
    // The timer lowers the button after 5000 ms in case no Leave is ever reported; lowering the
    // button stops the timer.
    if (raised)
        m_raiseTimer->start();
    else
        m_raiseTimer->stop();
}

void TPict::reportRead(const editing::ClipReadResult& result)
{
    // The warning appears only when the read result asks for it; a silent result shows nothing.
    if (result.showsMessage())
        shell::showMessage(this, shell::MessageKind::Warning, editing::kInvalidPictureMessage, QMessageBox::Ok);
}

bool TPict::performAction()
{
    // Stopping the hold timer keeps a pending hold from firing while the insert runs.
    m_holdTimer->stop();
    // The empty editor after a picture that could not be read has nothing to insert; it stays
    // until Cancel.
    if (!m_editor->hasPicture())
        return false;
    // The selection may have moved to another clip while the editor was open. Outlines are
    // pixels of this picture: they stay here with a word to the user rather than go onto another
    // picture or get lost. Asked first, so that a refusal leaves the design's gesture alone.
    using Failure = editing::ClipInsertResult::Failure;
    // The lambda refuses on any failure other than None. Only NoClip and OtherPicture warn the
    // user; other failures refuse without a message here.
    const auto refused = [this](Failure failure) {
        if (failure == Failure::NoClip || failure == Failure::OtherPicture)
            shell::showMessage(this, shell::MessageKind::Warning, editing::kClipNotSelectedMessage, QMessageBox::Ok);
        return failure != Failure::None;
    };
    // With no active design the target check is skipped, and insertClips alone decides.
    if (const document::itemList_t* design = m_shell.activeDesign())
        if (refused(editing::checkInsertTarget(*m_editor, *design)))
            return false;
    // Succeeds only when insertClips reports Failure::None.
    return !refused(m_shell.insertClips(*m_editor));
}

bool TPict::routeKey(QKeyEvent& event)
{
    // Key releases and other key events are returned as not handled; only key presses are claimed.
    if (event.type() != QEvent::KeyPress)
        return false;
    ClipEditorOutcome outcome;
    // The outcome is applied only when keyPress says it filled it; otherwise the key is still
    // swallowed.
    if (m_editor->keyPress(event.key(), &outcome))
        apply(outcome);
    // Every key-down stays here, so that the design behind the editor sees none.
    return true;
}

void TPict::reloadLists() { m_options->reloadLists(); }

void TPict::apply(const ClipEditorOutcome& outcome)
{
    // The Qt timer follows the editor's hold state. A timer already running is not restarted, so
    // the delay counts from when it first started.
    if (m_editor->holdTimerRunning()) {
        if (!m_holdTimer->isActive())
            m_holdTimer->start();
    } else {
        m_holdTimer->stop();
    }
    if (outcome.repaint)
        showView();
    if (outcome.historyChanged)
        showHistory();
    // The tool buttons are refreshed after every outcome, not only when the tool changed.
    showToolButtons();
    // Rectangle shows insert mode 1 and Round shows mode 2; the Pointer tool leaves the list as it
    // is.
    if (outcome.toolChanged) {
        if (m_editor->tool() == ClipTool::Rectangle)
            m_options->showInsertMode(1);
        else if (m_editor->tool() == ClipTool::Round)
            m_options->showInsertMode(2);
    }
    if (outcome.showOptionsPage)
        m_left->setCurrentWidget(m_options);
    // This check comes after the options-page one, so when both apply the hint page wins.
    // hintSwitchOfPage counts from 1, hence the -1 to get the array index.
    if (outcome.outlineMade && m_shell.params().hints[std::size_t(shell::hintSwitchOfPage(kAfterOutlineHint) - 1)])
        m_left->setCurrentWidget(m_hintPage);
    // Every outcome carries a cursor, so the cursor is reset even when nothing else changed.
    PaintBox1->setCursor(outcome.cursor);
}

void TPict::showView()
{
    // With no picture the view shrinks to 0×0, and the scroll area shows only its background.
    PaintBox1->showPicture(m_editor->hasPicture() ? m_editor->shownSize() : QSize(0, 0));
}

void TPict::showZoom()
{
    m_settingSlider = true;
    ZoomSlider->setValue(m_editor->sliderValue());
    ZoomPercent->setText(m_editor->zoomLabel());
    m_settingSlider = false;
}

void TPict::applyZoom(double zoom)
{
    // Ignored while a zoom is already being applied or showZoom is moving the slider, and when
    // there is no picture to zoom.
    if (m_settingSlider || !m_editor->hasPicture())
        return;
    m_settingSlider = true;
    // The panel stays hidden while the picture is read or resampled.
    PaintBox1->hide();
    // A finer decode that fails leaves the coarser one resampled: nothing to tell the user.
    m_editor->applyZoom(zoom);
    PaintBox1->show();
    m_settingSlider = false;
    // The slider and label are reset from the zoom the editor now holds, which replaces any drag
    // label left by the slider.
    showZoom();
    showView();
}

void TPict::showToolButtons()
{
    const ClipTool tool = m_editor->tool();
    PointerTool->setChecked(tool == ClipTool::Pointer);
    RectClipTool->setChecked(tool == ClipTool::Rectangle);
    RoundClipTool->setChecked(tool == ClipTool::Round);
    // The editor alone decides when Erase is offered; the button is hidden, not disabled,
    // otherwise.
    EraseClip->setVisible(m_editor->eraseButtonVisible());
}

void TPict::showHistory()
{
    Undo->setEnabled(m_editor->canUndo());
    Redo->setEnabled(m_editor->canRedo());
    const editing::ClipSummary summary = m_editor->summary();
    // The counts also decide, in TPictbox, whether the insert list or the summary lines are shown.
    m_options->showOutlineCounts(summary.rectangular, summary.round);
}

void TPict::insertModeChosen(int index)
{
    // The index is clamped before the cast, so for example 5 becomes mode 2, round clips. The
    // unclamped index is passed on below, and showInsertMode clamps it again.
    const auto entry = static_cast<editing::ClipInsertMode>(std::clamp(index, 0, 2));
    apply(m_editor->chooseInsertListEntry(entry));
    m_options->showInsertMode(index);
}

void TPict::showOptionsPage(bool lastOutline)
{
    // Without lastOutline the empty outcome only switches to the options page; it still passes
    // through apply for the timer, buttons and cursor.
    ClipEditorOutcome out = lastOutline ? m_editor->selectLastOutline() : ClipEditorOutcome{};
    out.showOptionsPage = true;
    apply(out);
}

} // namespace quillmark::panels
