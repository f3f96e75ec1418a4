// The pressable node: the pointer, focus navigation and bound actions press it; its visual state runs
// the press cycle pressed (one frame), down (while pressed again each frame), up (one frame), and the
// state's callback reports the press with the input that caused it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/ui/qzUINode.h"

class qzAnimInstance;

// The hit test of a button against the "world_collision" entry of sprite, under node's hit transform.
bool qzUIButtonHitsSprite(qzUINode* node, qzAnimInstance* sprite, const Vec3& point);

class qzUIButton : public qzUINode {
    QZ_OBJECT_CLASS(qzUIButton, qzUINode, qzClassId::qzUIButton)

public:
    // Links, in this order.
    enum Direction { kUp = 0, kRight = 1, kDown = 2, kLeft = 3, kDirectionCount = 4 };
    // What a press by the pointer or the Enter key gives as trigger; otherwise the action index.
    static constexpr uint8_t kTriggerPointer = 1;
    static constexpr uint8_t kTriggerEnter = 13;

    // Slot 11: the node update, the current state's callback with the trigger, then only the
    // enabled, visible and active flags are kept.
    void Update(float step) override;
    // Slot 18: the press cycle, then the base rule.
    void ComputeVisualState() override;
    // Slot 19: the sprite's "world_collision" box or circle, edges exclusive.
    bool HitTest(const Vec3& point) override;
    // Slot 35: pass 1 links each direction to the nearest facing sibling button, pass 2 wraps.
    virtual void LinkNeighbours(int32_t pass);
    // Slot 36: each direction without a link takes the far end of the chain in the opposite one.
    virtual void LinkWrap();
    // Slot 37: the game object's tag word.
    virtual void SetTag(int32_t tag);

    // Marks the button pressed this frame by trigger.
    void Press(uint8_t by) {
        flags |= kFlagPressed;
        trigger = by;
    }
    bool BindsAction(uint8_t action) const;
    int32_t GetTag() const { return m_id; }

    std::vector<uint8_t> boundActions;
    uint8_t trigger = 0;
    uint8_t lastTrigger = 0;
    qzUIButton* links[kDirectionCount] = {};
    uint8_t linked = 0;
    uint8_t clickable = 1;

protected:
    // Steps 2 and 3 of the update, after the node update.
    void FinishUpdate();
};
