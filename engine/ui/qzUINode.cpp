/*
 * Drives a UI element from its flags. The flag setters only change bits; the next Update carries
 * visibility to the sprite, has ComputeVisualState pick a state, and starts that state's animation
 * and sound if it differs from the one saved by the update before. Move, scale and fade run as
 * components that are made on first use and reused afterwards. Position, Scale and
 * PushHitTransform read the transform and fall back to an identity placement when the node has
 * none.
 */
#include "engine/ui/qzUINode.h"

#include <new>

#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzTransformComponent.h"
#include "engine/render/qzAnimNamedSet.h"
#include "engine/render/qzTransformStack.h"
#include "engine/ui/qzUIFadeComponent.h"
#include "engine/ui/qzUIScaleComponent.h"
#include "engine/ui/qzUISound.h"
#include "engine/ui/qzUITranslateComponent.h"

namespace {

// The order must match qzUIVisualState, because the state value is the index into this table.
const char* const kStateNames[kUIState_Count] = {"default",   "enabled", "disabled", "visible",
                                                 "invisible", "active",  "inactive", "pressed",
                                                 "down",      "up",      "hover",    "selected"};

// The node's component of class T, made and attached as owned on first use.
template <typename T> T* TweenOf(qzUINode* node) {
    if (auto* found = static_cast<T*>(node->FindComponent(T::kClassId))) return found;
    T* made = new (std::nothrow) T();
    // A component that AddComponent refuses still belongs to this function, so it is deleted here;
    // callers get null for this and for a failed allocation.
    if (made && !node->AddComponent(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

} // namespace

const char* qzUIStateName(int32_t state) {
    return state >= 0 && state < kUIState_Count ? kStateNames[state] : kStateNames[0];
}

qzUINode::qzUINode() {
    m_inheritFlags = qzTransformStack::kInheritTranslate | qzTransformStack::kInheritRotate |
                     qzTransformStack::kInheritScale;
    // The sound starts at -1, which Update's soundId >= 0 test takes as no sound.
    for (int32_t i = 0; i < kUIState_Count; ++i) states[i] = {kStateNames[i], nullptr, -1};
}

void qzUINode::Update(float step) {
    if (sprite) {
        const bool shown = flags & kFlagVisible;
        // Acting only on a change keeps RemoveFromLayer from being called on every frame the node
        // stays hidden.
        if (shown != (sprite->visible != 0)) {
            sprite->visible = shown ? 1 : 0;
            if (!shown) sprite->RemoveFromLayer();
        }
    }
    ComputeVisualState();
    // Both fields start at default, so a new node plays nothing here until its state first leaves
    // default.
    if (visualState != previousVisualState) {
        const qzUIStateEntry& entry = states[visualState];
        if (sprite && bankName) {
            // A state whose animation is missing from the sprite falls back to the default state's
            // animation; if that is null too, the sprite keeps what it is playing.
            const char* name = entry.animation && sprite->HasAnimation(entry.animation)
                                   ? entry.animation
                                   : states[kUIState_Default].animation;
            if (name) sprite->PlayByName(bankName, name, 1.0f);
        }
        if (entry.soundId >= 0 && (flags & kFlagVisible)) qzUISound::Play(this, entry.soundId, 1.0f);
    }
    // This runs on every update spent in the default state, not only on entering it.
    if (visualState == kUIState_Default && states[kUIState_Default].callback)
        states[kUIState_Default].callback(this, 0);
    qzGameObject::Update(step);
    // The previous values are saved last, so the callback and the base update above can still
    // compare them with the current ones.
    previousVisualState = visualState;
    previousFlags = flags;
}

// The order of the tests is the priority: a node that is selected but not enabled becomes
// Disabled, not Selected. When no branch applies, visualState keeps its value; nothing here sets
// it back to default.
void qzUINode::ComputeVisualState() {
    if (!(flags & kFlagEnabled))
        visualState = kUIState_Disabled;
    else if (!(flags & kFlagActive))
        visualState = kUIState_Inactive;
    else if ((flags & kFlagSelected) && visualState == kUIState_Default)
        visualState = kUIState_Selected;
}

// A plain node is never hit, so the root's pointer dispatch goes on to its next child; derived
// classes override this.
bool qzUINode::HitTest(const Vec3&) {
    return false;
}

void qzUINode::Reserved20() {}

void qzUINode::MoveBy(float dx, float dy, float duration, int32_t ease, qzUICallback onDone) {
    auto* tween = TweenOf<qzUITranslateComponent>(this);
    if (!tween) return;
    const Vec3 start = Position();
    if (m_transform) m_transform->SetPosition(start);
    // The move is relative: from {2, 3, z}, dx 1 and dy 0 end at {3, 3, z}. Of the three tweens
    // only this one is given tweenDelay.
    tween->Start(start, start + Vec3{dx, dy, 0.0f}, duration, tweenDelay, ease, onDone);
}

void qzUINode::ScaleTo(float from, float to, float duration, int32_t ease, qzUICallback onDone) {
    auto* tween = TweenOf<qzUIScaleComponent>(this);
    if (!tween) return;
    // The start scale is applied at once, so the node does not show its old scale until the tween
    // first runs.
    if (m_transform) m_transform->SetScale({from, from, from});
    tween->Start(from, to, duration, ease, onDone);
}

// Fades the whole subtree of UI nodes; a child of another class is skipped together with what lies
// under it. Each node's tween receives onDone, so the callback must cope with being called for
// several nodes.
void qzUINode::FadeTo(float from, float to, float duration, qzUICallback onDone) {
    if (auto* tween = TweenOf<qzUIFadeComponent>(this)) tween->Start(from, to, duration, onDone);
    for (qzGameObject* child = FirstChild(); child; child = child->NextSibling())
        if (child->IsA(qzUINode::kClassId)) static_cast<qzUINode*>(child)->FadeTo(from, to, duration, onDone);
}

void qzUINode::Reserved24(uint32_t, uint32_t) {}

// On false the outputs are left untouched. Sizes are stored in pixels, so a box 128 wide gives 2
// units.
bool qzUINode::GetCollisionSize(float* width, float* height) {
    if (!sprite) return false;
    const uint8_t* entry = sprite->FindNamedEntryByName("world_collision");
    if (!entry) return false;
    switch (qzAnimNamedSet::Type(entry)) {
    case kAnimNamed_Box:
        *width = qzAnimNamedSet::Float(entry, 12) / kPixelsPerUnit;
        *height = qzAnimNamedSet::Float(entry, 16) / kPixelsPerUnit;
        return true;
    case kAnimNamed_Circle:
        *width = *height = qzAnimNamedSet::Float(entry, 12) / kPixelsPerUnit;
        return true;
    default:
        return false;
    }
}

void qzUINode::SetPosition(float x, float y) {
    if (!m_transform) return;
    Vec3 position;
    m_transform->GetPosition(&position);
    m_transform->SetPosition({x, y, position.z});
}

void qzUINode::SetEnabled() {
    flags |= kFlagEnabled;
}
void qzUINode::ClearEnabled() {
    flags &= uint8_t(~kFlagEnabled);
}
void qzUINode::Show() {
    flags |= kFlagVisible;
}
void qzUINode::Hide() {
    flags &= uint8_t(~kFlagVisible);
}
void qzUINode::Activate() {
    flags |= kFlagActive;
}
void qzUINode::Deactivate() {
    flags &= uint8_t(~kFlagActive);
}
void qzUINode::Select() {
    flags |= kFlagSelected;
}
void qzUINode::Deselect() {
    flags &= uint8_t(~kFlagSelected);
}

// The caller must pop kSceneStack afterwards, as qzUIRadioGroup::HitTest does. The scales multiply
// per axis: a node scale of 2 with a sprite scale of 0.5 pushes 1.
void qzUINode::PushHitTransform() {
    Vec3 position = kZeroVector, scale = {1.0f, 1.0f, 1.0f};
    Quat rotation = kIdentityQuat;
    if (m_transform) {
        m_transform->GetPosition(&position);
        m_transform->GetScale(&scale);
        m_transform->GetRotation(&rotation);
    }
    if (sprite)
        scale = {scale.x * sprite->local.scale.x, scale.y * sprite->local.scale.y,
                 scale.z * sprite->local.scale.z};
    qzTransformStack::Push(position, rotation, scale, m_inheritFlags, qzTransformStack::kSceneStack);
}

Vec3 qzUINode::Position() const {
    Vec3 position = kZeroVector;
    if (m_transform) m_transform->GetPosition(&position);
    return position;
}

Vec3 qzUINode::Scale() const {
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    if (m_transform) m_transform->GetScale(&scale);
    return scale;
}

bool qzUINode::SetSprite(qzAnimInstance* instance) {
    // On failure the caller still owns the instance and sprite is unchanged;
    // qzUIRadioButton::Build relies on both.
    if (!instance || !AddComponent(instance)) return false;
    sprite = instance;
    return true;
}

bool qzUINode::MakeTransform(const Vec3& position) {
    // A node that already has a transform is only moved. For a new one, the SetPosition call below
    // relies on AddComponent having filled m_transform.
    if (!m_transform) {
        auto* transform = new (std::nothrow) qzTransformComponent();
        if (!transform) return false;
        if (!AddComponent(transform)) {
            delete transform;
            return false;
        }
    }
    m_transform->SetPosition(position);
    return true;
}
