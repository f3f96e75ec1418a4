/*
 * Converts points between layer space and screen space with the layer's parallax scale and scroll
 * offset, and files new objects into the layer's object list or disposes of them when there is
 * none.
 */
#include "game/world/EntityLayer.h"

#include "game/gfx/Entity2D.h"
#include "game/gfx/EntityList2D.h"

namespace {
Fixed RoundMul(Fixed a, Fixed s) {
    return FixedMulRound(a, s);
}
} // namespace

void EntityLayer::AppendObject(Entity2D* entity) {
    if (EntityList2D* list = GetObjectList()) {
        list->Append(entity);
        return;
    }
    // Nowhere to live: it goes at once.
    if (entity->scene)
        entity->Destroy();
    else
        delete entity;
}

void EntityLayer::AppendEffect(Entity2D* entity) {
    AppendObject(entity);
}

// Scales the point, then moves it by the camera's unscaled rest. With scale 0.5, no offset, point
// 100 and camera 40 it gives 50 - 20 + 40 = 70.
FixedVec2 EntityLayer::LayerToScreen(const FixedVec2& point, const FixedVec2& camera) const {
    const FixedVec2 s = GetParallaxScale();
    const FixedVec2 o = GetScrollOffset();
    return FixedVec2{
        FixedWrapAdd(FixedWrapSub(FixedWrapSub(RoundMul(point.x, s.x), o.x), RoundMul(s.x, camera.x)),
                     camera.x),
        FixedWrapAdd(FixedWrapSub(FixedWrapSub(RoundMul(point.y, s.y), o.y), RoundMul(s.y, camera.y)),
                     camera.y)};
}

FixedVec2 EntityLayer::ScreenToLayer(const FixedVec2& point, const FixedVec2& camera) const {
    const FixedVec2 s = GetParallaxScale();
    const FixedVec2 o = GetScrollOffset();
    const Fixed x = FixedWrapAdd(FixedWrapAdd(FixedWrapSub(point.x, camera.x), RoundMul(s.x, camera.x)), o.x);
    const Fixed y = FixedWrapAdd(FixedWrapAdd(FixedWrapSub(point.y, camera.y), RoundMul(s.y, camera.y)), o.y);
    // A zero scale cannot be divided by, so that axis returns the sum undivided.
    return FixedVec2{s.x ? FixedDiv(x, s.x) : x, s.y ? FixedDiv(y, s.y) : y};
}
