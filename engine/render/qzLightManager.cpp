#include "engine/render/qzLightManager.h"

namespace {

bool g_started = false;

} // namespace

void qzLightManager::Start() {
    g_started = true;
}

void qzLightManager::Update() {}

void qzLightManager::Stop() {
    g_started = false;
}

bool qzLightManager::IsStarted() {
    return g_started;
}
