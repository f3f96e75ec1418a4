// The base node of the UI kit: a game object with flags, a visual state chosen each frame, one entry
// per state (animation name, callback, sound) and an optional sprite. Positions are units of 64
// virtual pixels in a 1920 x 1080 space centred on the origin, y up. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzGameObject.h"

class qzAnimInstance;
class qzUINode;

// Called with the node and what pressed it (0 for the default state's call).
using qzUICallback = void (*)(qzUINode* node, uint8_t trigger);

enum qzUIVisualState : int32_t {
    kUIState_Default = 0,
    kUIState_Enabled = 1,
    kUIState_Disabled = 2,
    kUIState_Visible = 3,
    kUIState_Invisible = 4,
    kUIState_Active = 5,
    kUIState_Inactive = 6,
    kUIState_Pressed = 7,
    kUIState_Down = 8,
    kUIState_Up = 9,
    kUIState_Hover = 10,
    kUIState_Selected = 11,
    kUIState_Count = 12,
};

// The default animation name of a state; "default" out of range.
const char* qzUIStateName(int32_t state);

struct qzUIStateEntry {
    const char* animation;
    qzUICallback callback;
    int32_t soundId;
};

class qzUINode : public qzGameObject {
    QZ_OBJECT_CLASS(qzUINode, qzGameObject, qzClassId::qzUINode)

public:
    static constexpr uint8_t kFlagEnabled = 0x01;
    static constexpr uint8_t kFlagVisible = 0x02;
    static constexpr uint8_t kFlagActive = 0x04;
    static constexpr uint8_t kFlagPressed = 0x08;
    static constexpr uint8_t kFlagHeld = 0x10;
    static constexpr uint8_t kFlagReleased = 0x20;
    static constexpr uint8_t kFlagSelected = 0x80;
    static constexpr float kPixelsPerUnit = 64.0f;

    qzUINode();

    // Slot 11: sprite visibility, visual state with its animation and sound, the default callback,
    // then the game-object update.
    void Update(float step) override;

    // Slot 18: disabled gives 2, else inactive 6, else selected with state 0 gives 11.
    virtual void ComputeVisualState();
    // Slot 19: the point is in UI units with y growing downward.
    virtual bool HitTest(const Vec3& point);
    // Slot 20.
    virtual void Reserved20();
    // Slots 21-23: the tweens.
    virtual void MoveBy(float dx, float dy, float duration, int32_t ease, qzUICallback onDone);
    virtual void ScaleTo(float from, float to, float duration, int32_t ease, qzUICallback onDone);
    virtual void FadeTo(float from, float to, float duration, qzUICallback onDone);
    // Slot 24: two arguments, nothing.
    virtual void Reserved24(uint32_t a, uint32_t b);
    // Slot 25: the sprite's "world_collision" entry in units (a circle gives its radius twice).
    virtual bool GetCollisionSize(float* width, float* height);
    // Slot 26: x and y of the transform, z kept.
    virtual void SetPosition(float x, float y);
    // Slots 27-34: the flags.
    virtual void SetEnabled();
    virtual void ClearEnabled();
    virtual void Show();
    virtual void Hide();
    virtual void Activate();
    virtual void Deactivate();
    virtual void Select();
    virtual void Deselect();

    // Pushes the hit transform on stack 2: position and rotation, scale times the sprite's scale.
    void PushHitTransform();
    // The transform's position, the origin without one.
    Vec3 Position() const;
    // The transform's scale, one without one.
    Vec3 Scale() const;
    // Attaches the sprite as an owned component and remembers it.
    bool SetSprite(qzAnimInstance* sprite);
    // Makes and attaches a transform at position; false when it cannot be made.
    bool MakeTransform(const Vec3& position);

    uint8_t flags = kFlagEnabled | kFlagVisible | kFlagActive;
    uint8_t previousFlags = 0;
    int32_t visualState = kUIState_Default;
    int32_t previousVisualState = kUIState_Default;
    const char* bankName = nullptr;
    qzAnimInstance* sprite = nullptr;
    qzUIStateEntry states[kUIState_Count];
    float tweenDelay = 0.0f;
};
