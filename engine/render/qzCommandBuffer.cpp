/*
 * Sets up the stream over an owned or a borrowed block, frees only an owned one, and logs records
 * that do not fit.
 */
#include "engine/render/qzCommandBuffer.h"

#include "engine/core/qzLog.h"

qzCommandBuffer::qzCommandBuffer(uint32_t capacity)
    : m_capacity(capacity), m_start(new uint8_t[capacity]), m_cursor(m_start), m_ownsBlock(true) {}

qzCommandBuffer::qzCommandBuffer(uint8_t* block, uint32_t capacity)
    : m_capacity(capacity), m_start(block), m_cursor(block), m_ownsBlock(false) {}

qzCommandBuffer::~qzCommandBuffer() {
    if (m_ownsBlock) delete[] m_start;
}

// Leaves the cursor where it is, so a smaller record can still fit after a refusal.
uint8_t* qzCommandBuffer::Refuse(uint32_t bytes) const {
    qzPrintf("qzCommandBuffer::Reserve(ERROR) : %u bytes do not fit, %u of %u used\n", bytes, Used(),
             m_capacity);
    return nullptr;
}
