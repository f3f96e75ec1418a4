/*
 * Poses a set of sprite parts from a key table and a pose table and puts the visible ones in a
 * render layer. The part count is also the stride of the pose table, so SetParts has to match the
 * poses given. Each Update frees retired parts, moves the clock, picks two pose indices and a
 * factor, lets PoseParts turn them into matrices, colours and frames, and last runs the triggers,
 * which may overwrite a part's frame. Key playback and blends share m_time, so SetKeys and Blend
 * both set it back to 0.
 */
#include "engine/object/qzMultiAnim.h"

#include <cmath>
#include <new>

#include "engine/core/qzLog.h"
#include "engine/render/qzAnimBank.h"
#include "engine/render/qzRenderLayer.h"
#include "engine/render/qzTransformStack.h"

namespace {

constexpr float kPixelsPerUnit = 64.0f;
constexpr float kTicksPerSecond = 60.0f;
// tan 22.5 degrees: in depth mode a part's height becomes depth at this slope.
constexpr float kDepthSlope = 0.414214f;

float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

// A rotation quaternion holds the sine and cosine of half the angle, hence pi / 360 instead of pi
// / 180: 90 degrees gives about 0.707 for both.
Quat AboutZ(float degrees) {
    const float half = degrees * float(M_PI) / 360.0f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

} // namespace

// An input of 65535 divides by a float zero, and the resulting infinity brings the angle to 0. An
// input of 0 gives 360, folded to 0; 49151 leaves 16384 / 65535 of a turn, about 90 degrees.
float qzMultiAnim::PoseAngle(uint16_t a) {
    const float degrees = 360.0f / (65535.0f / float(65535 - a));
    return degrees >= 360.0f ? 0.0f : degrees;
}

// The layer was handed the address of each sprite, so the parts have to leave it before the member
// destructors free them.
qzMultiAnim::~qzMultiAnim() {
    LeaveLayer(m_parts.get(), m_partCount);
    m_releases.clear();
}

void qzMultiAnim::LeaveLayer(qzMultiAnimPart* parts, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (parts[i].inLayer && m_layer) m_layer->Remove(&parts[i].sprite);
        parts[i].inLayer = false;
    }
}

void qzMultiAnim::SetParts(uint32_t count) {
    if (m_parts) {
        LeaveLayer(m_parts.get(), m_partCount);
        // The old parts are out of the layer but their memory lives on here at age 0: the first
        // Update raises the age to 1 and the second erases the entry.
        m_releases.push_back({std::move(m_parts), m_partCount, 0});
    }
    // The count stays 0 until the allocation has succeeded, so after a failure Part and Pose
    // return null and the part loops do nothing.
    m_partCount = 0;
    if (!count) return;
    m_parts.reset(new (std::nothrow) qzMultiAnimPart[count]);
    if (!m_parts) {
        qzPrintf("qzMultiAnim::SetParts(ERROR) : no memory for %u parts\n", count);
        return;
    }
    m_partCount = count;
}

void qzMultiAnim::SetKeys(const qzMultiAnimKey* keys, uint32_t count) {
    m_keys = keys;
    m_keyCount = keys ? count : 0;
    m_keyIndex = 0;
    m_time = 0.0f;
}

void qzMultiAnim::SetPoses(const qzMultiAnimPose* poses, uint32_t poseCount) {
    m_poses = poses;
    m_poseCount = poses ? poseCount : 0;
}

void qzMultiAnim::Blend(uint16_t pose, float duration) {
    m_blending = true;
    m_blendPose = pose;
    m_blendDuration = duration;
    m_time = 0.0f;
}

// The hold and loop markers are table entries of their own and count towards m_keyCount. With
// durations 10, 20, kLoop, key 0 leads to 1 and key 1 back to 0; with kHold in place of kLoop, key
// 1 leads to itself. The last entry also stays put.
uint32_t qzMultiAnim::NextKey(uint32_t index) const {
    if (index + 1 >= m_keyCount) return index;
    const uint16_t following = m_keys[index + 1].duration;
    if (following == qzMultiAnimKey::kHold) return index;
    if (following == qzMultiAnimKey::kLoop) return 0;
    return index + 1;
}

// Poses lie one after another, each with one entry per part: with 3 parts, pose 2 of part 1 is
// entry 7.
const qzMultiAnimPose* qzMultiAnim::Pose(uint32_t pose, uint32_t part) const {
    if (pose >= m_poseCount || part >= m_partCount) return nullptr;
    return &m_poses[size_t(pose) * m_partCount + part];
}

void qzMultiAnim::Update(float step) {
    for (auto it = m_releases.begin(); it != m_releases.end();) {
        it = it->age++ >= 1 ? m_releases.erase(it) : it + 1;
    }
    if (!m_paused) m_time += m_speed * step;

    bool changed = false;
    uint32_t poseA = 0, poseB = 0;
    if (m_blending) {
        poseA = m_keyCount ? m_keys[m_keyIndex].pose : 0;
        poseB = m_blendPose;
        m_t = m_blendDuration > 0.0f ? m_time / m_blendDuration : 1.0f;
        if (m_t >= 1.0f) {
            m_t = 1.0f;
            m_time = 0.0f;
            m_blending = false;
            m_event = changed = true;
        }
    } else if (m_keyCount) {
        float duration = m_keys[m_keyIndex].duration / kTicksPerSecond;
        if (m_time >= duration) {
            // The overshoot carries into the next key, so timing does not drift: a 30-tick key
            // lasts 0.5 s, and a time of 0.6 s starts the next key at 0.1 s. At most one key is
            // passed per update.
            m_time -= duration;
            m_event = changed = true;
            m_keyIndex = NextKey(m_keyIndex);
            duration = m_keys[m_keyIndex].duration / kTicksPerSecond;
        }
        m_t = duration > 0.0f ? m_time / duration : 1.0f;
        poseA = m_keys[m_keyIndex].pose;
        poseB = m_keys[NextKey(m_keyIndex)].pose;
    }
    PoseParts(poseA, poseB, m_t < 1.0f ? m_t : 1.0f);
    // The event flag stays up from the update that changed key or ended a blend until the next
    // update without such a change.
    if (!changed) m_event = false;
    UpdateTriggers(step);
}

void qzMultiAnim::PoseParts(uint32_t poseA, uint32_t poseB, float t) {
    Matrix4 component;
    qzTransformStack::ComposeMatrix(local.position, local.rotation, local.scale, &component);
    for (uint32_t i = 0; i < m_partCount; ++i) {
        qzMultiAnimPart& part = m_parts[i];
        const qzMultiAnimPose* a = Pose(poseA, i);
        const qzMultiAnimPose* b = Pose(poseB, i);
        // Without a first pose the part keeps what its last update gave it; without a second it
        // stands still in the first.
        if (!a) continue;
        if (!b) b = a;
        Vec3 position = {Lerp(a->x, b->x, t) / kPixelsPerUnit, -Lerp(a->y, b->y, t) / kPixelsPerUnit,
                         -float(a->depth) * m_depthStep};
        const float scale = Lerp(a->scale, b->scale, t) / 4096.0f;
        const float sx = a->flipX ? -scale : scale, sy = a->flipY ? -scale : scale;
        // Along the shorter arc.
        const float from = PoseAngle(a->angle);
        // From 350 to 10 degrees the raw difference is -340, which becomes 20, so half way the
        // part is at 0 and not at 180. The 360 added below keeps fmod's argument from going
        // negative.
        float delta = PoseAngle(b->angle) - from;
        if (delta > 180.0f) delta -= 360.0f;
        if (delta < -180.0f) delta += 360.0f;
        part.angle = std::fmod(from + delta * t + 360.0f, 360.0f);
        if (m_depthMode) {
            // Height moves into z before y is cleared: a y of 0.414214 becomes 1 unit of z.
            position.z += position.y / kDepthSlope;
            position.y = 0.0f;
        }
        Matrix4 matrix;
        Quat::Multiply(part.baseRotation, AboutZ(part.angle)).ToMatrix(matrix);
        const float scales[3] = {sx, sy, scale};
        // Scaling rows applies the scale after the rotation, so a flip mirrors the part as already
        // turned. The translation is written afterwards and stays unscaled.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) matrix.m[r][c] *= scales[r];
        matrix.m[0][3] = part.baseOffset.x + position.x;
        matrix.m[1][3] = part.baseOffset.y + position.y;
        matrix.m[2][3] = part.baseOffset.z + position.z;
        Matrix4 world;
        Matrix4::Multiply(world, component, matrix);
        part.sprite.SetWorldMatrix(world);

        uint32_t channel[4];
        for (int c = 0; c < 3; ++c) channel[c] = uint32_t(m_colour[c]) * part.colour[c] / 255u;
        const float alpha = Lerp(a->alpha, b->alpha, t) / 31.0f * 255.0f * float(part.colour[3]) / 255.0f;
        channel[3] = uint32_t(alpha < 0.0f ? 0.0f : (alpha > 255.0f ? 255.0f : alpha));
        // Packed as alpha, red, green, blue from the top byte down.
        part.sprite.color = channel[3] << 24 | channel[0] << 16 | channel[1] << 8 | channel[2];
        part.frame = a->frame;

        const bool show = a->visible != 0;
        // The result of Add is kept, so a part the layer did not take is offered again at the next
        // update.
        if (show && !part.inLayer && m_layer) part.inLayer = m_layer->Add(&part.sprite);
        if (!show && part.inLayer) {
            if (m_layer) m_layer->Remove(&part.sprite);
            part.inLayer = false;
        }
    }
}

// Runs after PoseParts because that writes each posed part's frame, which an active trigger then
// replaces.
void qzMultiAnim::UpdateTriggers(float step) {
    const qzMultiAnimKey* keys = m_keys;
    const int32_t key = int32_t(m_keyIndex);
    for (qzMultiAnimTrigger& trigger : m_triggers) {
        if (!trigger.active) {
            if (trigger.keys && trigger.keys != keys) continue;
            // A trigger starts while firstKey <= key < endKey: with 2 and 5 it can start on keys
            // 2, 3 and 4.
            if (trigger.firstKey >= 0 && trigger.firstKey > key) continue;
            if (trigger.endKey >= 0 && trigger.endKey <= key) continue;
            trigger.active = true;
            trigger.started = true;
            // A fresh playback clears the frame and times left from an earlier run. The starting
            // update only sets up; advancing begins with the next one, which also drops the
            // started flag.
            trigger.playback = qzAnimPlayback{};
            trigger.playback.animation =
                m_bank ? m_bank->FindAnimation(trigger.animationHash) : qzAnimAnimation();
            trigger.playback.loopsLeft = trigger.loops;
            trigger.playback.speed = 1.0f;
            continue;
        }
        trigger.started = false;
        qzAnimPlayback& playback = trigger.playback;
        playback.Advance(step);
        if (qzMultiAnimPart* part = Part(trigger.part)) part->frame = uint8_t(playback.frameIndex);
        const uint32_t frames = playback.animation ? playback.animation.FrameCount() : 0;
        // The frame count is tested first because an empty animation has no last frame to read.
        const bool finished = playback.loopsLeft == 0 && frames &&
                              playback.frameTime >= playback.animation.Frame(frames - 1).Duration();
        const bool timeUp = trigger.timeLimit > 0.0f && playback.totalTime >= trigger.timeLimit;
        const bool ended = trigger.endKey >= 0 && key >= trigger.endKey;
        if (finished || timeUp || ended) trigger.active = false;
    }
}
