#include "app/TProcs.h"

#include "shell/Accessible.h"
#include "shell/ImageButton.h"
#include "shell/PageCodes.h"
#include "app/ToolPictures.h"
#include "render/Zoom.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>

#include <algorithm>

namespace quillmark::app {

using namespace quillmark::shell;

namespace {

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
    // The row is laid out on its own and placed by hand, so that its minimum width stays its own
    // and never becomes the main window's.
    m_row = new QWidget(this);
    auto* layout = new QHBoxLayout(m_row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(1);

    m_flatTimer = new QTimer(this);
    m_flatTimer->setObjectName(QStringLiteral("flatTimer"));
    m_flatTimer->setSingleShot(true);
    m_flatTimer->setInterval(kFlatAfterMs);
    connect(m_flatTimer, &QTimer::timeout, this, &TProcs::flattenButtons);

    const auto addButton = [&](int number, const QString& name, const QString& hint) {
        auto* b = new ImageButton(name, hint, toolPicture(number, devicePixelRatioF()), m_row);
        b->setFixedSize(24, 24);
        m_buttons[number] = b;
        layout->addWidget(b);
        connect(b, &ImageButton::clicked, this, [this, number] { emit buttonClicked(number); });
        connect(b, &ImageButton::raisedByPointer, m_flatTimer, qOverload<>(&QTimer::start));
    };
    for (const ButtonInfo& info : kStrip) {
        if (info.number == 0)
            layout->addWidget(separator(m_row));
        else
            addButton(info.number, QStringLiteral("bmenu%1").arg(info.number), QString::fromLatin1(info.hint));
    }
    layout->addStretch(1);
    for (const auto& [number, tool] : kToolOfButton)
        if (ImageButton* b = button(number))
            b->setCheckable(true);
    for (int number : {kGridlines, kSnap})
        if (ImageButton* b = button(number))
            b->setCheckable(true);

    // The side switch takes its room from the slider, so that the strip is as wide as before.
    addButton(kSideSwitch, QStringLiteral("bside"), QStringLiteral("Show the back of the card"));
    button(kSideSwitch)->setCheckable(true);

    addButton(kZoomOut, QStringLiteral("bzoom1"), QStringLiteral("Zoom out"));
    TrackBar1 = new QSlider(Qt::Horizontal, m_row);
    nameControl(TrackBar1, QStringLiteral("TrackBar1"), QStringLiteral("Zoom"));
    TrackBar1->setRange(0, 300);
    TrackBar1->setTickInterval(25);
    TrackBar1->setTickPosition(QSlider::NoTicks);
    TrackBar1->setPageStep(25);
    TrackBar1->setValue(100);
    TrackBar1->setFocusPolicy(Qt::NoFocus);
    TrackBar1->setFixedWidth(150 - 25);
    TrackBar1->installEventFilter(this);
    layout->addWidget(TrackBar1);
    addButton(kZoomIn, QStringLiteral("bzoom2"), QStringLiteral("Zoom in"));
    Label3 = new QLabel(render::zoomLabel(1.0), m_row);
    nameControl(Label3, QStringLiteral("Label3"));
    Label3->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("3000%")));
    layout->addWidget(Label3);

    // While the slider moves, the label follows it; the zoom changes only on release.
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int p) {
        if (!m_showingZoom && p > 0)
            Label3->setText(QStringLiteral("%1%").arg(p));
    });
}

QSize TProcs::sizeHint() const { return m_row->sizeHint(); }

QSize TProcs::minimumSizeHint() const { return {0, m_row->minimumSizeHint().height()}; }

void TProcs::placeRow()
{
    m_row->setGeometry(0, 0, std::max(width(), m_row->minimumSizeHint().width()), height());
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
    return it == m_buttons.end() ? nullptr : it->second;
}

void TProcs::showZoom(double zoom)
{
    m_showingZoom = true;
    TrackBar1->setValue(render::sliderPosition(zoom));
    Label3->setText(render::zoomLabel(zoom));
    m_showingZoom = false;
}

void TProcs::showCurrentTool(int page)
{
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
    for (int n : {12, 13, 14, 16})
        m_buttons[n]->setVisible(s.anySelected);
    m_buttons[15]->setVisible(s.clipboardHasItem);
    m_buttons[35]->setVisible(s.twoOrMoreUnits);
    m_buttons[36]->setVisible(s.groupedSelected);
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
                if (const auto zoom = render::zoomFromSlider(TrackBar1->value()))
                    emit zoomChosen(*zoom);
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace quillmark::app
