// The screen transition: the world that hides a switch of game state behind full-screen fades. It
// holds three fade slots, played in order: fade out (the old state disappears; when it has finished the
// switch is committed to the state manager), hold (black until the state manager ends it once the new
// state is ready) and fade in; a missing slot is skipped. It is made once by the game's init callback
// and handed to qzStateManager::SetTransition, which installs the fades of each request and runs the
// transition after the states each frame. It answers with the plain world's class id.
//
// The fades are components of one scene root, so the world's own update ticks them; they draw in the
// transition layer (layer bit 7) through the transition's orthographic camera. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/object/qzWorld.h"
#include "engine/render/qzCamera.h"
#include "engine/state/qzStateTransition.h"

class qzFade;
class qzGameObject;
class qzRenderLayer;
class qzSceneRoot;

class qzScreenTransition : public qzWorld, public qzStateTransition {
    QZ_OBJECT_CLASS_SHARED_ID(qzScreenTransition)

public:
    static constexpr int32_t kSlotCount = 3;

    // Draws in layer (none: the transition layer of the render list), which gets the transition's
    // camera; one scene root for the fades, empty slots, idle, no pending state.
    explicit qzScreenTransition(qzRenderLayer* layer = nullptr);
    // Deletes the fades, hands a pending state to the state manager as a request (not while the
    // manager is shutting down), leaves the manager and gives the layer back its default camera.
    ~qzScreenTransition() override;

    // ---- what the state manager calls (qzStateTransition.h) ----
    // A qzFade in layer (none: the transition's layer); null when it cannot be made.
    qzComponent* MakeFade(qzRenderLayer* layer, uint32_t colour, int32_t mode, float duration) override;
    // Replaces the three slots (fades already there are deleted; a component that is not a qzFade is
    // deleted with a log line and leaves its slot empty). New fades join the scene root inactive and not
    // ticked; the first present one becomes current and active, also when a transition was running (it
    // starts over). Without a fade-out in place the switch is committed at once (ApplyPendingState).
    void SetTransitions(qzComponent* fadeOut, qzComponent* hold, qzComponent* fadeIn) override;
    int32_t CurrentSlot() const override { return m_current; }
    // True when the current slot's fade is done; a current slot left empty counts as done, so that a
    // fade removed from outside never stalls the transition.
    bool IsCurrentFadeDone() const override;
    // The next present fade after the current one becomes current and active, the old current fade is
    // deleted; after the last one every slot is cleared and the transition is idle.
    void NextTransition() override;
    // UpdateState.
    void UpdateTransition() override;

    // Slot 20, the transition's per-frame update: a finished fade-out commits the switch and moves on,
    // a finished hold waits for the state manager, a finished fade-in ends the transition; then the
    // world's own update ticks the fades; then, when idle with a pending state, that state is requested
    // from the state manager (once the manager has finished counting down a switch).
    void UpdateState() override;

    // Commits the switch when the state manager has one requested: a pending state replaces the
    // requested one (and is cleared). False when nothing is requested.
    bool ApplyPendingState();
    // The state to switch to instead of the requested one when the fade-out ends, or to request once the
    // transition is idle; -1 for none.
    void SetPendingState(int32_t state) { m_pending = state; }
    int32_t PendingState() const { return m_pending; }

    // Deletes the fade in slot index (it leaves the scene root first); the current index stays.
    void RemoveSlot(int32_t index);
    // Deletes every fade; idle.
    void ClearSlots();
    // The game object that owns the fades; null only when it could not be made.
    qzGameObject* RootObject() const;
    qzFade* Slot(int32_t index) const;

    // The camera of the transition layer: look-at from (0, 0, -100) to the origin, up y; orthographic
    // over 192 x 108 units, near 1, far 200.
    void InitCamera();
    const qzCamera& Camera() const { return m_camera; }
    qzRenderLayer* Layer() const { return m_layer; }

private:
    // Takes a slot's fade into the scene root; null (the fade deleted) when it cannot be taken.
    qzFade* Adopt(int32_t index, qzComponent* component);

    qzRenderLayer* m_layer;
    qzCamera m_camera;
    qzSceneRoot* m_root = nullptr;
    qzFade* m_slots[kSlotCount] = {};
    int32_t m_current = kIdle;
    int32_t m_pending = -1;
};
