#include "engine/render/qzGpuResources.h"

#include <atomic>

namespace {
std::atomic<qzGpuBuffer*> g_texturedQuad{nullptr};
}

qzGpuBuffer* qzGpuResources::TexturedQuad() {
    return g_texturedQuad.load();
}

void qzGpuResources::SetTexturedQuad(qzGpuBuffer* quad) {
    g_texturedQuad.store(quad);
}
