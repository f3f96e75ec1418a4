// A named node under the UI root that holds images and buttons: it passes flag changes and fades on
// to its children, routes pointer presses to the button under the pointer and moves the keyboard and
// pad focus along the buttons' neighbour links.
#pragma once

#include <cstdint>

#include "engine/ui/qzUINode.h"

class qzRenderLayer;
class qzUIButton;
class qzUIRadioButton;

class qzUIGroup : public qzUINode {
    QZ_OBJECT_CLASS(qzUIGroup, qzUINode, qzClassId::qzUIGroup)

public:
    // The action that a step in each direction presses on a button that binds it: up, right, down, left.
    static constexpr uint8_t kDirectionActions[4] = {12, 10, 4, 8};

    // A transform at the origin, enabled, visible and active, no focus, the UI render layer.
    qzUIGroup();

    // Slot 19: the first child button under the point is pressed by the pointer and takes the focus.
    bool HitTest(const Vec3& point) override;
    // Slot 23: the children fade; the group itself does not.
    void FadeTo(float from, float to, float duration, qzUICallback onDone) override;
    // Slots 27-32: on the group and each direct child.
    void SetEnabled() override;
    void ClearEnabled() override;
    void Show() override;
    void Hide() override;
    void Activate() override;
    void Deactivate() override;
    // Slot 35: takes the root's navigation focus, links the buttons not linked yet and focuses the
    // first of them when the group has no focus.
    virtual void Focus(bool twoPasses);
    // Slot 36: one navigation step with the flags up, right, down, left.
    virtual void Navigate(const uint8_t steps[4]);
    // Slot 37: deselects the old focus, focuses and selects button (null: no focus).
    virtual void SetFocus(qzUIButton* button);
    // Slot 38.
    virtual qzUIButton* GetFocus() const { return focus; }

    // The red, green and blue of each direct child's sprite (alpha kept), a slider's colour, and the
    // whole word for a child's text.
    void SetTint(const uint32_t* colour);

    // Builders: a plain node showing animation of bank, or a button pressed through onPress and
    // action; at (x, y, the child depth), linked at the tail; the child depth drops by 1. Null when
    // the group or the bank name is missing or nothing could be made.
    static qzUINode* AddImage(qzUIGroup* group, float x, const char* bank, const char* animation, float y);
    static qzUIButton* AddButton(qzUIGroup* group, float x, const char* bank, const char* animation, float y,
                                 qzUICallback onPress, uint8_t action);

    // A radial item: a radio button on the radial background at (x, y, the child depth), built with no
    // toggled flag and linked at the tail; the child depth drops by 1. Null when it cannot be made.
    static qzUIRadioButton* AddRadialItem(qzUIGroup* group, float x, float y);

    float childDepth = 50.0f;
    qzUIButton* focus = nullptr;
    qzRenderLayer* layer = nullptr;
    int32_t navigationSound = -1;

protected:
    // Gives node a sprite playing animation of bank in the group's layer, a transform at (x, y, the
    // child depth) and links it at the tail; false when any part failed (node is then not linked).
    bool Place(qzUINode* node, float x, const char* bank, const char* animation, float y);
};
