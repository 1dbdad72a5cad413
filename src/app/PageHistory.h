#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillmark::app {

// The line tool's settings as one history entry keeps them (values and the list entries that
// show them).
struct LineSnapshot
{
    std::int32_t color = 0;
    double weight = 0;
    std::int32_t weightTab = 0;
    std::int32_t pattern = 0;
    std::int32_t patternTab = 0;
    double directionLock = -1;
    std::int32_t directionTab = 0;
    std::int32_t fill = -2;
    double outlineWeight = 0;
    std::int32_t outlineTab = 0;
    friend bool operator==(const LineSnapshot&, const LineSnapshot&) = default;
};

// The shape tools' colour, weight and fill.
struct ShapeSnapshot
{
    std::int32_t color = 0;
    double weight = 0;
    std::int32_t weightTab = 0;
    std::int32_t fill = -1;
    friend bool operator==(const ShapeSnapshot&, const ShapeSnapshot&) = default;
};

struct TextSnapshot
{
    std::int32_t color = 0;
    std::int32_t size = 12;
    std::int32_t sizeTab = 0;
    std::int32_t weight = 400;
    std::int32_t options = 0;            // italic, underline, strike-out, alignment
    QString fontName;                    // up to 32 characters
    std::int32_t charset = 0;
    std::int32_t angle = 0;
    std::int32_t angleTab = 0;
    std::int32_t direction = -1;
    friend bool operator==(const TextSnapshot&, const TextSnapshot&) = default;
};

// One page the user went through.
struct historyEntry_t
{
    int page = 0;
    std::uint8_t current = 0;            // 1 on the present entry
    std::int32_t serial = 0;             // 1 + the largest serial when appended
    std::int32_t windowId = -1;          // design that was active, -1 none
    std::int32_t selectionTag = -1;      // tag given to the items selected then, -1 none
    LineSnapshot line;
    ShapeSnapshot shape;
    TextSnapshot text;
};

// The Back/Forward history of the left column's pages. It knows nothing of designs: whether an
// entry can still be reached (its design open, its items found) is asked of the caller.
class PageHistory
{
public:
    using Reachable = std::function<bool(const historyEntry_t&)>;

    // False when `entry` would only repeat the present one: the same tool page with the same
    // tool settings. Pages that are not kept are never recorded.
    bool wouldRecord(const historyEntry_t& entry) const;
    // Drops every entry after the present one and appends `entry` as the present one.
    void append(historyEntry_t entry);

    // Moves to the nearest earlier (later) entry that can be reached, skipping the others, and
    // returns it; nothing when there is none (the position stays).
    std::optional<historyEntry_t> back(const Reachable& reachable);
    std::optional<historyEntry_t> forward(const Reachable& reachable);
    bool canGoBack(const Reachable& reachable) const;
    bool canGoForward(const Reachable& reachable) const;

    const std::vector<historyEntry_t>& entries() const { return m_entries; }
    int presentIndex() const;            // -1 when empty

private:
    std::optional<historyEntry_t> move(int step, const Reachable& reachable);
    bool canMove(int step, const Reachable& reachable) const;

    std::vector<historyEntry_t> m_entries;
};

} // namespace quillmark::app
