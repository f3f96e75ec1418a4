/*
 * Plays up to three fades in slot order and commits the requested state between the first and the
 * second. SetTransitions fills the slots and activates the first fade; UpdateState then moves on
 * from a finished fade-out or fade-in, while the end of the hold is left to the state manager,
 * which calls NextTransition. m_current names the playing slot and m_pending a state that
 * overrides or follows the request. Each fade belongs both to its slot and to the scene root, so
 * it has to leave both before it is deleted.
 */
#include "engine/state/qzScreenTransition.h"

#include <new>

#include "engine/core/qzLog.h"
#include "engine/object/qzFade.h"
#include "engine/object/qzSceneRoot.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzRenderList.h"
#include "engine/state/qzStateManager.h"

namespace {

// The transition camera's view volume, in world units.
constexpr float kViewWidth = 192.0f;
constexpr float kViewHeight = 108.0f;
constexpr float kNear = 1.0f;
constexpr float kFar = 200.0f;
constexpr float kEyeZ = -100.0f;

} // namespace

qzScreenTransition::qzScreenTransition(qzRenderLayer* layer)
    : m_layer(layer ? layer : qzRenderList::Layer(qzRenderLayer::kBit_Fade)) {
    InitCamera();
    if (m_layer) m_layer->SetCamera(&m_camera);
    m_root = new (std::nothrow) qzSceneRoot();
    if (m_root) AddSceneRoot(m_root);
}

qzScreenTransition::~qzScreenTransition() {
    ClearSlots();
    // The manager must let go of this object before the request below, which would otherwise
    // install new fades in a transition that is being destroyed.
    if (qzStateManager::Transition() == this) qzStateManager::SetTransition(nullptr);
    // Without this transition in the manager the request commits at once.
    if (m_pending >= 0 && !qzStateManager::IsShuttingDown()) {
        const int32_t pending = m_pending;
        m_pending = -1;
        qzStateManager::RequestState(pending);
    }
    // The layer is reset only while it still uses this camera, which dies with the object; a
    // camera set by someone else stays.
    if (m_layer && (m_layer->CameraSlot(0) == &m_camera || m_layer->MonoCamera() == &m_camera))
        m_layer->SetCamera(nullptr);
}

void qzScreenTransition::InitCamera() {
    m_camera.eye = {0.0f, 0.0f, kEyeZ};
    m_camera.look = {0.0f, 0.0f, 1.0f};
    m_camera.nearDistance = kNear;
    m_camera.farDistance = kFar;
    Matrix4::LookAt(m_camera.view, m_camera.eye, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    Matrix4::Orthographic(m_camera.projection, kViewWidth, kViewHeight, kNear, kFar);
}

// ---- fades -----------------------------------------------------------------------------------------

qzComponent* qzScreenTransition::MakeFade(qzRenderLayer* layer, uint32_t colour, int32_t mode,
                                          float duration) {
    return new (std::nothrow) qzFade(layer ? layer : m_layer, colour, mode, duration);
}

// Ownership of component passes to this call: it comes back as a fade held by the scene root, or
// it is deleted and the slot stays empty.
qzFade* qzScreenTransition::Adopt(int32_t index, qzComponent* component) {
    if (!component) return nullptr;
    qzFade* fade = dynamic_cast<qzFade*>(component);
    if (!fade) {
        qzPrintf("qzScreenTransition::SetTransitions(ERROR) : slot %d was given a component that is not a "
                 "fade\n",
                 index);
        delete component;
        return nullptr;
    }
    if (!m_root || !m_root->AddComponent(fade)) {
        qzPrintf("qzScreenTransition::SetTransitions(ERROR) : the fade of slot %d has no owner to tick it\n",
                 index);
        delete fade;
        return nullptr;
    }
    fade->SetActive(false);
    fade->ClearTicked();
    return fade;
}

void qzScreenTransition::SetTransitions(qzComponent* fadeOut, qzComponent* hold, qzComponent* fadeIn) {
    qzComponent* given[kSlotCount] = {fadeOut, hold, fadeIn};
    for (int32_t i = 0; i < kSlotCount; ++i) {
        RemoveSlot(i);
        m_slots[i] = Adopt(i, given[i]);
    }
    // The old current fade is gone with its slot: a running transition starts over with the new set
    // rather than waiting on a fade that never becomes active.
    m_current = kIdle;
    // With only a hold and a fade-in given, slot 1 becomes current here and the switch is
    // committed right below, since no fade-out will end to trigger it.
    for (int32_t i = 0; i < kSlotCount; ++i) {
        if (!m_slots[i]) continue;
        m_current = i;
        m_slots[i]->SetActive(true);
        break;
    }
    // Also when the fade-out offered could not be taken: the request must not be left uncommitted.
    if (!m_slots[kSlotFadeOut]) ApplyPendingState();
}

// Idle answers false, which keeps UpdateState from acting when nothing plays.
bool qzScreenTransition::IsCurrentFadeDone() const {
    if (m_current == kIdle) return false;
    const qzFade* fade = m_slots[m_current];
    return !fade || fade->IsDone();
}

void qzScreenTransition::NextTransition() {
    // From slot 0 with slot 1 empty this lands on slot 2; from slot 2 it reaches kSlotCount and
    // the transition goes idle.
    int32_t next = m_current == kIdle ? 0 : m_current + 1;
    while (next < kSlotCount && !m_slots[next]) ++next;
    if (m_current != kIdle) RemoveSlot(m_current);
    if (next >= kSlotCount) {
        ClearSlots();
        return;
    }
    m_current = next;
    m_slots[next]->SetActive(true);
}

// An index out of range or an empty slot is ignored, so ClearSlots can run over all slots at any
// time.
void qzScreenTransition::RemoveSlot(int32_t index) {
    if (index < 0 || index >= kSlotCount || !m_slots[index]) return;
    qzFade* fade = m_slots[index];
    m_slots[index] = nullptr;
    if (m_root) m_root->RemoveComponent(fade);
    delete fade;
}

void qzScreenTransition::ClearSlots() {
    for (int32_t i = 0; i < kSlotCount; ++i) RemoveSlot(i);
    m_current = kIdle;
}

qzGameObject* qzScreenTransition::RootObject() const {
    return m_root;
}

qzFade* qzScreenTransition::Slot(int32_t index) const {
    return index >= 0 && index < kSlotCount ? m_slots[index] : nullptr;
}

// ---- the frame -------------------------------------------------------------------------------------

bool qzScreenTransition::ApplyPendingState() {
    // The pending state is used up only when there is a request to replace; otherwise it stays for
    // UpdateState to request once idle. A value of -1 passed on leaves the request as it is.
    if (qzStateManager::RequestedState() < 0) return false;
    const int32_t replacement = m_pending;
    m_pending = -1;
    return qzStateManager::ApplyRequestedState(replacement);
}

void qzScreenTransition::UpdateTransition() {
    UpdateState();
}

void qzScreenTransition::UpdateState() {
    // The step comes before the fades are ticked, so a fade activated here is already current when
    // the world's update runs below.
    if (IsCurrentFadeDone()) {
        switch (m_current) {
        case kSlotFadeOut:
            ApplyPendingState();
            NextTransition();
            break;
        case kSlotFadeIn:
            NextTransition();
            break;
        default:
            // The hold waits until the state manager ends it.
            break;
        }
    }
    qzWorld::UpdateState();
    // While the manager still counts down a switch it would ignore the request: the state waits.
    if (m_current == kIdle && m_pending >= 0 && !qzStateManager::IsSwitching()) {
        // Cleared first: a refused request is not asked again every frame.
        const int32_t pending = m_pending;
        m_pending = -1;
        qzStateManager::RequestState(pending);
    }
}
