/*
 * Holds the page-setup window's state: a working copy of the application's page setups, the type
 * whose form shows, the type last chosen and an optional stock. The constructor picks the first
 * page. A header with a usable type opens that type's form with the header's values. A header
 * without one opens the list, and no design opens the default type's form. Every edit goes through
 * editable(), which yields nothing while the list shows, writes into the shown type's entry and
 * then re-matches the quick-select list through edited(). The queries read entry(), which falls
 * back to the default type before any type was chosen.
 */
#include "output/PageSetupForm.h"

#include "document/itemRec.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "settings/NumberText.h"

#include <algorithm>
#include <cmath>

namespace quillmark::output {

using settings::pageset_t;
namespace designType = settings::designType;

PageSetupForm::PageSetupForm(const settings::pagesetArr_t& applicationSetups, const document::itemRec_t* header)
    : m_working(applicationSetups)
{
    if (!header) {
        chooseType(settings::kDefaultRememberedDesignType);
        return;
    }
    const std::int32_t stored = header->header.pageSetupType;
    // The form opens only when the type is valid and pageSetupFromHeader reports that same type
    // back; otherwise m_type stays kNone and the list shows.
    if (designType::isValid(stored) && pageSetupFromHeader(*header, m_working.entry(stored)) == stored) {
        m_type = stored;
        m_chosen = stored;
    }
    // The stock is read even when the list shows, so choosing a type afterwards still carries it
    // to Apply.
    if (const document::itemRec_t* record = document::stockRecordBeside(*header))
        m_stock = document::readStockRecord(*record);
}

bool PageSetupForm::chooseType(std::int32_t type)
{
    const std::vector<std::int32_t> offered = offeredDesignTypes();
    // Anything the list does not offer is refused here, including 6, 7, 8 and codes outside 1..11,
    // and then neither m_type nor m_chosen changes.
    if (std::find(offered.begin(), offered.end(), type) == offered.end())
        return false;
    m_type = type;
    m_chosen = type;
    return true;
}

const pageset_t& PageSetupForm::entry() const
{
    // Before any type was chosen this falls back to the remembered default, so the queries always
    // have an entry to read.
    return m_working.entry(m_chosen != designType::kNone ? m_chosen : settings::kDefaultRememberedDesignType);
}

pageset_t* PageSetupForm::editable()
{
    // Returning null while the list shows is what makes every edit below a no-op there.
    return showsList() ? nullptr : &m_working.entry(m_type);
}

// This uses m_type, which is sound because it is only reached after editable() returned an entry,
// that is, while a form shows.
void PageSetupForm::edited() { updatePresetIndex(m_working.entry(m_type), m_type); }

void PageSetupForm::setUnits(std::int32_t unitCode)
{
    // Each unit keeps its own values and preset; switching only shows the other set.
    if (pageset_t* setup = editable())
        output::setUnits(*setup, unitCode);
}

void PageSetupForm::setOrientation(bool portrait)
{
    if (pageset_t* setup = editable()) {
        output::setOrientation(*setup, portrait);
        edited();
    }
}

void PageSetupForm::setValue(int index, const QString& text)
{
    pageset_t* setup = editable();
    // An index outside 0..kCount-1 is ignored silently rather than written.
    if (!setup || index < 0 || index >= settings::pageValue::kCount)
        return;
    setup->current().values[index] = text;
    edited();
}

void PageSetupForm::setRowFold(bool on)
{
    if (pageset_t* setup = editable()) {
        setup->current().rowFold = on ? 1 : 0;
        edited();
    }
}

void PageSetupForm::setColumnFold(bool on)
{
    if (pageset_t* setup = editable()) {
        setup->current().columnFold = on ? 1 : 0;
        edited();
    }
}

bool PageSetupForm::choosePreset(int index)
{
    pageset_t* setup = editable();
    // A chosen entry is selected as chosen, even where a later entry has the same values.
    if (!setup || !applyPreset(*setup, m_type, setup->units, index))
        return false;
    // The stock is dropped only when the preset was actually applied; a refused preset leaves both
    // the values and the stock as they were.
    m_stock.reset();
    return true;
}

bool PageSetupForm::chooseStock(std::int32_t type, const pageset_t& setup, const document::StockRecord& stock)
{
    if (!chooseType(type))
        return false;
    // The whole entry is replaced, both units' values and the unit shown, so nothing typed earlier
    // for this type survives.
    m_working.entry(type) = setup;
    m_stock = stock;
    return true;
}

QString PageSetupForm::stockText() const
{
    if (!m_stock)
        return {};
    const QString name = (m_stock->brand + QLatin1Char(' ') + m_stock->part).trimmed();
    // The card as the form now has it, in millimetres; pixels say nothing about a sheet.
    const pageset_t& setup = entry();
    const settings::miry_t& values = setup.current();
    // Inch values are scaled to millimetres, for example 2.625 in gives 66.675 mm. Other units
    // keep factor 1, and pixels are excluded below anyway.
    const double perMm = setup.units == settings::units::kInches ? 25.4 : 1.0;
    const auto mm = [&](int index) -> std::optional<double> {
        const std::optional<double> v = settings::parseDimension(values.values[index], setup.units);
        return v ? std::optional<double>(*v * perMm) : std::nullopt;
    };
    const std::optional<double> width = mm(settings::pageValue::kCellWidth);
    const std::optional<double> height = mm(settings::pageValue::kCellHeight);
    // A hundredth of a millimetre absorbs the rounding of typed text against the stock's stored
    // size.
    constexpr double kToleranceMm = 0.01;
    // With either fold on, the card spans two cells, so it never counts as the stock's label. An
    // unparsable width or height also counts as changed.
    const bool sameCard = setup.units != settings::units::kPixels && width && height && !values.rowFold
                          && !values.columnFold && std::abs(*width - m_stock->widthMm) <= kToleranceMm
                          && std::abs(*height - m_stock->heightMm) <= kToleranceMm;
    return sameCard ? name : QStringLiteral("%1 (the card has been changed since)").arg(name);
}

std::vector<PageSetupForm::Box> PageSetupForm::boxes() const
{
    std::vector<Box> result;
    if (showsList())
        return result;
    const std::int32_t unitCode = entry().units;
    // The loop stops before kSpare12, so indices from there on never get a box; an empty label
    // drops a value the form does not show for this type and unit.
    for (int i = 0; i < settings::pageValue::kSpare12; ++i) {
        QString label = pageValueLabel(m_type, unitCode, i);
        if (!label.isEmpty())
            result.push_back({i, std::move(label)});
    }
    return result;
}

bool PageSetupForm::showsFolds() const { return !showsList() && showsFoldSwitches(m_type, entry().units); }

QStringList PageSetupForm::presetCaptions() const
{
    return showsList() ? QStringList() : output::presetCaptions(m_type, entry().units);
}

// -1 means no preset is selected while the list shows.
std::int32_t PageSetupForm::presetIndex() const { return showsList() ? -1 : entry().current().presetIndex; }

} // namespace quillmark::output
