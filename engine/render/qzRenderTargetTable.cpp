#include "engine/render/qzRenderTargetTable.h"

#include <atomic>

namespace {
std::atomic<qzRenderTargetTable*> g_table{nullptr};
}

qzRenderTargetTable::qzRenderTargetTable() {
    g_table.store(this);
}

qzRenderTargetTable::~qzRenderTargetTable() {
    Release(nullptr);
}

qzRenderTargetTable* qzRenderTargetTable::Instance() {
    return g_table.load();
}

qzRenderTargetTable::Entry* qzRenderTargetTable::Find(int32_t index) {
    if (index < 0 || index >= int32_t(kSlotCount) || !m_inUse[index]) return nullptr;
    return &m_entries[index];
}

int32_t qzRenderTargetTable::Adopt(const Entry& entry) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (m_inUse[i]) continue;
        m_inUse[i] = 1;
        m_entries[i] = entry;
        return int32_t(i);
    }
    return -1;
}

void qzRenderTargetTable::Release(sys::gpu::Device* device) {
    // Slot 0 always keeps a surface on the device; the back buffer takes it over at the next frame.
    if (device)
        for (uint32_t slot = 1; slot < sys::gpu::kMaxRenderTargets; ++slot)
            device->SetRenderTarget(slot, nullptr);
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        Entry& entry = m_entries[i];
        if (entry.surface) entry.surface->Release();
        if (entry.texture) entry.texture->Release();
        entry = Entry{};
        m_inUse[i] = 0;
    }
    qzRenderTargetTable* self = this;
    g_table.compare_exchange_strong(self, nullptr);
}
