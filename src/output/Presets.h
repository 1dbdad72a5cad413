#pragma once

#include "settings/PageSetupRecord.h"

#include <QStringList>

#include <cstdint>

namespace quillmark::output {

// The "Quick select" list of the page-setup form for a design type and unit, in list order.
// Every design type has the pixel list; types 6, 7 and 8 have nothing else, and Digital Images
// have only pixels.
QStringList presetCaptions(std::int32_t designType, std::int32_t units);

// Writes entry `index` of that list into `setup`'s values for `units` (and the orientation the
// entry asks for) and selects it. Values the entry does not name are left as they were. False,
// with nothing changed, when there is no such entry.
bool applyPreset(settings::pageset_t& setup, std::int32_t designType, std::int32_t units, int index);

// The entry of the current unit's list that the current values match, or -1. When two match,
// the later one in the list wins.
std::int32_t matchPreset(const settings::pageset_t& setup, std::int32_t designType);

// After an edit: stores matchPreset() as the current unit's presetIndex and returns it.
std::int32_t updatePresetIndex(settings::pageset_t& setup, std::int32_t designType);

} // namespace quillmark::output
