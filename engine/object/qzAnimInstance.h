// The component that shows one animation of an animation bank at its owner's transform. It plays an
// animation by name, advances frames by their durations, requests the texture page of the current
// frame (keeping the page shown before as a fallback until the new one is ready) and keeps its
// embedded sprite quad in its render layer while it is visible. Collision, attack and light code read
// the named entries of its current frame, animation, page and bank. Engine thread only.
#pragma once

#include <cstdint>

#include "engine/core/qzMath.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzAnimEntryRef.h"
#include "engine/render/qzSpriteQuadRenderable.h"
#include "engine/render/qzTransformStack.h"

class qzRenderLayer;

// Where an instance stands in its animation, and how time moves it on.
struct qzAnimPlayback {
    static constexpr int32_t kLoopForever = -1;

    qzAnimAnimation animation; // none: only the total time runs
    int32_t loopsLeft = kLoopForever;
    float speed = 1.0f; // 1 = real time
    uint32_t frameIndex = 0;
    uint32_t loopStartFrame = 0;
    float totalTime = 0.0f;      // seconds
    float frameTime = 0.0f;      // seconds in the current frame
    float loopTimeOffset = 0.0f; // taken off the frame time when the animation wraps
    uint32_t loopCounter = 0;
    uint8_t frameChanged = 0;

    // Moves on by speed x step seconds, at most one frame per call (the rest carries over). At the
    // end of the frames a finite animation counts down its loops and rests on its last frame at 0;
    // an endless one (or one with loops left) wraps to the loop-start frame.
    void Advance(float step);
};

class qzAnimInstance : public qzComponent {
    QZ_OBJECT_CLASS(qzAnimInstance, qzComponent, qzClassId::qzAnimInstance)

public:
    // No render layer: the quad is drawn by whoever draws it (a UI node).
    qzAnimInstance();
    // The quad joins layer while the instance is visible.
    explicit qzAnimInstance(qzRenderLayer* layer);
    // Releases pages and banks and takes the quad out of every layer.
    ~qzAnimInstance() override;

    // Plays an animation of the bank named bankName (taken from the bank cache with the instance's
    // category): the bank's first animation when useFirstAnimation is set, else the one whose name
    // hash is animationHash (none when the bank has no such animation). The bank shown before stays
    // referenced as the previous bank, so its pages can be drawn until the new page is ready.
    // Playback restarts: endless loops, the given speed, frame 0.
    void Play(const char* bankName, bool useFirstAnimation, uint32_t animationHash, float speed);
    // Play with the HashString of animationName.
    void PlayByName(const char* bankName, const char* animationName, float speed);

    // Slot 10: requests the current frame's page, places the quad at the instance's transform under
    // the top of transform stack 2, advances the playback and keeps the quad in or out of its layer.
    void Update(float step) override;

    // The data of the named entry with this key (HashString of its name; the data begins with the
    // u32 entry type): searched in the current frame, the current animation, the current frame's page
    // (page 0 for an animation without frames), then the bank. None when nothing matches.
    // Read it with qzAnimNamedSet's readers.
    const uint8_t* FindNamedEntry(uint32_t key) const;
    const uint8_t* FindNamedEntryByName(const char* name) const;
    // Property groups of a model's frame data (qzAnimFrameData): the first with key, slots 3 down to 0;
    // every one with key (at most 10) as live references.
    static const uint8_t* FindEntry(const qzAnimFrameData& block, uint32_t key) {
        return qzAnimFrameData::FindEntry(block, key);
    }
    static uint32_t FindEntries(qzAnimFrameData& block, uint32_t key, qzAnimEntryRef* references,
                                const char* name) {
        return qzAnimFrameData::FindEntries(block, key, references, name);
    }
    // Whether the current bank has an animation with the HashString of name.
    bool HasAnimation(const char* name) const;

    // Put the quad into, or take it out of, the instance's render layer; nothing when it already is.
    void AddToLayer();
    void RemoveFromLayer();
    // Gives back the current and fallback pages and both bank references.
    void ReleasePages();

    qzAnimBank* Bank() const { return m_bank; }
    qzAnimBank* PreviousBank() const { return m_previousBank; }
    const qzAnimPlayback& Playback() const { return m_playback; }
    qzAnimPlayback& Playback() { return m_playback; }
    uint32_t AnimationHash() const { return m_animationHash; }
    qzRenderLayer* Layer() const { return m_layer; }
    bool InLayer() const { return m_inLayer != 0; }
    qzSpriteQuadRenderable& Quad() { return m_quad; }
    const qzSpriteQuadRenderable& Quad() const { return m_quad; }
    qzAnimPage* CurrentPage() const { return m_quad.currentPage; }
    qzAnimPage* FallbackPage() const { return m_quad.fallbackPage; }

    // The instance's own transform, pushed onto stack 2 with the component's group mask as inherit
    // flags (7 at construction: translation, rotation and scale follow the owner; SetGroupMask changes it).
    qzTransform local = {kZeroVector, kIdentityQuat, {1.0f, 1.0f, 1.0f}};
    // Read back from the top of stack 2 during the last update.
    Vec3 worldPosition = kZeroVector;
    Quat worldRotation = kIdentityQuat;
    Vec3 worldScale = {1.0f, 1.0f, 1.0f};
    Matrix4 worldMatrix = Matrix4().InitIdentity();
    // Applied on top of the world transform for the quad only.
    qzTransform offset = {kZeroVector, kIdentityQuat, {1.0f, 1.0f, 1.0f}};
    uint8_t visible = 1;
    uint8_t dynamicQuads = 0; // page quads built into a dynamic vertex buffer
    uint32_t category = 0;    // bank category (0-3) for the bank cache

private:
    void Construct(qzRenderLayer* layer);
    // The page the current frame shows (page 0 for an animation without frames), or none.
    qzAnimPage* FramePage() const;

    qzAnimBank* m_bank = nullptr;
    qzAnimBank* m_previousBank = nullptr;
    qzAnimPlayback m_playback;
    uint32_t m_animationHash = 0;
    qzRenderLayer* m_layer = nullptr;
    uint8_t m_inLayer = 0;
    qzSpriteQuadRenderable m_quad;
};
