/*
 * Holds prepared clip bitmaps in a map keyed by record id, each paired with the fingerprint it was
 * made for. find returns a copy only on an exact fingerprint match with a non-null bitmap; store
 * replaces any earlier entry.
 */
#include "render/clip/ClipCaches.h"

#include "render/clip/ClipBitmap.h"

#include <utility>

namespace quillmark::render::clip {

std::optional<CachedClip> ClipCaches::find(std::int32_t recordId, std::uint64_t fingerprint) const
{
    const auto at = m_byRecord.find(recordId);
    if (at == m_byRecord.end() || at->second.fingerprint != fingerprint || at->second.cached.bitmap.isNull())
        return std::nullopt;
    return at->second.cached;
}

void ClipCaches::store(std::int32_t recordId, std::uint64_t fingerprint, CachedClip cached)
{
    // Opaque bitmaps as RGB32, transparent ones as they are laid over what lies beneath.
    toClipFormat(cached.bitmap);
    // A bitmap that is null after conversion also drops the id's older entry, so find cannot
    // return stale pixels.
    if (cached.bitmap.isNull()) {
        discard(recordId);
        return;
    }
    m_byRecord[recordId] = Entry{fingerprint, std::move(cached)};
}

void ClipCaches::discard(std::int32_t recordId) { m_byRecord.erase(recordId); }

void ClipCaches::clear() { m_byRecord.clear(); }

} // namespace quillmark::render::clip
