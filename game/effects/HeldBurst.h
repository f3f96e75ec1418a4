// A particle burst that an entity keeps a pointer to while the burst runs in its layer's effect list.
// The level may delete that list before the owner's, so the burst clears the owner's pointer when it
// goes first; an owner that hands the burst over lets go with Release and keeps no pointer to it.
#pragma once

#include <utility>

template <class Burst> class HeldBurst final : public Burst {
public:
    // Points *holder at the new burst.
    template <class... Args>
    explicit HeldBurst(HeldBurst** holder, Args&&... args)
        : Burst(std::forward<Args>(args)...), m_holder(holder) {
        if (m_holder) *m_holder = this;
    }
    ~HeldBurst() override { Release(); }
    HeldBurst(const HeldBurst&) = delete;
    HeldBurst& operator=(const HeldBurst&) = delete;

    // Clears the holder's pointer; from here the burst lives on its own.
    void Release() {
        if (m_holder && *m_holder == this) *m_holder = nullptr;
        m_holder = nullptr;
    }

private:
    HeldBurst** m_holder;
};
