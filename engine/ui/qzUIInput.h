// What the UI kit reads of one frame's input: player 0's left stick and actions, the Enter key, the
// left mouse button and the pointer in world units of the back buffer. Read from the engine's input
// manager, or from a frame a test installs in its place.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"

struct qzUIInputFrame {
    static constexpr uint32_t kActionCount = 18;

    float stick[2] = {}; // x right, y up
    float actionPressed[kActionCount] = {};
    float actionHeld[kActionCount] = {};
    bool enterPressed = false;
    bool leftPressed = false; // went down this frame
    bool leftHeld = false;
    Vec3 pointer = kZeroVector; // MouseToWorld: back-buffer world units, centred, y up
    float backBufferWidth = 1920.0f;
    float backBufferHeight = 1080.0f;
};

namespace qzUIInput {

// The frame's input: the installed frame when there is one, else the engine's input manager (all
// zero without one).
void Read(qzUIInputFrame* out);
// Installs a frame that Read returns instead (null: back to the input manager). Not copied.
void SetOverride(const qzUIInputFrame* frame);

} // namespace qzUIInput
