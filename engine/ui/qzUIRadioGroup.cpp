/*
 * Offers a point to the radio buttons in child order, within the group's own transform, and marks
 * the first one hit as pressed.
 */
#include "engine/ui/qzUIRadioGroup.h"

#include "engine/render/qzTransformStack.h"
#include "engine/ui/qzUIRadioButton.h"

bool qzUIRadioGroup::HitTest(const Vec3& point) {
    PushHitTransform();
    bool hit = false;
    for (qzGameObject* child = FirstChild(); child && !hit; child = child->NextSibling()) {
        if (!child->IsA(qzUIRadioButton::kClassId)) continue;
        auto* button = static_cast<qzUIRadioButton*>(child);
        if (button->HitTest(point)) {
            button->flags |= kFlagPressed;
            hit = true;
        }
    }
    // The loop ends by its condition rather than a return, so this pop matches the push.
    qzTransformStack::Pop(qzTransformStack::kSceneStack);
    return hit;
}
