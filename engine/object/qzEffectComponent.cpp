/*
 * Runs an effect's clock and serves effects from one buffer cut into equal blocks. The pool keeps
 * a stack of free block indices: Take pops one, Make builds the effect there and marks it with its
 * pool, and Release checks that mark, destroys the effect and pushes the index back.
 */
#include "engine/object/qzEffectComponent.h"

#include "engine/core/qzLog.h"

void qzEffectComponent::Update(float step) {
    qzComponent::Update(step);
    // A zero or negative step leaves the clock alone, so it cannot run backwards here.
    if (step > 0.0f) elapsed += step;
}

// The block size is rounded up to a multiple of 16 so that every block starts aligned: 100 bytes
// become 112.
qzEffectComponentPool::qzEffectComponentPool(size_t blockSize, uint32_t capacity)
    : m_blockSize((blockSize + kAlignment - 1) / kAlignment * kAlignment) {
    m_storage.resize(m_blockSize * capacity + kAlignment);
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_storage.data());
    // The spare 16 bytes leave room for this shift. A start 8 past a boundary moves on by 8; the
    // outer remainder turns a shift of 16 into 0 for an aligned start.
    m_first = m_storage.data() + ((kAlignment - start % kAlignment) % kAlignment);
    m_free.reserve(capacity);
    // Handed out from the front first.
    for (uint32_t i = capacity; i-- > 0;) m_free.push_back(i);
}

void* qzEffectComponentPool::Take(size_t size, size_t alignment) {
    if (size > m_blockSize || alignment > kAlignment) {
        qzPrintf("qzEffectComponentPool(ERROR) : an effect of %zu bytes does not fit a block of %zu\n", size,
                 m_blockSize);
        return nullptr;
    }
    if (m_free.empty()) {
        qzPrintf("qzEffectComponentPool(ERROR) : all %u blocks in use\n", Capacity());
        return nullptr;
    }
    const uint32_t index = m_free.back();
    m_free.pop_back();
    ++m_live;
    return m_first + size_t(index) * m_blockSize;
}

bool qzEffectComponentPool::Release(qzEffectComponent* effect) {
    if (!effect || effect->m_pool != this) {
        qzPrintf("qzEffectComponentPool(ERROR) : an effect of another pool\n");
        return false;
    }
    // The index comes from the address, so it is worked out from the block's distance to the first
    // one.
    const size_t offset = reinterpret_cast<std::byte*>(effect) - m_first;
    effect->~qzEffectComponent();
    m_free.push_back(uint32_t(offset / m_blockSize));
    --m_live;
    return true;
}
