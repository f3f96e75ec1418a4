/*
 * Animates a figure built of several sprites from a list of keys, each with a duration code and
 * one pose per part. StepSequence counts the current key down and picks the next,
 * StartKeyInterpolation puts the parts on its pose and works out the speed that carries them to
 * the following one, and AdvanceParts adds that speed. A part's position is relative to the
 * assembly; PlaceSprite applies the assembly's rotation, mirroring and position. The assembly owns
 * its parts, and each part releases its sprite.
 */
#include "game/world/PartAssembly2D.h"

#include "engine/core/qzLog.h"
#include "game/gfx/AnimatedEntity2D.h"

namespace {
// Restarts one search may take before the sequence counts as broken (a sequence of only markers and
// restarts would never reach a key).
constexpr int kMaxRestarts = 2;
} // namespace

int32_t ShortArc(uint16_t from, uint16_t to) {
    // The cast takes the difference modulo a full turn of 0x10000: from 0xF000 to 0x1000 gives
    // 0x2000, a short step forward, and the way back gives 0xE000, which becomes -0x2000.
    const int32_t d = uint16_t(to - from);
    if (d < 0x8000) return d;
    if (d > 0x8000) return d - 0x10000;
    return to > from ? -0x8000 : 0x8000;
}

SpritePart2D::~SpritePart2D() {
    ReleaseSprite();
}

void SpritePart2D::ReleaseSprite() {
    if (!sprite) return;
    // A sprite in a scene goes through the scene's delete queue; a free-standing one goes now.
    if (sprite->scene)
        sprite->Destroy();
    else
        delete sprite;
    sprite = nullptr;
}

void SpritePart2D::SetFrame(int32_t n) {
    if (sprite && !lockFrame) sprite->SetFrame(uint32_t(n));
}

void SpritePart2D::SetPose(const PartPose& pose) {
    const int32_t frame = owner ? owner->RemapFrame(pose.frame) : pose.frame;
    // -1, as RemapFrame gives for a frame outside its table, leaves the shown frame alone.
    if (frame != -1) SetFrame(frame);
    position = FixedVec2{FixedFromInt(pose.x), FixedFromInt(pose.y)};
    angle = Fixed(uint32_t(pose.angle) << kFixedShift);
    depth = uint32_t((owner ? owner->depthBase : 0) - pose.depthOffset);
}

void SpritePart2D::Snap() {
    if (!sprite) return;
    shownPosition = position;
    shownAngle = angle;
    PlaceSprite();
}

void SpritePart2D::Smooth(Fixed factor) {
    if (!sprite) return;
    shownPosition.x += FixedMulRound(FixedWrapSub(position.x, shownPosition.x), factor);
    shownPosition.y += FixedMulRound(FixedWrapSub(position.y, shownPosition.y), factor);
    shownAngle += FixedMulRound(FixedWrapSub(angle, shownAngle), factor);
    PlaceSprite();
}

// Needs a sprite, which Snap and Smooth check before they call. The order matters: turn about the
// assembly's origin, mirror, then add its position; mirroring first would turn a flipped assembly
// the other way.
void SpritePart2D::PlaceSprite() {
    Fixed x = shownPosition.x, y = shownPosition.y, a = shownAngle;
    if (owner && owner->angle != 0) {
        const SinCosEntry& sc = SinCosOf(owner->angle);
        const Fixed rx = FixedMulRound(x, sc.cos) - FixedMulRound(y, sc.sin);
        const Fixed ry = FixedMulRound(x, sc.sin) + FixedMulRound(y, sc.cos);
        x = rx, y = ry;
        a = FixedWrapAdd(a, Fixed(uint32_t(owner->angle) << kFixedShift));
    }
    const uint8_t ownerFlips = owner ? owner->flipFlags : 0;
    if (ownerFlips & 1) {
        // A mirror reverses the sense of turning, so the angle changes sign with the coordinate;
        // with both flips it changes twice and ends as it was.
        x = -x, a = -a;
        sprite->SetFlipX(!flipX);
    } else {
        sprite->SetFlipX(flipX != 0);
    }
    if (ownerFlips & 2) {
        y = -y, a = -a;
        sprite->SetFlipY(!flipY);
    } else {
        sprite->SetFlipY(flipY != 0);
    }
    if (!lockPosition) {
        const FixedVec2 origin = owner ? owner->position : FixedVec2{};
        sprite->SetPosition(FixedVec2{FixedWrapAdd(origin.x, x), FixedWrapAdd(origin.y, y)});
    }
    if (!lockAngle) sprite->angle = uint16_t(a / kFixedOne);
    if (!lockDepth) sprite->depth = depth;
}

void SpritePart2D::UpdateSprite() {
    if (sprite) sprite->Update();
}

void SpritePart2D::DrawSprite(const FixedVec2& camera) {
    if (sprite) sprite->Draw(camera);
}

PartAssembly2D::~PartAssembly2D() {
    for (SpritePart2D* part : parts) delete part;
}

void PartAssembly2D::Update() {
    StepSequence();
    AdvanceParts();
    for (SpritePart2D* part : parts)
        if (part) part->UpdateSprite();
}

void PartAssembly2D::Draw(const FixedVec2& camera) {
    for (SpritePart2D* part : parts)
        if (part) part->DrawSprite(camera);
}

void PartAssembly2D::BuildPartsWith(void* context, uint32_t count, PartFactoryWith factory) {
    for (SpritePart2D* part : parts) delete part;
    partCount = count;
    // Cleared before the factory runs, so a factory that looks at the assembly finds null instead
    // of a deleted part.
    parts.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) parts[i] = factory(context, this, i);
}

void PartAssembly2D::BuildParts(uint32_t count, PartFactory factory) {
    for (SpritePart2D* part : parts) delete part;
    partCount = count;
    parts.assign(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) parts[i] = factory(this, i);
}

int32_t PartAssembly2D::RemapFrame(int32_t n) {
    if (!frameRemap) return n;
    if (n < 0 || uint32_t(n) >= frameRemapCount) return -1;
    return frameRemap[n];
}

uint16_t PartAssembly2D::KeyFrames(int16_t code) const {
    if (code <= 0) return uint16_t(code); // 0 at once, the end key 0xFFFF
    if (timeScale <= 0) return uint16_t(code);
    // A time scale of 2 makes a key of 10 last 5 frames. The result is cut to whole frames, so at
    // that scale a key of 1 gets 0.
    return uint16_t(FixedDiv(Fixed(code) * kFixedOne, timeScale) / kFixedOne);
}

bool PartAssembly2D::SequenceEnded() const {
    return keys && keyIndex >= 0 && keys[keyIndex].code == AssemblyKey::kEnd;
}

namespace {
// The first real key from index on, past markers (counted in marker) and restarts; -1 for a sequence
// that only restarts.
int32_t ResolveKey(const AssemblyKey* keys, int32_t index, uint8_t* marker) {
    int restarts = 0;
    for (;;) {
        const int16_t code = keys[index].code;
        if (code == AssemblyKey::kMarker) {
            if (marker) *marker = 1;
            ++index;
        } else if (code == AssemblyKey::kRestart) {
            if (++restarts > kMaxRestarts) return -1;
            index = 0;
        } else {
            return index;
        }
    }
}
} // namespace

int32_t PartAssembly2D::NextKeyIndex(int32_t index) const {
    if (!keys) return -1;
    if (index >= 0 && keys[index].code == AssemblyKey::kEnd) return index;
    // From -1, before the first key, this finds the first one. Passing no marker keeps a look
    // ahead from raising the flag.
    return ResolveKey(keys, index + 1, nullptr);
}

bool PartAssembly2D::SetSequence(const AssemblyKey* newKeys, bool force) {
    if (newKeys == keys && !force) return false;
    keys = newKeys;
    keyCountdown = 0;
    keyIndex = -1;
    marker = 0;
    return true;
}

bool PartAssembly2D::SetSequenceHeld(const AssemblyKey* newKeys, uint32_t hold, bool force) {
    holdFrames = hold;
    holdCounter = 0;
    return SetSequence(newKeys, force);
}

void PartAssembly2D::StartSequenceBlended(const AssemblyKey* newKeys, uint32_t frames) {
    // keys and keyIndex must be set before StartTransition, which looks up the first key from
    // them. keyIndex stays -1 while the blend runs: with 4 frames, four updates move the parts and
    // the fifth starts the first key on its exact pose.
    keys = newKeys;
    keyIndex = -1;
    keyCountdown = uint16_t(frames);
    marker = 0;
    StartTransition(frames);
}

void PartAssembly2D::StepSequence() {
    marker = 0;
    if (!keys) return;
    if (keyCountdown == 0) {
        if (SequenceEnded()) {
            keyCountdown = 0xFFFF; // the end key holds for good
        } else {
            const int32_t next = ResolveKey(keys, keyIndex + 1, &marker);
            if (next < 0) {
                qzPrintf("PartAssembly2D: a sequence without keys\n");
                keys = nullptr;
                return;
            }
            keyIndex = int16_t(next);
            const int16_t code = keys[next].code;
            // A key of 0 frames still lasts this update, as the next key is sought at the next
            // call.
            keyCountdown = KeyFrames(code);
            // The end key starts no movement: the key before it has already carried the parts
            // towards its pose, so an end key needs poses too.
            if (code != AssemblyKey::kEnd) StartKeyInterpolation();
        }
    }
    if (keyCountdown != 0) --keyCountdown;
}

void PartAssembly2D::StartKeyInterpolation() {
    if (!keys || keyIndex < 0) return;
    const AssemblyKey& k = keys[keyIndex];
    const int32_t nextIndex = NextKeyIndex(keyIndex);
    const AssemblyKey& n = keys[nextIndex < 0 ? keyIndex : nextIndex];
    const int32_t frames = KeyFrames(k.code);
    for (uint32_t i = 0; i < parts.size(); ++i) {
        SpritePart2D* part = parts[i];
        if (!part) continue;
        const PartPose& from = k.poses[i];
        const PartPose& to = n.poses[i];
        // Starting from the exact pose drops the rounding error that the divisions below left over
        // from the key before.
        part->SetPose(from);
        part->Snap();
        if (frames == 0) {
            // A key of no frames: the parts stay at its pose.
            part->velocity = FixedVec2{};
            part->spin = 0;
            continue;
        }
        // From x 0 to 8 in 4 frames the speed is 8 * kFixedOne / 4, or 2 px a frame. The same
        // update already adds it, so the fourth one reaches 8.
        part->velocity.x = (int32_t(to.x) - from.x) * kFixedOne / frames;
        part->velocity.y = (int32_t(to.y) - from.y) * kFixedOne / frames;
        part->spin = ShortArc(from.angle, to.angle) * kFixedOne / frames;
    }
}

void PartAssembly2D::StartTransition(uint32_t frames) {
    if (!keys) return;
    const int32_t nextIndex = NextKeyIndex(keyIndex);
    if (nextIndex < 0) return;
    const AssemblyKey& n = keys[nextIndex];
    for (uint32_t i = 0; i < parts.size(); ++i) {
        SpritePart2D* part = parts[i];
        if (!part) continue;
        if (frames == 0) {
            part->velocity = FixedVec2{};
            part->spin = 0;
            continue;
        }
        const PartPose& to = n.poses[i];
        // Starts from where the part is, which need not be on any pose, and works in 64 bits since
        // the difference of two Fixed values may not fit 32.
        part->velocity.x = Fixed((int64_t(FixedFromInt(to.x)) - part->position.x) / int64_t(frames));
        part->velocity.y = Fixed((int64_t(FixedFromInt(to.y)) - part->position.y) / int64_t(frames));
        part->spin = Fixed(int64_t(ShortArc(uint16_t(part->angle >> kFixedShift), to.angle)) * kFixedOne /
                           int64_t(frames));
    }
}

void PartAssembly2D::AdvanceParts() {
    if (SequenceEnded()) return;
    for (SpritePart2D* part : parts) {
        if (!part) continue;
        part->position.x = FixedWrapAdd(part->position.x, part->velocity.x);
        part->position.y = FixedWrapAdd(part->position.y, part->velocity.y);
        part->angle = FixedWrapAdd(part->angle, part->spin);
        part->Snap();
    }
    // A hold of 3 falls to 0 on the third advance; an ended sequence returns above and does not
    // count.
    if (holdFrames != 0 && ++holdCounter >= holdFrames) holdFrames = 0;
}
