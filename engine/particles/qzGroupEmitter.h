// Emitter kind 5: emits nothing itself. It places up to eight child emitters (the roots of other
// effects of its bank) under one transform, starts each after its own delay and gives the whole
// group a random jitter, rotation and scale each time it becomes active. It owns its children.
// Engine thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/particles/qzParticleEmitterBase.h"

inline constexpr uint32_t kGroupMaxChildren = 8;

// One child entry of the description: in the stored form reference is an effect index of the bank
// (an entry counts unless it is -1 with a zero high word); in the live form the two words hold an
// emitter pointer (an entry counts when it is not null).
struct GroupEmitterChildEntry {
    uint32_t reference;
    uint32_t highWord;
    float startDelay;
    float depthBias;
};
static_assert(sizeof(GroupEmitterChildEntry) == 16);

struct GroupEmitterDesc {
    uint32_t kind;
    uint32_t childrenByIndex;
    float offset[3];
    float jitterWidth[3];
    float rotationAngles[3];
    float rotationRange[3];
    float scale[3];
    float scaleRange[3];
    uint32_t scaleLink;
    uint32_t reserved;
    GroupEmitterChildEntry children[kGroupMaxChildren];
};
static_assert(sizeof(GroupEmitterDesc) == 216);

class qzGroupEmitter : public qzParticleEmitterBase {
    QZ_OBJECT_CLASS_SHARED_ID(qzGroupEmitter)

public:
    explicit qzGroupEmitter(qzParticleEffect* instance);
    ~qzGroupEmitter() override;

    void Update(float dt) override;
    uint32_t DescriptionSize() const override;
    void GetDescription(uint8_t* destination) const override;
    bool SetDescription(const uint8_t* description, bool copy) override;
    bool RemoveProperty(uint32_t index) override;
    bool MoveProperty(uint32_t index, int32_t delta) override;
    void Emit(float* elapsed, float dt) override;
    uint32_t LiveCount() const override;
    void ApplyVisibility() override;
    uint32_t PropertyCount() const override;

    // The child becomes the next child, owned: running when its active flag is set, else pending.
    // False (the caller keeps the child) when all eight places are taken.
    bool AddChild(qzParticleEmitterBase* child, float startDelay, float depthBias);
    // Running children go back to pending, losing their active flag and elapsed time; nested
    // groups do the same with theirs.
    void ReturnChildrenToPending();

    Vec3 offset = kZeroVector;
    Vec3 jitterWidth = kZeroVector;
    Vec3 jitter = kZeroVector;
    Quat rotation = kIdentityQuat;
    Vec3 rotationRange = kZeroVector;
    Quat randomRotation = kIdentityQuat;
    Vec3 scale = {1.0f, 1.0f, 1.0f};
    Vec3 scaleRange = kZeroVector;
    Vec3 randomScale = kZeroVector;
    uint32_t scaleLink = 0;
    uint8_t activeCount = 0;
    uint8_t pendingCount = 0;
    uint8_t childCount = 0;
    uint8_t describedCount = 0;
    uint8_t activeList[kGroupMaxChildren] = {};
    uint8_t pendingList[kGroupMaxChildren] = {};
    qzParticleEmitterBase* children[kGroupMaxChildren] = {};
    float savedElapsed[kGroupMaxChildren] = {};
    float startDelay[kGroupMaxChildren] = {};
    float childDepthBias[kGroupMaxChildren] = {};
    uint8_t owned[kGroupMaxChildren] = {};
    int32_t describedEffect[kGroupMaxChildren] = {};
    float describedDelay[kGroupMaxChildren] = {};
    float describedBias[kGroupMaxChildren] = {};

private:
    void DeleteChildren();
    // Draws the jitter, the random rotation and the random scale of a new activation.
    void DrawActivation();
    void PushGroupTransform() const;
    void CopyVisibility(qzParticleEmitterBase* child) const;

    // The description buffer each copied child was made from; it lives as long as the child.
    std::unique_ptr<uint8_t[]> m_childDescriptions[kGroupMaxChildren];
};

// One jitter value of an axis of width w: k x w / 100 - w / 2 with k a signed remainder of 100, so
// in [-1.49 w, 0.49 w] in steps of w / 100.
float GroupJitter(float width);
