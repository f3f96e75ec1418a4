// The pointer on the handheld's logical screen (256 x 192 pixels, y down) as the 2-D frame draws that
// screen: the inverse of the batch's screen mapping (x - 128, 96 - y, x also times the stretch factor
// in the "Stretch" display mode) followed by the camera's view and projection. Menus test their click
// areas against it, so a click lands where the picture shows, bars and stretching included.
// Engine thread only.
#pragma once

#include "engine/core/qzMath.h"

class qzCamera;
struct qzUIInputFrame;

struct LogicalPoint {
    float x = 0.0f;
    float y = 0.0f;
};

// pointer: back-buffer world units, centred, y up (MouseToWorld). False, out untouched, when the
// camera maps the screen's plane to no area (a degenerate projection) or the sizes are empty.
bool LogicalFromPointer(const qzCamera& camera, const Vec3& pointer, float backBufferWidth,
                        float backBufferHeight, float stretch, LogicalPoint* out);

// Once a frame, before the handheld tick: the 2-D layer's pointer from the frame's input. Pressed
// when the left button went down this frame; x and y the logical pixel under the pointer, rounded
// down, so the bars beside the screen give x below 0 or from 256 on. A pointer the camera cannot
// place keeps its last position and is not pressed.
void TakeLogicalPointer(const qzUIInputFrame& input, const qzCamera& camera);
