/*
 * Hosts one design in an editing window. It builds the rulers, scroll bars and canvas, passes
 * pointer, ruler, key and wheel input to the editor, and applies each outcome the editor returns
 * by repainting, starting timers, redrawing rulers and telling the host. Layout and painting go
 * through pipeline(): layOut sizes the view to base0, placeControls copies the computed geometry
 * onto the child widgets, and canvasChanged schedules the canvas repaint. The pipeline asks for
 * delayed work through startTimer, and this object serves as its chores receiver from construction
 * until destruction. Once closing starts, m_closing turns most entry points into no-ops.
 */
#include "app/TSandbox.h"

#include "shell/Accessible.h"
#include "app/CanvasImage.h"
#include "app/DocumentHost.h"
#include "shell/PageCodes.h"
#include "app/RecentFiles.h"
#include "document/History.h"
#include "document/PageSetupSteps.h"
#include "output/PageSetup.h"
#include "render/LayoutGuides.h"
#include "render/Units.h"
#include "render/text/TextLayout.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quillmark::app {

using namespace quillmark::document;
using namespace quillmark::shell;

namespace {

constexpr int kPostPaintMs = 100;
constexpr int kProgressivePaintMs = 100;
constexpr int kHoldMs = 200;
constexpr int kCaretBlinkMs = 500;
// One scroll-bar step, and also the base of the wheel's scroll distance: one notch of 120 gives
// 120 * 20 * 3 / 120 = 60 pixels.
constexpr int kScrollStep = 20;
constexpr int kWheelNotch = 120;      // eighths of a degree in one notch of a mouse wheel

// A child widget filled with a solid background colour through its palette.
QWidget* panel(QWidget* parent, const QString& name, const QColor& colour)
{
    auto* w = new QWidget(parent);
    nameControl(w, name);
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    return w;
}

QTimer* oneShot(QObject* parent, const QString& name, int ms)
{
    auto* t = new QTimer(parent);
    t->setObjectName(name);
    t->setSingleShot(true);
    t->setInterval(ms);
    return t;
}

// Maps the editor's cursor shapes onto Qt's; anything else gives the arrow.
Qt::CursorShape cursorOf(editing::CursorShape shape)
{
    switch (shape) {
    case editing::CursorShape::Arrow: return Qt::ArrowCursor;
    case editing::CursorShape::SizeAll: return Qt::SizeAllCursor;
    case editing::CursorShape::SizeNWSE: return Qt::SizeFDiagCursor;
    case editing::CursorShape::SizeNESW: return Qt::SizeBDiagCursor;
    case editing::CursorShape::SizeNS: return Qt::SizeVerCursor;
    case editing::CursorShape::SizeWE: return Qt::SizeHorCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

TSandbox::TSandbox(DocumentHost& host, QWidget* parent)
    : QWidget(parent), m_host(host)
{
    nameControl(this, QStringLiteral("TSandbox"));
    // Registers this widget for the pipeline's timer and ruler requests; the destructor removes it
    // again.
    pipeline().setChores(this);

    const QColor workspace(128, 128, 128);
    base0 = panel(this, QStringLiteral("base0"), workspace);
    corner1 = panel(base0, QStringLiteral("corner1"), QColor(236, 236, 230));
    rulerX = new RulerStrip(Qt::Horizontal, base0);
    nameControl(rulerX, QStringLiteral("rulerX"), QStringLiteral("Horizontal ruler"));
    rulerY = new RulerStrip(Qt::Vertical, base0);
    nameControl(rulerY, QStringLiteral("rulerY"), QStringLiteral("Vertical ruler"));
    // base0 holds the corner, rulers, viewport, scroll bars, filler and measurement box; the
    // canvas sits in Panel2 inside the viewport Panel0.
    Panel0 = panel(base0, QStringLiteral("Panel0"), workspace);
    Panel2 = new QWidget(Panel0);
    nameControl(Panel2, QStringLiteral("Panel2"));
    Image1 = new CanvasImage(m_editor.view(), Panel2);
    nameControl(Image1, QStringLiteral("Image1"), QStringLiteral("Canvas"));
    ScrollBarX = new QScrollBar(Qt::Horizontal, base0);
    nameControl(ScrollBarX, QStringLiteral("ScrollBarX"));
    ScrollBarY = new QScrollBar(Qt::Vertical, base0);
    nameControl(ScrollBarY, QStringLiteral("ScrollBarY"));
    for (QScrollBar* bar : {ScrollBarX, ScrollBarY}) {
        bar->setSingleStep(kScrollStep);
        // Both bars stay hidden until placeControls learns from the layout which ones are needed.
        bar->hide();
    }
    Panel1 = panel(base0, QStringLiteral("Panel1"), palette().color(QPalette::Window));
    Panel1->hide();
    connect(ScrollBarX, &QScrollBar::valueChanged, this, &TSandbox::scrolledX);
    connect(ScrollBarY, &QScrollBar::valueChanged, this, &TSandbox::scrolledY);

    Timer3 = oneShot(this, QStringLiteral("Timer3"), kPostPaintMs);
    Timer7 = oneShot(this, QStringLiteral("Timer7"), kProgressivePaintMs);
    m_sliceTimer = oneShot(this, QStringLiteral("sliceTimer"), 0);
    for (RulerStrip* ruler : {rulerX, rulerY}) {
        ruler->setPointerHandler([this, ruler](RulerStrip::PointerEvent kind, const editing::RulerInput& input) {
            rulerEvent(*ruler, kind, input);
        });
    }
    Hint1 = new QLabel(base0);
    nameControl(Hint1, QStringLiteral("Hint1"), QStringLiteral("Measurement"));
    Hint1->setFrameShape(QFrame::Box);
    Hint1->setAutoFillBackground(true);
    Hint1->setAlignment(Qt::AlignCenter);
    Hint1->resize(120, 20);
    Hint1->hide();
    Timer5 = oneShot(this, QStringLiteral("Timer5"), kHoldMs);
    // Unlike the others, the caret timer repeats until an outcome stops it.
    Timer6 = new QTimer(this);
    Timer6->setObjectName(QStringLiteral("Timer6"));
    Timer6->setInterval(kCaretBlinkMs);
    // The editor gets the host's tool settings through this callback.
    m_editor.setToolSettingsSource([this] { return m_host.toolSettings(); });
    connect(Timer5, &QTimer::timeout, this, [this] { applyOutcome(m_editor.holdElapsed()); });
    connect(Timer6, &QTimer::timeout, this, [this] { applyOutcome(m_editor.caretBlink()); });
    Image1->setPointerHandler([this](CanvasImage::PointerEvent kind, const editing::PointerInput& input) {
        pointerEvent(kind, input);
    });
    Image1->setLeaveHandler([this] {
        // Leaving the canvas reports no position to the host.
        if (!m_closing)
            m_host.pointerMoved(*this, std::nullopt);
    });
    Image1->setContextMenuHandler([this](QPoint at) {
        if (!m_closing && design().header())
            m_host.contextMenuAsked(*this, at);
    });
    Image1->setFoldGuidesSource([this] {
        const document::itemRec_t* header = design().header();
        // Without a loaded design there are no fold guides to draw.
        return header ? render::canvasFoldGuides(header->header, pipeline().mapping()) : render::FoldGuides{};
    });
    connect(Timer3, &QTimer::timeout, this, [this] {
        m_editor.postPaint();
        canvasChanged();
    });
    connect(Timer7, &QTimer::timeout, this, [this] {
        pipeline().progressiveFullPaint();
        canvasChanged();
    });
    // A zero-interval timer runs the next slice of a progressive paint after the events already
    // queued.
    connect(m_sliceTimer, &QTimer::timeout, this, [this] {
        pipeline().continueProgressivePaint();
        canvasChanged();
    });
}

TSandbox::~TSandbox()
{
    // m_closing is set first so handlers reached during teardown do nothing. The pipeline is cut
    // off before the host is told, and windowId() is read before any member is destroyed.
    m_closing = true;
    pipeline().setChores(nullptr);
    m_host.documentDestroyed(this, windowId());
}

std::int32_t TSandbox::windowId() const
{
    const itemRec_t* header = design().header();
    // The result is -1 when no design is loaded.
    return header ? header->header.windowId : -1;
}

double TSandbox::zoom() const { return render::designZoom(&design()); }

void TSandbox::startDesign(const QString& path, std::int32_t windowId, const NewDesignSettings& settings)
{
    // Without this, pending paints and gesture timers of the previous design would fire on the new
    // one.
    for (QTimer* t : {Timer3, Timer7, m_sliceTimer, Timer5, Timer6})
        t->stop();
    m_untitledNumber.clear();
    // Until m_setUp is true, showModified does not report changes to the host.
    m_setUp = false;
    m_fileName = path;
    m_editor.startNew(windowId, settings);
}

void TSandbox::designLoaded(std::int32_t windowId) { m_editor.designLoaded(windowId); }

QString TSandbox::title() const
{
    const QString name = displayName(m_fileName);
    // With no file name, the title is "Untitled " plus m_untitledNumber, which startDesign clears.
    return name.isEmpty() ? QStringLiteral("Untitled ") + m_untitledNumber : name;
}

void TSandbox::refreshTitle()
{
    // The canvas looks the same on either side: the title says when it is the back.
    const bool back = design().header() && design().shownSide() == document::Side::Back;
    // "[*]" is where Qt shows its modified mark while windowModified is set.
    setWindowTitle(title() + (back ? QStringLiteral(" - Back") : QString()) + QStringLiteral("[*]"));
    showModified();
}

void TSandbox::showModified()
{
    // Any nonzero value of the design's flag counts as modified.
    setWindowModified(design().header() && design().modified() != 0);
    if (m_setUp && !m_closing)
        m_host.designTouched(*this);
}

void TSandbox::applyZoom(double zoom)
{
    if (!design().header())
        return;
    pipeline().applyZoom(zoom);
    placeControls();
    canvasChanged();
}

void TSandbox::paintProgressively()
{
    if (!design().header() || m_closing)
        return;
    // Layout comes before the quick repaint, so the repaint uses the current viewport size.
    layOut();
    pipeline().quickRepaint();
    placeControls();
    canvasChanged();
}

void TSandbox::repaintDesign()
{
    if (!design().header() || m_closing)
        return;
    pipeline().fullRepaint(true);
    canvasChanged();
}

void TSandbox::applySpeedOptions(const render::SpeedOptions& options)
{
    // Unchanged options cause no repaint.
    if (!design().header() || m_closing || options == pipeline().speedOptions())
        return;
    pipeline().applySpeedOptions(options);
    canvasChanged();
}

void TSandbox::applyGrid(const std::array<std::uint8_t, 6>& flags, double stepX, double stepY)
{
    itemRec_t* header = design().header();
    if (!header || m_closing)
        return;
    headerBlock_t& h = header->header;
    std::copy(flags.begin(), flags.end(), h.gridFlags);
    // A step that is zero, negative, infinite or NaN leaves the old step: stepX 0 with stepY 2.5
    // changes only the vertical step.
    if (stepX > 0 && std::isfinite(stepX))
        h.gridStepX = stepX;
    if (stepY > 0 && std::isfinite(stepY))
        h.gridStepY = stepY;
    design().setModified(1);
    // The new densities take effect at once: both sets laid out again, one undo step.
    applyOutcome(m_editor.resetGrid(editing::GridAxes::Both));
    editApplied();
    redrawRulers();
}

void TSandbox::applyPageSetup(const settings::pageset_t& setup, std::int32_t designType,
                              const std::optional<document::StockRecord>& stock,
                              const output::PageSetupContext& context)
{
    // The state is taken before applying so the history step can restore it; no state means no
    // design, and then nothing happens.
    const std::optional<document::PageSetupState> before = document::pageSetupState(design());
    if (!before || m_closing)
        return;
    // A failed apply records no history step and redraws nothing.
    if (!output::applyPageSetup(design(), setup, designType, stock, false, context))
        return;
    // One step of the history, which Undo takes back.
    document::recordPageSetupChange(design(), *before);
    pageLaidOut();
}

void TSandbox::pageLaidOut()
{
    // The unit and scales changed under everything the editor derived from the header.
    m_editor.designChanged();
    // Layout, rulers and repaint follow in that order, each using what the editor just rebuilt.
    layOut();
    refreshRulers();
    editApplied();
}

void TSandbox::setPrintMarks(const document::PrintMarks& marks)
{
    // Print marks only mark the design modified and refresh the commands; the canvas is not
    // repainted here.
    if (!design().header() || m_closing || !document::setDesignPrintMarks(design(), marks))
        return;
    design().setModified(1);
    m_host.commandsChanged(*this);
}

void TSandbox::showSide(document::Side side)
{
    if (!design().header() || m_closing)
        return;
    applyOutcome(m_editor.showSide(side));
    // The title gains or loses " - Back" with the side shown.
    refreshTitle();
}

void TSandbox::undo()
{
    if (!m_editor.undo())
        return;
    // A step taken back on the side not shown shows that side.
    refreshTitle();
    // A step that changed the page setup needs the full relayout; any other step needs only a
    // repaint.
    if (m_editor.pageChanged())
        pageLaidOut();
    else
        editApplied();
}

void TSandbox::redo()
{
    if (!m_editor.redo())
        return;
    refreshTitle();
    if (m_editor.pageChanged())
        pageLaidOut();
    else
        editApplied();
}

void TSandbox::clearHistory()
{
    m_editor.clearHistory();
    editApplied();
}

void TSandbox::editApplied()
{
    repaintDesign();
    m_host.commandsChanged(*this);
}

void TSandbox::restartSelectionTimer() { Timer3->start(); }

void TSandbox::selectTool(int page)
{
    if (!design().header())
        return;
    applyOutcome(m_editor.selectTool(page));
}

void TSandbox::eraseSelection()
{
    if (!design().header())
        return;
    applyOutcome(m_editor.eraseSelection());
}

bool TSandbox::routeKey(QKeyEvent& event)
{
    if (event.type() != QEvent::KeyPress || m_closing || !design().header())
        return false;
    editing::EditOutcome outcome = m_editor.key(event.key(), event.modifiers(), event.text());
    // A key counts as used when its outcome changed the canvas, asked for a page, changed the
    // commands or touched the caret.
    bool used = outcome.canvasChanged || outcome.page || outcome.commandsChanged || outcome.caretBlinking;
    // Esc that ends no gesture lets go of the selection, as on any desktop.
    if (!used && event.key() == Qt::Key_Escape && event.modifiers() == Qt::NoModifier) {
        outcome = m_editor.selectNone();
        // Esc is used only if dropping the selection changed the commands, that is, if something
        // was selected.
        used = outcome.commandsChanged;
    }
    applyOutcome(outcome);
    return used;
}

void TSandbox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // base0 always covers the whole widget; the layout inside it follows its size.
    base0->setGeometry(rect());
    layOut();
}

void TSandbox::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    base0->setGeometry(rect());
    layOut();
}

void TSandbox::closeEvent(QCloseEvent* event)
{
    // Closing without questions skips the host's check.
    if (m_noQuestions) {
        m_closing = true;
        event->accept();
        return;
    }
    // This is set during the host's question, so input arriving meanwhile is ignored, and it is
    // cleared again if the host refuses.
    m_closing = true;
    if (!m_host.documentMayClose(*this)) {
        m_closing = false;
        event->ignore();
        return;
    }
    event->accept();
}

void TSandbox::rulerEvent(RulerStrip& ruler, RulerStrip::PointerEvent kind, const editing::RulerInput& input)
{
    if (m_closing || !design().header())
        return;
    editing::RulerOutcome outcome;
    switch (kind) {
    case RulerStrip::PointerEvent::Press: outcome = m_editor.rulerPress(input); break;
    case RulerStrip::PointerEvent::Move: outcome = m_editor.rulerMove(input); break;
    case RulerStrip::PointerEvent::Release: outcome = m_editor.rulerRelease(input); break;
    case RulerStrip::PointerEvent::Leave: outcome = m_editor.rulerLeave(); break;
    }
    if (outcome.cursor)
        ruler.setCursor(cursorOf(*outcome.cursor));
    if (outcome.measurement) {
        Hint1->setText(*outcome.measurement);
        // The box sits 12 pixels right of and below the pointer, kept inside base0: with base0 800
        // wide and the box 120 wide, an x of 790 becomes 680.
        const QPoint at = ruler.mapTo(base0, input.position) + QPoint(12, 12);
        Hint1->move(std::clamp(at.x(), 0, std::max(0, base0->width() - Hint1->width())),
                    std::clamp(at.y(), 0, std::max(0, base0->height() - Hint1->height())));
        Hint1->show();
        Hint1->raise();
    }
    // A card change lays the view out again and fully repaints; a plain canvas change only
    // schedules a repaint.
    if (outcome.cardChanged) {
        layOut();
        repaintDesign();
    } else if (outcome.repaintCanvas) {
        canvasChanged();
    }
    if (outcome.rulersChanged || outcome.cardChanged)
        refreshRulers();
    if (outcome.edit.changed() || outcome.cardChanged)
        m_host.commandsChanged(*this);
}

void TSandbox::pointerEvent(CanvasImage::PointerEvent kind, const editing::PointerInput& input)
{
    if (m_closing || !design().header())
        return;
    // The measurement box of a ruler drag goes with the next pointer event on the canvas.
    Hint1->hide();
    // The rulers mark where the pointer is, whatever it does. They are not ancestors of the
    // canvas, and mapTo() walks only up the parent chain: go through base0, which holds both.
    const QPoint inBase = Image1->mapTo(base0, input.position);
    rulerX->setPointerMark(rulerX->mapFrom(base0, inBase).x());
    rulerY->setPointerMark(rulerY->mapFrom(base0, inBase).y());
    // The host gets the pointer in design coordinates, even for events the editor then ignores.
    m_host.pointerMoved(*this, m_editor.designPosition(input.position));
    editing::EditOutcome outcome;
    switch (kind) {
    case CanvasImage::PointerEvent::Press: outcome = m_editor.press(input); break;
    case CanvasImage::PointerEvent::Move: outcome = m_editor.move(input); break;
    case CanvasImage::PointerEvent::Release: outcome = m_editor.release(input); break;
    }
    applyOutcome(outcome);
}

void TSandbox::applyOutcome(const editing::EditOutcome& outcome)
{
    if (outcome.cursor)
        Image1->setCursor(cursorOf(*outcome.cursor));
    if (outcome.canvasChanged)
        canvasChanged();
    // Each request restarts the hold timer, so holdElapsed runs 200 ms after the last one.
    if (outcome.holdTimer)
        Timer5->start();
    if (outcome.caretBlinking) {
        if (*outcome.caretBlinking)
            Timer6->start();
        else
            Timer6->stop();
    }
    // The requested page is used when the host has its hint enabled; otherwise the outcome's
    // fallback page, if any, is asked for instead.
    if (outcome.page) {
        const int page = static_cast<int>(*outcome.page);
        if (m_host.hintEnabled(page))
            m_host.pageAsked(*this, page);
        else if (outcome.pageIfHintOff)
            m_host.pageAsked(*this, static_cast<int>(*outcome.pageIfHintOff));
    }
    if (outcome.rulersChanged)
        refreshRulers();
    if (outcome.commandsChanged)
        m_host.commandsChanged(*this);
    if (outcome.clipEditorAsked)
        m_host.clipEditorAsked(*this);
    // This runs after every outcome, so the modified mark and the host stay current.
    showModified();
    // A tool's click, or an edit of a text begun or ended, moves the instructions on.
    const Gesture now{m_editor.editState(), m_editor.sequence().clickCount()};
    // The host hears of a gesture only when the edit state or the click count differs from the
    // last one seen.
    if (now != m_gesture) {
        m_gesture = now;
        m_host.gestureChanged(*this);
    }
}

void TSandbox::wheelEvent(QWheelEvent* event)
{
    const QPoint degrees = event->angleDelta();
    if (event->modifiers() & Qt::ControlModifier) {
        // Ctrl with the wheel zooms. Two deltas of 60 add up to 120 and give one step in; a delta
        // of -250 gives two steps out and keeps -10 for later.
        m_wheelZoom += degrees.y();
        // Touchpads send many small deltas: one zoom step per notch's worth.
        while (std::abs(m_wheelZoom) >= kWheelNotch) {
            m_host.zoomStepAsked(*this, m_wheelZoom > 0);
            m_wheelZoom -= m_wheelZoom > 0 ? kWheelNotch : -kWheelNotch;
        }
        event->accept();
        return;
    }
    // Shift turns the wheel sideways, as desktop programs do; a tilting wheel or touchpad
    // scrolls sideways on its own.
    QPoint pixels = event->pixelDelta();
    if (pixels.isNull())
        pixels = degrees * kScrollStep * 3 / kWheelNotch;
    // Shift moves vertical scrolling sideways only when there is no sideways delta already.
    if (event->modifiers() & Qt::ShiftModifier && pixels.x() == 0)
        pixels = QPoint(pixels.y(), 0);
    bool used = false;
    for (auto [bar, delta] : {std::pair{ScrollBarX, pixels.x()}, std::pair{ScrollBarY, pixels.y()}}) {
        if (delta == 0 || !bar->isVisible())
            continue;
        // A positive delta, from a wheel turned away from the user, lowers the value and scrolls
        // toward the top or left.
        bar->setValue(bar->value() - delta);
        used = true;
    }
    // Unused events go on to the parent, for example when no scroll bar is visible.
    event->setAccepted(used);
}

// Serves the pipeline's timer requests; starting a single-shot timer that is already running
// restarts its interval.
void TSandbox::startTimer(render::PaintTimer timer)
{
    switch (timer) {
    case render::PaintTimer::PostPaint: Timer3->start(); break;
    case render::PaintTimer::ProgressivePaint: Timer7->start(); break;
    case render::PaintTimer::ProgressiveSlice: m_sliceTimer->start(); break;
    }
}

// Both ruler requests from the pipeline redraw the whole rulers.
void TSandbox::redrawRulers() { refreshRulers(); }

void TSandbox::drawRulerGridMarks() { refreshRulers(); }

void TSandbox::layOut()
{
    // Skipped while closing and while a layout is already running (resizing a child re-enters).
    if (m_closing || m_layingOut || !design().header() || base0->size().isEmpty())
        return;
    m_layingOut = true;
    pipeline().layOut(base0->size());
    placeControls();
    canvasChanged();
    m_layingOut = false;
}

void TSandbox::placeControls()
{
    const itemRec_t* header = design().header();
    if (!header)
        return;
    const render::WindowLayout& l = view().layout();
    corner1->setGeometry(l.corner);
    rulerX->setGeometry(l.rulerX);
    rulerY->setGeometry(l.rulerY);
    Panel0->setGeometry(l.viewport);

    const QPoint scroll = view().scrollPosition();
    const auto placeBar = [](QScrollBar* bar, const render::ScrollBarLayout& b, int position) {
        // Blocking valueChanged while the range and value are set stops placing a bar from calling
        // scrolledX or scrolledY and scrolling the pipeline again.
        const QSignalBlocker block(bar);
        bar->setVisible(b.visible);
        if (!b.visible)
            return;
        bar->setGeometry(b.geometry);
        // A negative maximum becomes 0, and a page step below 1 becomes 1.
        bar->setRange(0, std::max(0, b.maximum));
        bar->setPageStep(std::max(1, b.largeStep));
        bar->setValue(position);
    };
    placeBar(ScrollBarX, l.scrollX, scroll.x());
    placeBar(ScrollBarY, l.scrollY, scroll.y());
    Panel1->setVisible(l.fillerVisible);
    if (l.fillerVisible)
        Panel1->setGeometry(l.filler);

    const QRect holder = view().canvasPanel();
    Panel2->setGeometry(holder);
    // Panel2 takes view().canvasPanel() within the viewport, and the canvas fills Panel2 from its
    // origin.
    Image1->setGeometry(QRect(QPoint(0, 0), holder.size()));
    refreshRulers();
}

void TSandbox::refreshRulers()
{
    // The rulers show the design with the gesture under way (a card end being dragged).
    const editing::RulerGestures& rulers = m_editor.rulers();
    const auto& metrics = m_editor.metrics();
    // Each picture is drawn for the ruler's current length, so the rulers are refreshed after they
    // are placed.
    rulerX->setPicture(rulers.picture(render::RulerSide::Top, design(), view(), metrics, rulerX->width()));
    rulerY->setPicture(rulers.picture(render::RulerSide::Left, design(), view(), metrics, rulerY->height()));
}

void TSandbox::scrolledX(int position)
{
    if (m_closing)
        return;
    // The pipeline scrolls first; placeControls then sets the bars to its scroll position without
    // signals.
    pipeline().scrollX(position);
    placeControls();
    canvasChanged();
}

void TSandbox::scrolledY(int position)
{
    if (m_closing)
        return;
    pipeline().scrollY(position);
    placeControls();
    canvasChanged();
}

void TSandbox::canvasChanged()
{
    // update() only schedules a paint, so several changes in one event give one repaint.
    Image1->update();
    // Every edit repaints what it changed.
    showModified();
}

} // namespace quillmark::app
