#include "editing/HandlePatches.h"

#include "editing/SaveUnder.h"

#include <algorithm>

namespace quillmark::editing {

namespace {

bool isPlaceholder(const HandlePatch& p) { return p.role == HandleRole::Placeholder; }

} // namespace

void HandlePatches::add(std::int32_t recordId, HandlePatch patch)
{
    patch.order = m_nextOrder++;
    m_byRecord[recordId].push_back(std::move(patch));
}

void HandlePatches::addPlaceholder(std::int32_t recordId)
{
    HandlePatch p;
    p.role = HandleRole::Placeholder;
    add(recordId, std::move(p));
}

const std::vector<HandlePatch>* HandlePatches::patchesOf(std::int32_t recordId) const
{
    const auto found = m_byRecord.find(recordId);
    return found == m_byRecord.end() ? nullptr : &found->second;
}

bool HandlePatches::hasHandles(std::int32_t recordId) const
{
    const std::vector<HandlePatch>* patches = patchesOf(recordId);
    return patches && std::any_of(patches->begin(), patches->end(), [](const HandlePatch& p) { return !isPlaceholder(p); });
}

void HandlePatches::dropHandles(std::int32_t recordId)
{
    const auto found = m_byRecord.find(recordId);
    if (found == m_byRecord.end())
        return;
    std::erase_if(found->second, [](const HandlePatch& p) { return !isPlaceholder(p); });
    if (found->second.empty())
        m_byRecord.erase(found);
}

void HandlePatches::restore(QImage& canvas, std::int32_t recordId)
{
    const auto found = m_byRecord.find(recordId);
    if (found == m_byRecord.end())
        return;
    std::vector<HandlePatch>& patches = found->second;
    for (auto p = patches.rbegin(); p != patches.rend(); ++p)
        if (!isPlaceholder(*p))
            restoreUnder(canvas, p->saved);
    dropHandles(recordId);
}

void HandlePatches::restoreAll(QImage& canvas)
{
    std::vector<HandlePatch*> all;
    for (auto& [id, patches] : m_byRecord)
        for (HandlePatch& p : patches)
            if (!isPlaceholder(p))
                all.push_back(&p);
    std::sort(all.begin(), all.end(), [](const HandlePatch* a, const HandlePatch* b) { return a->order > b->order; });
    for (HandlePatch* p : all)
        restoreUnder(canvas, p->saved);
    discardAll();
}

void HandlePatches::discardAll()
{
    for (auto entry = m_byRecord.begin(); entry != m_byRecord.end();) {
        std::erase_if(entry->second, [](const HandlePatch& p) { return !isPlaceholder(p); });
        entry = entry->second.empty() ? m_byRecord.erase(entry) : std::next(entry);
    }
}

} // namespace quillmark::editing
