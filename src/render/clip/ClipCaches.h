#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <optional>
#include <unordered_map>

namespace quillmark::render::clip {

// A clip's prepared bitmap: the picture cut, resampled, adjusted and framed for one zoom, with
// its offset (dx, dy) from the clip's anchor and the box it fills.
struct CachedClip
{
    QImage bitmap;          // Format_RGB32, or premultiplied ARGB32 for a transparent picture
    QPoint offset;          // (dx, dy)
    QSize box;              // (w, h)
};

// The prepared bitmaps of one design's clips on screen, by record id. They belong to the screen,
// not to the design: copying, saving or undoing a record carries none of them.
//
// Each bitmap is stored with a fingerprint of everything it was made from (zoom, size, source
// region, adjustments, frame, light, the 3-D option). Whoever forgets to discard a cache after an
// edit then costs a fresh preparation, never a stale picture: the light direction or a move by the
// rotation tool change what a cache shows without passing through a discard.
class ClipCaches
{
public:
    std::optional<CachedClip> find(std::int32_t recordId, std::uint64_t fingerprint) const;
    void store(std::int32_t recordId, std::uint64_t fingerprint, CachedClip cached);
    void discard(std::int32_t recordId);
    void clear();
    std::size_t size() const { return m_byRecord.size(); }
    bool contains(std::int32_t recordId) const { return m_byRecord.count(recordId) != 0; }

private:
    struct Entry
    {
        std::uint64_t fingerprint = 0;
        CachedClip cached;
    };
    std::unordered_map<std::int32_t, Entry> m_byRecord;
};

} // namespace quillmark::render::clip
