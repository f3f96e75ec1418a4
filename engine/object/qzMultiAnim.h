// A multi-part 2D animation: sprite parts posed by keys. A key table (duration in 1/60 s, pose index)
// plays pose after pose, interpolating each part's position, angle, scale and alpha towards the next
// key; a duration of 0xffff after a key holds it, 0xfffe loops to the first key. A blend eases from
// the current pose to any pose. Trigger records play bank animations on single parts while chosen keys
// play. The key and pose tables are the owner's, in memory, as is the bank triggers read.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/qzMath.h"
#include "engine/object/qzAnimInstance.h"
#include "engine/object/qzComponent.h"
#include "engine/render/qzSpriteQuadRenderable.h"

class qzAnimBank;
class qzRenderLayer;

struct qzMultiAnimKey {
    static constexpr uint16_t kHold = 0xffff;
    static constexpr uint16_t kLoop = 0xfffe;
    uint16_t duration; // 1/60 s
    uint16_t pose;
};
static_assert(sizeof(qzMultiAnimKey) == 4);

// One part in one pose.
struct qzMultiAnimPose {
    int16_t x, y;   // pixels
    uint16_t angle; // 65535 - angle is the turn in 1/65535 of a full circle
    int8_t depth;
    uint8_t frame;
    uint16_t scale; // 4096 = 1
    uint8_t alpha;  // 0..31
    uint8_t visible;
    uint8_t flipX, flipY;
    uint8_t pad[2];
};
static_assert(sizeof(qzMultiAnimPose) == 16);

struct qzMultiAnimPart {
    qzSpriteQuadRenderable sprite;
    Quat baseRotation = kIdentityQuat;
    Vec3 baseOffset;
    uint8_t colour[4] = {255, 255, 255, 255}; // red, green, blue, alpha
    // What the last update made of the part.
    float angle = 0.0f; // degrees
    uint8_t frame = 0;
    bool inLayer = false;
};

// A bank animation played on one part while its keys play.
struct qzMultiAnimTrigger {
    uint32_t part = 0;
    const qzMultiAnimKey* keys = nullptr; // null: any key table
    int32_t firstKey = -1;                // -1: any
    int32_t endKey = -1;                  // -1: none
    int32_t loops = -1;                   // -1: endless
    float timeLimit = 0.0f;               // 0 or less: none
    uint32_t animationHash = 0;

    bool active = false;
    bool started = false;
    qzAnimPlayback playback;
};

class qzMultiAnim : public qzComponent {
    QZ_OBJECT_CLASS(qzMultiAnim, qzComponent, qzClassId::qzMultiAnim)

public:
    // A part's pose angle a in degrees: 360 / (65535 / (65535 - a)), with 360 as 0.
    static float PoseAngle(uint16_t a);

    qzMultiAnim() = default;
    // The parts leave the render layer; queued releases are freed.
    ~qzMultiAnim() override;

    // Slot 10: releases, key playback, part matrices, layer membership and triggers.
    void Update(float step) override;

    // New parts (the old ones are released after the next update, once nothing draws them).
    void SetParts(uint32_t count);
    qzMultiAnimPart* Part(uint32_t index) { return index < m_partCount ? &m_parts[index] : nullptr; }
    uint32_t GetPartCount() const { return m_partCount; }
    // count keys; poses as poseCount poses of every part, pose-major. Playback restarts at key 0.
    void SetKeys(const qzMultiAnimKey* keys, uint32_t count);
    void SetPoses(const qzMultiAnimPose* poses, uint32_t poseCount);
    void SetLayer(qzRenderLayer* layer) { m_layer = layer; }
    void SetBank(const qzAnimBank* bank) { m_bank = bank; }
    // Eases from the current pose to pose over duration seconds.
    void Blend(uint16_t pose, float duration);
    void AddTrigger(const qzMultiAnimTrigger& trigger) { m_triggers.push_back(trigger); }
    const qzMultiAnimTrigger& GetTrigger(uint32_t index) const { return m_triggers[index]; }

    void SetSpeed(float speed) { m_speed = speed; }
    void SetPaused(bool paused) { m_paused = paused; }
    void SetDepthMode(bool on, float step) {
        m_depthMode = on;
        m_depthStep = step;
    }
    void SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        m_colour[0] = r;
        m_colour[1] = g;
        m_colour[2] = b;
        m_colour[3] = a;
    }
    qzTransform local = {kZeroVector, kIdentityQuat, {1.0f, 1.0f, 1.0f}};

    uint32_t GetKeyIndex() const { return m_keyIndex; }
    float GetTimeInKey() const { return m_time; }
    // 0..1 between the current key's pose and the target's in the last update.
    float GetBlendFactor() const { return m_t; }
    bool GetEvent() const { return m_event; }
    uint32_t GetPendingReleases() const { return uint32_t(m_releases.size()); }

private:
    struct Release {
        std::unique_ptr<qzMultiAnimPart[]> parts;
        uint32_t count;
        uint32_t age;
    };

    uint32_t NextKey(uint32_t index) const;
    const qzMultiAnimPose* Pose(uint32_t pose, uint32_t part) const;
    void PoseParts(uint32_t poseA, uint32_t poseB, float t);
    void UpdateTriggers(float step);
    void LeaveLayer(qzMultiAnimPart* parts, uint32_t count);

    std::unique_ptr<qzMultiAnimPart[]> m_parts;
    uint32_t m_partCount = 0;
    const qzAnimBank* m_bank = nullptr;
    qzRenderLayer* m_layer = nullptr;
    const qzMultiAnimKey* m_keys = nullptr;
    uint32_t m_keyCount = 0;
    const qzMultiAnimPose* m_poses = nullptr;
    uint32_t m_poseCount = 0;
    uint32_t m_keyIndex = 0;
    float m_time = 0.0f;
    float m_speed = 1.0f;
    bool m_paused = false;
    bool m_event = false;
    bool m_blending = false;
    uint16_t m_blendPose = 0;
    float m_blendDuration = 0.0f;
    float m_t = 0.0f;
    uint8_t m_colour[4] = {255, 255, 255, 255};
    float m_depthStep = 0.0f;
    bool m_depthMode = false;
    std::vector<qzMultiAnimTrigger> m_triggers;
    std::vector<Release> m_releases;
};
