/*
 * Cycles a water drop through forming, falling and splashing without end. UpdateState drives the
 * cycle with one timer shared by the forming and splash waits, and a floor height found once in
 * the constructor ends the fall. EnterState only serves the forming state, where it makes the drop
 * visible again after the splash has hidden it.
 */
#include "game/level/Drip.h"

#include <iterator>

#include "game/core/GameRandom.h"
#include "game/core/GameSoundPlayer.h"
#include "game/world/EntityEnvironment.h"
#include "game/world/EntityFactory.h"

namespace {

constexpr uint8_t kRow = 5;
constexpr AnimFrameStep kForming[] = {{6, 0}, {6, 1}, {6, 2}, {6, 3}, {6, 4}, {6, 5}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kFalling[] = {{60, 6}, {kAnimStep_End, 0}};
constexpr AnimFrameStep kSplash[] = {{4, 7}, {4, 8}, {4, 9}, {4, 10}, {kAnimStep_End, 0}};
// Addressed by number elsewhere: 0 forming, 1 falling, 2 splash, so the order must hold.
constexpr AnimSequenceDesc kClips[] = {MakeAnimSequence("drip.anm", kRow, kForming, std::size(kForming)),
                                       MakeAnimSequence("drip.anm", kRow, kFalling, std::size(kFalling)),
                                       MakeAnimSequence("drip.anm", kRow, kSplash, std::size(kSplash))};

constexpr int32_t kProbeStep = 8;
constexpr Fixed kFallAcceleration = 410;
constexpr uint16_t kSplashFrames = 120;
constexpr uint32_t kSideBottom = 3;

uint16_t FormingFrames() {
    // A random wait of 0 to 119 calls, drawn anew each round so that neighbouring drips fall out
    // of step.
    return uint16_t(GameRand() % 120);
}

} // namespace

Drip::Drip(EntityEnvironment* environment, EntityLayer* layer, const LevelObjectRecord& record,
           LevelObjectSpawn* spawn)
    : GameEntity(environment, layer, kAnimationAsset, kPaletteAsset, spawn) {
    PlaceByRecord(record, kTileKinds);
    SetFlipX(record.FlipX());
    scriptObjectId = record.params[0];
    depthBias = kDepthBias;
    // The start point and FindFloor both read the position, so they must follow PlaceByRecord.
    start = position;
    timer = FormingFrames();
    floorY = FindFloor();
    state = kState_Forming;
}

// Probes straight down in steps of 8 pixels and returns the last free step: a first hit at 24
// gives y + 16. Without a tile layer or a hit, the drop falls kMaxDrop pixels.
Fixed Drip::FindFloor() const {
    const int32_t x = FixedToInt(position.x), y = FixedToInt(position.y);
    const Zd::CollisionLayer* tiles = tileProbe.layer;
    for (int32_t drop = kProbeStep; tiles && drop <= kMaxDrop; drop += kProbeStep)
        if (tiles->GetPenetration(x, y + drop, kSideBottom, tileProbe.filter, false) != 0)
            return FixedFromInt(y + drop - kProbeStep);
    return FixedFromInt(y + kMaxDrop);
}

int32_t Drip::SplashSound() const {
    // By creation number: the same drip always sounds alike, and a run repeats.
    return kFirstSplashSound + int32_t(depthSeed % 3);
}

void Drip::EnterState() {
    if (state != kState_Forming) return;
    flags &= ~kFlag_Hidden;
    SetAnimation(&kClips[0], true);
}

void Drip::UpdateState() {
    switch (state) {
    case kState_Forming:
        if (timer == 0) {
            acceleration.y = kFallAcceleration;
            state = kState_Falling;
            SetAnimation(&kClips[1], true);
        } else {
            --timer;
        }
        break;
    case kState_Falling:
        // Landing is decided by floorY alone, so contacts gathered on the way down are discarded.
        tileContacts = 0;
        if (position.y >= floorY) {
            acceleration.y = 0;
            SetAnimation(&kClips[2], true);
            timer = kSplashFrames;
            state = kState_Splash;
            velocity.y = 0;
            // A fast drop can pass the floor within one frame, so it is put back on it for the
            // splash.
            position.y = floorY;
            const int32_t sound = SplashSound();
            PlaySoundEffect(sound);
            const FixedVec2* listener = environment ? environment->GetPlayerPosition() : nullptr;
            // Without a player position, the zero point stands in as the listener.
            loopSound.Start(sound, sound == kFirstSplashSound + 2 ? 64 : 32,
                            listener ? *listener : FixedVec2{});
        }
        break;
    case kState_Splash:
        // The clip check makes sure that the splash has ended and not an earlier clip. The drop
        // then stays hidden until the timer runs out.
        if (Ended() && Sequence() == &kClips[2]) flags |= kFlag_Hidden;
        if (timer == 0) {
            SetAnimation(&kClips[0], true);
            // Moving previousPosition too keeps the jump back to the start from looking like
            // movement.
            position = previousPosition = start;
            state = kState_Forming;
            timer = FormingFrames();
        } else {
            --timer;
        }
        break;
    default:
        break;
    }
}

const AnimSequenceDesc& Drip::Clip(uint32_t n) {
    // A number past the last clip gives the forming clip.
    return kClips[n < std::size(kClips) ? n : 0];
}

GameEntity* Drip::Construct(const EntityConstructArgs& args) {
    return new Drip(args.environment, args.layer, args.record, args.spawn);
}
