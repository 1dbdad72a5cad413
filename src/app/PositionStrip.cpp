/*
 * Builds a horizontal strip of five spin boxes (X, Y, Width, Height and Angle) that shows a
 * selection's placement and reports what the user types. showPlacement fills the fields with the
 * unit's decimals and suffix, and records in m_shown each value rounded the way it is displayed.
 * When a field's editingFinished arrives, fieldDone compares the typed value with that record and
 * emits placementTyped or angleTyped only when they differ. m_showing silences reports raised
 * while showPlacement is itself changing the fields. The event filter on every field queues
 * entered() on Enter, so it fires after the field has committed its value.
 */
#include "app/PositionStrip.h"

#include "shell/Accessible.h"

#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace quillmark::app {

using editing::PlacementField;

namespace {

// The farthest a field reaches, in any unit: beyond the card by far, and the design refuses
// more than it can place anyway.
constexpr double kFieldRange = 100000;

// Decimals and suffix that the four placement fields use for one unit.
struct UnitLook
{
    int decimals;
    const char* suffix;
};

// unitsMode 1 gives 0 decimals in px and 3 gives 3 decimals in inches; 2 and any other value fall
// to the millimetre look with 2 decimals.
UnitLook lookOf(std::int32_t unitsMode)
{
    switch (unitsMode) {
    case 1: return {0, " px"};
    case 3: return {3, " in"};
    default: return {2, " mm"};
    }
}

} // namespace

PositionStrip::PositionStrip(QWidget* parent) : QWidget(parent)
{
    shell::nameControl(this, QStringLiteral("PositionStrip"), QStringLiteral("Position and size"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    // m_fields is indexed by PlacementField cast to int, and the loops below walk indices 0 to 3,
    // so the four fields must fill exactly those slots; each addField also appends to the layout,
    // so this order is the left-to-right order.
    m_fields[int(PlacementField::X)] =
        addField(QStringLiteral("positionX"), QStringLiteral("X"), QStringLiteral("Left edge of the selection from the card's left edge"));
    m_fields[int(PlacementField::Y)] =
        addField(QStringLiteral("positionY"), QStringLiteral("Y"), QStringLiteral("Top edge of the selection from the card's top edge"));
    m_fields[int(PlacementField::Width)] =
        addField(QStringLiteral("sizeWidth"), QStringLiteral("Width"), QStringLiteral("Width of the selection"));
    m_fields[int(PlacementField::Height)] =
        addField(QStringLiteral("sizeHeight"), QStringLiteral("Height"), QStringLiteral("Height of the selection"));
    m_angle = addField(QStringLiteral("itemAngle"), QStringLiteral("Angle"),
                       QStringLiteral("Angle of the selected line or text, counter-clockwise"));
    // The angle replaces the ±kFieldRange set by addField with 0 to 359.9, and wrapping lets a
    // step past 359.9 come back to 0.
    m_angle->setRange(0, 359.9);
    m_angle->setDecimals(1);
    m_angle->setWrapping(true);
    // The stretch keeps the fields packed at the left when the strip is wider than they need.
    layout->addStretch(1);

    for (int i = 0; i < 4; ++i) {
        QDoubleSpinBox* box = m_fields[i];
        // The lambda reads m_shown when editing finishes, not when it is connected, so each field
        // is compared with the latest shown value; the array only lets index i pick the matching
        // member.
        connect(box, &QDoubleSpinBox::editingFinished, this, [this, box, i] {
            const double shown[4] = {m_shown.x, m_shown.y, m_shown.width, m_shown.height};
            fieldDone(box, shown[i]);
        });
    }
    // Without an angle the reference is -1, outside the 0 to 359.9 range, so no typed angle can
    // ever equal it.
    connect(m_angle, &QDoubleSpinBox::editingFinished, this,
            [this] { fieldDone(m_angle, m_shown.angle.value_or(-1)); });
    // The strip starts empty and disabled, in the millimetre look, until a placement is shown.
    showPlacement(std::nullopt, 2);
}

// Installed on every field by addField; it only watches for Enter and Return and never takes the
// key away from the field.
bool PositionStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // After the field has taken its value (editingFinished comes from the same key).
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            QMetaObject::invokeMethod(this, &PositionStrip::entered, Qt::QueuedConnection);
    }
    // The event goes on to the base handler, so the spin box still receives and handles the key
    // itself.
    return QWidget::eventFilter(watched, event);
}

// Makes the caption label and spin box, parents both to the strip and appends them to the strip's
// layout; it needs layout() to exist already, so it is called only after the constructor has made
// the QHBoxLayout.
QDoubleSpinBox* PositionStrip::addField(const QString& name, const QString& caption, const QString& description)
{
    auto* label = new QLabel(caption, this);
    auto* box = new QDoubleSpinBox(this);
    box->installEventFilter(this);
    shell::nameControl(box, name);
    box->setAccessibleName(caption);
    // The description names the control (as every named control's does); what it means is
    // said in its tooltip.
    box->setToolTip(description);
    // With keyboard tracking off, the value is committed only on Enter or when the field loses
    // focus, which is when editingFinished reaches fieldDone.
    box->setKeyboardTracking(false);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    box->setRange(-kFieldRange, kFieldRange);
    // Wide enough for the widest millimetre text with a sign, plus 6 pixels for the frame.
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("-0000.00 mm")) + 6);
    label->setBuddy(box);
    layout()->addWidget(label);
    layout()->addWidget(box);
    return box;
}

// Width 0 lets a narrow window cut off fields; the height still comes from the layout.
QSize PositionStrip::minimumSizeHint() const
{
    return {0, QWidget::minimumSizeHint().height()};
}

// No bounds check: which must be X, Y, Width or Height.
QDoubleSpinBox* PositionStrip::field(PlacementField which) const { return m_fields[int(which)]; }

void PositionStrip::showPlacement(const std::optional<editing::Placement>& placement, std::int32_t unitsMode)
{
    // Set for the whole method so that an editingFinished raised while fields change, such as one
    // that loses focus when it is disabled, is ignored by fieldDone.
    m_showing = true;
    const UnitLook look = lookOf(unitsMode);
    // Zeros stand in when there is no placement; they are never set into the fields, which are
    // cleared instead.
    const double values[4] = {placement ? placement->x : 0, placement ? placement->y : 0,
                              placement ? placement->width : 0, placement ? placement->height : 0};
    for (int i = 0; i < 4; ++i) {
        QDoubleSpinBox* box = m_fields[i];
        // Decimals are set before the value so that setValue rounds to the new unit's precision.
        box->setDecimals(look.decimals);
        // An empty field shows nothing at all, not even its unit.
        box->setSuffix(placement ? QString::fromLatin1(look.suffix) : QString());
        box->setEnabled(placement.has_value());
        if (placement)
            box->setValue(values[i]);
        else
            box->clear();
    }
    // The angle field is used only when the placement carries an angle; otherwise it is disabled
    // and empty.
    const bool angled = placement && placement->angle;
    m_angle->setSuffix(angled ? QStringLiteral("°") : QString());
    m_angle->setEnabled(angled);
    if (angled)
        m_angle->setValue(*placement->angle);
    else
        m_angle->clear();
    // What the fields show, rounded as they show it: a field left as shown reports nothing.
    m_shown = placement.value_or(editing::Placement{});
    // Rounds the way the field displays the value: 12.3456 with 2 decimals becomes 1234.56, rounds
    // to 1235 and gives 12.35.
    const auto asShown = [](double v, int decimals) {
        const double scale = std::pow(10.0, decimals);
        return std::round(v * scale) / scale;
    };
    // The four placement values take the unit's decimals, and the angle takes 1 decimal to match
    // the setDecimals(1) of its field.
    for (double* v : {&m_shown.x, &m_shown.y, &m_shown.width, &m_shown.height})
        *v = asShown(*v, look.decimals);
    if (m_shown.angle)
        m_shown.angle = asShown(*m_shown.angle, 1);
    m_showing = false;
}

// Returns while showing, for a disabled field, or for a cleared one whose clean text is empty;
// because the spin box and m_shown round to the same decimals, a field left at 12.35 compares
// exactly equal and reports nothing.
void PositionStrip::fieldDone(QDoubleSpinBox* box, double shown)
{
    if (m_showing || !box->isEnabled() || box->cleanText().isEmpty())
        return;
    const double typed = box->value();
    if (typed == shown)
        return;
    // Any other box is one of the four placement fields, and the loop finds its PlacementField
    // from its slot.
    if (box == m_angle)
        emit angleTyped(typed);
    else
        for (int i = 0; i < 4; ++i)
            if (m_fields[i] == box)
                emit placementTyped(PlacementField(i), typed);
}

} // namespace quillmark::app
