#pragma once

#include "document/itemRec.h"

#include <QImage>
#include <QPoint>
#include <QSize>

#include <cstdint>
#include <optional>

namespace quillmark::render::clip {

// A clip's prepared bitmap, kept between repaints in its cache record (kind 1003000 in the
// clip's subRecords, never saved): the bitmap as a stream, with its offset (dx, dy) from the
// clip's anchor in the record's x1, y1 and the box it fills in x2, y2.
//
// The stream also carries a fingerprint of everything the bitmap was made from (zoom, size,
// source region, adjustments, frame, light, the 3-D option). Whoever forgets to discard a cache
// after an edit then costs a fresh preparation, never a stale picture: a copied record keeps its
// source's cache records, and the light direction or a move by the rotation tool change what a
// cache shows without passing through a discard.
struct CachedClip
{
    QImage bitmap;          // Format_RGB32; when loaded, it reads the record's stream in place
    QPoint offset;          // (dx, dy)
    QSize box;              // (w, h)
};

std::optional<CachedClip> loadClipCache(const document::itemRec_t& clip, std::uint64_t fingerprint);
// Replaces the clip's cache records. The cache lives outside the document: a clip drawn through
// a const reference still keeps it.
void storeClipCache(const document::itemRec_t& clip, std::uint64_t fingerprint, const CachedClip& cached);
void discardClipCache(document::itemRec_t& clip);

// FNV-1a over the bytes of values, for fingerprints.
class Fingerprint
{
public:
    template <typename T>
    Fingerprint& add(const T& value)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            m_hash ^= p[i];
            m_hash *= 0x100000001b3ull;
        }
        return *this;
    }
    std::uint64_t value() const { return m_hash; }

private:
    std::uint64_t m_hash = 0xcbf29ce484222325ull;
};

} // namespace quillmark::render::clip
