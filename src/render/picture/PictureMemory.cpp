/*
 * Allocates the pictures that decoders fill. On Linux, a picture of 16 MiB or more is placed in an
 * anonymous mapping aligned to a 2 MiB boundary and advised for huge pages, with unmap as the
 * QImage's cleanup. Smaller pictures, other systems and any failed mapping get an ordinary QImage.
 */
#include "render/picture/PictureMemory.h"

#include <cstddef>
#include <cstdint>

#if defined(Q_OS_LINUX)
#include <sys/mman.h>
#endif

namespace quillmark::render::picture {

namespace {

#if defined(Q_OS_LINUX)
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kHugePagesFrom = std::size_t(16) << 20;

struct Mapping
{
    void* start;
    std::size_t length;
};

void unmap(void* info)
{
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}
#endif

} // namespace

QImage newPicture(int width, int height, QImage::Format format)
{
    if (width <= 0 || height <= 0)
        return {};
#if defined(Q_OS_LINUX)
    // The buffer size assumes 4 bytes a pixel, which holds for RGB32 and ARGB32.
    const std::size_t bytesPerLine = std::size_t(width) * 4;
    const std::size_t bytes = bytesPerLine * std::size_t(height);
    if (bytes >= kHugePagesFrom) {
        // Mapped with room to start on a huge-page boundary, then trimmed to it.
        const std::size_t length = bytes + kHugePage;
        void* raw = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw != MAP_FAILED) {
            const auto address = reinterpret_cast<std::uintptr_t>(raw);
            const std::uintptr_t aligned = (address + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
            madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
            // The original start and full length are kept, because munmap must be given the
            // mapping as it was made, not the aligned address.
            auto* mapping = new Mapping{raw, length};
            QImage image(reinterpret_cast<uchar*>(aligned), width, height, qsizetype(bytesPerLine), format, unmap, mapping);
            if (!image.isNull())
                return image;
            // When QImage refuses the buffer, the mapping is released here and the ordinary
            // allocation below is tried instead.
            unmap(mapping);
        }
    }
#endif
    return QImage(width, height, format);
}

} // namespace quillmark::render::picture
