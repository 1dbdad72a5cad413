#pragma once

#include "editing/Placement.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QDoubleSpinBox;

namespace quillmark::app {

// The strip under the tool strip where the selection's place and size are read and typed: X, Y,
// Width and Height of its box in the design's unit, and the Angle of one line or text. It shows
// what it is given and reports what was typed (Enter or leaving a field with a changed value);
// the main window has the design do it.
class PositionStrip : public QWidget
{
    Q_OBJECT

public:
    explicit PositionStrip(QWidget* parent);

    // The selection's placement in the design's unit (1 pixels, 2 millimetres, 3 inches); without
    // one the fields are empty and disabled.
    void showPlacement(const std::optional<editing::Placement>& placement, std::int32_t unitsMode);

    QDoubleSpinBox* field(editing::PlacementField which) const;
    // No minimum width of its own, like the tool strip above it: a narrow window cuts the last
    // fields rather than growing.
    QSize minimumSizeHint() const override;
    QDoubleSpinBox* angleField() const { return m_angle; }

signals:
    void placementTyped(editing::PlacementField field, double value);
    void angleTyped(double degrees);
    // Enter was pressed in a field: the keys may go back to the design (Undo, arrows, Delete).
    void entered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDoubleSpinBox* addField(const QString& name, const QString& caption, const QString& description);
    // A field finished typing: reported when its value is not the one shown.
    void fieldDone(QDoubleSpinBox* box, double shown);

    QDoubleSpinBox* m_fields[4] = {};
    QDoubleSpinBox* m_angle = nullptr;
    editing::Placement m_shown;
    bool m_showing = false;
};

} // namespace quillmark::app
