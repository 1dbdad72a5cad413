/*
 * Drives the line panel for two pages. On page 98 its lists edit the settings the line tool gives
 * the next line; on page 99 they edit the selected lines through the DesignEditor. Each onChoice
 * callback branches on itemPage() to pick one of these targets. fillLists refills and selects
 * every list for the current page under a FillGuard, recolours the samples, and then calls
 * showFillLists. showFillLists shows the fill and outline lists only when the line's pen is at
 * least kFillableWidthPx wide; otherwise it shows the instruction texts in their place.
 */
#include "panels/TLinebox.h"

#include "document/itemRec.h"
#include "document/Geometry.h"
#include "editing/DesignEditor.h"
#include "panels/InstructionBox.h"
#include "panels/PanelLists.h"
#include "panels/SampleList.h"
#include "panels/ShellServices.h"
#include "render/Units.h"
#include "settings/TParams.h"

namespace quillmark::panels {

using document::itemRec_t;
using settings::ListKind;
using settings::ToolList;

TLinebox::TLinebox(ShellServices& shell, QWidget* parent) : FineTunePanel(shell, parent)
{
    buildFrame({QStringLiteral("Basics"), QStringLiteral("Effects")});
    ComboBox1 = addList(0, QStringLiteral("ComboBox1"), QStringLiteral("Color"), ListKind::Colour);
    ComboBox2 = addList(0, QStringLiteral("ComboBox2"), QStringLiteral("Weight"), ListKind::LineWeight);
    ComboBox3 = addList(0, QStringLiteral("ComboBox3"), QStringLiteral("Pattern"), ListKind::LinePattern);
    ComboBox4 = addList(0, QStringLiteral("ComboBox4"), QStringLiteral("Direction"), ListKind::LineDirection);
    ComboBox5 = addList(0, QStringLiteral("ComboBox5"), QStringLiteral("Fill Color"), ListKind::Fill);
    ComboBox6 = addList(0, QStringLiteral("ComboBox6"), QStringLiteral("Outline Weight"), ListKind::OutlineWeight);
    ComboBox7 = addList(1, QStringLiteral("ComboBox7"), QStringLiteral("Surface"), ListKind::Level3D);
    ComboBox40 = addList(1, QStringLiteral("ComboBox40"), QStringLiteral("Shadow"), ListKind::Shadow);

    // The callbacks capture this settings object by reference, so on page 98 every choice writes
    // into the settings object that shell.params() returned here.
    settings::TParams& p = shell.params();
    onChoice(ComboBox1, [this, &p](double v, int) {
        const auto color = std::int32_t(v);
        // Page 99 recolours the selected lines; page 98 stores the next line's colour and may
        // carry the fill with it.
        if (itemPage()) {
            changeSelection([=](editing::DesignEditor& e) { return e.setLineColor(color, true); });
        } else {
            // A fill the user picked from the lists stays; one that only followed the line
            // colour follows it again.
            if (p.lineFill >= 0 && !isListedColour(p, p.lineFill))
                p.lineFill = color;
            p.lineColor = color;
        }
        // Refilling recolours the samples and, on page 98, reselects a fill that may have just
        // followed the new line colour.
        fillLists();
    });
    onChoice(ComboBox2, [this, &p](double v, int index) {
        if (itemPage()) {
            changeSelection([=](editing::DesignEditor& e) { return e.setLineWeight(v); });
        } else {
            p.lineWidth = v;
            p.lineWidthTab = index;
        }
        // The weight decides whether the fill and outline lists apply, so the lists are refilled
        // and showFillLists judges again.
        fillLists();
    });
    onChoice(ComboBox3, [this, &p](double v, int index) {
        const settings::ListEntry* entry = ComboBox3->entry(index);
        if (itemPage()) {
            // Slots 1 to kSlotCount name the user's custom patterns, which go to the lines as
            // their segment lengths in mm; other entries are built-in patterns chosen by value,
            // and a missing entry changes nothing.
            if (entry && entry->slot >= 1 && entry->slot <= settings::kSlotCount) {
                const std::vector<double> segments = p.custom.patterns[entry->slot - 1].segmentsInUseMm();
                changeSelection([&](editing::DesignEditor& e) { return e.setCustomLinePattern(segments); });
            } else if (entry) {
                changeSelection([=](editing::DesignEditor& e) { return e.setLinePattern(std::int32_t(v)); });
            }
        } else {
            // The tool keeps the list index and the slot, with slot 0 when the entry is missing.
            p.linePattern = index;
            p.linePatternTab = entry ? entry->slot : 0;
        }
    });
    onChoice(ComboBox4, [this, &p](double v, int index) {
        if (itemPage()) {
            changeSelection([=](editing::DesignEditor& e) { return e.setLineDirection(v); });
        } else {
            p.lineDirection = v;
            p.lineDirectionTab = index;
        }
    });
    onChoice(ComboBox5, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setFill(std::int32_t(v)); });
        else
            p.lineFill = std::int32_t(v);
    });
    onChoice(ComboBox6, [this, &p](double v, int index) {
        if (itemPage()) {
            changeSelection([=](editing::DesignEditor& e) { return e.setOutlineWeight(v); });
        } else {
            p.lineOutline = v;
            p.lineOutlineTab = index;
        }
    });
    onChoice(ComboBox7, [this, &p](double v, int) {
        if (itemPage())
            changeSelection([=](editing::DesignEditor& e) { return e.setLevel3D(std::int32_t(v)); });
        else
            p.liplas = std::int32_t(v);
    });
    onChoice(ComboBox40, [this, &p](double, int index) {
        // On page 98 chooseShadow may store the choice in p.shpoly, and itemPage() tells it
        // whether to change the selection.
        chooseShadow(*ComboBox40->entry(index), p.shpoly, itemPage());
    });
}

void TLinebox::showPage(int page)
{
    // Any page other than 99 is treated as the tool page 98.
    m_page = page == 99 ? 99 : 98;
    setTitle(itemPage() ? QStringLiteral("Fine-tune") : QStringLiteral("Line"));
    fillLists();
}

void TLinebox::reloadLists() { fillLists(); }

void TLinebox::fillLists()
{
    const FillGuard guard;
    settings::TParams& p = shell().params();
    // The custom patterns are passed on before either branch fills the pattern list, so its custom
    // entries match the current settings.
    ComboBox3->setCustomPatterns(p.custom.patterns);
    if (!itemPage()) {
        ComboBox1->fill(settings::fillList(ListKind::Colour, p.custom, -1));
        ComboBox1->selectValue(p.lineColor);
        ComboBox2->fill(settings::fillToolList(ToolList::LineWeight, p));
        ComboBox3->fill(settings::fillToolList(ToolList::LinePattern, p));
        ComboBox4->fill(settings::fillToolList(ToolList::LineDirection, p));
        ComboBox5->fill(settings::fillList(ListKind::Fill, p.custom, -1));
        ComboBox5->selectValue(p.lineFill);
        ComboBox6->fill(settings::fillToolList(ToolList::LineOutline, p));
        ComboBox7->fill(settings::fillList(ListKind::Level3D, p.custom, -1));
        ComboBox7->selectValue(p.liplas);
        ComboBox40->fill(settings::fillList(ListKind::Shadow, p.custom, -1));
        // The tool's shadow is kept as elevation, fade and lightness, and matchShadow maps it to
        // an index in the list.
        ComboBox40->selectIndex(settings::matchShadow(p.shpoly.elevation, p.shpoly.fade, p.shpoly.lightness, ComboBox40->list()));
        recolourSamples(p.lineColor);
        setToolInstructions();
    } else {
        // Page 99 fills every list by its own kind, then shows the value the selected lines share.
        for (SampleList* list : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox7, ComboBox40})
            list->fill(settings::fillList(list->kind(), p.custom, -1));
        showCommon(*ComboBox1, [](const itemRec_t& r) { return r.item.lineColor; });
        showCommon(*ComboBox2, [](const itemRec_t& r) { return r.item.lineWeight; });
        showCommon(*ComboBox3, [](const itemRec_t& r) { return r.item.linePattern; });
        showCommon(*ComboBox4, [](const itemRec_t& r) { return r.item.directionLock; });
        showCommon(*ComboBox5, [](const itemRec_t& r) { return r.item.fill; });
        showCommon(*ComboBox6, [](const itemRec_t& r) { return r.item.outlineWeight; });
        showCommon(*ComboBox7, [](const itemRec_t& r) { return r.item.plastic; });
        showCommonShadow(*ComboBox40);
        const auto colour = commonValue([](const itemRec_t& r) { return r.item.lineColor; });
        // With no colour shared by the selection, the samples are drawn in colour 0.
        recolourSamples(colour ? std::int32_t(*colour) : 0);
        setInstructions(selectionInstructions());
    }
    showFillLists();
}

void TLinebox::designStateChanged()
{
    // Page 99 ignores design-state changes; on page 98 the second instruction depends on whether
    // the first click of a line has been made.
    if (itemPage())
        return;
    setToolInstructions();
    showFillLists();
}

void TLinebox::setToolInstructions()
{
    setInstructions({QStringLiteral("Select how you want the next line drawn."),
                     startOrEndInstruction(QStringLiteral("line"), firstClickMade()),
                     QStringLiteral("Hold down the mouse button, move the mouse, and release the button.")});
}

void TLinebox::showFillLists()
{
    // Page 98 judges the tool's width; page 99 judges only the first selected line, and an empty
    // selection counts as width 0.
    double weightMm = shell().params().lineWidth;
    if (itemPage()) {
        const auto items = selectedItems();
        weightMm = items.empty() ? 0 : items.front()->item.lineWeight;
    }
    // The pen width at zoom 1 in screen pixels, compared with kFillableWidthPx = 3.
    const bool fillable = render::penWidth(1.0, weightMm, document::screenMetrics()) >= kFillableWidthPx;
    setListShown(ComboBox5, fillable);
    setListShown(ComboBox6, fillable);
    // When the fill lists show, all four instructions hide; otherwise only the non-empty
    // instructions show.
    for (int i = 1; i <= 4; ++i)
        if (fillable)
            instruction(i)->hide();
        else
            instruction(i)->setVisible(!instruction(i)->plainText().isEmpty());
}

void TLinebox::recolourSamples(std::int32_t color)
{
    // The colour list and the direction list are left out and keep their own samples.
    for (SampleList* list : {ComboBox2, ComboBox3, ComboBox5, ComboBox6, ComboBox7, ComboBox40})
        list->setSampleColor(color);
}

} // namespace quillmark::panels
