/*
 * Clears the scene layer in the state's colour from entry until destruction, and in between adds
 * up frame time and looks for one button press.
 */
#include "engine/state/qzStdWorld.h"

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/render/qzRenderLayer.h"

namespace {

void SetStdSceneClear(uint32_t colour) {
    if (qzRenderLayer* scene = qzRenderLayer::FromBit(qzRenderLayer::kBit_Scene)) {
        scene->flags |= qzRenderLayer::kFlag_ClearColor;
        scene->clearColor = colour;
    }
}

} // namespace

qzStdWorld::~qzStdWorld() {
    SetStdSceneClear(0);
}

void qzStdWorld::OnEnter() {
    m_elapsed = 0.0f;
    SetStdSceneClear(kClearColor);
}

void qzStdWorld::UpdateState() {
    qzWorld::UpdateState();
    // The flag is set here and not cleared, so one press stays noted.
    if (qzInputManager* input = qzEngineServices::InputManager())
        if (input->Map(0).ButtonPressed(kPressButton) != 0.0f) m_pressed = 1;
    m_elapsed += FrameStep();
}
