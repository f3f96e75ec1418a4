/*
 * Places items on a list of preset positions and lets the stick choose among them. SetSlots has to
 * come before the methods that add at a slot, since each of those takes the next position through
 * TakeSlot and gives up when none is left. Focus makes the group the root's focused one, and the
 * root then calls Navigate on its updates. Navigate reads the input itself, selects the button
 * nearest to the stick's direction and moves pressed actions between the buttons' triggers.
 */
#include "engine/ui/qzUIRadialGroup.h"

#include <cfloat>
#include <cmath>

#include "engine/core/qzLog.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/ui/qzUIButton.h"
#include "engine/ui/qzUIInput.h"
#include "engine/ui/qzUIRadioButton.h"
#include "engine/ui/qzUIRoot.h"

namespace {

// Undoes any scaling of the sprite when its button loses the focus.
void ResetScale(qzUIButton* button) {
    if (button && button->sprite) button->sprite->local.scale = {1.0f, 1.0f, 1.0f};
}

} // namespace

void qzUIRadialGroup::SetSlots(const Vec3* positions, uint32_t count) {
    // Null positions give an empty range whatever the count, so the slots are cleared and later
    // adds are refused.
    slots.assign(positions, positions + (positions ? count : 0));
    nextSlot = 0;
}

bool qzUIRadialGroup::TakeSlot(const char* caller, Vec3* out) {
    if (nextSlot >= slots.size()) {
        qzPrintf("qzUIRadialGroup::%s(ERROR) : no slot %u (the group has %zu)\n", caller, nextSlot,
                 slots.size());
        return false;
    }
    *out = slots[nextSlot++];
    return true;
}

void qzUIRadialGroup::Focus(bool) {
    qzUIRoot::Get().focusedGroup = this;
}

void qzUIRadialGroup::Navigate(const uint8_t*) {
    qzUIInputFrame input;
    qzUIInput::Read(&input);
    // Scaling by the radius puts the stick in the same units as the children's positions. With
    // radius 3, a stick of {1, 0} aims at (3, 0): a button there has distance 0 and beats one at
    // (0, 3), about 4.24 away.
    const float ax = input.stick[0] * radius, ay = input.stick[1] * radius;
    // A centred stick drops the focus and returns, so an action pressed without a direction
    // assigns nothing.
    if (ax == 0.0f && ay == 0.0f) {
        if (focus) {
            focus->Deselect();
            ResetScale(focus);
        }
        focus = nullptr;
        return;
    }
    qzUIButton* nearest = nullptr;
    float best = FLT_MAX;
    for (qzGameObject* child = FirstChild(); child; child = child->NextSibling()) {
        if (!child->IsA(qzUIButton::kClassId)) continue;
        auto* button = static_cast<qzUIButton*>(child);
        const Vec3 p = button->Position();
        const float distance = std::hypot(p.x - ax, p.y - ay);
        // The strict comparison lets the earlier child win a tie.
        if (distance < best) {
            best = distance;
            nearest = button;
        }
    }
    if (nearest != focus && focus) {
        focus->Deselect();
        ResetScale(focus);
    }
    focus = nearest;
    if (!focus) return;
    focus->Select();
    bool pressed = false;
    for (uint8_t action : focus->boundActions) {
        if (action >= qzUIInputFrame::kActionCount || input.actionPressed[action] == 0.0f) continue;
        pressed = true;
        focus->flags |= kFlagPressed;
        const uint8_t old = focus->trigger;
        // Trigger 0 means no action is held, so there is nothing to trade. Otherwise, with the
        // focus on 3 and action 5 pressed, a button holding 5 gets Press(3) and the focus takes 5.
        if (old != 0) {
            // The item that held this action takes the focus's old one.
            for (qzGameObject* child = FirstChild(); child; child = child->NextSibling()) {
                if (child == focus || !child->IsA(qzUIButton::kClassId)) continue;
                auto* other = static_cast<qzUIButton*>(child);
                if (other->trigger == action) other->Press(old);
            }
            focus->trigger = action;
            continue;
        }
        focus->trigger = action;
        break;
    }
    // This covers a focus that held nothing before: no trade took place above, so another button
    // may still hold the same action and is given 0.
    if (!pressed) return;
    for (qzGameObject* child = FirstChild(); child; child = child->NextSibling()) {
        if (child == focus || !child->IsA(qzUIButton::kClassId)) continue;
        auto* other = static_cast<qzUIButton*>(child);
        if (other->trigger == focus->trigger) {
            other->Press(0);
            break;
        }
    }
}

qzUINode* qzUIRadialGroup::AddImageAtSlot(const char* bank) {
    Vec3 slot;
    if (!TakeSlot("AddImageAtSlot", &slot)) return nullptr;
    return AddImage(this, slot.x, bank, "default", slot.y);
}

qzUIButton* qzUIRadialGroup::AddButtonAtSlot(const char* bank, qzUICallback onPress, uint8_t action) {
    Vec3 slot;
    if (!TakeSlot("AddButtonAtSlot", &slot)) return nullptr;
    qzUIButton* button =
        AddButton(this, slot.x, qzUIRadioButton::kBackgroundBank, "default", slot.y, onPress, action);
    AddImage(this, slot.x, bank, "default", slot.y);
    return button;
}

qzUIRadioButton* qzUIRadialGroup::AddItemAtSlot(const char* bank, const char* animation) {
    Vec3 slot;
    if (!TakeSlot("AddItemAtSlot", &slot)) return nullptr;
    // The vector points from the slot to the centre at the origin; the length test avoids dividing
    // by zero for a slot on the centre itself.
    float vx = -slot.x, vy = -slot.y;
    const float length = std::hypot(vx, vy);
    if (length > 0.0f) {
        vx /= length;
        vy /= length;
    }
    // The angle from (-1, 0) to v: the item's left side faces the centre.
    float angle = std::acos(std::fmax(-1.0f, std::fmin(1.0f, -vx)));
    if (vy > 0.0f) angle = -angle;
    qzUIRadioButton* item = AddRadialItem(this, slot.x, slot.y);
    if (!item) return nullptr;
    // A rotation about z as a quaternion uses half the angle: 90 degrees gives z and w of about
    // 0.707.
    const Quat turn = {0.0f, 0.0f, std::sin(angle / 2), std::cos(angle / 2)};
    if (item->sprite) item->sprite->local.rotation = turn;
    if (item->highlight) item->highlight->local.rotation = turn;
    item->imageNode = AddImage(this, slot.x, bank, animation, slot.y);
    childDepth -= 1.0f;
    return item;
}
