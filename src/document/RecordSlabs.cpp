// Where records live: the heap, or slabs carved while a recordBatch_t lives.
#include "document/itemRec.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define QUILLMARK_MAPPED_SLABS 1
#else
#define QUILLMARK_MAPPED_SLABS 0   // heap slabs only
#endif

// Sanitizer builds take every record from the heap, so that a record used after it was freed
// is caught there too.
#if defined(__SANITIZE_ADDRESS__)
#define QUILLMARK_RECORD_SLABS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLMARK_RECORD_SLABS 0
#endif
#endif
#ifndef QUILLMARK_RECORD_SLABS
#define QUILLMARK_RECORD_SLABS 1
#endif

namespace quillmark::document {

namespace {

// Every record is preceded by the slab it was carved from, or null when it came from the heap.
constexpr std::size_t kRecordHead = 16;   // keeps records aligned as the heap would
constexpr std::size_t kSlotSize = kRecordHead + (sizeof(itemRec_t) + 15) / 16 * 16;
constexpr std::size_t kFirstSlabRecords = 64;
constexpr std::size_t kHugePage = std::size_t(2) << 20;
constexpr std::size_t kMappedSlabBytes = 2 * kHugePage;

std::atomic<std::size_t> liveSlabs{0};

// Large slabs of closed designs are kept for the next design instead of being unmapped: fresh
// pages must be cleared by the system, a third of reading a large design. The system may
// still take their pages back when memory runs short (MADV_FREE), and then hands out cleared
// ones again.
class SpareSlabs
{
public:
    void* take()
    {
        std::lock_guard lock(m_mutex);
        return m_count > 0 ? m_spare[--m_count] : nullptr;
    }

    void releaseAll();

    bool keep(void* slab)
    {
        std::lock_guard lock(m_mutex);
        if (m_count == m_spare.size())
            return false;
#ifdef MADV_FREE
        ::madvise(slab, kMappedSlabBytes, MADV_FREE);
#endif
        m_spare[m_count++] = slab;
        return true;
    }

private:
    std::mutex m_mutex;
    std::array<void*, 16> m_spare{};   // 64 MiB at most
    std::size_t m_count = 0;
};

void unmapSlab(void* slab, std::size_t bytes)
{
#if QUILLMARK_MAPPED_SLABS
    ::munmap(slab, bytes);
#else
    (void)slab, (void)bytes;   // never mapped here
#endif
}

void SpareSlabs::releaseAll()
{
    std::lock_guard lock(m_mutex);
    while (m_count > 0)
        unmapSlab(m_spare[--m_count], kMappedSlabBytes);
}

SpareSlabs& spareSlabs()
{
    static SpareSlabs* spare = new SpareSlabs;   // outlives every record, even static ones
    return *spare;
}

struct recordSlab_t
{
    static constexpr std::size_t kHead = 64;

    // Records not yet freed; every slot counts until the carving batch lets go of the slab,
    // so that handing one out needs no atomic operation.
    std::atomic<std::size_t> unreleased;
    std::size_t capacity;
    std::size_t bytes;
    bool mapped;

    unsigned char* storage() { return reinterpret_cast<unsigned char*>(this) + kHead; }
};

std::size_t roundUp(std::size_t n, std::size_t step) { return (n + step - 1) / step * step; }

// Maps `bytes` (a multiple of the huge page) on a huge-page border and asks for huge pages:
// a large design's records would otherwise cost a page fault every 4 KiB.
void* mapHuge(std::size_t bytes)
{
#if QUILLMARK_MAPPED_SLABS
    void* area = ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(area);
    const std::uintptr_t aligned = roundUp(start, kHugePage);
    if (aligned > start)
        ::munmap(area, aligned - start);
    if (const std::size_t tail = start + kHugePage - aligned)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(aligned);
#else
    (void)bytes;
    return nullptr;
#endif
}

recordSlab_t* placeSlab(void* memory, std::size_t bytes, bool mapped)
{
    auto* slab = new (memory) recordSlab_t;
    slab->capacity = (bytes - recordSlab_t::kHead) / kSlotSize;
    slab->unreleased.store(slab->capacity, std::memory_order_relaxed);
    slab->bytes = bytes;
    slab->mapped = mapped;
    liveSlabs.fetch_add(1, std::memory_order_relaxed);
    return slab;
}

// A slab of at least `capacity` records; from a megabyte on, a mapped one of the one large
// size, so that slabs of closed designs can serve the next.
recordSlab_t* newSlab(std::size_t capacity)
{
    const std::size_t bytes = recordSlab_t::kHead + capacity * kSlotSize;
    if (bytes >= kHugePage / 2 && bytes <= kMappedSlabBytes) {
        if (void* memory = spareSlabs().take())
            return placeSlab(memory, kMappedSlabBytes, true);
        if (void* memory = mapHuge(kMappedSlabBytes))
            return placeSlab(memory, kMappedSlabBytes, true);
    }
    return placeSlab(::operator new(bytes), bytes, false);
}

void release(recordSlab_t* slab, std::size_t count) noexcept
{
    if (slab->unreleased.fetch_sub(count, std::memory_order_acq_rel) != count)
        return;
    const bool mapped = slab->mapped;
    const std::size_t bytes = slab->bytes;
    slab->~recordSlab_t();
    if (!mapped)
        ::operator delete(slab);
    else if (!spareSlabs().keep(slab))
        unmapSlab(slab, bytes);
    liveSlabs.fetch_sub(1, std::memory_order_relaxed);
}

struct carver_t
{
    int batches = 0;
    recordSlab_t* slab = nullptr;
    std::size_t used = 0;
    std::size_t nextCapacity = kFirstSlabRecords;

    void* take()
    {
        if (!slab || used == slab->capacity) {
            // Slabs grow with the batch: a small design gets a small one.
            slab = newSlab(nextCapacity);
            nextCapacity = std::min(nextCapacity * 2, kMappedSlabBytes / kSlotSize);
            used = 0;
        }
        unsigned char* slot = slab->storage() + used++ * kSlotSize;
        *reinterpret_cast<recordSlab_t**>(slot) = slab;
        return slot + kRecordHead;
    }

    // The slots never handed out are released with the slab's last record. (Pages of a mapped
    // slab that no record touched cost nothing.)
    void letGo() noexcept
    {
        if (slab && used < slab->capacity)
            release(slab, slab->capacity - used);
        slab = nullptr;
        nextCapacity = kFirstSlabRecords;
    }
};

thread_local carver_t carver;

} // namespace

recordBatch_t::recordBatch_t()
{
    ++carver.batches;
}

recordBatch_t::~recordBatch_t()
{
    if (--carver.batches == 0)
        carver.letGo();
}

void releaseSpareRecordSlabs()
{
    spareSlabs().releaseAll();
}

std::size_t liveRecordSlabs()
{
    return liveSlabs.load(std::memory_order_relaxed);
}

void* itemRec_t::operator new(std::size_t size)
{
    if (QUILLMARK_RECORD_SLABS && carver.batches > 0 && size == sizeof(itemRec_t))
        return carver.take();
    auto* bytes = static_cast<unsigned char*>(::operator new(kRecordHead + size));
    *reinterpret_cast<recordSlab_t**>(bytes) = nullptr;
    return bytes + kRecordHead;
}

void itemRec_t::operator delete(void* p) noexcept
{
    if (!p)
        return;
    unsigned char* head = static_cast<unsigned char*>(p) - kRecordHead;
    if (recordSlab_t* slab = *reinterpret_cast<recordSlab_t**>(head))
        release(slab, 1);
    else
        ::operator delete(head);
}

} // namespace quillmark::document
