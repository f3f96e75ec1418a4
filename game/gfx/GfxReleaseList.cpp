/*
 * Takes one reference per Push and gives each back in Clear, so a set pushed twice is held twice;
 * the list's own destruction releases none of them.
 */
#include "game/gfx/GfxReleaseList.h"

#include <algorithm>

#include "game/gfx/TextureSet.h"

GfxReleaseList& GfxReleaseList::Get() {
    static GfxReleaseList list;
    return list;
}

GfxReleaseList::GfxReleaseList() {
    m_sets.reserve(kInitialCapacity);
}

void GfxReleaseList::Push(TextureSet* set) {
    if (!set) return;
    set->AddRef();
    m_sets.push_back(set);
}

bool GfxReleaseList::Contains(const TextureSet* set) const {
    return std::find(m_sets.begin(), m_sets.end(), set) != m_sets.end();
}

void GfxReleaseList::Clear() {
    for (TextureSet* set : m_sets) ReleaseTextureSet(set);
    m_sets.clear();
}
