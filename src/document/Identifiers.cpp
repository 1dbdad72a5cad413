/*
 * Hands out random identifiers: each call draws uniformly from low to 2147483646 with one
 * generator seeded once per run, drawing again while inUse reports the value taken.
 */
#include "document/Identifiers.h"

#include <random>

namespace quillmark::document {

std::int32_t drawIdentifier(std::int32_t low, const std::function<bool(std::int32_t)>& inUse)
{
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int32_t> pick(low, 2147483646);
    for (;;) {
        const std::int32_t value = pick(generator);
        // An empty inUse function counts no value as taken, so the first draw is returned.
        if (!inUse || !inUse(value))
            return value;
    }
}

} // namespace quillmark::document
