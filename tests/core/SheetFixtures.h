#pragma once

// Designs for the sheet and export tests: a page setup from the quick-select presets applied to
// a new design, and filled boxes placed in canvas pixels (at 96 dpi, one device pixel each when
// the sheet is drawn at 96 dpi too).

#include "RenderFixtures.h"

#include "document/itemList.h"
#include "output/Export.h"
#include "output/PageSetup.h"
#include "output/Presets.h"
#include "output/SheetLayout.h"
#include "output/VectorPdf.h"
#include "settings/Codes.h"
#include "settings/PageSetupRecord.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace quillmark::testing {

inline const output::PageSetupContext kSetupContext{kScreen96, {10, 1, 0.25}, {10, 1, 0.25}};

// A new design with preset `preset` of the design type's list in `units`.
inline void buildPresetDesign(itemList_t& design, std::int32_t designType, std::int32_t units, int preset)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen96));
    settings::pageset_t setup;
    setup.units = units;
    ASSERT_TRUE(output::applyPreset(setup, designType, units, preset)) << designType << " " << units << " " << preset;
    ASSERT_TRUE(output::applyPageSetup(design, setup, designType, true, kSetupContext));
}

// A design of one type with the page values given as text, in one unit.
inline void buildValueDesign(itemList_t& design, std::int32_t designType, std::int32_t units,
                             std::initializer_list<const char16_t*> values, bool rowFold = false,
                             bool columnFold = false)
{
    document::buildNewDesign(design, 1, document::NewDesignSettings::factory(kScreen96));
    settings::pageset_t setup;
    setup.units = units;
    settings::miry_t& m = setup.current();
    int i = 0;
    for (const char16_t* v : values)
        m.values[i++] = QString::fromUtf16(v);
    m.rowFold = rowFold;
    m.columnFold = columnFold;
    ASSERT_TRUE(output::applyPageSetup(design, setup, designType, true, kSetupContext));
}

// The sheet as the vector PDF lays it out, painted on a picture of the layout's pixels: the same
// cards, bleeds and marks as the sheet picture, edges apart.
inline QImage vectorSheet(const itemList_t& design, const output::SheetLayout& layout, const QString& selection = {})
{
    QImage sheet(layout.picture, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    output::VectorPdf pdf(design, layout, selection, nullptr, output::kDefaultPdfPictureLimit, kScreen96);
    EXPECT_EQ(pdf.paint(painter), output::PaintOutcome::Done);
    return sheet;
}

} // namespace quillmark::testing
