#pragma once

#include <cstdint>
#include <functional>

namespace quillmark::document {

// Window identifiers and picture keys: random numbers from `low` to 2147483646, drawn again
// until `inUse` says the value is free. The generator is seeded once per run.
std::int32_t drawIdentifier(std::int32_t low, const std::function<bool(std::int32_t)>& inUse);

} // namespace quillmark::document
