/*
 * Drives the storm puff through rise, wait and strike from UpdateState, called once per frame. The
 * rise runs alongside the wait, and the ceiling test in CollideWithTiles can end it early. Each
 * finished strike clip is replayed until the cycle count is reached, then the puff destroys
 * itself.
 */
#include "game/player/StormPuff.h"

#include <vector>

#include "game/world/GameTick.h"

const AnimSequenceDesc& StormPuff::StrikeClip() {
    // Eighteen frames of 6 ticks make 108 ticks; a marker step follows its frame and carries the
    // sound number.
    static const std::vector<AnimFrameStep> steps = [] {
        std::vector<AnimFrameStep> out;
        for (int16_t frame = 4; frame <= 21; ++frame) {
            out.push_back({6, frame});
            if (frame == 4 || frame == 10 || frame == 16)
                out.push_back({kAnimStep_Marker, puff::kSoundStrike});
        }
        out.push_back({kAnimStep_End, 0});
        return out;
    }();
    static const AnimSequenceDesc clip =
        MakeAnimSequence("crushpuff.anm", puff::kPaletteRow, steps.data(), steps.size());
    return clip;
}

StormPuff::StormPuff(EntityEnvironment* environment, EntityLayer* layer) : PuffCloud(environment, layer, 0) {
    attack = new AttackRecord(AttackRecord::kKind_Lightning, 2, position.x, position.y, kFixedOne, 0, 16, 0,
                              0, 0, 1);
    // The base constructor has already placed the cloud, so this is the height the rise is
    // measured from.
    startY = position.y;
}

void StormPuff::UpdateState() {
    if (rise < kRiseLimit && !riseBlocked) {
        rise += kRiseStep;
        // Height is worked out from startY rather than added up; 100 steps of 2048 reach the
        // limit.
        position.y = FixedWrapSub(startY, rise);
    }
    CollideWithTiles();
    ++frameCounter;
    Drift();
    if (!striking) {
        if (frameCounter > kWaitFrames) {
            PlayAnimation(&StrikeClip(), true);
            ++strikes;
            striking = 1;
            frameCounter = 0;
        }
    } else {
        // The shared game tick sets the rhythm, not this puff's own counter, so the first strike
        // may come up to six ticks into the clip.
        if (GameTick::Get().frameCounter % kStrikeEvery == 0) Strike();
        if (Ended()) {
            if (strikes >= kStrikeCycles) {
                Destroy();
            } else {
                PlayAnimation(&StrikeClip(), true);
                ++strikes;
            }
        }
    }
    trail.RecordOwner(*this);
}

uint32_t StormPuff::CollideWithTiles() {
    const uint32_t stopped = PuffCloud::CollideWithTiles();
    if (rise < kRiseLimit) {
        CollisionBox box;
        GetCollisionBox(box, 1);
        // The block lasts: nothing here clears it, and the result still reports the wall alone.
        if (CeilingAbove(box)) riseBlocked = 1;
    }
    return stopped;
}

void StormPuff::Strike() {
    CollisionBox box;
    GetCollisionBox(box, 2);
    StrikeFirstIn(box);
}
