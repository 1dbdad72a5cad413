#pragma once

#include "document/NewDesign.h"

namespace quillmark::settings {
struct TParams;
}

namespace quillmark::output {

// What a new design takes from the application's settings: the unit with its scales, the angle
// unit, that unit's default card area and grid densities, the light direction, the grid
// switches, and the page setup of the remembered design type, applied quietly. The page setup
// is copied, so later changes to the settings do not reach a design being built from this.
document::NewDesignSettings newDesignSettings(const settings::TParams& params);

} // namespace quillmark::output
