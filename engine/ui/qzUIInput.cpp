/*
 * Fills one frame of UI input, either from an installed frame or from the engine's services.
 */
#include "engine/ui/qzUIInput.h"

#include "engine/core/qzEngineServices.h"
#include "engine/input/qzInputManager.h"
#include "engine/input/qzInputMap.h"
#include "engine/render/qzCamera.h"

namespace {
// Borrowed, not owned: the installed frame must outlive its use here, and changes to it show at
// the next Read.
const qzUIInputFrame* g_override = nullptr;
constexpr uint32_t kEnterKey = 13;
} // namespace

namespace qzUIInput {

void SetOverride(const qzUIInputFrame* frame) {
    g_override = frame;
}

void Read(qzUIInputFrame* out) {
    if (g_override) {
        *out = *g_override;
        return;
    }
    *out = qzUIInputFrame();
    const Vec3 screen = ScreenSize();
    out->backBufferWidth = screen.x;
    out->backBufferHeight = screen.y;
    qzInputManager* input = qzEngineServices::InputManager();
    // The back buffer size is already filled in, so without a manager only the sticks, actions,
    // keys and pointer stay at their defaults.
    if (!input) return;
    qzInputMap& map = input->Map(0);
    out->stick[0] = map.LeftStick()[0];
    out->stick[1] = map.LeftStick()[1];
    for (uint32_t i = 0; i < qzUIInputFrame::kActionCount; ++i) {
        out->actionPressed[i] = map.GetActionPressed(i);
        out->actionHeld[i] = map.GetActionHeldTime(i);
    }
    out->enterPressed = map.IsKeyDown(kEnterKey);
    out->leftPressed = input->Pointer().Pressed() & qzPointerInput::kButtonLeft;
    out->leftHeld = input->Pointer().Held() & qzPointerInput::kButtonLeft;
    out->pointer = MouseToWorld();
}

} // namespace qzUIInput
