// One counted reference on a texture set: taken when the set is stored, given back exactly once when it
// is replaced, reset or destroyed. Move-only, so a reference is never held twice.
#pragma once

#include <utility>

#include "game/gfx/TextureSet.h"

class TextureSetRef {
public:
    TextureSetRef() = default;
    // Takes a reference of its own on set (none allowed).
    explicit TextureSetRef(TextureSet* set) : m_set(set) {
        if (m_set) m_set->AddRef();
    }
    ~TextureSetRef() { Reset(); }
    TextureSetRef(const TextureSetRef&) = delete;
    TextureSetRef& operator=(const TextureSetRef&) = delete;
    TextureSetRef(TextureSetRef&& other) noexcept : m_set(std::exchange(other.m_set, nullptr)) {}
    TextureSetRef& operator=(TextureSetRef&& other) noexcept {
        if (this != &other) {
            Reset();
            m_set = std::exchange(other.m_set, nullptr);
        }
        return *this;
    }

    // Holds set (one new reference) after giving back the one held.
    void Assign(TextureSet* set) {
        if (set) set->AddRef();
        Reset();
        m_set = set;
    }
    // Keeps the caller's reference on set instead of taking one (a lookup's result).
    void Adopt(TextureSet* set) {
        Reset();
        m_set = set;
    }
    void Reset() {
        if (m_set) ReleaseTextureSet(std::exchange(m_set, nullptr));
    }
    TextureSet* Get() const { return m_set; }
    explicit operator bool() const { return m_set != nullptr; }

private:
    TextureSet* m_set = nullptr;
};
