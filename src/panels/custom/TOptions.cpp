/*
 * Builds the Grid and Snap panel, which edits a copy of the grid switches and grid densities,
 * either for new designs or for the design that was active when the panel opened. The constructor
 * fills the copy from the settings and, in ActiveDesign mode, overwrites it from that design's
 * header. The check boxes and density boxes then write straight into the copy as they change.
 * performAction checks both density texts and turns them into numbers, then either stores the grid
 * and per-unit records in the settings or applies flags and steps to the design found by its
 * window id.
 */
#include "panels/custom/TOptions.h"

#include "shell/Accessible.h"
#include "shell/Messages.h"
#include "document/itemList.h"
#include "panels/ShellServices.h"
#include "settings/Codes.h"
#include "settings/NumberText.h"
#include "settings/ValueRanges.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QVBoxLayout>

namespace quillmark::panels {

using shell::nameControl;
namespace gridBit = settings::gridBit;

namespace {

// Makes a word-wrapped help label named through nameControl, so the long help texts below wrap to
// the panel's width.
QLabel* helpLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    nameControl(label, name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// m_copy starts as the settings' defaults even in ActiveDesign mode, so anything the design header
// does not supply keeps the settings' value.
TOptions::TOptions(ShellServices& shell, Mode mode, QWidget* parent)
    : HostedPanel(parent), m_shell(shell), m_mode(mode), m_copy(shell.params().defaults)
{
    nameControl(this, QStringLiteral("TOptions"));
    if (mode == Mode::ActiveDesign) {
        const document::itemList_t* design = shell.activeDesign();
        // With no active design or no header, m_windowId stays -1 and the panel shows the
        // settings' values; performAction then applies nothing.
        if (const document::itemRec_t* header = design ? design->header() : nullptr) {
            // The design's own grid, as the same record the settings keep for new designs.
            const document::headerBlock_t& h = header->header;
            m_windowId = h.windowId;
            // An invalid units mode in the header falls back to inches, so forUnit below always
            // gets a valid unit.
            m_copy.units = settings::units::isValid(h.unitsMode) ? h.unitsMode : settings::units::kInches;
            m_copy.grid = settings::gridSettingFromFlags(h.gridFlags);
            // Only the record of the design's own unit is overwritten; the records of the other
            // units keep the settings' values.
            settings::defaultsRec_t& d = m_copy.forUnit(m_copy.units);
            const QString separator = QLocale().decimalPoint();
            d.gridX = h.gridStepX;
            d.gridY = h.gridStepY;
            // Both the number and its text are set because the density boxes show the text and
            // Save parses the text again; it is written with the current locale's decimal point.
            d.gridXText = settings::formatSettingFloat(h.gridStepX, separator);
            d.gridYText = settings::formatSettingFloat(h.gridStepY, separator);
        }
    }

    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    // One entry per group box: its names, the three grid bits of that axis, and whether its
    // density box edits the X or the Y step.
    struct Axis
    {
        const char* name;
        const char* caption;
        std::int32_t gridlines, anchors, snap;
        bool x;
    };
    const Axis axes[2] = {
        {"horizontal", "Horizontal", gridBit::kHorizontalGridlines, gridBit::kHorizontalAnchors,
         gridBit::kHorizontalSnap, true},
        {"vertical", "Vertical", gridBit::kVerticalGridlines, gridBit::kVerticalAnchors, gridBit::kVerticalSnap,
         false},
    };
    // The caption names the unit the densities are in; nothing in this panel changes m_copy.units,
    // so it stays right for the panel's life.
    const QString densityCaption = QStringLiteral("Grid Density") + QStringLiteral(" (") + settings::unitName(m_copy.units)
                                   + QStringLiteral(")");
    for (const Axis& axis : axes) {
        const QString prefix = QString::fromLatin1(axis.name);
        auto* group = new QGroupBox(QString::fromLatin1(axis.caption), this);
        nameControl(group, prefix + QStringLiteral("Group"));
        auto* form = new QFormLayout(group);
        const std::pair<const char*, std::int32_t> switches[3] = {
            {"Show Gridlines", axis.gridlines}, {"Show Anchors", axis.anchors}, {"Snap to Grid", axis.snap}};
        const char* const names[3] = {"Gridlines", "Anchors", "Snap"};
        for (int i = 0; i < 3; ++i) {
            const std::int32_t bit = switches[i].second;
            auto* box = new QCheckBox(QString::fromLatin1(switches[i].first), group);
            nameControl(box, prefix + QString::fromLatin1(names[i]));
            // Each box reflects only its own bit of the grid setting.
            box->setChecked((m_copy.grid & bit) != 0);
            // Sets or clears only this box's bit, leaving the other bits alone; e.g. grid 0b101
            // with bit 0b010 switched on becomes 0b111.
            connect(box, &QCheckBox::toggled, this, [this, bit](bool on) {
                m_copy.grid = on ? (m_copy.grid | bit) : (m_copy.grid & ~bit);
            });
            form->addRow(box);
        }
        auto* density = new QLineEdit(group);
        nameControl(density, prefix + QStringLiteral("Density"), densityCaption);
        const settings::defaultsRec_t& d = m_copy.forUnit(m_copy.units);
        density->setText(axis.x ? d.gridXText : d.gridYText);
        const bool x = axis.x;
        // Only the text is stored as the user types; the numeric gridX and gridY are recomputed
        // from it in performAction.
        connect(density, &QLineEdit::textChanged, this, [this, x](const QString& text) {
            settings::defaultsRec_t& unit = m_copy.forUnit(m_copy.units);
            (x ? unit.gridXText : unit.gridYText) = text;
        });
        form->addRow(densityCaption, density);
        groups->addWidget(group);
    }
    layout->addLayout(groups);

    layout->addWidget(helpLabel(
        this, QStringLiteral("anchorsHelp"),
        QStringLiteral("Grid Anchors are the starting points of gridlines, small blue cylinders that appear next to the "
                       "rulers. When the anchors are visible, you can move or delete each gridline by moving or "
                       "deleting its anchor.")));
    layout->addWidget(helpLabel(this, QStringLiteral("densityHelp"),
                                QStringLiteral("Grid Density is the initial, default distance between the gridlines.")));
    layout->addWidget(helpLabel(
        this, QStringLiteral("customizeHelp"),
        QStringLiteral("Once you establish the grid, you can further customize each distance by moving the anchors. "
                       "Each drawing has its own grid that is saved with the file.")));
    layout->addWidget(helpLabel(
        this, QStringLiteral("directionHelp"),
        QStringLiteral("Horizontal grid makes vertical gridlines that help you position objects in horizontal "
                       "direction, that is why you see vertical lines when you select horizontal grid.")));
    layout->addStretch(1);
}

bool TOptions::performAction()
{
    // A density out of its range is refused with the box to correct; one that is no number keeps
    // the density it would have replaced.
    const settings::defaultsRec_t& typed = m_copy.forUnit(m_copy.units);
    // These names must match the ones given to the density boxes (prefix plus "Density") for
    // findChild to find the box to focus.
    for (const auto& [text, box] : {std::pair{typed.gridXText, QStringLiteral("horizontalDensity")},
                                    std::pair{typed.gridYText, QStringLiteral("verticalDensity")}}) {
        // An empty problem text means the density is acceptable.
        const QString problem = settings::gridDensityProblem(text, m_copy.units);
        if (problem.isEmpty())
            continue;
        shell::showMessage(this, shell::MessageKind::Warning, problem, QMessageBox::Ok);
        if (auto* edit = findChild<QLineEdit*>(box)) {
            edit->setFocus(Qt::OtherFocusReason);
            edit->selectAll();
        }
        // Stops at the first bad density, so a bad horizontal density is reported before the
        // vertical one is checked.
        return false;
    }
    // Turns the typed texts into numeric densities before either branch below reads gridX or
    // gridY.
    settings::parseUnitDefaults(m_copy);
    if (m_mode == Mode::NewDesigns) {
        settings::defaults_t& defaults = m_shell.params().defaults;
        defaults.grid = m_copy.grid;
        // Copies every unit's record, not only the one shown; the units field itself is not
        // written back.
        defaults.perUnit = m_copy.perUnit;
        return true;
    }
    // The design may have closed while the dialog was open; then there is nothing to apply to.
    if (m_windowId >= 0 && m_shell.designById(m_windowId)) {
        const settings::defaultsRec_t& d = m_copy.forUnit(m_copy.units);
        // The grid setting is turned back into header flags, the reverse of gridSettingFromFlags
        // in the constructor.
        m_shell.applyDesignGrid(m_windowId, settings::gridFlagsFromSetting(m_copy.grid), d.gridX, d.gridY);
    }
    return true;
}

} // namespace quillmark::panels
