// A passing effect on a combat object (a flash, a shake, a trail): it runs for its duration and then
// reports itself finished, and the combat object takes it off. An effect may come from a pool of
// fixed blocks (qzEffectComponentPool), to which it goes back, destroyed in place; one made on the heap
// is only detached, and its maker deletes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "engine/object/qzComponent.h"

class qzEffectComponentPool;

class qzEffectComponent : public qzComponent {
    QZ_OBJECT_CLASS(qzEffectComponent, qzComponent, qzClassId::qzEffectComponent)

public:
    explicit qzEffectComponent(float duration = 0.0f) : duration(duration) {}

    // Slot 10: the effect's time runs on.
    void Update(float step) override;
    // Slot 15: true once the time has reached the duration.
    virtual bool IsFinished() const { return elapsed >= duration; }
    // Slot 16: the pool the effect's memory came from; null for one made on the heap.
    virtual qzEffectComponentPool* GetPool() const { return m_pool; }

    float duration = 0.0f; // seconds
    float elapsed = 0.0f;

private:
    friend class qzEffectComponentPool;
    qzEffectComponentPool* m_pool = nullptr;
};

// Fixed blocks for effects. Engine thread only. Every effect must be back before the pool goes.
class qzEffectComponentPool {
public:
    static constexpr size_t kAlignment = 16;

    qzEffectComponentPool(size_t blockSize, uint32_t capacity);
    qzEffectComponentPool(const qzEffectComponentPool&) = delete;
    qzEffectComponentPool& operator=(const qzEffectComponentPool&) = delete;

    // A new effect in a free block; null, with a log line, when the effect does not fit a block or
    // every block is in use.
    template <typename Effect, typename... Args> Effect* Make(Args&&... args) {
        void* block = Take(sizeof(Effect), alignof(Effect));
        if (!block) return nullptr;
        Effect* effect = new (block) Effect(std::forward<Args>(args)...);
        effect->m_pool = this;
        return effect;
    }
    // Destroys the effect in place and takes its block back; an effect of another pool is refused
    // with a log line (false).
    bool Release(qzEffectComponent* effect);

    uint32_t LiveCount() const { return m_live; }
    uint32_t Capacity() const { return uint32_t(m_free.capacity()); }

private:
    void* Take(size_t size, size_t alignment);

    size_t m_blockSize;
    std::vector<std::byte> m_storage;
    std::byte* m_first = nullptr;
    std::vector<uint32_t> m_free;
    uint32_t m_live = 0;
};
