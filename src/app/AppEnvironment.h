#pragma once

#include <QString>

#include <cstdint>
#include <functional>

namespace quillmark::settings {
class SettingsStore;
}
namespace quillmark::stock {
struct CatalogSources;
}

namespace quillmark::app {

// What the main window takes from outside: where the settings live, how the file type is
// registered and how the program ends. Tests give a store in a temporary folder and stand-ins
// for the other two.
struct AppEnvironment
{
    settings::SettingsStore* store = nullptr;          // required; outlives the main window
    // The number of the last failed registration step, 0 when all succeeded.
    std::function<std::int32_t()> registerFileType;
    std::function<void()> quit;
    // The folder of the recovery copies; empty keeps none (tests of the windows).
    QString recoveryFolder;
    // Where the stock catalogue reads from; the standard places when unset.
    std::function<stock::CatalogSources()> stockSources;
};

} // namespace quillmark::app
