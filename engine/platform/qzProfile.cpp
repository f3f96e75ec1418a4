#include "engine/platform/qzProfile.h"

#include <new>

#include "engine/core/qzLog.h"
#include "engine/platform/ProfileJobQueue.h"

namespace {

qzProfile* g_profile = nullptr;

} // namespace

void qzProfile::SetActive(bool on) {
    qzPrintf("qzProfile::SetActive( %s )\n", on ? "true" : "false");
    active = on ? 1 : 0;
    if (on) ready = 0;
}

void qzProfileManager::Init() {
    if (!g_profile) g_profile = new (std::nothrow) qzProfile();
}

void qzProfileManager::Shutdown() {
    ProfileJobQueue::Clear();
    delete g_profile;
    g_profile = nullptr;
}

qzProfile* qzProfileManager::Profile() {
    return g_profile;
}

void qzProfileManager::RunFrame() {
    if (!g_profile || !g_profile->active) return;
    g_profile->ready = 1;
    ProfileJobQueue::Step();
}
