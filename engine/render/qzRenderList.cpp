#include "engine/render/qzRenderList.h"

#include <atomic>

#include "engine/core/qzLog.h"
#include "engine/render/qzFrameMessage.h"
#include "engine/render/qzRenderThread.h"

namespace {
std::atomic<bool> g_initialised{false};
} // namespace

void qzRenderList::Init() {
    g_initialised.store(true);
}

bool qzRenderList::IsInitialised() {
    return g_initialised.load();
}

void qzRenderList::PrepareFrame() {}

bool qzRenderList::SubmitFrame() {
    qzRenderThread* thread = qzRenderThread::Instance();
    if (!thread) {
        qzPrintf("qzRenderList::SubmitFrame(ERROR) : no render thread\n");
        return false;
    }
    qzMessage* frame = new qzFrameMessage(qzRenderThread::kKind_Frame, qzRenderThread::kFramePriority);
    if (thread->Queue().Post(frame)) return true;
    delete frame;
    return false;
}

void qzRenderList::FreeLayerPools() {
    g_initialised.store(false);
}
