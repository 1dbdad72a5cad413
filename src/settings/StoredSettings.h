#pragma once

#include <QString>

#include <cstdint>

namespace quillmark::settings {

class SettingsStore;
struct TParams;

// Reads every setting the store holds into `params`, which holds the defaults. Each value is
// read on its own: one that is absent, of the wrong kind or out of range keeps its default and
// the others still load. Returns false when the settings key could not be read at all (then
// nothing changed).
bool loadSettings(TParams& params, SettingsStore& store);

// Writes every setting, defaults included, each value on its own. Fractional numbers are written
// with `decimalSeparator` (the user's by default). Returns false when the key could not be
// written or some value failed; the others are still written.
bool saveSettings(const TParams& params, SettingsStore& store, const QString& decimalSeparator = {});

// The custom lists in `params`, reset to their default slots (in the unit and angle unit just
// loaded) and then read from their keys. False when a key could not be read.
bool loadCustomLists(TParams& params, SettingsStore& store);
bool saveCustomLists(const TParams& params, SettingsStore& store);

// Written at once rather than at exit, because the first-time setup and the file-type
// registration must survive a run that ends badly. False when the value could not be stored.
bool storeFirstTimeSetup(TParams& params, SettingsStore& store, std::int32_t unitCode);
bool storeRegistrationResult(TParams& params, SettingsStore& store, std::int32_t failedStep);

} // namespace quillmark::settings
