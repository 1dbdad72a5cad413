/*
 * Builds the settings a new design starts from, out of the application parameters: unit and
 * scales, angle unit, the chosen unit's default origin, card size and grid steps, light direction
 * and grid switches. When a valid design type is remembered, it also adds a page-setup step that
 * runs later.
 */
#include "output/NewDesignSetup.h"

#include "output/PageSetup.h"
#include "settings/TParams.h"

#include <algorithm>

namespace quillmark::output {

document::NewDesignSettings newDesignSettings(const settings::TParams& params)
{
    using namespace settings;
    document::NewDesignSettings s;
    const defaults_t& d = params.defaults;
    s.unitsMode = d.units;
    s.scaleX = d.scaleX;
    s.scaleY = d.scaleY;
    s.angleSetting = d.angles;
    const defaultsRec_t& unit = d.forUnit(d.units);
    // The unit's canvas rectangle holds origin x, origin y, card width and card height in slots 0
    // to 3.
    s.originX = unit.canvas.value[0];
    s.originY = unit.canvas.value[1];
    s.cardWidth = unit.canvas.value[2];
    s.cardHeight = unit.canvas.value[3];
    s.gridStepX = unit.gridX;
    s.gridStepY = unit.gridY;
    s.lightDirection = params.lgtdir;
    const auto flags = gridFlagsFromSetting(d.grid);
    std::copy(flags.begin(), flags.end(), s.gridFlags);
    if (designType::isValid(params.pspage)) {
        // The init-captures copy the setup entry, the type and the context, so the step can run at
        // any later time on the new design's header. The list argument is ignored, and true
        // applies quietly, so the modified flag and the card rectangle are left alone.
        s.applyPageSetup = [setup = params.pageSetups.entry(params.pspage), type = params.pspage,
                            context = pageSetupContext(params)](document::itemList_t&,
                                                                document::itemRec_t& header) {
            applyPageSetup(header, setup, type, true, context);
        };
    }
    return s;
}

} // namespace quillmark::output
