// A rectangle that follows an anchor (the level camera's top-left corner) at a fixed offset; the
// level spawns and despawns entities against these.
#pragma once

#include "game/core/Rect.h"

struct ActivationRect {
    Rect rect;
    Fixed width = 0, height = 0;
    FixedVec2 offset;
    const FixedVec2* anchor = nullptr;

    // Offsets and sizes in whole pixels.
    static ActivationRect Make(const FixedVec2* anchor, int32_t offsetX, int32_t offsetY, int32_t width,
                               int32_t height) {
        ActivationRect r;
        r.anchor = anchor;
        r.offset = FixedVec2{FixedFromInt(offsetX), FixedFromInt(offsetY)};
        r.width = FixedFromInt(width);
        r.height = FixedFromInt(height);
        r.Update();
        return r;
    }
    void Update() {
        const FixedVec2 at = anchor ? *anchor : FixedVec2{};
        rect.left = FixedWrapAdd(at.x, offset.x);
        rect.top = FixedWrapAdd(at.y, offset.y);
        rect.right = FixedWrapAdd(rect.left, width);
        rect.bottom = FixedWrapAdd(rect.top, height);
    }
};
