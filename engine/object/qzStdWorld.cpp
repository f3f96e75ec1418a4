/*
 * Sets the scene layer's clear colour on entry and zeroes it on destruction; each update notes a
 * button press and adds up time.
 */
#include "engine/object/qzStdWorld.h"

#include "engine/core/qzEngine.h"
#include "engine/core/qzInputManager.h"
#include "engine/core/qzInputMap.h"
#include "engine/render/qzRenderLayer.h"

namespace {

void SetSceneClear(uint32_t colour) {
    if (qzRenderLayer* scene = qzRenderLayer::FromBit(qzRenderLayer::kBit_Scene)) {
        scene->flags |= qzRenderLayer::kFlag_ClearColor;
        scene->clearColor = colour;
    }
}

} // namespace

qzStdWorld::~qzStdWorld() {
    // The clear flag stays set; only the colour is zeroed.
    SetSceneClear(0);
}

void qzStdWorld::OnEnter() {
    m_elapsed = 0.0f;
    SetSceneClear(kClearColor);
}

void qzStdWorld::UpdateState() {
    qzWorld::UpdateState();
    const qzEngine* engine = qzEngine::Instance();
    // Without an input manager the press is skipped, but time still runs.
    if (qzInputManager* input = engine ? engine->InputManager() : nullptr)
        if (input->Map(0).ButtonPressed(kPressButton) != 0.0f) m_pressed = 1;
    m_elapsed += FrameStep();
}
