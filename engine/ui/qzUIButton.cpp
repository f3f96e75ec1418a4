/*
 * Turns press flags into a button's visual state, reports that state to a callback, tests points
 * against the sprite's collision entry and links buttons for directional movement.
 * ComputeVisualState picks the state, and FinishUpdate later calls that state's callback and drops
 * the press flags. Linking takes two steps: LinkNeighbours with pass 1 finds the nearest siblings,
 * and any other pass fills the remaining gaps through LinkWrap. Every sibling needs its first step
 * done before the second starts, since wrapping follows the links of other buttons.
 */
#include "engine/ui/qzUIButton.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/object/qzAnimInstance.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzTransformStack.h"

namespace {

constexpr uint8_t kPressBits = qzUINode::kFlagPressed | qzUINode::kFlagHeld;

// The box or circle hit of a "world_collision" entry at the world position and scale.
bool HitsEntry(const uint8_t* entry, const Vec3& world, const Vec3& scale, const Vec3& point) {
    if (!entry) return false;
    const float x = qzAnimNamedSet::Float(entry, 4) / qzUINode::kPixelsPerUnit + world.x;
    const float y = qzAnimNamedSet::Float(entry, 8) / qzUINode::kPixelsPerUnit + world.y;
    switch (qzAnimNamedSet::Type(entry)) {
    case kAnimNamed_Box: {
        const float halfWidth = qzAnimNamedSet::Float(entry, 12) / qzUINode::kPixelsPerUnit * scale.x / 2.0f;
        const float halfHeight = qzAnimNamedSet::Float(entry, 16) / qzUINode::kPixelsPerUnit * scale.y / 2.0f;
        // The point's y runs opposite to the node's, so a box centred at y = 2 is hit at point.y =
        // -2. The comparisons are strict: a point on the edge misses, and a box without area is
        // never hit.
        return x - halfWidth < point.x && point.x < x + halfWidth && y - halfHeight < -point.y &&
               -point.y < y + halfHeight;
    }
    case kAnimNamed_Circle: {
        const float dx = x - point.x, dy = y + point.y;
        return std::sqrt(dx * dx + dy * dy) < qzAnimNamedSet::Float(entry, 12) / qzUINode::kPixelsPerUnit;
    }
    default:
        return false;
    }
}

} // namespace

// Takes the sprite apart from the node, so the entry may come from a sprite other than the node's
// own. It must not be null; HitTest checks that before calling.
bool qzUIButtonHitsSprite(qzUINode* node, qzAnimInstance* sprite, const Vec3& point) {
    node->PushHitTransform();
    Vec3 world, scale;
    Quat rotation;
    qzTransformStack::Top(qzTransformStack::kSceneStack, &world, &rotation, &scale);
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    return HitsEntry(sprite->FindNamedEntryByName("world_collision"), world, scale, point);
}

void qzUIButton::Update(float step) {
    qzUINode::Update(step);
    FinishUpdate();
}

void qzUIButton::FinishUpdate() {
    if (qzUICallback callback = states[visualState].callback) callback(this, trigger);
    // The press bits are dropped only after the callback, which can therefore still read them.
    flags &= kFlagEnabled | kFlagVisible | kFlagActive;
    lastTrigger = trigger;
}

// Compares the press bits of previousFlags with the current ones. A press held for two updates and
// then let go runs Pressed, Down, Up, Default. A held bit without an earlier press bit gives
// Default, so holding alone does not start a press.
void qzUIButton::ComputeVisualState() {
    const bool had = previousFlags & kPressBits;
    const bool now = flags & kPressBits;
    const bool pressed = flags & kFlagPressed;
    flags &= uint8_t(~(kFlagPressed | kFlagHeld | kFlagReleased | 0x40));
    if (had) {
        if (now) {
            flags |= kFlagHeld;
            visualState = kUIState_Down;
        } else {
            flags |= kFlagReleased;
            visualState = kUIState_Up;
        }
    } else if (pressed) {
        flags |= kFlagPressed;
        visualState = kUIState_Pressed;
    } else {
        visualState = kUIState_Default;
    }
    qzUINode::ComputeVisualState();
}

bool qzUIButton::HitTest(const Vec3& point) {
    if (!sprite || !clickable || (flags & (kFlagEnabled | kFlagActive)) != (kFlagEnabled | kFlagActive))
        return false;
    return qzUIButtonHitsSprite(this, sprite, point);
}

void qzUIButton::LinkNeighbours(int32_t pass) {
    if (linked) return;
    if (pass != 1) {
        LinkWrap();
        return;
    }
    float w = 0.0f, h = 0.0f;
    if (!GetCollisionSize(&w, &h)) w = h = 0.0f;
    // Half-size steps to the edge midpoints, in the order up, right, down, left. LinkWrap relies
    // on opposite directions lying two apart.
    const Vec3 offsets[kDirectionCount] = {
        {0.0f, h / 2, 0.0f}, {w / 2, 0.0f, 0.0f}, {0.0f, -h / 2, 0.0f}, {-w / 2, 0.0f, 0.0f}};
    const Vec3 position = Position();
    qzGameObject* parent = GetParent();
    if (!parent) return;
    for (int d = 0; d < kDirectionCount; ++d) {
        const Vec3 q = position + offsets[d];
        qzUIButton* best = nullptr;
        float bestDistance = FLT_MAX;
        for (qzGameObject* child = parent->FirstChild(); child; child = child->NextSibling()) {
            if (child == this || !child->IsA(qzUIButton::kClassId)) continue;
            auto* sibling = static_cast<qzUIButton*>(child);
            // Measures from this button's edge to the sibling's facing edge, taking the sibling to
            // be the same size. With width 2 at x = 0 and a sibling at x = 3, q.x is 1 and s.x is
            // 2, a distance of 1 to the right; to the left the dot product is negative and the
            // sibling is rejected.
            const Vec3 s = sibling->Position() - offsets[d];
            const float dx = s.x - q.x, dy = s.y - q.y;
            const float distance = std::sqrt(dx * dx + dy * dy);
            // On equal distances the earlier child wins.
            if (distance < bestDistance && dx * offsets[d].x + dy * offsets[d].y >= 0.0f) {
                best = sibling;
                bestDistance = distance;
            }
        }
        if (best) links[d] = best;
    }
}

// Follows the opposite links to the far end and joins it to this button. In a row A, B, C, the
// right link of C walks left over B to A and becomes A. Without an opposite link the result stays
// null.
void qzUIButton::LinkWrap() {
    for (int d = 0; d < kDirectionCount; ++d) {
        if (links[d]) continue;
        const int o = (d + 2) % kDirectionCount;
        qzUIButton* last = nullptr;
        // A chain longer than the siblings must be a cycle that misses this button.
        uint32_t budget = GetParent() ? GetParent()->GetChildCount() : 0;
        for (qzUIButton* b = links[o]; b && b != this && budget > 0; b = b->links[o], --budget) last = b;
        links[d] = last;
    }
}

void qzUIButton::SetTag(int32_t tag) {
    m_id = tag;
}

bool qzUIButton::BindsAction(uint8_t action) const {
    return std::find(boundActions.begin(), boundActions.end(), action) != boundActions.end();
}
