#pragma once

#include "editing/ToolSettings.h"

namespace quillmark::settings {
struct TParams;
}

namespace quillmark::app {

// The tool settings a new item is made with, from the program's parameters: a custom line
// pattern comes along as its segment lengths, so the design can keep its own copy.
editing::ToolSettings toolSettingsOf(const settings::TParams& params);

} // namespace quillmark::app
