/*
 * Builds the tool strip and fits its buttons into whatever width the window gives it. The
 * constructor makes one row of image buttons from kStrip inside a clipping widget, and a second
 * row holding the side switch, zoom buttons, slider and label. placeRow sets the geometry of both
 * rows and of the overflow button on each resize, layout request, shown zoom and selection change.
 * The buttons the clip cuts off are offered again in the overflow menu. Clicks from the buttons
 * and from the menu leave as buttonClicked, and a released slider leaves as zoomChosen.
 */
#include "app/TProcs.h"

#include "shell/Accessible.h"
#include "shell/ImageButton.h"
#include "shell/PageCodes.h"
#include "app/ToolPictures.h"
#include "render/Zoom.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace quillmark::app {

using namespace quillmark::shell;

namespace {

// A button number with its hint, or number 0 with no hint for a separator.
struct ButtonInfo
{
    int number;
    const char* hint;
};

// In the order they stand on the strip; 0 starts a new group.
const ButtonInfo kStrip[] = {
    {1, "Create a new file"}, {2, "Open an existing file"}, {3, "Save the file"},
    {4, "Export as a picture"}, {5, "Print the picture"}, {0, nullptr},
    {6, "Undo the last edit"}, {7, "Redo the last undo"}, {8, "Repaint the screen"}, {0, nullptr},
    {9, "Select an item"}, {17, "Insert line"}, {18, "Insert text"}, {21, "Insert triangle"},
    {22, "Insert square"}, {23, "Insert rectangle"}, {24, "Insert circle"}, {25, "Insert ellipse"},
    {26, "Insert polygon"}, {32, "Insert star"}, {31, "Insert pie"}, {28, "Insert arc"},
    {29, "Insert spline"}, {33, "Insert solid"}, {30, "Insert curve"}, {34, "Insert oblong"},
    {27, "Insert picture"}, {37, "Insert barcode"}, {0, nullptr},
    {19, "Gridlines"}, {20, "Snap"}, {0, nullptr},
    {12, "Place the selected item behind other objects"},
    {13, "Place the selected item on top of other objects"}, {14, "Erase the selected item"},
    {16, "Copy to clipboard"}, {15, "Paste from clipboard"}, {35, "Join items"}, {36, "Split group"},
};

// The tool page each tool button stands for.
const std::map<int, int> kToolOfButton = {
    {9, code(PageCode::Pointer)}, {17, code(PageCode::LineTool)}, {18, code(PageCode::TextTool)},
    {21, code(PageCode::TriangleTool)}, {22, code(PageCode::SquareTool)}, {23, code(PageCode::RectangleTool)},
    {24, code(PageCode::CircleTool)}, {25, code(PageCode::EllipseTool)}, {26, code(PageCode::PolygonTool)},
    {28, code(PageCode::ArcTool)}, {29, code(PageCode::SplineTool)}, {30, code(PageCode::CurveTool)},
    {31, code(PageCode::PieTool)}, {32, code(PageCode::StarTool)}, {33, code(PageCode::SolidTool)},
    {34, code(PageCode::OblongTool)}, {37, code(PageCode::BarcodeTool)},
};

// Five seconds after the last raise by the pointer, every button is drawn flat again.
constexpr int kFlatAfterMs = 5000;

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

TProcs::TProcs(QWidget* parent) : QWidget(parent)
{
    nameControl(this, QStringLiteral("TProcs"));
    // Three parts placed by hand: the buttons in a frame that cuts them at its edge, the
    // overflow button with those cut off, and the zoom controls, which always keep their room
    // at the right end. The parts' minimum widths stay their own and never become the window's.
    m_clip = new QWidget(this);
    // The row is a child of m_clip, so whatever lies beyond m_clip's width is not drawn.
    m_row = new QWidget(m_clip);
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);
    m_zoomRow = new QWidget(this);
    auto* zoomLayout = new QHBoxLayout(m_zoomRow);
    zoomLayout->setContentsMargins(2, 0, 2, 0);
    zoomLayout->setSpacing(1);

    m_more = new QToolButton(this);
    nameControl(m_more, QStringLiteral("moreTools"), QStringLiteral("More tools"));
    m_more->setText(QStringLiteral("»"));
    m_more->setToolTip(QStringLiteral("The tools that do not fit"));
    m_more->setAutoRaise(true);
    m_more->setPopupMode(QToolButton::InstantPopup);
    m_more->setMenu(new QMenu(m_more));
    m_more->menu()->setObjectName(QStringLiteral("moreToolsMenu"));
    // The menu is filled just before it opens, so it lists the buttons cut off at that moment,
    // with their current enabled and pressed states.
    connect(m_more->menu(), &QMenu::aboutToShow, this, &TProcs::fillOverflowMenu);
    m_more->hide();

    m_flatTimer = new QTimer(this);
    m_flatTimer->setObjectName(QStringLiteral("flatTimer"));
    m_flatTimer->setSingleShot(true);
    m_flatTimer->setInterval(kFlatAfterMs);
    connect(m_flatTimer, &QTimer::timeout, this, &TProcs::flattenButtons);

    // Records each button in m_buttons under its number and forwards its click as
    // buttonClicked(number).
    const auto addButton = [&](int number, const QString& name, const QString& hint, QWidget* parent,
                               QHBoxLayout* into) {
        auto* b = new ImageButton(name, hint, toolPicture(number, devicePixelRatioF()), parent);
        b->setFixedSize(24, 24);
        m_buttons[number] = b;
        into->addWidget(b);
        connect(b, &ImageButton::clicked, this, [this, number] { emit buttonClicked(number); });
        connect(b, &ImageButton::raisedByPointer, m_flatTimer, qOverload<>(&QTimer::start));
    };
    for (const ButtonInfo& info : kStrip) {
        if (info.number == 0)
            layout->addWidget(separator(m_row));
        else
            addButton(info.number, QStringLiteral("bmenu%1").arg(info.number), QString::fromLatin1(info.hint), m_row,
                      layout);
    }
    layout->addStretch(1);
    // Tool buttons, gridlines and snap can stay pressed; the rest only click.
    for (const auto& [number, tool] : kToolOfButton)
        if (ImageButton* b = button(number))
            b->setCheckable(true);
    for (int number : {kGridlines, kSnap})
        if (ImageButton* b = button(number))
            b->setCheckable(true);

    // Because they are outside kStrip, the side switch and zoom buttons are never listed by
    // overflowButtons.
    addButton(kSideSwitch, QStringLiteral("bside"), QStringLiteral("Show the back of the card"), m_zoomRow, zoomLayout);
    button(kSideSwitch)->setCheckable(true);

    addButton(kZoomOut, QStringLiteral("bzoom1"), QStringLiteral("Zoom out"), m_zoomRow, zoomLayout);
    TrackBar1 = new QSlider(Qt::Horizontal, m_zoomRow);
    nameControl(TrackBar1, QStringLiteral("TrackBar1"), QStringLiteral("Zoom"));
    TrackBar1->setRange(0, 300);
    TrackBar1->setTickInterval(25);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setPageStep(25);
    TrackBar1->setValue(100);
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    TrackBar1->setFixedWidth(150 - 25);
    TrackBar1->installEventFilter(this);
    zoomLayout->addWidget(TrackBar1);
    addButton(kZoomIn, QStringLiteral("bzoom2"), QStringLiteral("Zoom in"), m_zoomRow, zoomLayout);
    Label3 = new QLabel(render::zoomLabel(1.0), m_zoomRow);
    nameControl(Label3, QStringLiteral("Label3"));
    // Reserving the width of "3000%" keeps shorter zoom texts from changing the label's width.
    Label3->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("3000%")));
    zoomLayout->addWidget(Label3);

    // While the slider moves, the label follows it; the zoom changes only on release.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int p) {
        // Position 0 leaves the label as it is, and while showZoom sets the slider, showZoom
        // writes the label itself.
        if (!m_showingZoom && p > 0)
            Label3->setText(QStringLiteral("%1%").arg(p));
    });
}

QSize TProcs::sizeHint() const
{
    // The preferred width puts both rows side by side: a row of 700 and a zoom row of 250 ask for
    // 950.
    const QSize row = m_row->sizeHint(), zoom = m_zoomRow->sizeHint();
    return {row.width() + zoom.width(), std::max(row.height(), zoom.height())};
}

QSize TProcs::minimumSizeHint() const
{
    // A zero minimum width lets the main window shrink below the strip; the height is the taller
    // row's minimum.
    return {0, std::max(m_row->minimumSizeHint().height(), m_zoomRow->minimumSizeHint().height())};
}

void TProcs::placeRow()
{
    const int h = height();
    // The label's text changes with the zoom: the zoom controls take what they need now.
    const int zoomWidth = m_zoomRow->sizeHint().width();
    // Example: a width of 600 and a zoom row of 250 put the zoom row at 350. A button row needing
    // 700 then overflows, the overflow button takes at least 16, say 20, and the clip ends at 330.
    // The row keeps its 700, so buttons past 330 are cut off.
    const int zoomLeft = std::max(0, width() - zoomWidth);
    m_zoomRow->setGeometry(zoomLeft, 0, zoomWidth, h);
    const int rowWidth = m_row->minimumSizeHint().width();
    const bool overflows = rowWidth > zoomLeft;
    const int moreWidth = overflows ? std::max(16, m_more->sizeHint().width()) : 0;
    const int clipWidth = std::max(0, zoomLeft - moreWidth);
    m_clip->setGeometry(0, 0, clipWidth, h);
    m_row->setGeometry(0, 0, std::max(clipWidth, rowWidth), h);
    m_more->setVisible(overflows);
    if (overflows)
        m_more->setGeometry(clipWidth, 0, moreWidth, h);
}

std::vector<int> TProcs::overflowButtons() const
{
    std::vector<int> cut;
    const int visibleWidth = m_clip->width();
    for (const ButtonInfo& info : kStrip) {
        if (info.number == 0)
            continue;
        const ImageButton* b = button(info.number);
        // A button counts when its last pixel column reaches the clip's width, so one that is only
        // partly visible is listed too; hidden buttons and separators are skipped.
        if (b && !b->isHidden() && b->geometry().right() >= visibleWidth)
            cut.push_back(info.number);
    }
    return cut;
}

void TProcs::fillOverflowMenu()
{
    QMenu* menu = m_more->menu();
    menu->clear();
    for (const int number : overflowButtons()) {
        const ImageButton* b = button(number);
        // Each action carries the button's picture and hint, mirrors its enabled state and, for
        // checkable buttons, its pressed look, and it emits the same buttonClicked number as the
        // button.
        QAction* action = menu->addAction(QIcon(toolPicture(number, devicePixelRatioF())), b->hint());
        action->setEnabled(b->isEnabled());
        if (b->isCheckable()) {
            action->setCheckable(true);
            action->setChecked(b->pressedLook());
        }
        connect(action, &QAction::triggered, this, [this, number] { emit buttonClicked(number); });
    }
}

bool TProcs::event(QEvent* event)
{
    // The row asks for a new layout when buttons appear or go.
    if (event->type() == QEvent::LayoutRequest)
        placeRow();
    return QWidget::event(event);
}

void TProcs::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeRow();
}

ImageButton* TProcs::button(int number) const
{
    const auto it = m_buttons.find(number);
    // Unknown numbers give null; the show methods below index m_buttons directly, using only
    // numbers created in the constructor.
    return it == m_buttons.end() ? nullptr : it->second;
}

void TProcs::showZoom(double zoom)
{
    m_showingZoom = true;
    TrackBar1->setValue(render::sliderPosition(zoom));
    Label3->setText(render::zoomLabel(zoom));
    m_showingZoom = false;
    // The new label text can change the zoom row's width, so the parts are placed again.
    placeRow();
}

void TProcs::showCurrentTool(int page)
{
    // For a page with no tool button, every tool button is released.
    for (const auto& [number, tool] : kToolOfButton)
        m_buttons[number]->setPressedLook(tool == page);
}

void TProcs::showHistoryButtons(bool canUndo, bool canRedo)
{
    m_buttons[6]->setEnabled(canUndo);
    m_buttons[7]->setEnabled(canRedo);
}

void TProcs::showSelectionButtons(const SelectionState& s)
{
    // 12, 13, 14 and 16 are the ordering, erase and copy buttons; paste (15) needs a clipboard
    // item, join (35) needs two or more units, and split (36) needs a grouped selection.
    for (int n : {12, 13, 14, 16})
        m_buttons[n]->setVisible(s.anySelected);
    m_buttons[15]->setVisible(s.clipboardHasItem);
    m_buttons[35]->setVisible(s.twoOrMoreUnits);
    m_buttons[36]->setVisible(s.groupedSelected);
    // Buttons that are shown or hidden change the row's width, so overflow is worked out again.
    placeRow();
}

void TProcs::setToggled(int number, bool on)
{
    if (ImageButton* b = button(number))
        b->setPressedLook(on);
}

void TProcs::showBackSide(bool back)
{
    m_buttons[kSideSwitch]->setPressedLook(back);
}

void TProcs::flattenButtons()
{
    for (const auto& [number, b] : m_buttons)
        b->setRaised(false);
}

bool TProcs::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TrackBar1) {
        if (event->type() == QEvent::Wheel)
            return true;   // the wheel does nothing here
        if (event->type() == QEvent::MouseButtonRelease
            && TrackBar1->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
            // Let the slider finish its own handling of the release first.
            QTimer::singleShot(0, this, [this] {
                // This runs after the slider's own release handling, so the final position is
                // read; positions for which zoomFromSlider gives no zoom emit nothing.
                if (const auto zoom = render::zoomFromSlider(TrackBar1->value()))
                    emit zoomChosen(*zoom);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark::app
