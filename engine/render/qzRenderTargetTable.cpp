/*
 * Hands out slots for off-screen colour targets, each a texture paired with the surface the device
 * renders into. Absolute and relative sizes end in the same creation step, which takes a slot only
 * once both objects exist, so a failure leaves it free. Lookups go through the in-use flags.
 * Release drops the table's references and empties the slots, so the destructor can run it again
 * without releasing anything twice.
 */
#include "engine/render/qzRenderTargetTable.h"

#include <atomic>

#include "engine/core/qzLog.h"
#include "engine/render/qzRenderDevice.h"

namespace gpu = sys::gpu;

namespace {

std::atomic<qzRenderTargetTable*> g_table{nullptr};

// Indexed by format index. FormatOf checks only against kFormatCount, so a new format needs both
// the count and an entry here.
const gpu::Format kFormats[qzRenderTargetTable::kFormatCount] = {
    gpu::Format::kA8R8G8B8,      gpu::Format::kA8R8G8B8, gpu::Format::kX8R8G8B8,
    gpu::Format::kA16B16G16R16F, gpu::Format::kA8R8G8B8,
};

// {absolute, separate, width or width scale, height or height scale, format index}
struct TargetDescriptor {
    bool absolute;
    bool separate;
    float width;
    float height;
    uint32_t formatIndex;
};

// The order fixes the slot numbers in StandardTarget. With a 1280 x 720 back buffer, slots 0, 3
// and 4 come out at 320 x 180, slots 1 and 2 at 1280 x 720 and slot 5 at 320 x 720.
const TargetDescriptor kStandardTargets[qzRenderTargetTable::kStandardCount] = {
    {false, false, 0.25f, 0.25f, 0}, {false, false, 1.0f, 1.0f, 0},   {false, false, 1.0f, 1.0f, 0},
    {false, false, 0.25f, 0.25f, 0}, {false, false, 0.25f, 0.25f, 0}, {false, false, 0.25f, 1.0f, 0},
};

} // namespace

qzRenderTargetTable::qzRenderTargetTable() {
    g_table.store(this);
}

// Without a device the unbinding is skipped. After an earlier Release the entries hold null
// pointers, so this pass finds nothing to release.
qzRenderTargetTable::~qzRenderTargetTable() {
    Release(nullptr);
}

qzRenderTargetTable* qzRenderTargetTable::Instance() {
    return g_table.load();
}

gpu::Format qzRenderTargetTable::FormatOf(uint32_t formatIndex) {
    return formatIndex < kFormatCount ? kFormats[formatIndex] : gpu::Format::kUnknown;
}

int32_t qzRenderTargetTable::Create(uint32_t width, uint32_t height, uint32_t formatIndex, bool separate) {
    int32_t slot = -1;
    for (uint32_t i = 0; i < kSlotCount && slot < 0; ++i)
        if (!m_inUse[i]) slot = int32_t(i);
    if (slot < 0) {
        qzPrintf("qzRenderTargetTable::Create(ERROR) : all %u render targets are in use\n", kSlotCount);
        return -1;
    }
    const gpu::Format format = FormatOf(formatIndex);
    qzRenderDevice* renderDevice = qzRenderDevice::Instance();
    gpu::Device* device = renderDevice ? renderDevice->Device() : nullptr;
    if (format == gpu::Format::kUnknown || !device) {
        qzPrintf("qzRenderTargetTable::Create(ERROR) : no render target of format %u%s\n", formatIndex,
                 device ? "" : " (no render device)");
        return -1;
    }

    // Built in a local, so that the table never holds a half-made target.
    Entry entry;
    entry.separateSurface = separate ? 1 : 0;
    entry.width = width;
    entry.height = height;
    gpu::Result r = device->CreateTexture(width, height, 1, gpu::usage::kRenderTarget, format,
                                          gpu::Pool::kDefault, &entry.texture);
    if (gpu::Succeeded(r) && entry.texture) {
        if (separate)
            r = device->CreateRenderTarget(width, height, format, false, &entry.surface);
        else
            r = entry.texture->GetSurfaceLevel(0, &entry.surface);
    }
    // Either object may exist without the other here, so each is released on its own before giving
    // up.
    if (gpu::Failed(r) || !entry.texture || !entry.surface) {
        qzPrintf("qzRenderTargetTable::Create(ERROR) : the device refused a %u x %u render target (%s)\n",
                 width, height, gpu::ResultName(r));
        if (entry.surface) entry.surface->Release();
        if (entry.texture) entry.texture->Release();
        return -1;
    }
    m_inUse[slot] = 1;
    m_entries[slot] = entry;
    return slot;
}

int32_t qzRenderTargetTable::CreateAbsolute(uint32_t width, uint32_t height, uint32_t formatIndex,
                                            bool separate) {
    return Create(width, height, formatIndex, separate);
}

int32_t qzRenderTargetTable::CreateRelative(float widthScale, float heightScale, uint32_t formatIndex,
                                            bool separate) {
    qzRenderDevice* device = qzRenderDevice::Instance();
    if (!device) {
        qzPrintf("qzRenderTargetTable::CreateRelative(ERROR) : no render device\n");
        return -1;
    }
    // Adding 0.5 before truncating rounds to the nearest pixel: a width of 1366 at scale 0.25
    // gives 341.5 + 0.5 = 342, while 1365 gives 341.75 and so 341.
    const uint32_t width = uint32_t(float(device->backBufferWidth) * widthScale + 0.5f);
    const uint32_t height = uint32_t(float(device->backBufferHeight) * heightScale + 0.5f);
    const int32_t slot = Create(width, height, formatIndex, separate);
    if (slot >= 0) {
        m_entries[slot].widthScale = widthScale;
        m_entries[slot].heightScale = heightScale;
    }
    return slot;
}

bool qzRenderTargetTable::CreateStandardTargets() {
    bool all = true;
    // A failure does not stop the loop, and the next target then takes the slot left free. After a
    // false result the StandardTarget indices may therefore name the wrong targets.
    for (const TargetDescriptor& d : kStandardTargets) {
        const int32_t slot =
            d.absolute ? CreateAbsolute(uint32_t(d.width), uint32_t(d.height), d.formatIndex, d.separate)
                       : CreateRelative(d.width, d.height, d.formatIndex, d.separate);
        all = all && slot >= 0;
    }
    return all;
}

qzRenderTargetTable::Entry* qzRenderTargetTable::Find(int32_t index) {
    if (index < 0 || index >= int32_t(kSlotCount) || !m_inUse[index]) return nullptr;
    return &m_entries[index];
}

// Copies the pointers without adding references, so the caller's references pass to the table. On
// -1 nothing is stored and they remain the caller's.
int32_t qzRenderTargetTable::Adopt(const Entry& entry) {
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        if (m_inUse[i]) continue;
        m_inUse[i] = 1;
        m_entries[i] = entry;
        return int32_t(i);
    }
    return -1;
}

void qzRenderTargetTable::Release(gpu::Device* device) {
    // Slot 0 always keeps a surface on the device; the back buffer takes it over at the next frame.
    if (device)
        for (uint32_t slot = 1; slot < gpu::kMaxRenderTargets; ++slot) device->SetRenderTarget(slot, nullptr);
    for (uint32_t i = 0; i < kSlotCount; ++i) {
        Entry& entry = m_entries[i];
        if (entry.surface) entry.surface->Release();
        if (entry.texture) entry.texture->Release();
        // Nulls the pointers as well as the sizes, which is what makes a second Release harmless.
        entry = Entry{};
        m_inUse[i] = 0;
    }
    // Clears the published pointer only if it still names this table, so a newer table stays
    // published. The exchange overwrites its first argument on a mismatch, hence the local copy.
    qzRenderTargetTable* self = this;
    g_table.compare_exchange_strong(self, nullptr);
}
