/*
 * Builds the settings a new item starts with from the program's parameters, copying them field by
 * field. Three values are changed on the way: a custom line pattern is resolved to its segment
 * lengths, the text family becomes the one actually drawn, and each shadow group becomes a
 * three-element array.
 */
#include "app/ToolSettingsOf.h"

#include "render/text/TextFont.h"
#include "settings/TParams.h"

#include <algorithm>

namespace quillmark::app {

editing::ToolSettings toolSettingsOf(const settings::TParams& p)
{
    editing::ToolSettings s;
    s.lineColor = p.lineColor;
    s.lineWidth = p.lineWidth;
    s.lineOutline = p.lineOutline;
    s.linePattern = p.linePattern;
    // Only pattern numbers above 5 take a custom slot, and only when the tab lies in 1..kSlotCount
    // (tab 1 reads patterns[0]); otherwise customPattern keeps its default value.
    if (p.linePattern > 5 && p.linePatternTab >= 1 && p.linePatternTab <= settings::kSlotCount) {
        s.customPattern = p.custom.patterns[p.linePatternTab - 1].segmentsInUseMm();
    }
    s.lineFill = p.lineFill;
    s.lineDirection = p.lineDirection;
    s.liplas = p.liplas;

    s.tcolor = p.tcolor;
    // New texts name the family they are drawn with, the one the text panel shows.
    s.tfont = render::text::drawnFamily(p.tfont);
    s.tcharset = p.tcharset;
    s.tsize = p.tsize;
    s.tbold = p.tbold;
    s.toptions = p.toptions;
    s.tangle = p.tangle;
    s.tdir = p.tdir;
    s.txplas = p.txplas;

    s.polycolor = p.polycolor;
    s.polyfill = p.polyfill;
    s.polywidth = p.polywidth;
    s.polysides = p.polysides;
    s.polyshape = p.polyshape;
    s.polystate = p.polystate;
    s.bpolyshape = p.bpolyshape;
    s.bpolystate = p.bpolystate;
    s.poplas = p.poplas;

    s.shtext[0] = p.shtext.elevation;
    s.shtext[1] = p.shtext.fade;
    s.shtext[2] = p.shtext.lightness;
    s.shpoly[0] = p.shpoly.elevation;
    s.shpoly[1] = p.shpoly.fade;
    s.shpoly[2] = p.shpoly.lightness;
    s.smartGuides = p.smartguides != 0;
    return s;
}

} // namespace quillmark::app
