// Texture sets pinned for the program's life: a set whose draw uploaded a new palette variant is
// pushed here so that the variant is never re-uploaded. Nothing reads or empties the list.
#pragma once

#include <cstdint>
#include <vector>

struct TextureSet;

class GfxReleaseList {
public:
    static constexpr uint32_t kInitialCapacity = 512;

    // The program-wide list (made by InitSpriteGraphics).
    static GfxReleaseList& Get();

    GfxReleaseList();
    // Keeps one reference on set.
    void Push(TextureSet* set);
    uint32_t Count() const { return static_cast<uint32_t>(m_sets.size()); }
    bool Contains(const TextureSet* set) const;
    // Program end and tests only: drops every pinned reference.
    void Clear();

private:
    std::vector<TextureSet*> m_sets;
};
